#include "foundation/LangConst.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"

namespace kp {

QString GetLangConst(const QString& key, bool strict) {
  if (strict) throw TException(QStringLiteral("No lang constant. [") + key + ']');
  AddToLog(QStringLiteral("No lang constant: [") + key + QStringLiteral("]."), lmtError);
  return '[' + key + ']';
}

}  // namespace kp

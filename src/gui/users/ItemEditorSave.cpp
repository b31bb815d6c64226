/*
 * Checks an item's name before a save and turns the result of the save into a closed window or a
 * message. The cancellation marker stops a save without an error message.
 */
#include "gui/users/ItemEditorSave.h"

#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"

#include <QDialog>
#include <QLineEdit>

namespace kp {

QString CheckItemName(QLineEdit& edit, const char* captionKey) {
  // Spaces alone count as no name. The edit keeps its untrimmed text, so callers trim it again.
  const QString name = edit.text().trimmed();
  if (name.isEmpty()) return LangConst(captionKey) + u' ' + LangConst("cMsg413") + u'.';
  if (!HasInvalidFileNameChars(name)) return {};
  if (ShowQuestion(QString(), LangConst("cMsg003"), QString(), dbYesNo, 0, 0, dtAuto) == mrOk)
    edit.setText(SanitizeFileName(name, QStringLiteral("-"), true));
  return kOperationCanceledByUser;
}

void AcceptOrShowError(QDialog& window, const QString& error) {
  if (error.isEmpty()) {
    window.accept();
    return;
  }
  if (error != kOperationCanceledByUser)
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
}

}  // namespace kp

/*
 * Fills "%s" and "%d" in one left-to-right scan that does not look into the inserted values, so a
 * "%s" inside a value stays as text.
 */
#include "foundation/LangFormat.h"

namespace kp {

QString FormatLangText(const QString& pattern, const QStringList& values) {
  QString result;
  qsizetype next = 0;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    if (c == u'%' && i + 1 < pattern.size() && next < values.size() &&
        (pattern.at(i + 1) == u's' || pattern.at(i + 1) == u'd')) {
      result += values.at(next++);
      ++i;
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace kp

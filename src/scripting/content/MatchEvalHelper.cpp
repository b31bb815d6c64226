/*
 * Turns Office character escapes back into characters, walking the matches from left to right and
 * copying the text between them unchanged.
 */
#include "scripting/content/MatchEvalHelper.h"

#include <QRegularExpression>

namespace kp {

QString TMatchEvalHelper::ImportFromOffice(const QRegularExpressionMatch& match) {
  if (!match.hasMatch()) return QString();
  bool ok = false;
  // Group 2 holds the digits: for "_x0041_" it is 0041, read in base 16 as 65, which gives "A".
  const uint code = match.captured(2).toUInt(&ok, 16);
  return ok ? QString(QChar(static_cast<char16_t>(code))) : QString();
}

QString ReplaceOfficeEscapes(const QString& text) {
  if (!text.contains(QLatin1String("_x"))) return text;
  static const QRegularExpression pattern(QStringLiteral("(_x)([A-F0-9]{1,4})(_)"));
  QString result;
  qsizetype last = 0;
  auto matches = pattern.globalMatch(text);
  while (matches.hasNext()) {
    const QRegularExpressionMatch match = matches.next();
    result += text.mid(last, match.capturedStart() - last);
    result += TMatchEvalHelper::ImportFromOffice(match);
    last = match.capturedEnd();
  }
  return result + text.mid(last);
}

}  // namespace kp

/*
 * Turns a cell reference into a row and a column counted from 0, leaving both outputs untouched
 * when the text is invalid.
 */
#include "platform/spreadsheet/CellReference.h"

namespace kp {

bool ParseCellReference(const QString& text, int& row, int& col) {
  const QString s = text.trimmed();
  qsizetype i = 0;
  qint64 column = 0;
  for (; i < s.size(); ++i) {
    const QChar c = s.at(i).toUpper();
    if (c < 'A' || c > 'Z') break;
    // Base 26 with A as 1: XFD gives 24*676 + 6*26 + 4 = 16384, the last column allowed.
    column = column * 26 + (c.unicode() - 'A' + 1);
    if (column > kMaxSheetColumns) return false;
  }
  if (i == 0 || i == s.size()) return false;
  qint64 number = 0;
  for (qsizetype k = i; k < s.size(); ++k) {
    const QChar c = s.at(k);
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c.unicode() - '0');
    if (number > kMaxSheetRows) return false;
  }
  if (number < 1) return false;
  row = static_cast<int>(number - 1);
  col = static_cast<int>(column - 1);
  return true;
}

}  // namespace kp

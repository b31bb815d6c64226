#include "gui/dataentry/EditMask.h"

#include <QStringList>

namespace kp {

namespace {

// The symbols of the stored mask and what Qt writes for them.
struct TMaskSymbol {
  char16_t stored;
  char16_t qt;
};
constexpr TMaskSymbol kMaskSymbols[] = {{u'L', u'A'}, {u'l', u'a'}, {u'A', u'N'}, {u'a', u'n'},
                                        {u'C', u'X'}, {u'c', u'x'}, {u'0', u'9'}, {u'9', u'0'},
                                        {u'#', u'#'}, {u'>', u'>'}, {u'<', u'<'}};

// Characters Qt's input masks read as symbols: a literal one needs a backslash.
bool IsQtMaskSymbol(QChar c) { return QStringLiteral("AaNnXx90DdHhBb#><![]{}\\").contains(c); }

}  // namespace

QString EditMaskToInputMask(const QString& editMask) {
  const QStringList parts = editMask.split(u';');
  const QString mask = parts.value(0);
  QString result;
  for (qsizetype i = 0; i < mask.size(); ++i) {
    const QChar c = mask[i];
    if (c == u'\\' && i + 1 < mask.size()) {
      const QChar literal = mask[++i];
      if (IsQtMaskSymbol(literal)) result += u'\\';
      result += literal;
      continue;
    }
    if (c == u'!') continue;
    // "<>" switches the case conversion off.
    if (c == u'<' && i + 1 < mask.size() && mask[i + 1] == u'>') {
      result += u'!';
      ++i;
      continue;
    }
    bool symbol = false;
    for (const TMaskSymbol& s : kMaskSymbols)
      if (c == QChar(s.stored)) {
        result += QChar(s.qt);
        symbol = true;
        break;
      }
    if (symbol) continue;
    // "_" stands for a blank in the stored form.
    const QChar literal = c == u'_' ? QChar(u' ') : c;
    if (IsQtMaskSymbol(literal)) result += u'\\';
    result += literal;
  }
  if (parts.size() > 2 && !parts[2].isEmpty()) result += u';' + parts[2].left(1);
  return result;
}

}  // namespace kp

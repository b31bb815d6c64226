/*
 * Picks the default unit from the locale and supplies the factor, step and formats belonging to a
 * unit. A change of unit keeps the old factor, so a shown length converts by Factor / PrevFactor:
 * 10 mm become 10 / 25.4, about 0.394 inch.
 */
#include "model/settings/UnitOfLength.h"

#include "foundation/EnumSafe.h"
#include "foundation/LangConst.h"

#include <QLocale>

namespace kp {

TUnitOfLength GetDefaultUnitOfLength() {
  // Only the US system selects inches; a locale with the UK imperial system gets millimetres.
  return QLocale().measurementSystem() == QLocale::ImperialUSSystem ? uolInch : uolMM;
}

TUnitOfLength UnitOfLengthFromOrdinal(int ordinal) {
  // The bounds are the first and last members, so a unit appended to the enumeration needs a new
  // upper bound here.
  return TEnumSafe<TUnitOfLength, uolMM, uolCM>::FromOrdinal(ordinal);
}

void TUnitOfLengthClass::Clear() {
  SetUnitOfLength(GetDefaultUnitOfLength());
  // Overwrites what SetUnitOfLength has just kept, so that Factor / PrevFactor is 1 after
  // clearing.
  PrevUnitOfLength = fUnitOfLength;
  PrevFactor = Factor;
}

void TUnitOfLengthClass::SetUnitOfLength(TUnitOfLength unit) {
  PrevUnitOfLength = fUnitOfLength;
  PrevFactor = Factor;
  fUnitOfLength = unit;
  Decimal = 6;
  switch (unit) {
    case uolMM:
      Name = GetLangConst(QStringLiteral("cMsg_UnitOfLengthMM"));
      Factor = 1.0;
      Increment = 1.0f;
      DisplayFormat = QStringLiteral("0.00 ") + Name;
      FloatFormat = QStringLiteral("%.2f");
      return;
    case uolInch:
      Name = GetLangConst(QStringLiteral("cMsg_UnitOfLengthInch"));
      Factor = 1.0 / 25.4;
      Increment = 0.01f;
      DisplayFormat = QStringLiteral("0.00000 ") + Name;
      FloatFormat = QStringLiteral("%.5f");
      return;
    case uolCM:
      Name = GetLangConst(QStringLiteral("cMsg_UnitOfLengthCM"));
      Factor = 0.1;
      Increment = 0.1f;
      DisplayFormat = QStringLiteral("0.000 ") + Name;
      FloatFormat = QStringLiteral("%.3f");
      return;
  }
  // Reached only by a value outside the enumeration: it gets millimetre values, while
  // fUnitOfLength keeps the odd value and EnglishName gives "unknown".
  Name = GetLangConst(QStringLiteral("cMsg_UnitOfLengthMM"));
  Factor = 1.0;
  Increment = 1.0f;
  DisplayFormat = QStringLiteral("0.0 ") + Name;
  FloatFormat = QStringLiteral("%.2f");
}

QString TUnitOfLengthClass::EnglishName() const {
  switch (fUnitOfLength) {
    case uolMM:
      return QStringLiteral("mm");
    case uolInch:
      return QStringLiteral("inch");
    case uolCM:
      return QStringLiteral("cm");
  }
  return QStringLiteral("unknown");
}

}  // namespace kp

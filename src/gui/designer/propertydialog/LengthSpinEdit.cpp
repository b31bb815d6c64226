// Lengths shown in the user's unit and stored in millimetres.
#include "gui/designer/propertydialog/LengthSpinEdit.h"

#include "model/settings/UnitOfLength.h"

#include <QSignalBlocker>

#include <algorithm>

namespace kp {

TLengthSpinEdit::TLengthSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
  setRange(-100000, 100000);
  setDecimals(3);
}

void TLengthSpinEdit::SetUnit(const TUnitOfLengthClass& unit, int minDecimals) {
  // A factor of zero or less falls back to 1, because Mm divides by it.
  fFactor = unit.Factor > 0 ? unit.Factor : 1;
  // "0.00000 inch": the digits after the point.
  const QString number = unit.DisplayFormat.section(u' ', 0, 0);
  const int point = number.indexOf(u'.');
  const int formatDecimals = point < 0 ? 0 : static_cast<int>(number.size()) - point - 1;
  setDecimals(std::max(minDecimals, formatDecimals));
  setSingleStep(unit.Increment > 0 ? unit.Increment : 1);
  setSuffix(unit.Name.isEmpty() ? QString() : u' ' + unit.Name);
}

void TLengthSpinEdit::SetMm(double valueMm) {
  const QSignalBlocker block(this);
  setValue(valueMm * fFactor);
  fLoadedMm = valueMm;
  // Read back after setValue, which rounds to the decimals and clamps to the range, so that Mm can
  // recognise an untouched field.
  fLoadedShown = value();
}

double TLengthSpinEdit::Mm() const {
  // With a factor of 1/25.4, 10 mm shows as 0.394 at three decimals; dividing back would give
  // 10.0076, so the loaded 10 is returned.
  if (value() == fLoadedShown) return fLoadedMm;
  return value() / fFactor;
}

}  // namespace kp

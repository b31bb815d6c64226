// A spin edit for a length kept in millimetres and shown in the user's unit of length.
#pragma once

#include <QDoubleSpinBox>

namespace kp {

class TUnitOfLengthClass;

class TLengthSpinEdit : public QDoubleSpinBox {
 public:
  explicit TLengthSpinEdit(QWidget* parent = nullptr);

  // Decimals of the unit's display format, at least minDecimals; the unit's step and name.
  void SetUnit(const TUnitOfLengthClass& unit, int minDecimals = 0);
  // Shows the length times the unit's factor, without a change signal.
  void SetMm(double valueMm);
  // The length loaded when the shown value is still the loaded one (so that rounding for the
  // display does not change what is stored), else the shown value over the factor.
  double Mm() const;

 private:
  double fFactor = 1;
  double fLoadedMm = 0;
  double fLoadedShown = 0;
};

}  // namespace kp

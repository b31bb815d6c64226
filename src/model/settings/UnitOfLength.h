// The unit of length in which the user sees and enters lengths, with its factor and formats.
#pragma once

#include <QString>

#include <cstdint>

namespace kp {

enum TUnitOfLength : std::uint8_t { uolMM, uolInch, uolCM };

// uolInch when the user's locale measures in the US system, else uolMM.
TUnitOfLength GetDefaultUnitOfLength();
// An ordinal out of range gives uolMM.
TUnitOfLength UnitOfLengthFromOrdinal(int ordinal);

class TUnitOfLengthClass {
 public:
  TUnitOfLengthClass() { Clear(); }

  // The default unit; the previous unit and factor become the new ones.
  void Clear();

  TUnitOfLength UnitOfLength() const { return fUnitOfLength; }
  // Keeps the current unit and factor as the previous ones, then takes the new unit's values.
  void SetUnitOfLength(TUnitOfLength unit);
  // "mm", "inch", "cm"; "unknown" for any other value.
  QString EnglishName() const;

  QString Name;       // in the current language
  double Factor = 1;  // units per millimetre
  std::uint8_t Decimal = 6;
  float Increment = 1;  // step of spin controls, in the unit
  QString DisplayFormat;
  QString FloatFormat;
  TUnitOfLength PrevUnitOfLength = uolMM;
  double PrevFactor = 1;

 private:
  TUnitOfLength fUnitOfLength = uolMM;
};

}  // namespace kp

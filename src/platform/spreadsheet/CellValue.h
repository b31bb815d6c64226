// The value of one spreadsheet cell: its kind, number, Boolean or text, as stored in the file.
#pragma once

#include "foundation/Conversions.h"

#include <QString>

namespace kp {

enum class TCellType : quint8 { ctEmpty, ctNumber, ctBoolean, ctText, ctError };

struct TCellValue {
  TCellType type = TCellType::ctEmpty;
  bool isDate = false;     // a number shown by a date or time format (days since 1899-12-30)
  bool isFormula = false;  // the value is the stored result of a formula
  double number = 0;       // ctNumber; ctBoolean holds 1 or 0
  QString text;            // ctText, and the code of a ctError ("#DIV/0!")

  static TCellValue Number(double value, bool date = false);
  static TCellValue Boolean(bool value);
  static TCellValue Text(QString value);
  static TCellValue Error(QString code);

  bool IsEmpty() const { return type == TCellType::ctEmpty; }
  bool AsBoolean() const { return number != 0; }

  // The value without any number format: numbers in shortest form with the regional decimal
  // separator, Booleans "TRUE" / "FALSE", texts and error codes as they are.
  QString PlainText() const;
};

// Shortest text that reads back as the same number (up to 15 significant digits), with the
// regional decimal separator and no thousands separators; exponent form only past 1E+15.
QString NumberToPlainText(double value);

// Calendar helpers on day counts since 1899-12-30 (the time of day is the fraction).
TDateTime DateTimeFromParts(int year, int month, int day, int hour = 0, int minute = 0,
                            double second = 0);
// False for a day count outside the years 1 to 9999.
bool DateTimeToParts(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                     double& second);

}  // namespace kp

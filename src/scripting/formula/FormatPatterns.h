// Number and date format patterns in the program's own syntax: 0 # . , E+ quoted literals and
// ; sections for numbers; d m y h n s z am/pm tokens for dates.
#pragma once

#include "foundation/Conversions.h"

#include <QChar>
#include <QString>

namespace kp {

// The conventions a pattern prints with; FromDefaults reads the process-wide separators and
// the default locale's date separator.
struct TPatternSettings {
  QChar decimalSeparator = '.';
  QChar thousandSeparator = ',';
  QChar dateSeparator = '/';
  QChar timeSeparator = ':';

  static TPatternSettings FromDefaults();
};

// A number written with a pattern; an empty pattern gives the standard text of the number.
QString FormatFloatPattern(const QString& pattern, double value, const TPatternSettings& settings);
// A day count written with a date pattern (letters not case-sensitive).
QString FormatDateTimePattern(const QString& pattern, TDateTime value,
                              const TPatternSettings& settings);

}  // namespace kp

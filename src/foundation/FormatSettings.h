// Regional number and time separators used by the lenient conversions and time stamps.
#pragma once

#include <QChar>

namespace kp {

struct TFormatSettings {
  QChar decimalSeparator = '.';
  QChar thousandSeparator = ',';
  QChar timeSeparator = ':';

  // The separators of QLocale::system().
  static TFormatSettings FromSystemLocale();
};

// The process-wide regional settings; read from the system locale on first use.
// Set them once at start-up (or in a test) before other threads use them.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

}  // namespace kp

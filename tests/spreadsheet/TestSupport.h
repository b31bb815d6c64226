// Shared helpers of the spreadsheet tests: fixture paths and fixed regional separators.
#pragma once

#include "foundation/FormatSettings.h"

#include <QString>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace kp::test {

inline QString DataPath(const char* name) {
  return QStringLiteral(KP_TEST_DATA_DIR "/") + QLatin1String(name);
}

// Sets the separators for the test's lifetime and restores the previous ones.
class TScopedFormatSettings {
 public:
  explicit TScopedFormatSettings(QChar decimal = '.', QChar thousand = ',', QChar time = ':')
      : saved_(FormatSettings()) {
    TFormatSettings settings;
    settings.decimalSeparator = decimal;
    settings.thousandSeparator = thousand;
    settings.timeSeparator = time;
    SetFormatSettings(settings);
  }
  ~TScopedFormatSettings() { SetFormatSettings(saved_); }

 private:
  TFormatSettings saved_;
};

}  // namespace kp::test

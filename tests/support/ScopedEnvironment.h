// Test helpers that set the regional separators or the time zone for one test and restore them.
#pragma once

#include "foundation/FormatSettings.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace kp::test {

class ScopedSeparators {
 public:
  ScopedSeparators(QChar decimal, QChar thousand, QChar time = QLatin1Char(':'))
      : saved_(FormatSettings()) {
    TFormatSettings s;
    s.decimalSeparator = decimal;
    s.thousandSeparator = thousand;
    s.timeSeparator = time;
    SetFormatSettings(s);
  }
  ~ScopedSeparators() { SetFormatSettings(saved_); }

 private:
  TFormatSettings saved_;
};

// A POSIX TZ text such as "UTC0" or "CET-1CEST,M3.5.0,M10.5.0/3".
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (hadOld_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

}  // namespace kp::test

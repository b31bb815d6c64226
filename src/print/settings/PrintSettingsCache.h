// What the print settings ask of the template cache: taking saved settings, and the printer
// last used for a design. The template cache is installed as it in the print context; callers
// hold the program-wide critical section around both calls.
#pragma once

#include <QString>

namespace kp {

class TPrintSettings;

class IPrintSettingsCache {
 public:
  virtual ~IPrintSettingsCache() = default;
  // Error text of saving the cache's copy; empty when there is none to save.
  virtual QString SavePrintSettings(const QString& location, const QString& designName,
                                    const TPrintSettings& source, const QString& printerName) = 0;
  virtual QString GetLastUsedPrinter(const QString& location, const QString& designName) = 0;
};

// The cache of the print context (PrintContext.h); none when none is installed.
IPrintSettingsCache* PrintSettingsCache();

}  // namespace kp

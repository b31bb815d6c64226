// What the print settings ask of the template cache: taking saved settings, and the printer
// last used for a design. The template cache registers itself; callers hold the program-wide
// critical section around both calls.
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

// Not owned; none unregisters.
IPrintSettingsCache* PrintSettingsCache();
void SetPrintSettingsCache(IPrintSettingsCache* cache);

}  // namespace kp

// What the settings and helpers need of the print layer's printer names: built-in printers
// (PDF, images, Excel) have an internal name and a localised display name. The print layer's
// implementation is installed in the model context with the core objects; until then names
// pass unchanged.
#pragma once

#include <QString>

namespace kp {

class IPrinterNames {
 public:
  virtual ~IPrinterNames() = default;
  // The display name of a built-in printer's internal name; other names unchanged.
  virtual QString GetPrinterNameForShowFromName(const QString& printerName) const = 0;
  // The internal name of a built-in printer's display name; other names unchanged.
  virtual QString GetPrinterNameFromNameForShow(const QString& nameForShow) const = 0;
};

// The names of the model context (ModelContext.h); plain ones when none are installed.
const IPrinterNames& PrinterNames();

}  // namespace kp

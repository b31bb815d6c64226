// What the settings and helpers need of the print layer's printer names: built-in printers
// (PDF, images, Excel) have an internal name and a localised display name. The print layer
// registers its implementation with the core objects; until then names pass unchanged.
#pragma once

#include <QString>

#include <memory>

namespace kp {

class IPrinterNames {
 public:
  virtual ~IPrinterNames() = default;
  // The display name of a built-in printer's internal name; other names unchanged.
  virtual QString GetPrinterNameForShowFromName(const QString& printerName) const = 0;
  // The internal name of a built-in printer's display name; other names unchanged.
  virtual QString GetPrinterNameFromNameForShow(const QString& nameForShow) const = 0;
};

// The registered names (plain ones until others are set). Set them at start-up, before other
// threads use them; none restores the plain ones.
const IPrinterNames& PrinterNames();
void SetPrinterNames(std::unique_ptr<IPrinterNames> names);

}  // namespace kp

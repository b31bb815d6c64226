/*
 * Connects the print layer to the model: RegisterPrintLayer installs a factory for print settings
 * and a translator of printer names, both backed by TPrintSettings. The print settings cache is
 * registered separately.
 */
#include "print/PrintLayer.h"

#include "model/PrinterNames.h"
#include "print/PrintSettings.h"
#include "print/PrintSettingsCache.h"

#include <atomic>

namespace kp {

namespace {

class TPrintLayerPrinterNames : public IPrinterNames {
 public:
  QString GetPrinterNameForShowFromName(const QString& printerName) const override {
    return TPrintSettings::GetPrinterNameForShowFromName(printerName);
  }
  QString GetPrinterNameFromNameForShow(const QString& nameForShow) const override {
    return TPrintSettings::GetPrinterNameFromNameForShow(nameForShow);
  }
};

// Not owned, and null until one is set. The atomic covers only the pointer, not the cache behind
// it.
std::atomic<IPrintSettingsCache*> registeredCache{nullptr};

}  // namespace

IPrintSettingsCache* PrintSettingsCache() { return registeredCache.load(); }

void SetPrintSettingsCache(IPrintSettingsCache* cache) { registeredCache.store(cache); }

void RegisterPrintLayer() {
  SetPrintTargetSettingsFactory(
      [](TVisualLabel* owner) { return std::make_unique<TPrintSettings>(owner); });
  SetPrinterNames(std::make_unique<TPrintLayerPrinterNames>());
}

}  // namespace kp

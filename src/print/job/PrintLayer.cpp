#include "print/job/PrintLayer.h"

#include "model/data/DataFieldList.h"
#include "model/data/FieldProps.h"
#include "model/settings/PrinterNames.h"
#include "print/settings/PrintSettings.h"
#include "print/settings/PrintSettingsCache.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"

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

std::atomic<IPrintSettingsCache*> registeredCache{nullptr};

const TImportSettings* SettingsOf(const ILabelImportSettings& settings) {
  const auto* own = dynamic_cast<const TTemplateImportSettings*>(&settings);
  return own ? &own->Settings() : nullptr;
}

}  // namespace

IPrintSettingsCache* PrintSettingsCache() { return registeredCache.load(); }

void SetPrintSettingsCache(IPrintSettingsCache* cache) { registeredCache.store(cache); }

void RegisterPrintLayer() {
  SetPrintTargetSettingsFactory(
      [](TVisualLabel* owner) { return std::make_unique<TPrintSettings>(owner); });
  SetPrinterNames(std::make_unique<TPrintLayerPrinterNames>());
  // The designer's labels know the fields and the number of sources of their import settings.
  SetImportSettingsFieldsProvider([](const ILabelImportSettings& settings, TDataFieldList& fields) {
    const TImportSettings* own = SettingsOf(settings);
    if (!own) return;
    for (const TFieldProps* field : own->GetAllFields(-1, nullptr, false)) {
      auto copy = std::make_unique<TFieldProps>();
      copy->Assign(*field);
      fields.Add(std::move(copy));
    }
  });
  SetImportSettingsDataSourceCounter([](const ILabelImportSettings& settings) {
    const TImportSettings* own = SettingsOf(settings);
    return own ? static_cast<int>(own->Items.size()) : 0;
  });
}

}  // namespace kp

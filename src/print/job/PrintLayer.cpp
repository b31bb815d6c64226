/*
 * Connects the print layer to the lower layers through two contexts. AddTo stores this object as
 * the model's printer-name translator and fills the render context with functions that create
 * print settings for a label and read its import settings. The translator methods forward to
 * TPrintSettings.
 */
#include "print/job/PrintLayer.h"

#include "model/ModelContext.h"
#include "model/data/DataFieldList.h"
#include "model/data/DataRec.h"
#include "model/data/FieldProps.h"
#include "print/settings/PrintSettings.h"
#include "printdata/TemplateImportSettings.h"
#include "render/RenderContext.h"
#include "render/VisualLabel.h"

namespace kp {

namespace {

const TImportSettings* OwnImportSettings(const ILabelImportSettings& settings) {
  // The pointer cast gives null for another implementation, which both callers treat as having no
  // fields or sources.
  const auto* own = dynamic_cast<const TTemplateImportSettings*>(&settings);
  return own ? &own->Settings() : nullptr;
}

}  // namespace

QString TPrintLayer::GetPrinterNameForShowFromName(const QString& printerName) const {
  return TPrintSettings::GetPrinterNameForShowFromName(printerName);
}

QString TPrintLayer::GetPrinterNameFromNameForShow(const QString& nameForShow) const {
  return TPrintSettings::GetPrinterNameFromNameForShow(nameForShow);
}

void TPrintLayer::AddTo(TModelContext& model, TRenderContext& render) const {
  model.PrinterNames = this;
  // The three functions capture nothing, so only PrinterNames depends on this object's lifetime.
  render.PrintTargetSettingsFactory = [](TVisualLabel* owner) {
    return std::make_unique<TPrintSettings>(owner);
  };
  // The designer's labels know the fields and the number of sources of their import settings.
  render.ImportSettingsFieldsProvider = [](const ILabelImportSettings& settings,
                                           TDataFieldList& fields) {
    const TImportSettings* own = OwnImportSettings(settings);
    if (!own) return;
    for (const TFieldProps* field : own->GetAllFields(-1, nullptr, false)) {
      // The list is handed a new object for each field, not the settings' own one.
      auto copy = std::make_unique<TFieldProps>();
      copy->Assign(*field);
      fields.Add(std::move(copy));
    }
  };
  render.ImportSettingsDataSourceCounter = [](const ILabelImportSettings& settings) {
    const TImportSettings* own = OwnImportSettings(settings);
    return own ? static_cast<int>(own->Items.size()) : 0;
  };
}

}  // namespace kp

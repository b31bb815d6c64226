/*
 * Holds the import settings of a label behind the label model's interface, passing the calls on to
 * one settings object of this layer. Code that needs the full model gets it back through a checked
 * cast, which gives none when the label holds another kind. A load works on a separate copy, so
 * the label's own settings stay as they are.
 */
#include "printdata/TemplateImportSettings.h"

#include "model/settings/FolderMacros.h"
#include "template/LabelTemplate.h"

namespace kp {

TTemplateImportSettings::TTemplateImportSettings(TLabelTemplate* owner) : fSettings(owner) {}

void TTemplateImportSettings::Assign(const ILabelImportSettings& source) {
  if (&source == this) return;
  TLabelTemplate* owner = Owner();
  if (const auto* same = dynamic_cast<const TTemplateImportSettings*>(&source)) {
    fSettings.Assign(same->fSettings);
  } else {
    // Another implementation can't be copied member by member, so its JSON form carries the values
    // over.
    Json obj = Json::object();
    source.ToJSON(obj);
    fSettings.FromJSON(obj);
  }
  // A copy takes the values but not the label: these settings still belong to the owner they had
  // before.
  fSettings.Owner = owner;
}

QString TTemplateImportSettings::FromJSON(const Json* obj) {
  if (!obj) {
    fSettings.Clear();
    return {};
  }
  if (!obj->is_object()) {
    fSettings.Clear();
    return QStringLiteral("Error reading TImportSettings: not an object");
  }
  return fSettings.FromJSON(*obj);
}

void TTemplateImportSettings::ConvertAfterImportScripts(
    const std::function<QString(const QString&)>& convert) {
  for (const auto& source : fSettings.Items)
    source->OnAfterImportScript = convert(source->OnAfterImportScript);
}

std::unique_ptr<ILabelImportSettings> CreateLabelImportSettings(TLabelTemplate* owner) {
  return std::make_unique<TTemplateImportSettings>(owner);
}

TImportSettings* ImportSettingsOf(TLabelTemplate& label) {
  auto* settings = dynamic_cast<TTemplateImportSettings*>(&label.ImportSettings());
  return settings ? &settings->Settings() : nullptr;
}

const TImportSettings* ImportSettingsOf(const TLabelTemplate& label) {
  const auto* settings = dynamic_cast<const TTemplateImportSettings*>(&label.ImportSettings());
  return settings ? &settings->Settings() : nullptr;
}

QString CopyLabelImportSettings(const TLabelTemplate& label, TImportSettings& target) {
  target.Clear();
  const TImportSettings* own = ImportSettingsOf(label);
  if (!own) return {};
  target.Assign(*own);
  // The copy belongs to the load and not to the label, so it has no owner.
  target.Owner = nullptr;
  const QString linked = own->LinkedImportSettingsLocation.trimmed();
  if (linked.isEmpty()) return {};
  return target.LoadFromFile(ExpandFolderMacros(linked));
}

}  // namespace kp

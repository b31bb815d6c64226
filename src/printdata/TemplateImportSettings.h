// The import settings a label carries, as the label model holds them: the full model of this
// layer behind the label's seam. The program's template services create them for new labels.
#pragma once

#include "printdata/ImportSettings.h"
#include "template/LabelImportSettings.h"

#include <memory>

namespace kp {

class TTemplateImportSettings : public ILabelImportSettings {
 public:
  explicit TTemplateImportSettings(TLabelTemplate* owner = nullptr);

  TLabelTemplate* Owner() const override { return fSettings.OwnerTemplate(); }
  void SetOwner(TLabelTemplate* owner) override { fSettings.Owner = owner; }
  void Clear() override { fSettings.Clear(); }
  // From other label settings through their JSON form.
  void Assign(const ILabelImportSettings& source) override;
  QString ToJSON(Json& obj) const override { return fSettings.ToJSON(obj); }
  // None clears the settings.
  QString FromJSON(const Json* obj) override;
  void ConvertAfterImportScripts(const std::function<QString(const QString&)>& convert) override;

  TImportSettings& Settings() { return fSettings; }
  const TImportSettings& Settings() const { return fSettings; }

 private:
  TImportSettings fSettings;
};

// New label import settings of this model, for ITemplateServices::CreateImportSettings.
std::unique_ptr<ILabelImportSettings> CreateLabelImportSettings(TLabelTemplate* owner);
// The label's settings as this model; none when the label holds another kind.
TImportSettings* ImportSettingsOf(TLabelTemplate& label);
const TImportSettings* ImportSettingsOf(const TLabelTemplate& label);
// The settings a load from the label works with: a copy of the label's, replaced by the shared
// file they link to when they link to one. Error text (the shared file could not be read).
QString CopyLabelImportSettings(const TLabelTemplate& label, TImportSettings& target);

}  // namespace kp

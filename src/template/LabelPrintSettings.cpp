#include "template/LabelPrintSettings.h"

#include "template/LabelTemplate.h"
#include "template/TemplateServices.h"

namespace kp {

TLabelPrintSettings::TLabelPrintSettings(TLabelTemplate* owner) : fOwner(owner) { Clear(); }

TLabelPrintSettings::~TLabelPrintSettings() {
  fOwner = nullptr;
  Clear();
}

void TLabelPrintSettings::Clear() {
  fData = TPrintSettingsData();
  if (TemplateServices().IsUnitOfLengthInch()) {
    fData.PaperWidth = 215.9f;
    fData.PaperHeight = 279.4f;
  }
}

void TLabelPrintSettings::Assign(const TLabelPrintSettings& source) {
  if (&source == this) return;
  fData = source.fData;
  DoOnChange();
}

void TLabelPrintSettings::ValidateAndAdjustParameters() {
  if (fData.Width <= 0) fData.Width = 5;
  if (fData.Height <= 0) fData.Height = 5;
}

int TLabelPrintSettings::LabelTemplateVersion() const { return fOwner ? fOwner->Version() : 0; }

void TLabelPrintSettings::DoOnChange() {
  if (fOwner) fOwner->DoOnChange(lctData);
}

}  // namespace kp

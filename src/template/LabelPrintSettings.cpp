/*
 * Holds one set of label and sheet measurements with the printer choice, and writes it as JSON.
 * The values live in one struct, so resetting and copying are single assignments that bypass the
 * setters. Changes go to the owning template, which decides whether to batch them.
 */
#include "template/LabelPrintSettings.h"

#include "model/settings/UserSettings.h"
#include "template/LabelFileValues.h"
#include "template/LabelTemplate.h"

namespace kp {

TLabelPrintSettings::TLabelPrintSettings(TLabelTemplate* owner) : fOwner(owner) { Clear(); }

TLabelPrintSettings::~TLabelPrintSettings() {
  fOwner = nullptr;
  Clear();
}

void TLabelPrintSettings::Clear() {
  fData = TPrintSettingsData();
  // The struct's own defaults are 210 x 297 mm; for inch users 8.5 x 11 in becomes 8.5 * 25.4 =
  // 215.9 and 11 * 25.4 = 279.4.
  if (IsUnitOfLengthInch()) {
    fData.PaperWidth = 215.9f;
    fData.PaperHeight = 279.4f;
  }
}

void TLabelPrintSettings::Assign(const TLabelPrintSettings& source) {
  if (&source == this) return;
  // Owner and nesting count lie outside the struct, so they stay this object's own. The report
  // follows even when both sides were equal.
  fData = source.fData;
  DoOnChange();
}

void TLabelPrintSettings::ValidateAndAdjustParameters() {
  // Each side is tested alone: -3 x 40 becomes 5 x 40, while the default 1 x 1 stays.
  if (fData.Width <= 0) fData.Width = 5;
  if (fData.Height <= 0) fData.Height = 5;
}

void TLabelPrintSettings::DoOnChange() {
  if (fOwner) fOwner->DoOnChange(lctData);
}

QString TLabelPrintSettings::ToJSON(Json& obj) const {
  obj["width"] = SingleToJSON(fData.Width);
  obj["height"] = SingleToJSON(fData.Height);
  obj["verticalRadius"] = SingleToJSON(fData.VerticalRadius);
  obj["horizontalRadius"] = SingleToJSON(fData.HorizontalRadius);
  obj["paperHeight"] = SingleToJSON(fData.PaperHeight);
  obj["paperWidth"] = SingleToJSON(fData.PaperWidth);
  obj["landscapeOrientation"] = fData.LandscapeOrientation;
  obj["marginsLeft"] = SingleToJSON(fData.MarginsLeft);
  obj["marginsRight"] = SingleToJSON(fData.MarginsRight);
  obj["marginsTop"] = SingleToJSON(fData.MarginsTop);
  obj["marginsBottom"] = SingleToJSON(fData.MarginsBottom);
  obj["horizontalCount"] = fData.HorizontalCount;
  obj["verticalCount"] = fData.VerticalCount;
  obj["horizontalGap"] = SingleToJSON(fData.HorizontalGap);
  obj["verticalGap"] = SingleToJSON(fData.VerticalGap);
  obj["autoPlacement"] = fData.AutoPlacement;
  // Enumerations are stored as numbers, so renumbering their members would change the meaning of
  // existing files.
  obj["printDirection"] = static_cast<int>(fData.PrintDirection);
  obj["sourceLayoutLocation"] = TextToJSON(fData.SourceLayoutLocation);
  obj["printerSelectionMethod"] = static_cast<int>(fData.PrinterSelectionMethod);
  obj["selectedPrinter"] = TextToJSON(fData.SelectedPrinter);
  obj["printerDefaultSource"] = static_cast<int>(fData.PrinterDefaultSource);
  return {};
}

}  // namespace kp

/*
 * Builds, copies, clears and writes one design, and keeps the layer numbers of its elements in
 * step with its layers. The constructor creates the owned print settings, elements and layers
 * first, because Clear and the later steps reach into them. Edits made through the setters travel
 * by DoOnChange to the template, if there is one. The flag for common print settings is read
 * through UseCommonPrintSettings, so forms get the same answer in copying, writing and choosing
 * the settings.
 */
#include "template/Design.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/TextUtils.h"
#include "template/LabelFileValues.h"
#include "template/LabelTemplate.h"

#include <algorithm>
#include <vector>

namespace kp {

// Clear leaves no layer and does not touch the GUID, so both are made after it. The print settings
// get the template as owner, while elements and layers get this design.
TDesign::TDesign(TLabelTemplate* owner) : fOwner(owner) {
  fPrintSettings = std::make_unique<TLabelPrintSettings>(owner);
  fElements = std::make_unique<TLabelElements>(this);
  fLayers = std::make_unique<TLabelLayers>(this);
  Clear();
  CreateGuid();
  fLayers->CreateDefaultLayer();
}

// The owner links are cut before Clear, so that emptying the parts cannot send change reports to a
// template from a design that is going away.
TDesign::~TDesign() {
  fOwner = nullptr;
  fPrintSettings->SetOwner(nullptr);
  fElements->SetOwner(nullptr);
  fLayers->SetOwner(nullptr);
  Clear();
}

// The stored flag is left alone for a form, so it takes effect again if the type changes back to a
// label.
bool TDesign::UseCommonPrintSettings() const {
  return fDesignType == dtForm ? false : fUseCommonPrintSettings;
}

// Without a template the design falls back to its own settings. The result may be the template's
// shared object, and a change made through it then affects the other designs that use the common
// settings too.
TLabelPrintSettings& TDesign::ActualPrintSettings() {
  if (UseCommonPrintSettings() && fOwner) return fOwner->CommonPrintSettings();
  return *fPrintSettings;
}

const TLabelPrintSettings& TDesign::ActualPrintSettings() const {
  if (UseCommonPrintSettings() && fOwner) return fOwner->CommonPrintSettings();
  return *fPrintSettings;
}

// GUID and owner link survive. The event scripts restart as a bare JavaScript marker rather than
// as empty text, unlike the printer script.
void TDesign::Clear() {
  const QString javaScript = ContentTypeMarker(ctJavaScript);
  fDesignType = dtLabel;
  fName.clear();
  fDescription.clear();
  fUseCommonPrintSettings = true;
  fPrinterScript.clear();
  fOnBeforePrintScript = javaScript;
  fOnAfterPrintScript = javaScript;
  fOnBeforeFormShowScript = javaScript;
  fBrushType = ebtClear;
  fBrushColor1 = 0xFFFFFF;
  fBrushOpacity1 = 100;
  fPrintJobPrintSettings.clear();
  fPrintSettings->Clear();
  fElements->Clear();
  fLayers->Clear();
}

void TDesign::Assign(const TDesign& source) {
  if (&source == this) return;
  Clear();
  SetDesignType(source.fDesignType);
  SetName(source.fName);
  fGuid = source.fGuid;
  SetDescription(source.fDescription);
  // Copies the effective value, not the stored flag: a form whose flag is true gives a copy whose
  // flag is false.
  SetUseCommonPrintSettings(source.UseCommonPrintSettings());
  fPrintSettings->Assign(*source.fPrintSettings);
  fElements->Assign(*source.fElements);
  fLayers->Assign(*source.fLayers);
  fPrintJobPrintSettings = source.fPrintJobPrintSettings;
  SetPrinterScript(source.fPrinterScript);
  SetBrushType(source.fBrushType);
  SetBrushColor1(source.fBrushColor1);
  SetBrushOpacity1(source.fBrushOpacity1);
  fOnBeforePrintScript = source.fOnBeforePrintScript;
  fOnAfterPrintScript = source.fOnAfterPrintScript;
  fOnBeforeFormShowScript = source.fOnBeforeFormShowScript;
}

// The field is assigned after NewGUIDText has returned, so an exception cannot damage the old
// value. During construction there is no old value, and the GUID then stays empty.
void TDesign::CreateGuid() {
  try {
    fGuid = NewGUIDText();
  } catch (...) {
    AddToLog(QStringLiteral("Error to create design GUID: ") + CurrentExceptionMessage(), lmtError);
  }
}

// With layers 0 to 4, of which 1 and 3 are empty, the table becomes 0, 0, 1, 1, 2, 2. Layers 3 and
// 1 go, and an element on layer 4 moves to 4 - 2 = 2, one on layer 2 to 1. The table is finished
// before the first deletion, because deleting shifts the indexes it is built on.
void TDesign::DeleteEmptyLayers() {
  // removedBelow[i]: how many of the layers below old index i go.
  const int count = fLayers->Count();
  std::vector<int> removedBelow{0};
  for (int i = 0; i < count; ++i)
    removedBelow.push_back(removedBelow.back() + (i > 0 && fLayers->IsLayerEmpty(i) ? 1 : 0));
  // Runs from the top down, so that a deletion does not move the layers still to be checked. A
  // layer goes where the count rises from its entry to the next.
  for (int i = count - 1; i >= 1; --i)
    if (removedBelow[i + 1] > removedBelow[i]) fLayers->Delete(i);
  for (TLabelElement* element : *fElements) {
    const int index = element->LayerIndex();
    // The table has count + 1 entries, the last being the total removed. The limit keeps an index
    // beyond the layers inside the table, and such an index drops by that total.
    const int below = index <= 0 ? 0 : removedBelow[std::min(index, count)];
    if (below > 0) element->SetLayerIndex(index - below);
  }
}

// With no layers the upper bound is -1, so any index ends up as 0 even though layer 0 does not
// exist.
void TDesign::CorrectLayerIndex(TLabelElement& labelElement) {
  const int index = labelElement.LayerIndex();
  if (index < 0 || index > fLayers->Count() - 1) labelElement.SetLayerIndex(0);
}

void TDesign::DoOnChange(TLabelChangeTypes changeType) {
  if (fOwner) fOwner->DoOnChange(changeType);
}

int TDesign::LabelTemplateVersion() const { return fOwner ? fOwner->Version() : 0; }

QString TDesign::ToJSON(Json& obj) const {
  obj["type"] = static_cast<int>(fDesignType);
  obj["name"] = TextToJSON(fName);
  obj["guid"] = TextToJSON(fGuid);
  obj["description"] = TextToJSON(fDescription);
  // A form is written as false whatever its stored flag says.
  obj["useCommonPrintSettings"] = UseCommonPrintSettings();
  // Only print job files carry it.
  if (!fPrintJobPrintSettings.isEmpty())
    obj["printJobPrintSettings"] = TextToJSON(fPrintJobPrintSettings);
  obj["printerScript"] = TextToJSON(fPrinterScript);
  Json brush = Json::object();
  brush["type"] = static_cast<int>(fBrushType);
  brush["color1"] = ColorToJSON(fBrushColor1);
  brush["opacity"] = fBrushOpacity1;
  obj["brush"] = std::move(brush);
  // The design's own settings are written even while the common ones are in use, so they are not
  // lost when the file is saved.
  Json printSettings = Json::object();
  fPrintSettings->ToJSON(printSettings);
  obj["printSettings"] = std::move(printSettings);
  Json elements = Json::array();
  fElements->ToJSON(elements);
  obj["elements"] = std::move(elements);
  Json layers = Json::array();
  fLayers->ToJSON(layers);
  obj["layers"] = std::move(layers);
  obj["onBeforePrintScript"] = TextToJSON(fOnBeforePrintScript);
  obj["onAfterPrintScript"] = TextToJSON(fOnAfterPrintScript);
  obj["onBeforeFormShowScript"] = TextToJSON(fOnBeforeFormShowScript);
  return {};
}

}  // namespace kp

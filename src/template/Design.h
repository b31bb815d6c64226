// One design of a label: a label layout or a data-entry form, with its own print settings,
// elements, layers, event scripts and background.
#pragma once

#include "foundation/Conversions.h"
#include "foundation/JsonHelpers.h"
#include "template/ElementTypes.h"
#include "template/LabelElements.h"
#include "template/LabelLayers.h"
#include "template/LabelPrintSettings.h"
#include "template/TemplateTypes.h"

#include <QString>

#include <memory>

namespace kp {

class TLabelTemplate;

class TDesign {
 public:
  // A new GUID and exactly one layer "Default".
  explicit TDesign(TLabelTemplate* owner);
  TDesign(const TDesign&) = delete;
  TDesign& operator=(const TDesign&) = delete;
  ~TDesign();

  TLabelTemplate* Owner() const { return fOwner; }
  void SetOwner(TLabelTemplate* owner) { fOwner = owner; }

  TDesignType DesignType() const { return fDesignType; }
  void SetDesignType(TDesignType value) { Store(fDesignType, value); }
  QString Name() const { return fName; }
  void SetName(const QString& value) { Store(fName, value); }
  // Identity of the design; automatic counter names use it.
  QString Guid() const { return fGuid; }
  void SetGuid(const QString& value) { fGuid = value; }
  QString Description() const { return fDescription; }
  void SetDescription(const QString& value) { Store(fDescription, value); }
  // Always false for a form.
  bool UseCommonPrintSettings() const;
  void SetUseCommonPrintSettings(bool value) { Store(fUseCommonPrintSettings, value); }
  // The design's own geometry; its owner link is the template.
  TLabelPrintSettings& PrintSettings() { return *fPrintSettings; }
  const TLabelPrintSettings& PrintSettings() const { return *fPrintSettings; }
  // The template's common settings when UseCommonPrintSettings, else PrintSettings.
  TLabelPrintSettings& ActualPrintSettings();
  const TLabelPrintSettings& ActualPrintSettings() const;
  // Printer-language script of the design.
  QString PrinterScript() const { return fPrinterScript; }
  void SetPrinterScript(const QString& value) { Store(fPrinterScript, value); }
  // Event scripts, content-type marked.
  QString OnBeforePrintScript() const { return fOnBeforePrintScript; }
  void SetOnBeforePrintScript(const QString& value) { Store(fOnBeforePrintScript, value); }
  QString OnAfterPrintScript() const { return fOnAfterPrintScript; }
  void SetOnAfterPrintScript(const QString& value) { Store(fOnAfterPrintScript, value); }
  QString OnBeforeFormShowScript() const { return fOnBeforeFormShowScript; }
  void SetOnBeforeFormShowScript(const QString& value) { Store(fOnBeforeFormShowScript, value); }
  TElementBrushType BrushType() const { return fBrushType; }
  void SetBrushType(TElementBrushType value) { Store(fBrushType, value); }
  TColor BrushColor1() const { return fBrushColor1; }
  void SetBrushColor1(TColor value) { Store(fBrushColor1, value); }
  // Percent.
  int BrushOpacity1() const { return fBrushOpacity1; }
  void SetBrushOpacity1(int value) { Store(fBrushOpacity1, value); }
  // Elements in drawing order, first at the back.
  TLabelElements& Elements() { return *fElements; }
  const TLabelElements& Elements() const { return *fElements; }
  TLabelLayers& Layers() { return *fLayers; }
  const TLabelLayers& Layers() const { return *fLayers; }
  // The print-settings JSON that a print job file carries for this design; empty in labels.
  QString PrintJobPrintSettings() const { return fPrintJobPrintSettings; }
  void SetPrintJobPrintSettings(const QString& value) { fPrintJobPrintSettings = value; }

  // The defaults without reports; frees every element and every layer (leaving none).
  void Clear();
  // A copy that keeps the source's GUID.
  void Assign(const TDesign& source);
  // A new GUID; a failure is logged and the GUID stays.
  void CreateGuid();

  // Frees layers 1 and up that hold no element and renumbers the elements so that each stays
  // on its layer.
  void DeleteEmptyLayers();
  // A layer index outside the design's layers becomes 0.
  void CorrectLayerIndex(TLabelElement& labelElement);

  // Passes the change set to the template; nothing without one.
  void DoOnChange(TLabelChangeTypes changeType);

  // The object of the label file; error text, always empty.
  QString ToJSON(Json& obj) const;
  int LabelTemplateVersion() const;

 private:
  template <class V>
  void Store(V& field, const V& value) {
    if (field == value) return;
    field = value;
    DoOnChange({});
  }

  TLabelTemplate* fOwner = nullptr;  // not owned
  TDesignType fDesignType = dtLabel;
  QString fName;
  QString fGuid;
  QString fDescription;
  bool fUseCommonPrintSettings = true;
  QString fPrinterScript;
  QString fOnBeforePrintScript;
  QString fOnAfterPrintScript;
  QString fOnBeforeFormShowScript;
  TElementBrushType fBrushType = ebtClear;
  TColor fBrushColor1 = 0xFFFFFF;
  int fBrushOpacity1 = 100;
  QString fPrintJobPrintSettings;
  std::unique_ptr<TLabelPrintSettings> fPrintSettings;
  std::unique_ptr<TLabelElements> fElements;
  std::unique_ptr<TLabelLayers> fLayers;
};

}  // namespace kp

// One label size and sheet layout with the printer choice, in millimetres: the template's
// common settings and every design's own.
#pragma once

#include "foundation/JsonHelpers.h"
#include "template/TemplateTypes.h"

#include <QString>
#include <QtGlobal>

namespace kp {

class TLabelTemplate;

// Every setter stores a value that differs and reports lctData to the owner template.
class TLabelPrintSettings {
 public:
  explicit TLabelPrintSettings(TLabelTemplate* owner);
  TLabelPrintSettings(const TLabelPrintSettings&) = delete;
  TLabelPrintSettings& operator=(const TLabelPrintSettings&) = delete;
  ~TLabelPrintSettings();

  TLabelTemplate* Owner() const { return fOwner; }
  void SetOwner(TLabelTemplate* owner) { fOwner = owner; }

  // Size of one label.
  float Width() const { return fData.Width; }
  void SetWidth(float value) { Store(fData.Width, value); }
  float Height() const { return fData.Height; }
  void SetHeight(float value) { Store(fData.Height, value); }
  // Corner radii of the label outline.
  float VerticalRadius() const { return fData.VerticalRadius; }
  void SetVerticalRadius(float value) { Store(fData.VerticalRadius, value); }
  float HorizontalRadius() const { return fData.HorizontalRadius; }
  void SetHorizontalRadius(float value) { Store(fData.HorizontalRadius, value); }
  float PaperWidth() const { return fData.PaperWidth; }
  void SetPaperWidth(float value) { Store(fData.PaperWidth, value); }
  float PaperHeight() const { return fData.PaperHeight; }
  void SetPaperHeight(float value) { Store(fData.PaperHeight, value); }
  bool LandscapeOrientation() const { return fData.LandscapeOrientation; }
  void SetLandscapeOrientation(bool value) { Store(fData.LandscapeOrientation, value); }
  float MarginsLeft() const { return fData.MarginsLeft; }
  void SetMarginsLeft(float value) { Store(fData.MarginsLeft, value); }
  float MarginsRight() const { return fData.MarginsRight; }
  void SetMarginsRight(float value) { Store(fData.MarginsRight, value); }
  float MarginsTop() const { return fData.MarginsTop; }
  void SetMarginsTop(float value) { Store(fData.MarginsTop, value); }
  float MarginsBottom() const { return fData.MarginsBottom; }
  void SetMarginsBottom(float value) { Store(fData.MarginsBottom, value); }
  // Labels across and down the page, and the gaps between them.
  int HorizontalCount() const { return fData.HorizontalCount; }
  void SetHorizontalCount(int value) { Store(fData.HorizontalCount, value); }
  int VerticalCount() const { return fData.VerticalCount; }
  void SetVerticalCount(int value) { Store(fData.VerticalCount, value); }
  float HorizontalGap() const { return fData.HorizontalGap; }
  void SetHorizontalGap(float value) { Store(fData.HorizontalGap, value); }
  float VerticalGap() const { return fData.VerticalGap; }
  void SetVerticalGap(float value) { Store(fData.VerticalGap, value); }
  // "Automatic label arrangement and margins during printing".
  bool AutoPlacement() const { return fData.AutoPlacement; }
  void SetAutoPlacement(bool value) { Store(fData.AutoPlacement, value); }
  TPrintDirection PrintDirection() const { return fData.PrintDirection; }
  void SetPrintDirection(TPrintDirection value) { Store(fData.PrintDirection, value); }
  // The stock layout the geometry was taken from.
  QString SourceLayoutLocation() const { return fData.SourceLayoutLocation; }
  void SetSourceLayoutLocation(const QString& value) { Store(fData.SourceLayoutLocation, value); }
  TPrinterSelectMethod PrinterSelectionMethod() const { return fData.PrinterSelectionMethod; }
  void SetPrinterSelectionMethod(TPrinterSelectMethod value) {
    Store(fData.PrinterSelectionMethod, value);
  }
  // The printer of psmSelected.
  QString SelectedPrinter() const { return fData.SelectedPrinter; }
  void SetSelectedPrinter(const QString& value) { Store(fData.SelectedPrinter, value); }
  // Paper source (tray) number.
  qint16 PrinterDefaultSource() const { return fData.PrinterDefaultSource; }
  void SetPrinterDefaultSource(qint16 value) { Store(fData.PrinterDefaultSource, value); }

  // The defaults without a report; the page is US Letter when the user's unit of length is
  // the inch at this moment, else A4.
  void Clear();
  // Copies every value, then reports once.
  void Assign(const TLabelPrintSettings& source);
  // A label width or height of 0 or less becomes 5, without a report.
  void ValidateAndAdjustParameters();
  // A nesting count only; reports do not depend on it.
  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate() { --fUpdateCount; }
  int UpdateCount() const { return fUpdateCount; }

  // The object of the label file; error text, always empty.
  QString ToJSON(Json& obj) const;

 private:
  struct TPrintSettingsData {
    float Width = 1;
    float Height = 1;
    float VerticalRadius = 0;
    float HorizontalRadius = 0;
    float PaperWidth = 210;
    float PaperHeight = 297;
    bool LandscapeOrientation = false;
    float MarginsLeft = 0;
    float MarginsRight = 0;
    float MarginsTop = 0;
    float MarginsBottom = 0;
    int HorizontalCount = 0;
    int VerticalCount = 0;
    float HorizontalGap = 0;
    float VerticalGap = 0;
    bool AutoPlacement = false;
    TPrintDirection PrintDirection = pdLeftToRightAndTopToBottom;
    QString SourceLayoutLocation;
    TPrinterSelectMethod PrinterSelectionMethod = psmLastUsed;
    QString SelectedPrinter;
    qint16 PrinterDefaultSource = 0;
  };

  template <class V>
  void Store(V& field, const V& value) {
    if (field == value) return;
    field = value;
    DoOnChange();
  }
  void DoOnChange();

  TLabelTemplate* fOwner = nullptr;  // not owned
  int fUpdateCount = 0;
  TPrintSettingsData fData;
};

}  // namespace kp

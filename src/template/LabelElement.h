// One drawable object of a design: a shape, a barcode, a form control or a counter, each with
// the full set of text, font, border, fill and background-image properties.
#pragma once

#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/JsonHelpers.h"
#include "template/CounterSettings.h"
#include "template/ElementRecordDetailsSettings.h"
#include "template/ElementTypes.h"
#include "template/FormControlProps.h"
#include "template/LabelElementPropertyList.h"
#include "template/LabelImage.h"
#include "template/TemplateTypes.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace kp {

class TDesign;

// Lengths are millimetres, angles degrees, opacities percent (0 to 100) and colours 0x00BBGGRR.
// A setter stores a value that differs from the stored one (exact comparison) and reports an
// element change; while the element's own update is open nothing is reported.
class TLabelElement {
 public:
  // Not added to any list: the caller appends it to the design's Elements and gives it an ID.
  explicit TLabelElement(TDesign* owner);
  TLabelElement(const TLabelElement&) = delete;
  TLabelElement& operator=(const TLabelElement&) = delete;
  ~TLabelElement();

  TDesign* Owner() const { return fOwner; }

  // Number of the element within its design; written without a report.
  quint32 ID() const { return fData.ID; }
  void SetID(quint32 value) { fData.ID = value; }
  // Kind of Text, from its leading marker.
  TContentType ContentType() const { return fData.ContentType; }

  // Identity, kind and layer.
  QString Name() const { return fData.Name; }
  void SetName(const QString& value) { Store(fData.Name, value); }
  // Changing the kind rebuilds the default points and sides.
  TElementType ElementType() const { return fData.ElementType; }
  void SetElementType(TElementType value);
  // Changing the polygon kind rebuilds the default points and sides.
  TPolygonType PolygonType() const { return fData.PolygonType; }
  void SetPolygonType(TPolygonType value);
  TFormControlType FormControlType() const { return fData.FormControlType; }
  void SetFormControlType(TFormControlType value) { Store(fData.FormControlType, value); }
  // Position of the element's layer in its design's Layers.
  int LayerIndex() const { return fData.LayerIndex; }
  void SetLayerIndex(int value) { Store(fData.LayerIndex, value); }

  // Geometry, in millimetres and degrees.
  float Left() const { return fData.Left; }
  void SetLeft(float value) { Store(fData.Left, value); }
  float Top() const { return fData.Top; }
  void SetTop(float value) { Store(fData.Top, value); }
  // A value below 1 is stored as 1.
  float Width() const { return fData.Width; }
  void SetWidth(float value);
  // A value below 1 is stored as 1; a line reads its border width (0 when not above 0).
  float Height() const;
  void SetHeight(float value);
  float WidthMin() const { return fData.WidthMin; }
  void SetWidthMin(float value) { Store(fData.WidthMin, value); }
  float WidthMax() const { return fData.WidthMax; }
  void SetWidthMax(float value) { Store(fData.WidthMax, value); }
  float HeightMin() const { return fData.HeightMin; }
  void SetHeightMin(float value) { Store(fData.HeightMin, value); }
  float HeightMax() const { return fData.HeightMax; }
  void SetHeightMax(float value) { Store(fData.HeightMax, value); }
  // A form control stores and reads 0.
  float Angle() const;
  void SetAngle(float value);
  // Flip code of the rendering layer.
  int FlipType() const { return fData.FlipType; }
  void SetFlipType(int value) { Store(fData.FlipType, value); }
  bool FitToTextSize() const { return fData.FitToTextSize; }
  void SetFitToTextSize(bool value) { Store(fData.FitToTextSize, value); }
  bool Locked() const { return fData.Locked; }
  void SetLocked(bool value) { Store(fData.Locked, value); }

  // Anchors: what each edge follows, the element it follows and the distance kept.
  TObjectAnchorType AnchorLeftType() const { return fData.AnchorLeftType; }
  void SetAnchorLeftType(TObjectAnchorType value) { Store(fData.AnchorLeftType, value); }
  TObjectAnchorType AnchorTopType() const { return fData.AnchorTopType; }
  void SetAnchorTopType(TObjectAnchorType value) { Store(fData.AnchorTopType, value); }
  TObjectAnchorType AnchorRightType() const { return fData.AnchorRightType; }
  void SetAnchorRightType(TObjectAnchorType value) { Store(fData.AnchorRightType, value); }
  TObjectAnchorType AnchorBottomType() const { return fData.AnchorBottomType; }
  void SetAnchorBottomType(TObjectAnchorType value) { Store(fData.AnchorBottomType, value); }
  int AnchorLeftObjectID() const { return fData.AnchorLeftObjectID; }
  void SetAnchorLeftObjectID(int value) { Store(fData.AnchorLeftObjectID, value); }
  int AnchorTopObjectID() const { return fData.AnchorTopObjectID; }
  void SetAnchorTopObjectID(int value) { Store(fData.AnchorTopObjectID, value); }
  int AnchorRightObjectID() const { return fData.AnchorRightObjectID; }
  void SetAnchorRightObjectID(int value) { Store(fData.AnchorRightObjectID, value); }
  int AnchorBottomObjectID() const { return fData.AnchorBottomObjectID; }
  void SetAnchorBottomObjectID(int value) { Store(fData.AnchorBottomObjectID, value); }
  TRectF AnchorMargins() const { return fData.AnchorMargins; }
  void SetAnchorMargins(const TRectF& value) { Store(fData.AnchorMargins, value); }

  // Text.
  // Also sets ContentType from the text's marker; reports lctData_Element_Fields.
  QString Text() const { return fData.Text; }
  void SetText(const QString& value);
  TElementTextFormat TextFormat() const { return fData.TextFormat; }
  void SetTextFormat(TElementTextFormat value) { Store(fData.TextFormat, value); }
  QString TextPrefix() const { return fData.TextPrefix; }
  void SetTextPrefix(const QString& value) { Store(fData.TextPrefix, value); }
  QString TextPostfix() const { return fData.TextPostfix; }
  void SetTextPostfix(const QString& value) { Store(fData.TextPostfix, value); }
  int PaddingWidth() const { return fData.PaddingWidth; }
  void SetPaddingWidth(int value) { Store(fData.PaddingWidth, value); }
  QString PaddingChar() const { return fData.PaddingChar; }
  void SetPaddingChar(const QString& value) { Store(fData.PaddingChar, value); }
  TAlignment PaddingAlignment() const { return fData.PaddingAlignment; }
  void SetPaddingAlignment(TAlignment value) { Store(fData.PaddingAlignment, value); }
  QString WrapCharacters() const { return fData.WrapCharacters; }
  void SetWrapCharacters(const QString& value) { Store(fData.WrapCharacters, value); }
  TAlignment TextAlignment() const { return fData.TextAlignment; }
  void SetTextAlignment(TAlignment value) { Store(fData.TextAlignment, value); }
  TVerticalAlignment TextVerticalAlignment() const { return fData.TextVerticalAlignment; }
  void SetTextVerticalAlignment(TVerticalAlignment value) {
    Store(fData.TextVerticalAlignment, value);
  }
  bool IsTextAlignmentJustify() const { return fData.IsTextAlignmentJustify; }
  void SetIsTextAlignmentJustify(bool value) { Store(fData.IsTextAlignmentJustify, value); }
  float TextLineSpacing() const { return fData.TextLineSpacing; }
  void SetTextLineSpacing(float value) { Store(fData.TextLineSpacing, value); }
  float TextCharSpacing() const { return fData.TextCharSpacing; }
  void SetTextCharSpacing(float value) { Store(fData.TextCharSpacing, value); }
  float TextParagraphSpacing() const { return fData.TextParagraphSpacing; }
  void SetTextParagraphSpacing(float value) { Store(fData.TextParagraphSpacing, value); }
  float TextParagraphIndent() const { return fData.TextParagraphIndent; }
  void SetTextParagraphIndent(float value) { Store(fData.TextParagraphIndent, value); }
  float TextArcAngle() const { return fData.TextArcAngle; }
  void SetTextArcAngle(float value) { Store(fData.TextArcAngle, value); }
  bool TextFaceTextInward() const { return fData.TextFaceTextInward; }
  void SetTextFaceTextInward(bool value) { Store(fData.TextFaceTextInward, value); }
  bool VerticalText() const { return fData.VerticalText; }
  void SetVerticalText(bool value) { Store(fData.VerticalText, value); }
  TRectF TextMargins() const { return fData.TextMargins; }
  void SetTextMargins(const TRectF& value) { Store(fData.TextMargins, value); }
  int TextOpacity() const { return fData.TextOpacity; }
  void SetTextOpacity(int value) { Store(fData.TextOpacity, value); }
  TElementBrushType TextBrushType() const { return fData.TextBrushType; }
  void SetTextBrushType(TElementBrushType value) { Store(fData.TextBrushType, value); }
  int TextGradientAngle() const { return fData.TextGradientAngle; }
  void SetTextGradientAngle(int value) { Store(fData.TextGradientAngle, value); }

  // Font.
  // A name that is blank after trimming is replaced by the default font name.
  QString FontName() const { return fData.FontName; }
  void SetFontName(const QString& value);
  float FontSize() const { return fData.FontSize; }
  void SetFontSize(float value) { Store(fData.FontSize, value); }
  TFontStyles FontStyle() const { return fData.FontStyle; }
  void SetFontStyle(TFontStyles value) { Store(fData.FontStyle, value); }
  TColor FontColor1() const { return fData.FontColor1; }
  void SetFontColor1(TColor value) { Store(fData.FontColor1, value); }
  TColor FontColor2() const { return fData.FontColor2; }
  void SetFontColor2(TColor value) { Store(fData.FontColor2, value); }
  bool FontAutoSize() const { return fData.FontAutoSize; }
  void SetFontAutoSize(bool value) { Store(fData.FontAutoSize, value); }
  int FontAutoSizeType() const { return fData.FontAutoSizeType; }
  void SetFontAutoSizeType(int value) { Store(fData.FontAutoSizeType, value); }
  int FontAutoSize_MinSize() const { return fData.FontAutoSize_MinSize; }
  void SetFontAutoSize_MinSize(int value) { Store(fData.FontAutoSize_MinSize, value); }
  int FontAutoSize_MaxSize() const { return fData.FontAutoSize_MaxSize; }
  void SetFontAutoSize_MaxSize(int value) { Store(fData.FontAutoSize_MaxSize, value); }

  // Border and fill.
  TElementBrushType BorderType() const { return fData.BorderType; }
  void SetBorderType(TElementBrushType value) { Store(fData.BorderType, value); }
  float BorderWidth() const { return fData.BorderWidth; }
  void SetBorderWidth(float value) { Store(fData.BorderWidth, value); }
  TColor BorderColor1() const { return fData.BorderColor1; }
  void SetBorderColor1(TColor value) { Store(fData.BorderColor1, value); }
  TColor BorderColor2() const { return fData.BorderColor2; }
  void SetBorderColor2(TColor value) { Store(fData.BorderColor2, value); }
  TIGPDashStyle BorderDashStyle() const { return fData.BorderDashStyle; }
  void SetBorderDashStyle(TIGPDashStyle value) { Store(fData.BorderDashStyle, value); }
  float BorderDotWidth() const { return fData.BorderDotWidth; }
  void SetBorderDotWidth(float value) { Store(fData.BorderDotWidth, value); }
  int BorderOpacity1() const { return fData.BorderOpacity1; }
  void SetBorderOpacity1(int value) { Store(fData.BorderOpacity1, value); }
  int BorderOpacity2() const { return fData.BorderOpacity2; }
  void SetBorderOpacity2(int value) { Store(fData.BorderOpacity2, value); }
  int BorderGradientAngle() const { return fData.BorderGradientAngle; }
  void SetBorderGradientAngle(int value) { Store(fData.BorderGradientAngle, value); }
  TElementBrushType BrushType() const { return fData.BrushType; }
  void SetBrushType(TElementBrushType value) { Store(fData.BrushType, value); }
  TIGPHatchStyle BrushHatchStyle() const { return fData.BrushHatchStyle; }
  void SetBrushHatchStyle(TIGPHatchStyle value) { Store(fData.BrushHatchStyle, value); }
  TColor BrushColor1() const { return fData.BrushColor1; }
  void SetBrushColor1(TColor value) { Store(fData.BrushColor1, value); }
  TColor BrushColor2() const { return fData.BrushColor2; }
  void SetBrushColor2(TColor value) { Store(fData.BrushColor2, value); }
  int BrushGradientAngle() const { return fData.BrushGradientAngle; }
  void SetBrushGradientAngle(int value) { Store(fData.BrushGradientAngle, value); }
  int BrushOpacity1() const { return fData.BrushOpacity1; }
  void SetBrushOpacity1(int value) { Store(fData.BrushOpacity1, value); }
  int BrushOpacity2() const { return fData.BrushOpacity2; }
  void SetBrushOpacity2(int value) { Store(fData.BrushOpacity2, value); }

  // Background image.
  QString BackgroundImage_StaticSVG() const { return fData.BackgroundImage_StaticSVG; }
  void SetBackgroundImage_StaticSVG(const QString& value) {
    Store(fData.BackgroundImage_StaticSVG, value);
  }
  bool BackgroundImage_LoadDynamicImage() const { return fData.BackgroundImage_LoadDynamicImage; }
  void SetBackgroundImage_LoadDynamicImage(bool value) {
    Store(fData.BackgroundImage_LoadDynamicImage, value);
  }
  TBackgroundFillType BackgroundImageFillType() const { return fData.BackgroundImageFillType; }
  void SetBackgroundImageFillType(TBackgroundFillType value) {
    Store(fData.BackgroundImageFillType, value);
  }
  TRectF BackgroundImageMargins() const { return fData.BackgroundImageMargins; }
  void SetBackgroundImageMargins(const TRectF& value) {
    Store(fData.BackgroundImageMargins, value);
  }
  bool FitBackgroundImageToTextSize() const { return fData.FitBackgroundImageToTextSize; }
  void SetFitBackgroundImageToTextSize(bool value) {
    Store(fData.FitBackgroundImageToTextSize, value);
  }
  int BackgroundImageOpacity() const { return fData.BackgroundImageOpacity; }
  void SetBackgroundImageOpacity(int value) { Store(fData.BackgroundImageOpacity, value); }
  int BackgroundImageRotateFlipType() const { return fData.BackgroundImageRotateFlipType; }
  void SetBackgroundImageRotateFlipType(int value) {
    Store(fData.BackgroundImageRotateFlipType, value);
  }

  // Barcode; a negative option leaves the symbology's own default.
  // Symbology number of the barcode catalogue.
  int BarcodeType() const { return fData.BarcodeType; }
  void SetBarcodeType(int value) { Store(fData.BarcodeType, value); }
  bool BarcodeShowText() const { return fData.BarcodeShowText; }
  void SetBarcodeShowText(bool value) { Store(fData.BarcodeShowText, value); }
  bool BarcodeChecksum() const { return fData.BarcodeChecksum; }
  void SetBarcodeChecksum(bool value) { Store(fData.BarcodeChecksum, value); }
  bool BarcodeDontShowErrors() const { return fData.BarcodeDontShowErrors; }
  void SetBarcodeDontShowErrors(bool value) { Store(fData.BarcodeDontShowErrors, value); }
  int BarcodeOption1() const { return fData.BarcodeOption1; }
  void SetBarcodeOption1(int value) { Store(fData.BarcodeOption1, value); }
  int BarcodeOption2() const { return fData.BarcodeOption2; }
  void SetBarcodeOption2(int value) { Store(fData.BarcodeOption2, value); }
  int BarcodeOption3() const { return fData.BarcodeOption3; }
  void SetBarcodeOption3(int value) { Store(fData.BarcodeOption3, value); }
  float BarcodeDotSize() const { return fData.BarcodeDotSize; }
  void SetBarcodeDotSize(float value) { Store(fData.BarcodeDotSize, value); }
  bool BarcodeGS1Mode() const { return fData.BarcodeGS1Mode; }
  void SetBarcodeGS1Mode(bool value) { Store(fData.BarcodeGS1Mode, value); }
  int BarcodeGS1_AINotation() const { return fData.BarcodeGS1_AINotation; }
  void SetBarcodeGS1_AINotation(int value) { Store(fData.BarcodeGS1_AINotation, value); }
  // Only values above 0 are used.
  int BarcodeECI() const { return fData.BarcodeECI; }
  void SetBarcodeECI(int value) { Store(fData.BarcodeECI, value); }
  int Barcode2DComponentType() const { return fData.Barcode2DComponentType; }
  void SetBarcode2DComponentType(int value) { Store(fData.Barcode2DComponentType, value); }
  // A formula; reports lctData_Element_Fields.
  QString Barcode2DComponentData() const { return fData.Barcode2DComponentData; }
  void SetBarcode2DComponentData(const QString& value);
  bool BarcodeFastEncoding() const { return fData.BarcodeFastEncoding; }
  void SetBarcodeFastEncoding(bool value) { Store(fData.BarcodeFastEncoding, value); }
  bool BarcodeGSAsSeparatorInsteadOfFNC1() const { return fData.BarcodeGSAsSeparatorInsteadOfFNC1; }
  void SetBarcodeGSAsSeparatorInsteadOfFNC1(bool value) {
    Store(fData.BarcodeGSAsSeparatorInsteadOfFNC1, value);
  }

  // Shape.
  int RoundingPercent() const { return fData.RoundingPercent; }
  void SetRoundingPercent(int value) { Store(fData.RoundingPercent, value); }
  int RoundingRatioPercent() const { return fData.RoundingRatioPercent; }
  void SetRoundingRatioPercent(int value) { Store(fData.RoundingRatioPercent, value); }
  int StartAngle() const { return fData.StartAngle; }
  void SetStartAngle(int value) { Store(fData.StartAngle, value); }
  int SweepAngle() const { return fData.SweepAngle; }
  void SetSweepAngle(int value) { Store(fData.SweepAngle, value); }
  // Tips of a star; changing it rebuilds the default points and sides. The value is kept as
  // given; a star is built with kMaxStarPoints tips at most.
  static constexpr int kMaxStarPoints = 1000;
  int StarPoints() const { return fData.StarPoints; }
  void SetStarPoints(int value);
  // Inner radius of a star in percent of the outer one; rebuilds points and sides.
  int StarDepth() const { return fData.StarDepth; }
  void SetStarDepth(int value);

  // Visibility and printing.
  bool ConditionalVisibility() const { return fData.ConditionalVisibility; }
  void SetConditionalVisibility(bool value) { Store(fData.ConditionalVisibility, value); }
  // Reports lctData_Element_Fields.
  QString ConditionalVisibilityFormula() const { return fData.ConditionalVisibilityFormula; }
  void SetConditionalVisibilityFormula(const QString& value);
  bool NotPrintable() const { return fData.NotPrintable; }
  void SetNotPrintable(bool value) { Store(fData.NotPrintable, value); }

  TLabelElementPoints& Points() { return *fPoints; }
  const TLabelElementPoints& Points() const { return *fPoints; }
  TLabelElementSides& Sides() { return *fSides; }
  const TLabelElementSides& Sides() const { return *fSides; }

  // Owned settings objects, created with the element and never replaced.
  TLabelImage& BackgroundImage_StaticBinary() { return *fBackgroundImage_StaticBinary; }
  const TLabelImage& BackgroundImage_StaticBinary() const { return *fBackgroundImage_StaticBinary; }
  TFormControlProps& FormControlProps() { return *fFormControlProps; }
  const TFormControlProps& FormControlProps() const { return *fFormControlProps; }
  TCounterSettings& CounterSettings() { return *fCounterSettings; }
  const TCounterSettings& CounterSettings() const { return *fCounterSettings; }
  TElementRecordDetailsSettings& RecordDetailsSettings() { return *fRecordDetailsSettings; }
  const TElementRecordDetailsSettings& RecordDetailsSettings() const {
    return *fRecordDetailsSettings;
  }

  // Copies every property and deep copies of the owned objects, then reports once. The owner
  // link and the update counter stay.
  void Assign(const TLabelElement& source);

  // Passes the change set with lctData_Element to the design; nothing without a design or
  // while the update counter is not 0.
  void DoOnChange(TLabelChangeTypes changeTypes);
  // Silence the element's reports; EndUpdate reports nothing.
  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate() { --fUpdateCount; }

  // The default corners and edges of the element's kind; nothing without a design.
  void InitPointsAndSides();
  // InitPointsAndSides when Points or Sides is empty (readers call it after filling).
  void CheckAndFixPointsAndSides();

  // Drawing order within the design's Elements, back to front. The element must be in that
  // list; otherwise the list's range error is raised and nothing moves.
  void BringToFront();
  void SendToBack();
  void MoveUp();
  void MoveDown();
  // Removes the element from its design's Elements and frees it; nothing when the element is
  // in no list (its owner frees it).
  void Delete();

  // Base name of a form control's kind ("InputField" ...); empty for other kinds.
  QString GetElementNameFromItsType() const;

  // The element object of the label file; error text, always empty. A failure raises
  // TException "Error: get params as JSON: " and its message.
  QString ToJSON(Json& obj) const;
  int LabelTemplateVersion() const;

 private:
  struct TElementData {
    quint32 ID = 0;
    QString Name;
    TElementType ElementType = eltPolygon;
    TPolygonType PolygonType = posRect;
    TFormControlType FormControlType = fctInputField;
    int LayerIndex = 0;
    float Left = 0;
    float Top = 0;
    float Width = 1;
    float Height = 1;
    float WidthMin = 0;
    float WidthMax = 0;
    float HeightMin = 0;
    float HeightMax = 0;
    float Angle = 0;
    int FlipType = 0;
    bool FitToTextSize = false;
    bool Locked = false;
    TObjectAnchorType AnchorLeftType = oatNone;
    TObjectAnchorType AnchorTopType = oatNone;
    TObjectAnchorType AnchorRightType = oatNone;
    TObjectAnchorType AnchorBottomType = oatNone;
    int AnchorLeftObjectID = 0;
    int AnchorTopObjectID = 0;
    int AnchorRightObjectID = 0;
    int AnchorBottomObjectID = 0;
    TRectF AnchorMargins;
    QString Text;
    TElementTextFormat TextFormat = etfPlain;
    QString TextPrefix;
    QString TextPostfix;
    int PaddingWidth = 0;
    QString PaddingChar;
    TAlignment PaddingAlignment = taRightJustify;
    QString WrapCharacters;
    TAlignment TextAlignment = taCenter;
    TVerticalAlignment TextVerticalAlignment = taVerticalCenter;
    bool IsTextAlignmentJustify = false;
    float TextLineSpacing = 1;
    float TextCharSpacing = 0;
    float TextParagraphSpacing = 0;
    float TextParagraphIndent = 0;
    float TextArcAngle = 0;
    bool TextFaceTextInward = false;
    bool VerticalText = false;
    TRectF TextMargins;
    int TextOpacity = 100;
    TElementBrushType TextBrushType = ebtClear;
    int TextGradientAngle = 0;
    QString FontName;
    float FontSize = 8;
    TFontStyles FontStyle;
    TColor FontColor1 = 0;
    TColor FontColor2 = 0;
    bool FontAutoSize = false;
    int FontAutoSizeType = 0;
    int FontAutoSize_MinSize = 1;
    int FontAutoSize_MaxSize = 400;
    TElementBrushType BorderType = ebtSolid;
    float BorderWidth = 0.5f;
    TColor BorderColor1 = 0;
    TColor BorderColor2 = 0;
    TIGPDashStyle BorderDashStyle = DashStyleDash;
    float BorderDotWidth = 0.005f;
    int BorderOpacity1 = 100;
    int BorderOpacity2 = 100;
    int BorderGradientAngle = 0;
    TElementBrushType BrushType = ebtClear;
    TIGPHatchStyle BrushHatchStyle = HatchStyleHorizontal;
    TColor BrushColor1 = 0xFFFFFF;
    TColor BrushColor2 = 0;
    int BrushGradientAngle = 0;
    int BrushOpacity1 = 100;
    int BrushOpacity2 = 100;
    QString BackgroundImage_StaticSVG;
    bool BackgroundImage_LoadDynamicImage = false;
    TBackgroundFillType BackgroundImageFillType = bgftFitProportional;
    TRectF BackgroundImageMargins;
    bool FitBackgroundImageToTextSize = false;
    int BackgroundImageOpacity = 100;
    int BackgroundImageRotateFlipType = 0;
    int BarcodeType = 0;
    bool BarcodeShowText = false;
    bool BarcodeChecksum = false;
    bool BarcodeDontShowErrors = false;
    int BarcodeOption1 = -1;
    int BarcodeOption2 = -1;
    int BarcodeOption3 = -1;
    float BarcodeDotSize = -1;
    bool BarcodeGS1Mode = false;
    int BarcodeGS1_AINotation = 2;
    int BarcodeECI = -1;
    int Barcode2DComponentType = -1;
    QString Barcode2DComponentData = QStringLiteral("#formula#");
    bool BarcodeFastEncoding = false;
    bool BarcodeGSAsSeparatorInsteadOfFNC1 = false;
    int RoundingPercent = 10;
    int RoundingRatioPercent = 50;
    int StartAngle = 0;
    int SweepAngle = 270;
    int StarPoints = 9;
    int StarDepth = 70;
    bool ConditionalVisibility = false;
    QString ConditionalVisibilityFormula = QStringLiteral("#formula#");
    bool NotPrintable = false;
    TContentType ContentType = ctText;
  };

  template <class V>
  void Store(V& field, const V& value) {
    if (field == value) return;
    field = value;
    DoOnChange({});
  }
  void Clear();
  void MoveTo(int index);

  TDesign* fOwner = nullptr;  // not owned
  int fUpdateCount = 0;
  TElementData fData;
  std::unique_ptr<TLabelElementSides> fSides;
  std::unique_ptr<TLabelElementPoints> fPoints;
  std::unique_ptr<TLabelImage> fBackgroundImage_StaticBinary;
  std::unique_ptr<TFormControlProps> fFormControlProps;
  std::unique_ptr<TCounterSettings> fCounterSettings;
  std::unique_ptr<TElementRecordDetailsSettings> fRecordDetailsSettings;
};

extern template class TLabelElementPropertyList<TLabelElementSide>;
extern template class TLabelElementPropertyList<TLabelElementPoint>;

}  // namespace kp

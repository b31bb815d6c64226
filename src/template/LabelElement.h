// One drawable object of a design: a shape, a barcode, a form control or a counter, each with
// the full set of text, font, border, fill and background-image properties.
#pragma once

#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/JsonHelpers.h"
#include "template/CounterSettings.h"
#include "template/ElementKinds.h"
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

  TDesign* Owner() const { return owner_; }

  // Number of the element within its design; written without a report.
  quint32 ID() const { return data_.ID; }
  void SetID(quint32 value) { data_.ID = value; }
  // Kind of Text, from its leading marker.
  TContentType ContentType() const { return data_.ContentType; }

  // Identity, kind and layer.
  QString Name() const { return data_.Name; }
  void SetName(const QString& value) { Store(data_.Name, value); }
  // Changing the kind rebuilds the default points and sides.
  TElementType ElementType() const { return data_.ElementType; }
  void SetElementType(TElementType value);
  // The row of the element's kind: what the kind has and its own steps.
  const TElementKind& Kind() const { return ElementKindOf(data_.ElementType); }
  // Changing the polygon kind rebuilds the default points and sides.
  TPolygonType PolygonType() const { return data_.PolygonType; }
  void SetPolygonType(TPolygonType value);
  TFormControlType FormControlType() const { return data_.FormControlType; }
  void SetFormControlType(TFormControlType value) { Store(data_.FormControlType, value); }
  // Position of the element's layer in its design's Layers.
  int LayerIndex() const { return data_.LayerIndex; }
  void SetLayerIndex(int value) { Store(data_.LayerIndex, value); }

  // Geometry, in millimetres and degrees.
  float Left() const { return data_.Left; }
  void SetLeft(float value) { Store(data_.Left, value); }
  float Top() const { return data_.Top; }
  void SetTop(float value) { Store(data_.Top, value); }
  // A value below 1 is stored as 1.
  float Width() const { return data_.Width; }
  void SetWidth(float value);
  // A value below 1 is stored as 1; a kind whose height is its border width (a line) reads that
  // (0 when not above 0).
  float Height() const;
  void SetHeight(float value);
  float WidthMin() const { return data_.WidthMin; }
  void SetWidthMin(float value) { Store(data_.WidthMin, value); }
  float WidthMax() const { return data_.WidthMax; }
  void SetWidthMax(float value) { Store(data_.WidthMax, value); }
  float HeightMin() const { return data_.HeightMin; }
  void SetHeightMin(float value) { Store(data_.HeightMin, value); }
  float HeightMax() const { return data_.HeightMax; }
  void SetHeightMax(float value) { Store(data_.HeightMax, value); }
  // A kind with a fixed angle (a form control) stores and reads 0.
  float Angle() const;
  void SetAngle(float value);
  // Flip code of the rendering layer.
  int FlipType() const { return data_.FlipType; }
  void SetFlipType(int value) { Store(data_.FlipType, value); }
  bool FitToTextSize() const { return data_.FitToTextSize; }
  void SetFitToTextSize(bool value) { Store(data_.FitToTextSize, value); }
  bool Locked() const { return data_.Locked; }
  void SetLocked(bool value) { Store(data_.Locked, value); }

  // Anchors: what each edge follows, the element it follows and the distance kept.
  TObjectAnchorType AnchorLeftType() const { return data_.AnchorLeftType; }
  void SetAnchorLeftType(TObjectAnchorType value) { Store(data_.AnchorLeftType, value); }
  TObjectAnchorType AnchorTopType() const { return data_.AnchorTopType; }
  void SetAnchorTopType(TObjectAnchorType value) { Store(data_.AnchorTopType, value); }
  TObjectAnchorType AnchorRightType() const { return data_.AnchorRightType; }
  void SetAnchorRightType(TObjectAnchorType value) { Store(data_.AnchorRightType, value); }
  TObjectAnchorType AnchorBottomType() const { return data_.AnchorBottomType; }
  void SetAnchorBottomType(TObjectAnchorType value) { Store(data_.AnchorBottomType, value); }
  int AnchorLeftObjectID() const { return data_.AnchorLeftObjectID; }
  void SetAnchorLeftObjectID(int value) { Store(data_.AnchorLeftObjectID, value); }
  int AnchorTopObjectID() const { return data_.AnchorTopObjectID; }
  void SetAnchorTopObjectID(int value) { Store(data_.AnchorTopObjectID, value); }
  int AnchorRightObjectID() const { return data_.AnchorRightObjectID; }
  void SetAnchorRightObjectID(int value) { Store(data_.AnchorRightObjectID, value); }
  int AnchorBottomObjectID() const { return data_.AnchorBottomObjectID; }
  void SetAnchorBottomObjectID(int value) { Store(data_.AnchorBottomObjectID, value); }
  TRectF AnchorMargins() const { return data_.AnchorMargins; }
  void SetAnchorMargins(const TRectF& value) { Store(data_.AnchorMargins, value); }

  // Text.
  // Also sets ContentType from the text's marker; reports lctData_Element_Fields.
  QString Text() const { return data_.Text; }
  void SetText(const QString& value);
  TElementTextFormat TextFormat() const { return data_.TextFormat; }
  void SetTextFormat(TElementTextFormat value) { Store(data_.TextFormat, value); }
  QString TextPrefix() const { return data_.TextPrefix; }
  void SetTextPrefix(const QString& value) { Store(data_.TextPrefix, value); }
  QString TextPostfix() const { return data_.TextPostfix; }
  void SetTextPostfix(const QString& value) { Store(data_.TextPostfix, value); }
  int PaddingWidth() const { return data_.PaddingWidth; }
  void SetPaddingWidth(int value) { Store(data_.PaddingWidth, value); }
  QString PaddingChar() const { return data_.PaddingChar; }
  void SetPaddingChar(const QString& value) { Store(data_.PaddingChar, value); }
  TAlignment PaddingAlignment() const { return data_.PaddingAlignment; }
  void SetPaddingAlignment(TAlignment value) { Store(data_.PaddingAlignment, value); }
  QString WrapCharacters() const { return data_.WrapCharacters; }
  void SetWrapCharacters(const QString& value) { Store(data_.WrapCharacters, value); }
  TAlignment TextAlignment() const { return data_.TextAlignment; }
  void SetTextAlignment(TAlignment value) { Store(data_.TextAlignment, value); }
  TVerticalAlignment TextVerticalAlignment() const { return data_.TextVerticalAlignment; }
  void SetTextVerticalAlignment(TVerticalAlignment value) {
    Store(data_.TextVerticalAlignment, value);
  }
  bool IsTextAlignmentJustify() const { return data_.IsTextAlignmentJustify; }
  void SetIsTextAlignmentJustify(bool value) { Store(data_.IsTextAlignmentJustify, value); }
  float TextLineSpacing() const { return data_.TextLineSpacing; }
  void SetTextLineSpacing(float value) { Store(data_.TextLineSpacing, value); }
  float TextCharSpacing() const { return data_.TextCharSpacing; }
  void SetTextCharSpacing(float value) { Store(data_.TextCharSpacing, value); }
  float TextParagraphSpacing() const { return data_.TextParagraphSpacing; }
  void SetTextParagraphSpacing(float value) { Store(data_.TextParagraphSpacing, value); }
  float TextParagraphIndent() const { return data_.TextParagraphIndent; }
  void SetTextParagraphIndent(float value) { Store(data_.TextParagraphIndent, value); }
  float TextArcAngle() const { return data_.TextArcAngle; }
  void SetTextArcAngle(float value) { Store(data_.TextArcAngle, value); }
  bool TextFaceTextInward() const { return data_.TextFaceTextInward; }
  void SetTextFaceTextInward(bool value) { Store(data_.TextFaceTextInward, value); }
  bool VerticalText() const { return data_.VerticalText; }
  void SetVerticalText(bool value) { Store(data_.VerticalText, value); }
  TRectF TextMargins() const { return data_.TextMargins; }
  void SetTextMargins(const TRectF& value) { Store(data_.TextMargins, value); }
  int TextOpacity() const { return data_.TextOpacity; }
  void SetTextOpacity(int value) { Store(data_.TextOpacity, value); }
  TElementBrushType TextBrushType() const { return data_.TextBrushType; }
  void SetTextBrushType(TElementBrushType value) { Store(data_.TextBrushType, value); }
  int TextGradientAngle() const { return data_.TextGradientAngle; }
  void SetTextGradientAngle(int value) { Store(data_.TextGradientAngle, value); }

  // Font.
  // A name that is blank after trimming is replaced by the default font name.
  QString FontName() const { return data_.FontName; }
  void SetFontName(const QString& value);
  float FontSize() const { return data_.FontSize; }
  void SetFontSize(float value) { Store(data_.FontSize, value); }
  TFontStyles FontStyle() const { return data_.FontStyle; }
  void SetFontStyle(TFontStyles value) { Store(data_.FontStyle, value); }
  TColor FontColor1() const { return data_.FontColor1; }
  void SetFontColor1(TColor value) { Store(data_.FontColor1, value); }
  TColor FontColor2() const { return data_.FontColor2; }
  void SetFontColor2(TColor value) { Store(data_.FontColor2, value); }
  bool FontAutoSize() const { return data_.FontAutoSize; }
  void SetFontAutoSize(bool value) { Store(data_.FontAutoSize, value); }
  int FontAutoSizeType() const { return data_.FontAutoSizeType; }
  void SetFontAutoSizeType(int value) { Store(data_.FontAutoSizeType, value); }
  int FontAutoSize_MinSize() const { return data_.FontAutoSize_MinSize; }
  void SetFontAutoSize_MinSize(int value) { Store(data_.FontAutoSize_MinSize, value); }
  int FontAutoSize_MaxSize() const { return data_.FontAutoSize_MaxSize; }
  void SetFontAutoSize_MaxSize(int value) { Store(data_.FontAutoSize_MaxSize, value); }

  // Border and fill.
  TElementBrushType BorderType() const { return data_.BorderType; }
  void SetBorderType(TElementBrushType value) { Store(data_.BorderType, value); }
  float BorderWidth() const { return data_.BorderWidth; }
  void SetBorderWidth(float value) { Store(data_.BorderWidth, value); }
  TColor BorderColor1() const { return data_.BorderColor1; }
  void SetBorderColor1(TColor value) { Store(data_.BorderColor1, value); }
  TColor BorderColor2() const { return data_.BorderColor2; }
  void SetBorderColor2(TColor value) { Store(data_.BorderColor2, value); }
  TIGPDashStyle BorderDashStyle() const { return data_.BorderDashStyle; }
  void SetBorderDashStyle(TIGPDashStyle value) { Store(data_.BorderDashStyle, value); }
  float BorderDotWidth() const { return data_.BorderDotWidth; }
  void SetBorderDotWidth(float value) { Store(data_.BorderDotWidth, value); }
  int BorderOpacity1() const { return data_.BorderOpacity1; }
  void SetBorderOpacity1(int value) { Store(data_.BorderOpacity1, value); }
  int BorderOpacity2() const { return data_.BorderOpacity2; }
  void SetBorderOpacity2(int value) { Store(data_.BorderOpacity2, value); }
  int BorderGradientAngle() const { return data_.BorderGradientAngle; }
  void SetBorderGradientAngle(int value) { Store(data_.BorderGradientAngle, value); }
  TElementBrushType BrushType() const { return data_.BrushType; }
  void SetBrushType(TElementBrushType value) { Store(data_.BrushType, value); }
  TIGPHatchStyle BrushHatchStyle() const { return data_.BrushHatchStyle; }
  void SetBrushHatchStyle(TIGPHatchStyle value) { Store(data_.BrushHatchStyle, value); }
  TColor BrushColor1() const { return data_.BrushColor1; }
  void SetBrushColor1(TColor value) { Store(data_.BrushColor1, value); }
  TColor BrushColor2() const { return data_.BrushColor2; }
  void SetBrushColor2(TColor value) { Store(data_.BrushColor2, value); }
  int BrushGradientAngle() const { return data_.BrushGradientAngle; }
  void SetBrushGradientAngle(int value) { Store(data_.BrushGradientAngle, value); }
  int BrushOpacity1() const { return data_.BrushOpacity1; }
  void SetBrushOpacity1(int value) { Store(data_.BrushOpacity1, value); }
  int BrushOpacity2() const { return data_.BrushOpacity2; }
  void SetBrushOpacity2(int value) { Store(data_.BrushOpacity2, value); }

  // Background image.
  QString BackgroundImage_StaticSVG() const { return data_.BackgroundImage_StaticSVG; }
  void SetBackgroundImage_StaticSVG(const QString& value) {
    Store(data_.BackgroundImage_StaticSVG, value);
  }
  bool BackgroundImage_LoadDynamicImage() const { return data_.BackgroundImage_LoadDynamicImage; }
  void SetBackgroundImage_LoadDynamicImage(bool value) {
    Store(data_.BackgroundImage_LoadDynamicImage, value);
  }
  TBackgroundFillType BackgroundImageFillType() const { return data_.BackgroundImageFillType; }
  void SetBackgroundImageFillType(TBackgroundFillType value) {
    Store(data_.BackgroundImageFillType, value);
  }
  TRectF BackgroundImageMargins() const { return data_.BackgroundImageMargins; }
  void SetBackgroundImageMargins(const TRectF& value) {
    Store(data_.BackgroundImageMargins, value);
  }
  bool FitBackgroundImageToTextSize() const { return data_.FitBackgroundImageToTextSize; }
  void SetFitBackgroundImageToTextSize(bool value) {
    Store(data_.FitBackgroundImageToTextSize, value);
  }
  int BackgroundImageOpacity() const { return data_.BackgroundImageOpacity; }
  void SetBackgroundImageOpacity(int value) { Store(data_.BackgroundImageOpacity, value); }
  int BackgroundImageRotateFlipType() const { return data_.BackgroundImageRotateFlipType; }
  void SetBackgroundImageRotateFlipType(int value) {
    Store(data_.BackgroundImageRotateFlipType, value);
  }

  // Barcode; a negative option leaves the symbology's own default.
  // Symbology number of the barcode catalogue.
  int BarcodeType() const { return data_.BarcodeType; }
  void SetBarcodeType(int value) { Store(data_.BarcodeType, value); }
  bool BarcodeShowText() const { return data_.BarcodeShowText; }
  void SetBarcodeShowText(bool value) { Store(data_.BarcodeShowText, value); }
  bool BarcodeChecksum() const { return data_.BarcodeChecksum; }
  void SetBarcodeChecksum(bool value) { Store(data_.BarcodeChecksum, value); }
  bool BarcodeDontShowErrors() const { return data_.BarcodeDontShowErrors; }
  void SetBarcodeDontShowErrors(bool value) { Store(data_.BarcodeDontShowErrors, value); }
  int BarcodeOption1() const { return data_.BarcodeOption1; }
  void SetBarcodeOption1(int value) { Store(data_.BarcodeOption1, value); }
  int BarcodeOption2() const { return data_.BarcodeOption2; }
  void SetBarcodeOption2(int value) { Store(data_.BarcodeOption2, value); }
  int BarcodeOption3() const { return data_.BarcodeOption3; }
  void SetBarcodeOption3(int value) { Store(data_.BarcodeOption3, value); }
  float BarcodeDotSize() const { return data_.BarcodeDotSize; }
  void SetBarcodeDotSize(float value) { Store(data_.BarcodeDotSize, value); }
  bool BarcodeGS1Mode() const { return data_.BarcodeGS1Mode; }
  void SetBarcodeGS1Mode(bool value) { Store(data_.BarcodeGS1Mode, value); }
  int BarcodeGS1_AINotation() const { return data_.BarcodeGS1_AINotation; }
  void SetBarcodeGS1_AINotation(int value) { Store(data_.BarcodeGS1_AINotation, value); }
  // Only values above 0 are used.
  int BarcodeECI() const { return data_.BarcodeECI; }
  void SetBarcodeECI(int value) { Store(data_.BarcodeECI, value); }
  int Barcode2DComponentType() const { return data_.Barcode2DComponentType; }
  void SetBarcode2DComponentType(int value) { Store(data_.Barcode2DComponentType, value); }
  // A formula; reports lctData_Element_Fields.
  QString Barcode2DComponentData() const { return data_.Barcode2DComponentData; }
  void SetBarcode2DComponentData(const QString& value);
  bool BarcodeFastEncoding() const { return data_.BarcodeFastEncoding; }
  void SetBarcodeFastEncoding(bool value) { Store(data_.BarcodeFastEncoding, value); }
  bool BarcodeGSAsSeparatorInsteadOfFNC1() const { return data_.BarcodeGSAsSeparatorInsteadOfFNC1; }
  void SetBarcodeGSAsSeparatorInsteadOfFNC1(bool value) {
    Store(data_.BarcodeGSAsSeparatorInsteadOfFNC1, value);
  }

  // Shape.
  int RoundingPercent() const { return data_.RoundingPercent; }
  void SetRoundingPercent(int value) { Store(data_.RoundingPercent, value); }
  int RoundingRatioPercent() const { return data_.RoundingRatioPercent; }
  void SetRoundingRatioPercent(int value) { Store(data_.RoundingRatioPercent, value); }
  int StartAngle() const { return data_.StartAngle; }
  void SetStartAngle(int value) { Store(data_.StartAngle, value); }
  int SweepAngle() const { return data_.SweepAngle; }
  void SetSweepAngle(int value) { Store(data_.SweepAngle, value); }
  // Tips of a star; changing it rebuilds the default points and sides. The value is kept as
  // given; a star is built with kMaxStarPoints tips at most.
  static constexpr int kMaxStarPoints = 1000;
  int StarPoints() const { return data_.StarPoints; }
  void SetStarPoints(int value);
  // Inner radius of a star in percent of the outer one; rebuilds points and sides.
  int StarDepth() const { return data_.StarDepth; }
  void SetStarDepth(int value);

  // Visibility and printing.
  bool ConditionalVisibility() const { return data_.ConditionalVisibility; }
  void SetConditionalVisibility(bool value) { Store(data_.ConditionalVisibility, value); }
  // Reports lctData_Element_Fields.
  QString ConditionalVisibilityFormula() const { return data_.ConditionalVisibilityFormula; }
  void SetConditionalVisibilityFormula(const QString& value);
  bool NotPrintable() const { return data_.NotPrintable; }
  void SetNotPrintable(bool value) { Store(data_.NotPrintable, value); }

  TLabelElementPoints& Points() { return *points_; }
  const TLabelElementPoints& Points() const { return *points_; }
  TLabelElementSides& Sides() { return *sides_; }
  const TLabelElementSides& Sides() const { return *sides_; }

  // Owned settings objects, created with the element and never replaced.
  TLabelImage& BackgroundImage_StaticBinary() { return *backgroundImage_StaticBinary_; }
  const TLabelImage& BackgroundImage_StaticBinary() const { return *backgroundImage_StaticBinary_; }
  TFormControlProps& FormControlProps() { return *formControlProps_; }
  const TFormControlProps& FormControlProps() const { return *formControlProps_; }
  TCounterSettings& CounterSettings() { return *counterSettings_; }
  const TCounterSettings& CounterSettings() const { return *counterSettings_; }
  TElementRecordDetailsSettings& RecordDetailsSettings() { return *recordDetailsSettings_; }
  const TElementRecordDetailsSettings& RecordDetailsSettings() const {
    return *recordDetailsSettings_;
  }

  // Copies every property and deep copies of the owned objects, then reports once. The owner
  // link and the update counter stay.
  void Assign(const TLabelElement& source);

  // Passes the change set with lctData_Element to the design; nothing without a design or
  // while the update counter is not 0.
  void DoOnChange(TLabelChangeTypes changeTypes);
  // Silence the element's reports; EndUpdate reports nothing.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() { --updateCount_; }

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

  // Base name of the element's sub-kind ("InputField" ...); empty for a kind that names none.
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

  TDesign* owner_ = nullptr;  // not owned
  int updateCount_ = 0;
  TElementData data_;
  std::unique_ptr<TLabelElementSides> sides_;
  std::unique_ptr<TLabelElementPoints> points_;
  std::unique_ptr<TLabelImage> backgroundImage_StaticBinary_;
  std::unique_ptr<TFormControlProps> formControlProps_;
  std::unique_ptr<TCounterSettings> counterSettings_;
  std::unique_ptr<TElementRecordDetailsSettings> recordDetailsSettings_;
};

extern template class TLabelElementPropertyList<TLabelElementSide>;
extern template class TLabelElementPropertyList<TLabelElementPoint>;

}  // namespace kp

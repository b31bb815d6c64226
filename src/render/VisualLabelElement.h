// The drawable side of one template element: its actual place and size for one drawing, the
// rectangles and outline in target pixels, the evaluated content and its errors, and the one
// drawing every element shares. What its kind does is asked of its content (ElementContent.h).
#pragma once

#include "render/DisplayText.h"
#include "render/RenderTypes.h"
#include "scripting/formula/Formula.h"
#include "scripting/formula/FormulaServices.h"
#include "template/ElementTypes.h"
#include "template/RenderingText.h"

#include <QImage>
#include <QPainterPath>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QRegularExpressionMatch;

namespace kp {

class TDataRec;
class TElementContent;
class TGS1FieldList;
class TLabelElement;
class TLabelTemplate;
class TRecordDetailsElements;
class TVisualDesign;
class TVisualLabel;
struct TUnboundTemplateVars;

// The characters after which a line may wrap when neither the element nor its template names
// any: blank, hyphen-minus, en dash, em dash, ! ? | \ / %.
extern const QString kDefaultWrapCharacters;

// Lengths: Actual* are millimetres; rectangles, vertices and paths are pixels of the current
// target at the visual label's Dpi (horizontal for x, vertical for y). Bounds and TextRect
// read offset by the label's StartPoint plus ElementsOffset; the stored ones are not offset.
class TVisualLabelElement : public IRenderingTextOwner,
                            public IFormulaCaller,
                            public IFormulaLabelElement {
 public:
  // With copySource the element draws its own copy of the template element (owned by the
  // owner's template design when there is an owner); otherwise it refers to `source`.
  TVisualLabelElement(TLabelElement* source, TVisualDesign* owner, bool copySource);
  TVisualLabelElement(const TVisualLabelElement&) = delete;
  TVisualLabelElement& operator=(const TVisualLabelElement&) = delete;
  ~TVisualLabelElement() override;

  TLabelElement* Source() const override { return source_; }
  bool SourceIsACopy() const { return sourceIsACopy_; }
  // The content of the element's kind (ContentTable.h).
  const TElementContent& Content() const;
  // The owner design's label; none for a free-standing element.
  TVisualLabel* VisualLabel() const;
  // The template holding Source: its design's template.
  TLabelTemplate* LabelTemplate() const;
  // The label's resolution; 96 dpi on both axes without a label.
  TDpi LabelDpi() const;

  // Geometry.
  void SetSizeAndPositionFromSourceElement();
  // Bounds from the actual place and size; the text size is measured again.
  void SetBounds();
  QRectF GetBounds() const;
  QRectF Bounds() const { return GetBounds(); }
  void SetStoredBounds(const QRectF& value) { bounds_ = value; }
  const QRectF& StoredBounds() const { return bounds_; }
  QRectF GetInnerRect() const;
  QRectF InnerRect() const { return GetInnerRect(); }
  QRectF GetTextRect() const;
  QRectF TextRect() const { return GetTextRect(); }
  const QRectF& StoredTextRect() const { return textRect_; }
  // The stored bounds less the border and the text margins (not offset).
  QRectF GetMaxTextRect() const;
  // Moves every edge in by the border width (out with `subtract`); nothing for a kind without
  // a border (barcodes and form controls).
  void AddBorderWidthToRect(QRectF& rect, bool subtract) const;
  // The text margins are percentages of the rectangle's own width and height.
  void AddTextMarginsToRect(QRectF& rect) const;
  void SetTextRectFromCalculatedWidthAndHeight();
  bool IsText_WidthAndHeight_Calculated() const { return isText_WidthAndHeight_Calculated_; }
  void SetIsText_WidthAndHeight_Calculated(bool value);
  // The next measuring measures again; the text rectangle stays as it is.
  void MarkTextSizeStale() { isText_WidthAndHeight_Calculated_ = false; }
  // TextRect with FitBackgroundImageToTextSize, else InnerRect.
  QRectF FitImageToOuterRect() const;
  // A content whose outline runs through the points (polygon, barcode, form control, counter)
  // places one vertex per point in extBounds, or in Bounds when it is the zero rectangle.
  void DefineVertices(const QRectF& extBounds = QRectF());
  const std::vector<QPointF>& Vertices() const { return vertices_; }
  // The outline in extBounds (zero: Bounds); none for an empty rectangle. fullPath false gives
  // only the visible sides of a polygon, as open figures. Never raises: a failure is logged
  // and what was added is kept.
  std::optional<QPainterPath> GetPath(const QRectF& extBounds, bool fullPath);
  std::optional<QPainterPath> GetPath(bool fullPath) { return GetPath(QRectF(), fullPath); }
  // Corner radii of a rounded rectangle of the given pixel size.
  static QPointF RoundRectRadii(int roundingPercent, int roundingRatioPercent, double width,
                                double height);

  // Layout of one drawing.
  void PrepareForRender();
  void ChangeSizeAndPositionByFitToText();
  void ChangeSizeAndPositionByAnchors();
  void ChangeSizeAndPositionByAnchorsForAllDependentObjects();
  // Collects aVE's dependants into the list (a temporary one when none) and tells whether one
  // of aVE's own anchored sides names a collected element.
  static bool IsCircularDependency(TVisualLabelElement* aVE,
                                   std::vector<TVisualLabelElement*>* aVEL);

  // State.
  void ClearErrors();
  bool Selected() const { return selected_; }
  void SetSelected(bool value);
  void DoOnVisualChange();
  QString GetWrapCharacters() const;
  QString WrapCharacters() const { return wrapCharacters_; }
  void SetWrapCharacters(const QString& value) override;

  // What formula functions change on the element.
  bool IsEditorMode() const override;
  void SetErrorsInfo(const QString& text) override { ErrorsInfo = text; }
  void SetBarcodeTypeSetUpFromFunction(int barcodeType) override {
    BarcodeTypeSetUpFromFunction = barcodeType;
  }
  void SetBarcodeShowTextSetUpFromFunction(bool showText) override {
    BarcodeShowTextSetUpFromFunction = showText;
  }

  // Text operations. The counter's text carries kCounterValueField, replaced by its value.
  inline static const QString kCounterValueField = QStringLiteral("[Counter Calculated Value]");
  static QString AddCounterValueField(const QString& txt);
  static QString RemoveCounterValueField(const QString& txt);
  // Group 1 followed by group 2's number scaled for the screen resolution
  // (ScaleRichTextFontSize); empty when the match failed or group 2 is not a number.
  static QString RichTextMatchEvaluator(const QRegularExpressionMatch& match);

  // Text measuring.
  TDisplayText& DisplayText() { return *displayText_; }
  const TDisplayText& DisplayText() const { return *displayText_; }
  float FontSizeCalculated() const { return fontSizeCalculated_; }
  void SetFontSizeCalculated(float value) { fontSizeCalculated_ = value; }
  float Text_Calculated_Width() const { return text_Calculated_Width_; }
  void SetText_Calculated_Width(float value) { text_Calculated_Width_ = value; }
  float Text_Calculated_Height() const { return text_Calculated_Height_; }
  void SetText_Calculated_Height(float value) { text_Calculated_Height_ = value; }
  float Text_Calculated_Real_Width() const { return text_Calculated_Real_Width_; }
  void SetText_Calculated_Real_Width(float value) { text_Calculated_Real_Width_ = value; }
  // Measures the text (the display text's with useTextToShow, else OutputText) once per change
  // and, with font autosize, finds the largest size that fits (TextContent.h). The second flag
  // has no effect.
  void CalcAndSetTextRect(bool useTextToShow, bool recalcFontSizeCalculated);

  // Dynamic content for the label's current record (or the detail row being filled): the
  // text shown, errors, warnings and visibility (ElementEvaluation.h). A print-job copy keeps
  // what it has.
  void EvaluateDynamicData(bool isPrinting);
  // One evaluated and placed copy per detail row of the current record; entry 0 is the
  // element itself.
  void FillRecordDetailsElements(bool isPrinting);
  // The record the content is evaluated for: the detail row while the copies are filled (with
  // record details enabled), else the label's current record.
  TDataRec* ContentRecord() const;

  // The picture named by the evaluated content: image data or SVG markup of a field, SVG
  // markup as content, or a file or address read through the image cache (ImageContent.h).
  void GetDynamicImage();

  // Descriptions for hints, the element list and the property window's caption, from the
  // template element, in the user's language and unit of length (ElementDescription.h).
  static QString GetElementTypeName(TElementType elementType, TPolygonType polygonType,
                                    TFormControlType formControlType = fctUnknown);
  // "Image" for an element with a background picture (static, SVG or loaded), else the kind.
  QString GetElementDisplayName() const;
  // "<content type>[ (RTF)| (HTML)]: <text>", the text cut to maxTextLen plus "..."; empty for
  // a counter or an empty text.
  QString GetDisplayContent(int maxTextLen) const;
  // "[Field], [Other]" for the fields a formula, script or mixed text names; never cut.
  QString GetDisplayDataFields(int maxTextLen) const;
  QString GetDisplayCaption(int maxTextLen, bool dontAddID) const;
  // The multi-line hint: identity and kind, sizes, angle, visibility condition, content,
  // errors and warnings; off the label only the identity and the content.
  QString GetBriefInfo(bool isOffLabel) const;

  // Drawing, all on the painter given, in its pixels: clip to the label, the label turn, mirror
  // and rotation of the element, clip to its outline, then body (ElementBody.h), content and
  // error mark. Render never raises and returns an empty text; the steps below it catch and
  // log their own failures.
  QString Render(QPainter& graphics, const QPointF& startPoint, const QPointF& elementsOffset,
                 const TLabelRotateData& elementsRotateData);
  // The text in its format (ContentTable.h); nothing for an element that loads its picture.
  void DrawText(QPainter& graphics);
  // Lays out and draws (or with isMeasure only measures) the display text, or with no display
  // text the single string `str` (TextContent.h). fontSize 0 means FontSizeCalculated. When
  // measuring with a text, rect comes back widened to the widest line and as high as the text.
  void DrawTextGDIPlus(QPainter& graphics, const TDisplayText* text, QRectF& rect,
                       QPointF& realTextSize, bool isMeasure, float fontSize, const QString& str,
                       TAlignment textAlignment, TVerticalAlignment textVerticalAlignment);
  // The same for texts with inline markup, from the display text's styled text
  // (StyledTextContent.h).
  void DrawTextGDIPlus_Styled(QPainter& graphics, const TDisplayText* text, QRectF& rect,
                              QPointF& realTextSize, bool isMeasure, float fontSize,
                              const QString& str, TAlignment textAlignment,
                              TVerticalAlignment textVerticalAlignment);

  TVisualDesign* Owner = nullptr;  // not owned; none for a free-standing element
  TRotateElementPoint RotateElementPoint = repCenter;
  float ActualLeft = 0;
  float ActualTop = 0;
  float ActualWidth = 0;
  float ActualHeight = 0;
  bool BackgroundVisible = true;
  TColor BackgroundColor = clNone;
  QImage DynamicLoadingImage;
  QString DynamicLoadingImageAsText;
  QImage BackgroundImage_StaticSVGImage;
  bool Visible = true;
  QString WarningsInfo;
  QString ErrorsInfo;
  QString LogInfo;
  bool BarcodeDoesNotFit = false;
  // Set by formula functions during an evaluation of the content; none: the element's own
  // symbology and text switch apply.
  std::optional<int> BarcodeTypeSetUpFromFunction;
  std::optional<bool> BarcodeShowTextSetUpFromFunction;
  std::unique_ptr<TGS1FieldList> GS1FieldList;
  TFormulaFieldList ScriptFieldList;  // the list is owned, its fields are not
  std::unique_ptr<TUnboundTemplateVars> ScriptUnboundTemplateVars;
  QString OutputText;
  TDataRec* RecordDetailsDynamicData = nullptr;  // not owned
  std::unique_ptr<TRecordDetailsElements> RecordDetailsElements;

 private:
  // The element's anchor object for a side: the first element of the design with that ID.
  TVisualLabelElement* FindAnchorObject(int objectID) const;

  std::unique_ptr<TLabelElement> ownedSource_;  // the copy drawn when sourceIsACopy_
  TLabelElement* source_ = nullptr;
  bool sourceIsACopy_ = false;
  std::unique_ptr<TDisplayText> displayText_;
  QString wrapCharacters_;
  float fontSizeCalculated_ = 0;
  QRectF textRect_;
  bool isText_WidthAndHeight_Calculated_ = false;
  float text_Calculated_Width_ = 0;
  float text_Calculated_Height_ = 0;
  float text_Calculated_Real_Width_ = 0;
  bool selected_ = false;
  QRectF bounds_;
  std::vector<QPointF> vertices_;
};

}  // namespace kp

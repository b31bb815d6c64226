// The drawable side of one template element: its actual place and size for one drawing, the
// rectangles and outline in target pixels, the evaluated content and its errors, and the
// drawing of its body, text and error mark.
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

  TLabelElement* Source() const override { return fSource; }
  bool SourceIsACopy() const { return fSourceIsACopy; }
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
  void SetStoredBounds(const QRectF& value) { fBounds = value; }
  const QRectF& StoredBounds() const { return fBounds; }
  QRectF GetInnerRect() const;
  QRectF InnerRect() const { return GetInnerRect(); }
  QRectF GetTextRect() const;
  QRectF TextRect() const { return GetTextRect(); }
  const QRectF& StoredTextRect() const { return fTextRect; }
  // The stored bounds less the border and the text margins (not offset).
  QRectF GetMaxTextRect() const;
  // Moves every edge in by the border width (out with `subtract`); nothing for barcodes and
  // form controls.
  void AddBorderWidthToRect(QRectF& rect, bool subtract) const;
  // The text margins are percentages of the rectangle's own width and height.
  void AddTextMarginsToRect(QRectF& rect) const;
  void SetTextRectFromCalculatedWidthAndHeight();
  bool IsText_WidthAndHeight_Calculated() const { return fIsText_WidthAndHeight_Calculated; }
  void SetIsText_WidthAndHeight_Calculated(bool value);
  // TextRect with FitBackgroundImageToTextSize, else InnerRect.
  QRectF FitImageToOuterRect() const;
  // The polygon kinds (polygon, barcode, form control, counter) place one vertex per point in
  // extBounds, or in Bounds when it is the zero rectangle.
  void DefineVertices(const QRectF& extBounds = QRectF());
  const std::vector<QPointF>& Vertices() const { return fVertices; }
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
  bool Selected() const { return fSelected; }
  void SetSelected(bool value);
  void DoOnVisualChange();
  QString GetWrapCharacters() const;
  QString WrapCharacters() const { return fWrapCharacters; }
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
  TDisplayText& DisplayText() { return *fDisplayText; }
  const TDisplayText& DisplayText() const { return *fDisplayText; }
  float FontSizeCalculated() const { return fFontSizeCalculated; }
  void SetFontSizeCalculated(float value) { fFontSizeCalculated = value; }
  float Text_Calculated_Width() const { return fText_Calculated_Width; }
  void SetText_Calculated_Width(float value) { fText_Calculated_Width = value; }
  float Text_Calculated_Height() const { return fText_Calculated_Height; }
  void SetText_Calculated_Height(float value) { fText_Calculated_Height = value; }
  float Text_Calculated_Real_Width() const { return fText_Calculated_Real_Width; }
  // Measures the text (the display text's with useTextToShow, else OutputText) once per change
  // and, with font autosize, finds the largest size that fits. The second flag has no effect.
  void CalcAndSetTextRect(bool useTextToShow, bool recalcFontSizeCalculated);

  // Dynamic content for the label's current record (or the detail row being filled): the
  // text shown, errors, warnings and visibility. A print-job copy keeps what it has.
  void EvaluateDynamicData(bool isPrinting);
  void ExecuteFormula();
  void ExecuteScript();
  void SetVisibilityByExecuteFormula();
  // One evaluated and placed copy per detail row of the current record; entry 0 is the
  // element itself.
  void FillRecordDetailsElements(bool isPrinting);
  // The record the content is evaluated for: the detail row while the copies are filled (with
  // record details enabled), else the label's current record.
  TDataRec* ContentRecord() const;

  // The picture named by the evaluated content: image data or SVG markup of a field, SVG
  // markup as content, or a file or address read through the image cache.
  void GetDynamicImage();
  // The location text as it is read and used as cache key: an address unchanged, a relative
  // path beside the file the current record was imported from, then made absolute.
  QString ResolveImageLocation(const QString& location) const;
  // The pixel size SVG markup is drawn at: the picture rectangle × ScaleFactorForImages ×
  // the image output's resolution over the drawing resolution.
  QSizeF GetImageTargetSize() const;

  // The barcode content: symbology and options from the element, encoded by libzint and drawn
  // as vectors into the bounds; failures become the element's error text.
  void DrawBarcode(QPainter& graphics);

  // Descriptions for hints, the element list and the property window's caption, from the
  // template element, in the user's language and unit of length.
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

  // Drawing, all on the painter given, in its pixels. Render never raises and returns an
  // empty text; the steps below it catch and log their own failures.
  QString Render(QPainter& graphics, const QPointF& startPoint, const QPointF& elementsOffset,
                 const TLabelRotateData& elementsRotateData);
  void DrawBody(QPainter& graphics);
  void DrawBackground(QPainter& graphics);
  void DrawBorder(QPainter& graphics);
  // With showText only for an element with errors: the red box with the error text.
  void DrawError(QPainter& graphics, bool showText);
  void DrawText(QPainter& graphics);
  // Lays out and draws (or with isMeasure only measures) the display text, or with no display
  // text the single string `str`. fontSize 0 means FontSizeCalculated. When measuring with a
  // text, rect comes back widened to the widest line and as high as the text.
  void DrawTextGDIPlus(QPainter& graphics, const TDisplayText* text, QRectF& rect,
                       QPointF& realTextSize, bool isMeasure, float fontSize, const QString& str,
                       TAlignment textAlignment, TVerticalAlignment textVerticalAlignment);
  // The same for texts with inline markup, from the display text's styled text.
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
  void AddPolygonToPath(QPainterPath& path, bool fullPath) const;
  void DrawBackgroundFill(QPainter& graphics, const QPainterPath& path);
  void DrawBackgroundImage(QPainter& graphics, const QPainterPath& path);
  void DrawContent(QPainter& graphics);
  void LogTextDebug(const QString& prefix, const QRectF& rect, bool quotedLocation) const;
  // Resets the barcode overrides and, in edit mode, empties the unbound-variable list (made on
  // first use); true in edit mode.
  bool PrepareEvaluation();
  // The warning for template variables that no data supplies, by the label's fields.
  void SetUnboundVariablesWarning();
  void LoadDynamicImageFromLocation(const QString& location);
  void DrawZintBarcode(QPainter& graphics, const QString& text, bool isSample, int barcodeType,
                       bool showText);

  std::unique_ptr<TLabelElement> fOwnedSource;  // the copy drawn when fSourceIsACopy
  TLabelElement* fSource = nullptr;
  bool fSourceIsACopy = false;
  std::unique_ptr<TDisplayText> fDisplayText;
  QString fWrapCharacters;
  float fFontSizeCalculated = 0;
  QRectF fTextRect;
  bool fIsText_WidthAndHeight_Calculated = false;
  float fText_Calculated_Width = 0;
  float fText_Calculated_Height = 0;
  float fText_Calculated_Real_Width = 0;
  bool fSelected = false;
  QRectF fBounds;
  std::vector<QPointF> fVertices;
};

}  // namespace kp

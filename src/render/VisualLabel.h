// The drawable form of a label template: one visual design per design, the current design,
// the data record shown, drawing switches and the target resolution, the bookkeeping of one
// placed label of a print job, and the list of change handlers.
#pragma once

#include "model/data/DataRec.h"
#include "render/PrintTargetSettings.h"
#include "render/RenderTypes.h"
#include "render/VisualDesign.h"
#include "template/LabelTemplate.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QImage;
class QPaintDevice;
class QPainter;

namespace kp {

class TDataFieldList;
class TDataRec;
class TFieldProps;
struct TLabelDynamicFacts;

// Two streams of changes reach the handlers, both with the label as sender: data changes of
// the template model (through the template's change event) and visual changes of the label,
// its designs and elements. Every change clears IsPreparedForRender. A label belongs to one
// thread at a time; handlers run on the thread that made the change.
class TVisualLabel : public TLabelTemplate {
 public:
  // A copy of the template (none: an empty label). A new label name makes a new label: new
  // GUID, dates now, the program's version and Location = the name with ".ktpl".
  explicit TVisualLabel(const TLabelTemplate* labelTemplate = nullptr,
                        const QString& newLabelName = QString());
  ~TVisualLabel() override;

  // Loads the template at the location and builds the label from it; raises TException with
  // the load error; a location that resolves to no file gives an empty label.
  static std::unique_ptr<TVisualLabel> CreateFromLocation(const QString& location,
                                                          const QString& newLabelName = QString());

  using TLabelTemplate::Assign;
  using TLabelTemplate::Clear;
  // A deep copy: the template, the drawing switches, the print indexes and settings, the
  // current design, and per design the view, layer choice and selection. The record shown,
  // EditMode, IsPreview, PrinterDPI and what Clear resets are not copied.
  void Assign(const TVisualLabel* source);
  // The drawing state back to its defaults.
  void Clear();
  QString LoadFromLocation(const QString& location = QString()) override;
  void CreateVisualDesigns();

  void BeginUpdate() override;
  void EndUpdate() override;
  // Closes an update reporting nothing; the label no longer counts as modified.
  void EndUpdateWithoutCallOnChange();
  bool IsLabelUpdateInProgress() const { return UpdateCount() > 0; }
  // A visual change: gathered while an update is open, else reported with lctVisual.
  void DoOnVisualChange(TLabelChangeTypes changeType);
  void DoOnLabelChange(TLabelTemplate* sender, TLabelChangeTypes changeType);

  // Handlers are kept once per object and method, in registration order.
  template <class C>
  void AddOnChangeHandler(C* object, void (C::*method)(TLabelTemplate*, TLabelChangeTypes)) {
    AddHandler(object, MethodKey(method),
               [object, method](TLabelTemplate* sender, TLabelChangeTypes changes) {
                 (object->*method)(sender, changes);
               });
  }
  template <class C>
  void RemoveOnChangeHandler(C* object, void (C::*method)(TLabelTemplate*, TLabelChangeTypes)) {
    RemoveHandler(object, MethodKey(method));
  }
  int OnChangeHandlerCount() const { return static_cast<int>(onChangeHandlers_.size()); }

  // Designs.
  int DesignIndex() const { return designIndex_; }
  // An index outside the designs becomes 0; reports lctVisual_DesignIndex when it changed.
  void SetDesignIndex(int value);
  // The current design (design 0 when the index is out of range).
  TVisualDesign* GetDesign();
  TVisualDesign* Design() { return GetDesign(); }
  TVisualDesign* GetDesignByName(const QString& designName) const;
  // The design of that name (either type), or with an empty name the first form; none.
  TVisualDesign* GetForm(const QString& formName) const;
  void SetDesignIndexByForm(const QString& formName);
  int GetPrintableDesignCount() const;
  // The file name of Location, with the names of the designs actually printed when a normal
  // label has several printable designs.
  QString GetName() const;

  // Quantities. "/" splits alternating quantities, else "," splits one per label design;
  // otherwise every design gets the whole text; bad numbers give 0.
  void SetDesignsPrintQuantity(const QString& source);
  int GetTotalDesignsPrintQuantity() const;
  bool IsThereElementForCopiesPerSerialNumberFeature() const;

  // Data shown.
  TDataRec* DynamicData() const { return dynamicData_.get(); }
  TDataRec* GetDynamicData() const { return dynamicData_.get(); }
  // Keeps a copy of the record (with the label's common values added); none frees it.
  void SetDynamicData(const TDataRec* value);
  void FillDynamicDataWithCommonValues();
  // The common values that a copy of the label showing the design adds to its record.
  void FillCommonDynamicValuesOf(TDataRec& record, int designIndex) const;
  // The facts FillCommonDynamicValuesOf gives records printed with the design (may be null).
  TLabelDynamicFacts DynamicFacts(const TVisualDesign* design) const;
  // Takes the record over as it is, or gives it up.
  void AdoptDynamicData(std::unique_ptr<TDataRec> record);
  std::unique_ptr<TDataRec> TakeDynamicData();
  // The flag, and a record held or IsPrintJob set.
  bool ShowDynamicData() const;
  void SetShowDynamicData(bool value);
  bool ShowHiddenElements() const { return showHiddenElements_; }
  void SetShowHiddenElements(bool value);
  // The fields of the label's import settings, through the registered provider.
  void FillImportSettingsFields();

  TPrintTargetSettings& PrintSettingsForPrint() { return *printSettingsForPrint_; }
  const TPrintTargetSettings& PrintSettingsForPrint() const { return *printSettingsForPrint_; }
  // The label rectangle offset by StartPoint; the stored one is (0, 0, width, height).
  QRectF Bounds() const { return bounds_.translated(StartPoint); }
  void SetBounds(const QRectF& value) { bounds_ = value; }

  // The rectangle enlarged by the bleed of the print target: the left and top edges move out,
  // the width and height grow by each side's bleed.
  QRectF AddBleed(const QRectF& rect) const;

  // The fields the label's elements use, each once in order of first use, taken from (or
  // added to) the global field catalogue; the label itself is not changed.
  std::vector<TFieldProps*> GetAllFieldsUsedInLabel() const;

  // Preparation and drawing of the current design. Drawing never raises: a failure is logged
  // and comes back as the error text (empty on success); nothing is shown to the user.
  void PrepareForRender(bool isPrinting, const TDpi& dpi);
  QString Render(QPainter& graphics, const QPointF& startPoint, const QPointF& elementsOffset,
                 const TLabelRotateData& elementsRotateData);
  // The label scaled into rect (target pixels) moved by pageOffset; the record is taken when
  // the label is not prepared. The design is fitted to the target's label size for the call.
  QString Print(QPainter& graphics, const QRectF& rect, const QPointF& templateOffset,
                const TDataRec* DR, bool isPreview, const QPointF& pageOffset,
                const TLabelRotateData& labelRotateData);
  // Prepares the label as Print would with the record, at the resolution of the surface it
  // will be drawn on (fitted to the target's label size as Print fits it). A label so prepared
  // stays prepared through the Print calls that follow, until a change; those calls then only
  // paint, and may run on another thread than the one that prepared it. Error text (logged).
  QString PrepareForPrint(const TDpi& dpi, const TDataRec* DR);
  // On a device, cleared first with the background colour (opaque).
  QString Print(QPaintDevice& device, const QRectF& rect, const QPointF& templateOffset,
                const TDataRec* DR, bool isPreview, const QPointF& pageOffset,
                const TLabelRotateData& labelRotateData, TColor canvasBackgroundColor);
  // On an image, not cleared.
  QString Print(QImage& image, const QRectF& rect, const QPointF& templateOffset,
                const TDataRec* DR, bool isPreview, const QPointF& pageOffset,
                const TLabelRotateData& labelRotateData);
  // A preview fitted into width × height less the margins (400 × 400 without margins for an
  // empty area), centred on request. Failures leave the canvas as far as it was drawn.
  void RenderLabelPreviewOnCanvas(QPaintDevice& canvas, int width, int height,
                                  const TDataRec* previewData, TColor canvasBackgroundColor,
                                  bool showHiddenElements, bool center, float margins);
  // A PNG of the current design at savePPI (its millimetres at that resolution, truncated),
  // saved to the file or, without a file name, put on the clipboard. Error text.
  QString SaveToFileOrCopyToClipboardAsImage(const QString& fileName, float savePPI,
                                             const TDataRec* DR);

  // Whole designs through the clipboard.
  void CopySelectedDesignToClipboard();
  // Asks for the new design's name (cMsg166, prefilled with the clipboard design's name); a
  // cancelled or blank answer adds nothing.
  void PasteDesignFromClipboard();

  std::unique_ptr<TVisualDesigns> VisualDesigns;
  TDpi Dpi;
  QPointF StartPoint;
  QPointF ElementsOffset;
  TLabelRotateData ElementsRotateData;
  bool DrawLabelBorder = true;
  bool DrawEmpty = false;
  bool IsTransparentDrawEmpty = false;
  bool DrawBackgroundColor = false;
  TColor BackgroundColor = 0xFFFFFF;
  bool EditMode = false;
  float ScaleFactorForImages = 1;
  bool IsDrawImagesAsGDI = false;
  QRectF BoundsOnCanvas;
  double FontAutosizeAccuracy = 0.01;
  double FontAutosizeAccuracy2 = 0.01;
  std::unique_ptr<TDataFieldList> ImportSettingsFields;
  bool IsPreview = true;
  float PrinterDPI = 203;
  bool DontCheckBarcodeWidth = false;
  bool IsPreparedForRender = false;
  std::vector<int> PrintDesignIndexes;
  std::vector<int> ActualDesignIndexesToPrint;
  bool IsAlternatingPrint = false;
  bool IsLabelUsedForPrint = false;
  int DynamicDataSourceIndexInPrintData = -1;
  TVisualLabel* LabelTemplateSource = nullptr;  // not owned
  bool IsPrintJob = false;
  QString PrinterNameSpecifiedInDataRecord;
  QString OutputFileSpecifiedInDataRecord;

 private:
  // Print after the design was fitted: prepares when needed and draws scaled into the rect.
  QString PrintPrepared(QPainter& graphics, const QRectF& rect, const QPointF& templateOffset,
                        const TDataRec* DR, bool isPreview, const QPointF& pageOffset,
                        const TLabelRotateData& labelRotateData);

  // Fits the design's size and radii to the print target's label, as Print draws it; false
  // when the target gives no label size (nothing changed then).
  bool FitDesignToPrintTarget(TLabelPrintSettings& settings) const;

  struct THandler {
    const void* object;
    QByteArray method;
    TLabelChangeEvent call;
  };

  template <class M>
  static QByteArray MethodKey(M method) {
    return QByteArray(reinterpret_cast<const char*>(&method), sizeof(method));
  }
  void AddHandler(const void* object, const QByteArray& method, TLabelChangeEvent call);
  void RemoveHandler(const void* object, const QByteArray& method);
  void CallHandlers(TLabelChangeTypes changeType);

  int designIndex_ = 0;
  std::unique_ptr<TDataRec> dynamicData_;
  bool showDynamicData_ = true;
  bool preparedForPrint_ = false;  // by PrepareForPrint, since the last PrepareForRender
  bool showHiddenElements_ = false;
  std::vector<THandler> onChangeHandlers_;
  TLabelChangeTypes changeType_;
  QRectF bounds_;
  std::unique_ptr<TPrintTargetSettings> printSettingsForPrint_;
};

// The number of data sources of a label's import settings, counted by the render context's
// counter (RenderContext.h); 0 without one.
int ImportSettingsDataSourceCount(const ILabelImportSettings& settings);

}  // namespace kp

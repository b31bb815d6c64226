// The interactive design surface: one design of a visual label drawn through the renderer at
// the zoom's resolution, with selection markers, icons, grid and guide lines, and the mouse and
// keyboard gestures that select, move, resize, rotate, edit, insert, copy and paste elements.
#pragma once

#include "foundation/Conversions.h"
#include "gui/designer/surface/InsertElementParams.h"
#include "template/TemplateTypes.h"

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QDragMoveEvent;
class QDropEvent;
class QImage;
class QLineEdit;
class QListWidget;
class QPainter;
class QPlainTextEdit;
class QScrollBar;
class QTimer;

namespace kp {

class TLabelTemplate;
class TTemplateUndo;
class TVisualDesign;
class TVisualLabel;
class TVisualLabelElement;

enum TLabelDesignerCommandMode { cmEdit, cmInsert };
enum TLabelDesignerPaintMode { pmNormal, pmBuffer };
enum TDesignerShowServiceInformation { tesiBound = 1, tesiOuter = 2, tesiInner = 4, tesiText = 8 };
using TDesignerShowServiceInformations = unsigned;

using TLabelElementOnIconClickEvent = std::function<void(QWidget*, TVisualLabelElement*)>;
// A drag over the surface at a label position in millimetres, with the element under it (or
// none): true accepts the drop for the window.
using TLabelDesignerDragOverEvent =
    std::function<bool(QDragMoveEvent*, const QPointF& positionMm, TVisualLabelElement*)>;
using TLabelDesignerDragDropEvent =
    std::function<void(QDropEvent*, const QPointF& positionMm, TVisualLabelElement*)>;

// True when the surface is shown over a network: an X display on another host (X forwarded
// through SSH gives "localhost:10.0"), the VNC platform, or an xrdp session.
bool IsRemoteDisplay();

// Hit codes of a point against one element (bits).
enum THitCode : unsigned {
  htNone = 0,
  htLeft = 1,
  htTop = 2,
  htRight = 4,
  htBottom = 8,
  htLeftTop = 16,
  htRightTop = 32,
  htLeftBottom = 64,
  htRightBottom = 128,
  htBody = 256,
  htRotate = 512,
  htEdit = 1024,
  htWarning = 2048,
};

// Millimetres and degrees of one selected element when a gesture started.
struct TElementDrugInfo {
  float Left = 0;
  float Top = 0;
  float Width = 0;
  float Height = 0;
  float Angle = 0;
};

struct TDrugInfo {
  void Clear() { Elements.clear(); }
  std::vector<TElementDrugInfo> Elements;
};

// A QWidget that paints itself: the renderer draws the whole label into one rectangle, and the
// marks, hit codes and gestures work on the same screen rectangles computed from millimetres.
// Used on the main thread only. The label is not owned; every change goes through the label's
// setters inside one label update per user action, so the label reports once per action and
// the undo history (when given) takes one snapshot per report.
class TLabelDesigner : public QWidget {
 public:
  explicit TLabelDesigner(QWidget* parent = nullptr);
  ~TLabelDesigner() override;

  TVisualLabel* VisualLabel() const { return fVisualLabel; }
  // Ignores none and the label shown; a label whose file is missing is not shown.
  void SetVisualLabel(TVisualLabel* value);
  // A snapshot per reported model change of the label; the first one when the history is empty.
  void SetUndoHistory(TTemplateUndo* undo);
  // The label back to the snapshot before (after) its modified date; false when there is none.
  bool Undo();
  bool Redo();
  // A snapshot of the label as it stands, unless it equals the last one: for a label put in
  // place of the shown one by a command.
  void AddUndoSnapshot() { RecordUndo(); }

  TLabelDesignerCommandMode CommandMode() const { return fCommandMode; }
  void SetCommandMode(TLabelDesignerCommandMode value);

  TLabelElementOnIconClickEvent OnEditIconClick;
  TLabelElementOnIconClickEvent OnWarningIconClick;
  TLabelElementOnIconClickEvent OnPopupMenu;
  // Asked first for every drag over the surface; a drop it accepted goes to OnDragDrop. Unset,
  // or not accepting, a dragged text is dropped as a new element of the insertion kind.
  TLabelDesignerDragOverEvent OnDragOver;
  TLabelDesignerDragDropEvent OnDragDrop;
  // Asks the Delete key's question; true for Yes. Without it the answer is Yes.
  std::function<bool(const QString& question)> OnConfirmDeletion;

  TVisualLabelElement* ElementAtCursor() const { return fElementAtCursor; }
  QPoint LastMousePos() const { return fLastMousePos; }
  double ActualZoom() const;
  QPointF LabelLeftTopCornerPosition() const;

  bool ShowDynamicData() const { return fShowDynamicData; }
  void SetShowDynamicData(bool value) { Store(fShowDynamicData, value); }
  bool ShowHiddenElements() const { return fShowHiddenElements; }
  void SetShowHiddenElements(bool value) { Store(fShowHiddenElements, value); }
  bool ShowGrid() const { return fShowGrid; }
  void SetShowGrid(bool value) { Store(fShowGrid, value); }
  bool SnapToGrid() const { return fSnapToGrid; }
  void SetSnapToGrid(bool value) { Store(fSnapToGrid, value); }
  TColor MarkerColor() const { return fMarkerColor; }
  void SetMarkerColor(TColor value) { Store(fMarkerColor, value); }
  TColor GridColor() const { return fGridColor; }
  void SetGridColor(TColor value) { Store(fGridColor, value); }
  TColor BackgroundColor() const { return fBackgroundColor; }
  void SetBackgroundColor(TColor value) { Store(fBackgroundColor, value); }
  // Read at the control's resolution, stored at 96 pixels per inch.
  float MarkerSize() const { return fMarkerSize * PPI / 96; }
  void SetMarkerSize(float value) { Store(fMarkerSize, value); }
  bool ConfirmDeletion() const { return fConfirmDeletion; }
  void SetConfirmDeletion(bool value) { fConfirmDeletion = value; }
  float GridSize() const { return fGridSize; }
  void SetGridSize(float value) { Store(fGridSize, value); }
  TLabelDesignerPaintMode PaintMode() const { return fPaintMode; }
  void SetPaintMode(TLabelDesignerPaintMode value) { Store(fPaintMode, value); }
  TDesignerShowServiceInformations ShowServiceInformation = 0;

  void LockDesigner();
  void UnlockDesigner();
  void DoOnExternalChanges();

  // Screen geometry (pixels of the surface).
  QRectF GetViewRect() const;
  QSizeF GetLabelScreenSize() const;
  QRectF GetLabelScreenRect() const;
  // Unrotated; rotation is about its centre or left-top corner by the element's angle.
  QRectF GetElementScreenRect(const TVisualLabelElement* element) const;
  TVisualLabelElement* GetElementAt(int x, int y, unsigned* hitCode = nullptr);
  unsigned GetHitCode(const QPointF& point, TVisualLabelElement* element, const QRectF& rect);
  // A cursor number of ScreenCursor (ScreenCursors.h).
  int GetCursorForHitCode(unsigned code, const TVisualLabelElement* element) const;
  bool IsInactive() const;

  // Keyboard, editing, insertion and clipboard.
  void EditElement(TVisualLabelElement* element);
  // X or Y below 0: the last mouse position.
  TVisualLabelElement* InsertElement(int x, int y);
  void PasteFromClipboard();
  void CopyToClipboard();
  void CutToClipboard();
  void SelectAll();
  void DeleteSelected();
  void SelectNextElement(bool backwards);
  QPlainTextEdit* QuickTextEditMemo() const { return fQuickTextEditMemo; }

  std::unique_ptr<TInsertElementParams> InsertElementParams;
  int PPI = 96;
  int IconWidth = 20;
  int IconRadius = 10;
  int IconButtonRadius = 13;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The menu key and Shift+F10: the popup menu of the selection (a right click asks on press).
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // Shows the snapshot's state as the label's, unmodified; false without one.
  bool ShowSnapshot(const TVisualLabel* snapshot);
  template <class T>
  void Store(T& field, const T& value) {
    if (field == value) return;
    field = value;
    update();
  }
  TVisualDesign* Design() const;
  bool IsElementShown(const TVisualLabelElement* element) const;
  bool IsLine(const TVisualLabelElement* element) const;
  bool IsElementOffLabel(const TVisualLabelElement* element) const;
  // A transform that turns the element's unrotated rectangle as the element is turned.
  QTransform ElementTransform(const TVisualLabelElement* element, const QRectF& rect) const;
  QPointF EditIconCentre(const QRectF& rect) const;
  QPointF RotateIconCentre(const QRectF& rect) const;
  double WarningIconHalfSize(const QRectF& rect) const;
  bool HasWarningIcon(const TVisualLabelElement* element) const;
  bool HasWarningZone(const TVisualLabelElement* element) const;
  void OnLabelChange(TLabelTemplate* sender, TLabelChangeTypes changes);
  void SetControls();
  void OnScroll(Qt::Orientation orientation, int position);
  double ScrollExtent(Qt::Orientation orientation) const;
  void SetDragging(bool value);
  float KeyStep() const;
  void MoveElementByKey(TVisualLabelElement* element, float dx, float dy);
  void ResizeElementByKey(TVisualLabelElement* element, float dw, float dh);
  void MoveElementByMouse(TVisualLabelElement* element, const TElementDrugInfo& record);
  void ResizeElementByMouse(TVisualLabelElement* element, const TElementDrugInfo& record,
                            bool keepProportions, unsigned code);
  void ResizeSide(TVisualLabelElement* element, const TElementDrugInfo& record,
                  bool keepProportions, unsigned side);
  void RotateElementByMouse(TVisualLabelElement* element, const TElementDrugInfo& record);
  float SnapToGridValue(float mm) const;
  QPointF PixelsToMmDelta(const QPointF& pixels) const;
  void ApplyQuickText();
  void HideQuickText();
  void ShowHint(const QString& text, const QPointF& at);

  // Painting.
  void PrepareLabel();
  void DrawSurface(QPainter& painter);
  // The label with the renderer, or during a drag the cached picture with the dragged elements.
  void DrawLabel(QPainter& painter, const QRectF& labelRect);
  // Elements as the label's own drawing draws them (skipping what it skips), in its transform.
  void RenderElements(QPainter& painter, const QRectF& labelRect,
                      const std::vector<TVisualLabelElement*>& elements);
  bool IsRenderedByLabel(const TVisualLabelElement* element) const;
  void DrawFormControl(QPainter& painter, TVisualLabelElement* element);
  void DrawFormControls(QPainter& painter, const std::vector<TVisualLabelElement*>& elements);
  // The pictures a drag repaints over; false when the label cannot be drawn in parts.
  bool BuildDragCache();
  void PrepareDraggedElements();
  void DrawState(QPainter& painter, TVisualLabelElement* element);
  void DrawHighlight(QPainter& painter, const TVisualLabelElement* element, const QRectF& rect,
                     bool dashed);
  void DrawControlPoints(QPainter& painter, const TVisualLabelElement* element, const QRectF& rect);
  void DrawControlPoint(QPainter& painter, double x, double y);
  void DrawIconButton(QPainter& painter, const QPointF& centre, const QColor& disc, int picture);
  void DrawWarningIcon(QPainter& painter, const TVisualLabelElement* element, const QRectF& rect);
  void DrawOffLabel(QPainter& painter, const TVisualLabelElement* element, const QRectF& rect);
  void DrawGrid(QPainter& painter);
  void DrawSelectionFrame(QPainter& painter);
  void DrawGuideLines(QPainter& painter, TVisualLabelElement* element);
  void RecordUndo();

  TVisualLabel* fVisualLabel = nullptr;  // not owned
  TTemplateUndo* fUndo = nullptr;        // not owned
  TLabelDesignerCommandMode fCommandMode = cmEdit;
  QScrollBar* fHorScrollBar = nullptr;
  QScrollBar* fVerScrollBar = nullptr;
  bool fPainting = false;
  bool fModifying = false;
  TVisualLabelElement* fElementAtCursor = nullptr;
  bool fDragging = false;
  bool fSelecting = false;
  bool fIgnoreNextMouseDown = false;
  bool fApplyingUndo = false;
  bool fSettingControls = false;
  QPoint fStartMousePos;
  unsigned fStartHitTest = 0;
  QPoint fLastMousePos;
  TDrugInfo fDrugInfo;
  qint64 fElementMoveOrResizeByKeyTime = 0;
  QTimer* fGuideLinesTimer = nullptr;
  TColor fMarkerColor = 0xF78D17;  // #178DF7, stored as 0xBBGGRR
  float fMarkerSize = 7;
  bool fShowDynamicData = true;
  bool fShowHiddenElements = false;
  bool fConfirmDeletion = false;
  bool fShowGrid = false;
  bool fSnapToGrid = false;
  float fGridSize = 10;
  TColor fGridColor = 0x808080;
  TColor fBackgroundColor = 0xE1E1E1;
  TLabelDesignerPaintMode fPaintMode = pmNormal;
  QPlainTextEdit* fQuickTextEditMemo = nullptr;
  qint64 fQuickTextEditTag = -1;
  QString fHintText;
  double fPreparedDpi = 0;
  QString fLastSnapshotJson;
  bool fDragAcceptedByWindow = false;
  QLineEdit* fCachedEdit = nullptr;
  QComboBox* fCachedCombobox = nullptr;
  QListWidget* fCachedListBox = nullptr;

  // While a drag runs: the surface with everything below the first dragged element, the elements
  // above it (transparent elsewhere), and the elements dragged, in list order.
  struct TDragCache {
    std::unique_ptr<QImage> below;
    std::unique_ptr<QImage> above;
    QPoint aboveAt;
    QRectF labelRect;
    QSize size;
    std::vector<TVisualLabelElement*> dragged;
  };
  std::unique_ptr<TDragCache> fDragCache;
};

}  // namespace kp

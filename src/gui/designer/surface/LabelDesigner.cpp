/*
 * Shows a label template in a widget and turns mouse, keyboard, wheel, clipboard and drop input
 * into changes of its elements. Input handlers convert pixels to millimetres and write to the
 * elements' sources; the label answers through OnLabelChange, which records an undo step for data
 * changes, resets the scroll bars and asks for a repaint. Painting lays the label out at the
 * zoom's resolution and draws selection marks, grid and guide lines over it, while a drag reuses
 * cached pictures of the elements that stay put. Hit testing and drawing share the same rectangles
 * and icon positions, so they must change together. Code that replaces or deletes elements runs
 * between LockDesigner and UnlockDesigner and clears fElementAtCursor first.
 */
#include "gui/designer/surface/LabelDesigner.h"

#include "designer/TemplateUndo.h"
#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/Geometry.h"
#include "foundation/Images.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/kinds/ElementKindsGui.h"
#include "gui/designer/surface/ScreenCursors.h"
#include "model/data/DataRec.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UserSettings.h"
#include "render/GraphicsHelpers.h"
#include "render/RecordDetailsElements.h"
#include "render/TextDrawing.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace kp {

namespace {

// Both scroll bars run from 0 to 100, and 50 stands for a view without offset. OnScroll and
// SetControls convert with this same range, one being the inverse of the other.
constexpr int kScrollRange = 100;
// Used twice: as the interval of the timer that removes the guide lines after a key move, and as
// the age limit that DrawSurface checks itself.
constexpr qint64 kGuideLinesMs = 3000;
const QColor kInnerMarkerColor(0x87, 0xCE, 0xFA);
const QColor kLockedDiscColor(0xD3, 0xD3, 0xD3);
const QColor kWarningColor(0xF1, 0xE8, 0xD8);
const QColor kOffLabelColor(0x80, 0x00, 0x80);
const QColor kGuideColor(0x00, 0x80, 0x80);

// Image list positions of the icon pictures.
constexpr int kEditPicture = 114;
constexpr int kRotatePicture = 113;
constexpr int kLockedPicture = 138;
constexpr int kWarningPicture = 106;
constexpr int kCheckBoxPicture = 64;

// Milliseconds of the wall clock. The result is far from 0, which lets
// fElementMoveOrResizeByKeyTime use 0 for "no recent key move".
qint64 TickCount() { return QDateTime::currentMSecsSinceEpoch(); }

// The label file without its modified date: a report that changed nothing stamps a new date.
QString StateText(const TVisualLabel& label) {
  // The whole serialised text is compared, so whatever ToJSON writes besides the date counts as a
  // change for the undo history.
  Json file = Json::object();
  label.ToJSON(file);
  file.erase("modifiedDate");
  return QString::fromStdString(file.dump());
}

// Halves go to the even multiple, as the stored positions expect.
float RoundToMultiple(float value, float step) {
  // Under the default rounding mode nearbyint takes halves to the even multiple: with step 5, 2.5
  // gives 0 (0.5 goes to 0) and 7.5 gives 10 (1.5 goes to 2). The step must not be 0; callers test
  // the grid size first.
  return static_cast<float>(std::nearbyint(static_cast<double>(value) / step) * step);
}

// The two corners may come in either order, so a band drawn up and to the left still has a width
// and height of 0 or more.
QRectF RectFromQPoints(const QPointF& a, const QPointF& b) {
  return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// Edges inclusive: rectangles that only touch overlap.
bool Touches(const QRectF& a, const QRectF& b) {
  return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
         b.top() <= a.bottom();
}

// Markers and icons are hit by a square around their centre, although they are drawn as discs. A
// point exactly on the square's edge counts as inside.
bool InSquare(const QPointF& p, const QPointF& centre, double half) {
  return std::abs(p.x() - centre.x()) <= half && std::abs(p.y() - centre.y()) <= half;
}

// The icon pictures: simple white glyphs drawn into a square of side 2 × radius.
void DrawPicture(QPainter& painter, int picture, const QPointF& centre, double radius) {
  // The save and the restore at the end keep the picture's pen and brush from leaking into the
  // caller's later drawing. An unknown picture number draws nothing.
  painter.save();
  const double r = radius * 0.7;
  QPen pen(Qt::white, std::max(1.0, radius / 6));
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  switch (picture) {
    case kEditPicture:  // a pencil
      painter.drawLine(centre + QPointF(-r, r), centre + QPointF(r * 0.7, -r * 0.7));
      painter.drawLine(centre + QPointF(-r, r), centre + QPointF(-r * 0.6, r * 0.2));
      painter.drawLine(centre + QPointF(-r, r), centre + QPointF(-r * 0.2, r * 0.6));
      break;
    case kRotatePicture:  // an open circle with an arrow head
      // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. This one
      // starts at twelve o'clock and runs three quarters round; the arrow head sits at its
      // starting point.
      painter.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 90 * 16, 270 * 16);
      painter.drawLine(centre + QPointF(0, -r), centre + QPointF(-r * 0.5, -r * 1.3));
      painter.drawLine(centre + QPointF(0, -r), centre + QPointF(-r * 0.5, -r * 0.5));
      break;
    case kLockedPicture:  // a padlock
      // The painter holds its own copy of the pen, so a changed colour takes effect only after
      // another setPen.
      pen.setColor(QColor(0x50, 0x50, 0x50));
      painter.setPen(pen);
      painter.drawRect(QRectF(centre.x() - r * 0.7, centre.y() - r * 0.1, 1.4 * r, r));
      painter.drawArc(QRectF(centre.x() - r * 0.45, centre.y() - r * 0.9, 0.9 * r, 1.2 * r), 0,
                      180 * 16);
      break;
    case kWarningPicture:  // an exclamation mark
      pen.setColor(QColor(0xC0, 0x60, 0x00));
      painter.setPen(pen);
      painter.drawLine(centre + QPointF(0, -r), centre + QPointF(0, r * 0.3));
      painter.drawPoint(centre + QPointF(0, r * 0.8));
      break;
    case kCheckBoxPicture: {  // a ticked box filling the square
      // Measured from the full radius rather than the reduced r, less one pixel on each side so
      // that the outline stays within the square.
      const QRectF box(centre.x() - radius + 1, centre.y() - radius + 1, 2 * radius - 2,
                       2 * radius - 2);
      painter.setPen(QPen(QColor(0x40, 0x40, 0x40), std::max(1.0, radius / 8)));
      painter.setBrush(Qt::white);
      painter.drawRect(box);
      pen.setColor(QColor(0x20, 0x20, 0x20));
      pen.setWidthF(std::max(1.5, radius / 4));
      painter.setPen(pen);
      painter.drawPolyline(
          QPolygonF({centre + QPointF(-r * 0.6, 0), centre + QPointF(-r * 0.15, r * 0.5),
                     centre + QPointF(r * 0.65, -r * 0.55)}));
      break;
    }
    default:
      break;
  }
  painter.restore();
}

// The label's drawing skips elements on layers switched off.
bool OnHiddenLayer(const TVisualDesign& design, const TLabelElement& element) {
  // Without a layer list nothing is hidden, and an element whose layer index is out of range
  // counts as visible.
  if (!design.VisualLayers) return false;
  const int index = element.LayerIndex();
  return index >= 0 && index < design.VisualLayers->Count() &&
         !design.VisualLayers->Items(index)->Visible;
}

bool IsAnchored(const TLabelElement& element) {
  // One anchored side is enough. BuildDragCache asks this, because an anchored element can move
  // when another one does.
  return element.AnchorLeftType() != oatNone || element.AnchorTopType() != oatNone ||
         element.AnchorRightType() != oatNone || element.AnchorBottomType() != oatNone;
}

QString FirstLine(const QString& text) {
  // Cuts at the first CR or LF, so a CRLF leaves no stray carriage return in the single-line
  // controls.
  const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
  return end < 0 ? text : text.left(end);
}

// A form control's text: its element's font at the zoom and first font colour, one line.
void DrawFormControlText(QPainter& painter, const TLabelElement& source, double zoom,
                         const QRectF& box, const QString& text, bool centred) {
  // Nothing is drawn in an empty box, nor when MakeTextFont yields no font. Left-aligned text is
  // shortened with an ellipsis at the box's width; centred text, used by the button, is drawn in
  // full.
  if (box.width() <= 0 || box.height() <= 0) return;
  const std::optional<QFont> font =
      MakeTextFont(source.FontName(), source.FontStyle(), zoom * source.FontSize());
  if (!font) return;
  painter.save();
  painter.setFont(*font);
  painter.setPen(MakeColor(255, source.FontColor1()));
  const QFontMetricsF metrics(*font, painter.device());
  const QString shown = centred ? text : metrics.elidedText(text, Qt::ElideRight, box.width());
  painter.drawText(
      box, Qt::TextSingleLine | (centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop), shown);
  painter.restore();
}

}  // namespace

// Decides whether the surface paints through a buffer. The platform and session tests come first;
// DISPLAY is read only on xcb. For example "localhost:10.0" has the host "localhost" and counts as
// remote, while ":0" has an empty host and counts as local.
bool IsRemoteDisplay() {
  if (QGuiApplication::platformName() == QLatin1String("vnc")) return true;
  if (!qEnvironmentVariableIsEmpty("XRDP_SESSION")) return true;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  // "host:display.screen"; no host or "unix" is a local socket.
  const QString display = qEnvironmentVariable("DISPLAY");
  const QString host = display.section(u':', 0, 0);
  return display.contains(u':') && !host.isEmpty() && host != QLatin1String("unix");
}

// Builds the child widgets and fixes the pixel sizes for the screen's resolution. The children
// have this widget as parent, so Qt deletes them with it.
TLabelDesigner::TLabelDesigner(QWidget* parent)
    : QWidget(parent), InsertElementParams(std::make_unique<TInsertElementParams>()) {
  // Falls back to 96 when the screen reports no resolution, because PPI is a factor or divisor in
  // the conversions between millimetres and pixels.
  PPI = logicalDpiX() > 0 ? logicalDpiX() : 96;
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAcceptDrops(true);
  // Qt no longer erases the widget before a paint, so paintEvent has to cover the whole area
  // itself. Both its inactive branch and DrawSurface begin by filling the full rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Sizes are given for 96 PPI and scaled. At 96 the icon is 20 wide with radius 10 and button
  // radius 13; at 192 these become 40, 20 and 26.
  IconWidth = 20 * PPI / 96;
  IconRadius = qRound(IconWidth / 2.0);
  IconButtonRadius = 3 * PPI / 96 + IconRadius;
  const TAppSettings* settings = AppSettings();
  // On a remote display the surface is composed in an image and sent as one picture instead of
  // many single drawing calls.
  if ((settings && settings->SystemUser.IsSystemSessionRemote) || IsRemoteDisplay())
    fPaintMode = pmBuffer;

  fHorScrollBar = new QScrollBar(Qt::Horizontal, this);
  fVerScrollBar = new QScrollBar(Qt::Vertical, this);
  for (QScrollBar* bar : {fHorScrollBar, fVerScrollBar}) {
    bar->setRange(0, kScrollRange);
    // Set before the signal is connected, so centring the bars here does not reach OnScroll.
    bar->setValue(kScrollRange / 2);
    bar->setFocusPolicy(Qt::NoFocus);
    // Qt emits valueChanged for setValue in code as well as for the user. The flag lets
    // SetControls place the bars without its rounded positions being written back as a new view
    // offset.
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this, bar](int position) {
      if (!fSettingControls) OnScroll(bar->orientation(), position);
    });
  }

  // A single-shot timer that each key move starts afresh, so the guide lines vanish 3 seconds
  // after the last key move rather than after the first. The repaint it requests is what removes
  // them from the screen.
  fGuideLinesTimer = new QTimer(this);
  fGuideLinesTimer->setInterval(static_cast<int>(kGuideLinesMs));
  fGuideLinesTimer->setSingleShot(true);
  QObject::connect(fGuideLinesTimer, &QTimer::timeout, this, [this] {
    fElementMoveOrResizeByKeyTime = 0;
    update();
  });

  fQuickTextEditMemo = new QPlainTextEdit(this);
  fQuickTextEditMemo->setVisible(false);
  fQuickTextEditMemo->setFrameShape(QFrame::NoFrame);
  fQuickTextEditMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  fQuickTextEditMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fQuickTextEditMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab leaves the memo instead of being typed into it; the focus loss then applies the text
  // through eventFilter.
  fQuickTextEditMemo->setTabChangesFocus(true);
  // The filter sees the memo's keys and focus changes before the memo does, which is how
  // Ctrl+Enter, Escape and a focus loss end the editing.
  fQuickTextEditMemo->installEventFilter(this);

  // Never shown: they only paint form-control elements.
  fCachedEdit = new QLineEdit(this);
  // One control of each sort serves all the form elements: DrawFormControl fills, sizes and
  // renders it for one element after another.
  fCachedCombobox = new QComboBox(this);
  fCachedListBox = new QListWidget(this);
  for (QWidget* control :
       std::initializer_list<QWidget*>{fCachedEdit, fCachedCombobox, fCachedListBox}) {
    control->setVisible(false);
    // A second guard besides setVisible(false): even if one of them became visible, Qt would not
    // put it on the screen.
    control->setAttribute(Qt::WA_DontShowOnScreen);
    control->setFocusPolicy(Qt::NoFocus);
  }
  fCachedListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SetControls();
}

// An unfinished drag still holds a BeginUpdate that has to be matched. The handler is removed
// because the label may outlive the surface and would otherwise call a destroyed object.
TLabelDesigner::~TLabelDesigner() {
  if (fDragging && fVisualLabel) fVisualLabel->EndUpdate();
  if (fVisualLabel) fVisualLabel->RemoveOnChangeHandler(this, &TLabelDesigner::OnLabelChange);
}

// Null and the label already shown are ignored, so this method cannot be used to clear the surface
// by passing null. A label that reports itself missing does leave the surface without one.
void TLabelDesigner::SetVisualLabel(TVisualLabel* value) {
  if (value == nullptr || value == fVisualLabel) return;
  LockDesigner();
  // The previous label may be freed before the surface: it keeps no handler of ours.
  if (fVisualLabel) fVisualLabel->RemoveOnChangeHandler(this, &TLabelDesigner::OnLabelChange);
  fVisualLabel = value;
  // The element belongs to the label just left. Setting fPreparedDpi to 0 as well makes the next
  // paint lay out the new label, whatever its zoom.
  fElementAtCursor = nullptr;
  fPreparedDpi = 0;
  if (fVisualLabel->IsLabelMissing())
    fVisualLabel = nullptr;
  else
    fVisualLabel->AddOnChangeHandler(this, &TLabelDesigner::OnLabelChange);
  UnlockDesigner();
}

// Takes the label's present state as the starting point: an empty history gets it as its first
// step, and its text becomes the one RecordUndo compares with. The label therefore has to be set
// before the history.
void TLabelDesigner::SetUndoHistory(TTemplateUndo* undo) {
  fUndo = undo;
  fLastSnapshotJson.clear();
  if (fUndo && fVisualLabel) {
    if (fUndo->Count() == 0) fUndo->Add(*fVisualLabel);
    fLastSnapshotJson = StateText(*fVisualLabel);
  }
}

void TLabelDesigner::RecordUndo() {
  // While ShowSnapshot restores a state, the label reports that as a change too; recording it
  // would turn an undo into a new step.
  if (fUndo == nullptr || fVisualLabel == nullptr || fApplyingUndo) return;
  // A gesture that changed nothing still reports once the label is modified; it makes no step.
  const QString json = StateText(*fVisualLabel);
  if (json == fLastSnapshotJson) return;
  fLastSnapshotJson = json;
  // Runs before the new step is added, so that steps the user has undone do not remain ahead of
  // the change just made.
  fUndo->DeleteNewerThan(fVisualLabel->PrevModifiedDate());
  // Steps are told apart by their dates: a change within the millisecond of the step before it
  // gets a date just after that step's.
  if (!fUndo->Snapshots.empty()) {
    // A TDateTime counts days, and a day has 86,400,000 milliseconds.
    constexpr TDateTime kOneMillisecond = 1.0 / 86400000.0;
    const TDateTime newest = fUndo->Snapshots.back()->ModifiedDate();
    // The label itself gets the later date before it is added, so the label and its newest step
    // agree. Two changes stamped with the same moment t end up as t and t plus one millisecond.
    if (fVisualLabel->ModifiedDate() <= newest)
      fVisualLabel->SetModifiedDate(newest + kOneMillisecond);
  }
  fUndo->Add(*fVisualLabel);
}

// Common end of Undo and Redo. A null snapshot means there is no step in that direction; the label
// is left alone and false is returned.
bool TLabelDesigner::ShowSnapshot(const TVisualLabel* snapshot) {
  if (snapshot == nullptr) return false;
  // Has to stay set until after UnlockDesigner, so that reports caused by the restoring do not
  // record a step.
  fApplyingUndo = true;
  LockDesigner();
  // Assigning the snapshot may replace the elements, so the pointer to the one under the mouse is
  // dropped beforehand.
  fElementAtCursor = nullptr;
  // The snapshot's state, unmodified: back at a saved state the label counts as saved.
  fVisualLabel->Assign(snapshot);
  // The restored state becomes the text to compare with; otherwise the next report without a
  // change would look like an edit and be recorded.
  fLastSnapshotJson = StateText(*fVisualLabel);
  UnlockDesigner();
  fApplyingUndo = false;
  return true;
}

bool TLabelDesigner::Undo() {
  if (fUndo == nullptr || fVisualLabel == nullptr) return false;
  // The snapshot of the state shown: a later report that changed nothing left a later date.
  TDateTime shown = fVisualLabel->ModifiedDate();
  // Keeps the last step not newer than the label, which relies on Snapshots being in order of
  // date. With steps dated 10 and 20 and a label dated 25, the history is asked from 20, the state
  // on screen. If no step is old enough the label's own date is used.
  for (const auto& snapshot : fUndo->Snapshots)
    if (snapshot->ModifiedDate() <= fVisualLabel->ModifiedDate()) shown = snapshot->ModifiedDate();
  const TVisualLabel* snapshot = fUndo->Undo(shown);
  return ShowSnapshot(snapshot);
}

bool TLabelDesigner::Redo() {
  if (fUndo == nullptr || fVisualLabel == nullptr) return false;
  const TVisualLabel* snapshot = fUndo->Redo(fVisualLabel->ModifiedDate());
  return ShowSnapshot(snapshot);
}

// Only data changes go to the undo history, but each report resets the bars, closes the in-place
// editor and repaints. SetControls does the closing.
void TLabelDesigner::OnLabelChange(TLabelTemplate*, TLabelChangeTypes changes) {
  if (changes.testFlag(lctData)) RecordUndo();
  SetControls();
  update();
}

// In insertion mode the next press calls InsertElement, which returns to editing mode when it is
// done, so one command inserts one element.
void TLabelDesigner::SetCommandMode(TLabelDesignerCommandMode value) {
  if (fCommandMode == value) return;
  fCommandMode = value;
  setCursor(ScreenCursor(value == cmInsert ? int{crCrossHair1} : int{Qt::ArrowCursor}));
  update();
}

// Null both without a label and when the label has no design; callers check this or IsInactive
// before using it.
TVisualDesign* TLabelDesigner::Design() const {
  return fVisualLabel ? fVisualLabel->GetDesign() : nullptr;
}

// While someone else updates the label, its elements may be half changed and must be neither drawn
// nor hit. A drag of the surface's own also keeps an update open, which is why dragging and
// selecting are exempt.
bool TLabelDesigner::IsInactive() const {
  if (fVisualLabel == nullptr || Design() == nullptr) return true;
  return fVisualLabel->IsLabelUpdateInProgress() && !fDragging && !fSelecting;
}

// Stops repaints and hit the brakes on drawing before elements are replaced or deleted. The drag
// cache goes too, because it holds plain pointers to elements. The lock is a flag, not a count:
// the first UnlockDesigner ends it, also within nested pairs.
void TLabelDesigner::LockDesigner() {
  setUpdatesEnabled(false);
  fModifying = true;
  fDragCache.reset();
  // Waits in steps of a millisecond while a paint is running, for about 3 seconds at most, and
  // then goes on regardless.
  for (int i = 0; fPainting && i < 3000; ++i) QThread::msleep(1);
}

// The flag is cleared before updates are enabled again, since a paint that finds fModifying set
// fills only the background.
void TLabelDesigner::UnlockDesigner() {
  fModifying = false;
  setUpdatesEnabled(true);
  SetControls();
  update();
}

void TLabelDesigner::DoOnExternalChanges() {
  SetControls();
  update();
}

// Geometry.

QRectF TLabelDesigner::GetViewRect() const {
  // The area left of the vertical bar and above the horizontal one. Centring, fitting and scroll
  // extents all refer to it, not to the widget's full size.
  return QRectF(0, 0, width() - fVerScrollBar->width(), height() - fHorScrollBar->height());
}

// A zoom below 0 means "fit to the view": the label then fills the view less a margin of 15 pixels
// at 96 PPI on each side, keeping its proportions. Other zooms scale the print size directly.
QSizeF TLabelDesigner::GetLabelScreenSize() const {
  TVisualDesign* design = Design();
  // A size of 1 by 1 rather than an empty one, so that callers need no special case without a
  // design.
  if (design == nullptr) return QSizeF(1, 1);
  const TLabelPrintSettings& settings = design->Source->ActualPrintSettings();
  const double w = settings.Width();
  const double h = settings.Height();
  const double zoom = design->Zoom();
  if (zoom < 0) {
    const double margin = 15.0 * PPI / 96;
    const QRectF view = GetViewRect();
    const QSizeF box(view.width() - 2 * margin, view.height() - 2 * margin);
    if (w <= 0 || h <= 0) return box;
    return FitSizeKeepingAspect(QSizeF(w, h), box);
  }
  return QSizeF(MmToPixels(zoom * w, PPI), MmToPixels(zoom * h, PPI));
}

// Worked back from the width on screen, so it gives the true factor in fit mode as well, where the
// design's own zoom is negative. It is 1 without a design or width, because callers divide by it.
double TLabelDesigner::ActualZoom() const {
  TVisualDesign* design = Design();
  if (design == nullptr) return 1;
  const double w = design->Source->ActualPrintSettings().Width();
  if (w <= 0) return 1;
  return GetLabelScreenSize().width() / MmToPixels(w, PPI);
}

// Centres the label in the view and then shifts it by the view offset. That offset is stored in
// millimetres of the label, so it grows with the zoom and the same spot stays in view.
QRectF TLabelDesigner::GetLabelScreenRect() const {
  const QSizeF size = GetLabelScreenSize();
  const QRectF view = GetViewRect();
  QRectF rect(view.left() + (view.width() - size.width()) / 2,
              view.top() + (view.height() - size.height()) / 2, size.width(), size.height());
  if (TVisualDesign* design = Design()) {
    const double zoom = ActualZoom();
    rect.translate(MmToPixels(zoom * design->ViewPointOffset().x(), PPI),
                   MmToPixels(zoom * design->ViewPointOffset().y(), PPI));
  }
  return rect;
}

QPointF TLabelDesigner::LabelLeftTopCornerPosition() const {
  return GetLabelScreenRect().topLeft() / ActualZoom();
}

// For such kinds the height is the border width. Code that reads or writes a height asks this
// first and uses BorderWidth instead.
bool TLabelDesigner::IsLine(const TVisualLabelElement* element) const {
  return element->Source()->Kind().HeightIsBorderWidth;
}

// The element's rectangle in widget pixels before any rotation. Drawing and hit testing add the
// angle themselves through ElementTransform.
QRectF TLabelDesigner::GetElementScreenRect(const TVisualLabelElement* element) const {
  const TLabelElement* source = element->Source();
  double left = source->Left();
  double top = source->Top();
  double w = source->Width();
  double h = IsLine(element) ? source->BorderWidth() : source->Height();
  // The fitted size is known only once the label was prepared.
  if (source->FitToTextSize() && fVisualLabel && fVisualLabel->IsPreparedForRender &&
      element->ActualWidth > 0) {
    left = element->ActualLeft;
    top = element->ActualTop;
    w = element->ActualWidth;
    h = element->ActualHeight;
  }
  const QRectF label = GetLabelScreenRect();
  const double zoom = ActualZoom();
  return QRectF(label.left() + MmToPixels(zoom * left, PPI),
                label.top() + MmToPixels(zoom * top, PPI), MmToPixels(zoom * w, PPI),
                MmToPixels(zoom * h, PPI));
}

// Turns widget coordinates about the element's pivot, which is its corner or its centre. DrawState
// applies it to the painter, while GetHitCode applies the inverse to the mouse point, so both
// agree on where a turned element lies.
QTransform TLabelDesigner::ElementTransform(const TVisualLabelElement* element,
                                            const QRectF& rect) const {
  QTransform transform;
  const double angle = element->Source()->Angle();
  if (angle == 0) return transform;
  const QPointF pivot = element->RotateElementPoint == repLeftTop ? rect.topLeft() : rect.center();
  // Qt applies the last call to a point first: the pivot is moved to the origin, the rotation
  // done, and the pivot moved back. Positive angles turn clockwise, because y grows downwards.
  transform.translate(pivot.x(), pivot.y());
  transform.rotate(angle);
  transform.translate(-pivot.x(), -pivot.y());
  return transform;
}

// The icon sits above the element's left end. If the element is narrower than four radii, it moves
// to the left of the middle and the rotate icon to the right of it. With r = 13, a width of 100
// puts it at left + 13, a width of 40 at left + 20 - 13.
QPointF TLabelDesigner::EditIconCentre(const QRectF& elementRect) const {
  QRectF rect = elementRect;
  rect.setLeft(rect.left() + MarkerSize() / 2);
  const double r = IconButtonRadius;
  const double w = rect.width();
  const double x = 2 * r > w / 2 ? rect.left() + w / 2 - r : rect.left() + r;
  return QPointF(x, rect.top() - r);
}

// The counterpart of EditIconCentre at the right end, with the same limit of four radii. Both are
// used for drawing, hit testing and placing the hint, so a change here moves all three.
QPointF TLabelDesigner::RotateIconCentre(const QRectF& elementRect) const {
  QRectF rect = elementRect;
  rect.setLeft(rect.left() + MarkerSize() / 4);
  rect.setRight(rect.right() - MarkerSize() / 4);
  const double r = IconButtonRadius;
  const double w = rect.width();
  const double x = 2 * r > w / 2 ? rect.left() + w / 2 + r : rect.right() - r;
  return QPointF(x, rect.top() - r);
}

// On a small element the icon shrinks with the shorter side. With a button radius of 13 the limit
// is 45.5 pixels: a 35 by 70 element gets a half size of 10. At the limit itself 45.5 / 3.5 is
// again 13, so the size does not jump.
double TLabelDesigner::WarningIconHalfSize(const QRectF& rect) const {
  if (rect.width() <= 3.5 * IconButtonRadius || rect.height() <= 3.5 * IconButtonRadius)
    return std::min(rect.width(), rect.height()) / 3.5;
  return IconButtonRadius;
}

// Any warning or error makes the centre clickable, including the case where HasWarningIcon draws
// no icon there.
bool TLabelDesigner::HasWarningZone(const TVisualLabelElement* element) const {
  return !element->WarningsInfo.isEmpty() || !element->ErrorsInfo.isEmpty();
}

bool TLabelDesigner::HasWarningIcon(const TVisualLabelElement* element) const {
  return HasWarningZone(element) &&
         element->WarningsInfo != QStringLiteral("<NoDataToDisplayInElement>");
}

// A negative LayerIndex of the design means that elements of all layers are shown; otherwise only
// those of the chosen layer.
bool TLabelDesigner::IsElementShown(const TVisualLabelElement* element) const {
  const TVisualDesign* design = Design();
  return design->LayerIndex < 0 || element->Source()->LayerIndex() == design->LayerIndex;
}

// True only if the unrotated rectangle lies wholly outside. An element at Left -20 with width 10
// ends at -10 and is off the label; at Left -10 it ends at 0, touches the edge and counts as on
// it.
bool TLabelDesigner::IsElementOffLabel(const TVisualLabelElement* element) const {
  const TLabelElement* s = element->Source();
  const TLabelPrintSettings& settings = Design()->Source->ActualPrintSettings();
  const float h = IsLine(element) ? s->BorderWidth() : s->Height();
  return s->Left() + s->Width() < 0 || s->Left() > settings.Width() || s->Top() + h < 0 ||
         s->Top() > settings.Height();
}

// Hit testing.

TVisualLabelElement* TLabelDesigner::GetElementAt(int x, int y, unsigned* hitCode) {
  // Searches twice, from the last element to the first, because later elements are drawn over
  // earlier ones. It also sets the mouse cursor as a side effect, so even a call that ignores the
  // result changes what the user sees.
  if (hitCode) *hitCode = 0;
  if (IsInactive()) return nullptr;
  TVisualDesign* design = Design();
  const QPointF point(x, y);
  TVisualLabelElement* found = nullptr;
  unsigned code = 0;
  const int count = design->VisualElements->Count();
  if (!design->SelectedElements().empty()) {
    // Markers and icons of selected elements win over elements stacked above them. The body code
    // is missing on purpose: a selected element lying under another must not catch a click meant
    // for the upper one.
    constexpr unsigned markers = htLeft | htTop | htRight | htBottom | htLeftTop | htRightTop |
                                 htLeftBottom | htRightBottom | htRotate | htEdit | htWarning;
    for (int i = count - 1; i >= 0 && found == nullptr; --i) {
      TVisualLabelElement* element = design->VisualElements->Items(i);
      if (!element->Selected()) continue;
      code = GetHitCode(point, element, GetElementScreenRect(element));
      if (code & markers) found = element;
    }
  }
  if (found == nullptr) {
    // The first pass can end with the body code of a selected element, which must not be returned
    // with no element found.
    code = 0;
    for (int i = count - 1; i >= 0 && found == nullptr; --i) {
      TVisualLabelElement* element = design->VisualElements->Items(i);
      if (!IsElementShown(element)) continue;
      code = GetHitCode(point, element, GetElementScreenRect(element));
      if (code != 0) found = element;
    }
  }
  setCursor(ScreenCursor(GetCursorForHitCode(code, found)));
  if (hitCode) *hitCode = code;
  return found;
}

unsigned TLabelDesigner::GetHitCode(const QPointF& screenPoint, TVisualLabelElement* element,
                                    const QRectF& rect) {
  // The point in the element's unrotated frame: the same as turning every shape tested.
  const QPointF p = ElementTransform(element, rect).inverted().map(screenPoint);
  // Half the side of a marker's catching square, never below one pixel. It is wider than half the
  // marker, by the factor 1 / 0.7, so that markers are easier to catch.
  const double t = std::max(1.0, MarkerSize() / 2 / 0.7);
  const TLabelElement* source = element->Source();
  const bool line = IsLine(element);
  // A line may be thinner than a pixel; a band of at least 5 pixels keeps it clickable.
  const double lineBand = std::max(5.0, MmToPixels(source->BorderWidth(), PPI));
  if (element->Selected()) {
    // The icons exist only while exactly one element is selected. DrawControlPoints uses the same
    // condition, so no invisible icon can be hit.
    const bool single = Design()->SelectedElements().size() == 1;
    if (single && !source->Kind().FixedZeroAngle &&
        InSquare(p, RotateIconCentre(rect), IconButtonRadius))
      return htRotate;
    if (single && InSquare(p, EditIconCentre(rect), IconButtonRadius)) return htEdit;
    // Tested before the size markers, so on a small element the warning in the centre has priority
    // over markers whose squares reach it.
    if (HasWarningZone(element) && InSquare(p, rect.center(), WarningIconHalfSize(rect)))
      return htWarning;
    const double midY = rect.top() + rect.height() / 2;
    // A line has markers only at its two ends, and an element fitted to its text has none, since
    // its size follows from the text.
    if (line) {
      if (InSquare(p, QPointF(rect.right(), midY), t)) return htRight;
      if (InSquare(p, QPointF(rect.left(), midY), t)) return htLeft;
    } else if (!source->FitToTextSize()) {
      const double midX = rect.left() + rect.width() / 2;
      const struct {
        QPointF at;
        unsigned code;
      } markers[] = {{{midX, rect.bottom()}, htBottom},   {{rect.right(), midY}, htRight},
                     {{rect.left(), midY}, htLeft},       {{midX, rect.top()}, htTop},
                     {rect.bottomRight(), htRightBottom}, {rect.bottomLeft(), htLeftBottom},
                     {rect.topRight(), htRightTop},       {rect.topLeft(), htLeftTop}};
      // The order decides where squares overlap on a small element: the middles of the sides come
      // before the corners.
      for (const auto& m : markers)
        if (InSquare(p, m.at, t)) return m.code;
    }
    if (line)
      return QRectF(rect.left(), rect.top() - lineBand / 2, rect.width(), lineBand).contains(p)
                 ? htBody
                 : htNone;
    // Grown by the marker's half size, so the thick selection frame, which is drawn outside the
    // element, can also be used to drag it.
    return rect.adjusted(-t, -t, t, t).contains(p) ? htBody : htNone;
  }
  if (HasWarningZone(element) && InSquare(p, rect.center(), WarningIconHalfSize(rect)))
    return htWarning;
  // A cheap rejection before the exact tests. The margin leaves room for a line's band, which
  // reaches above its rectangle.
  if (!rect.adjusted(-lineBand, -lineBand, lineBand, lineBand).contains(p)) return htNone;
  if (line)
    return QRectF(rect.left(), rect.top() - lineBand / 2, rect.width(), lineBand).contains(p)
               ? htBody
               : htNone;
  QPainterPath path;
  path.addRect(rect);
  // An element with a clear brush and no text or picture shows only its outline. Clicks inside it
  // should pass to whatever lies beneath.
  const bool hollow =
      ElementKindGuiOf(source->ElementType()).HollowWhenClear && source->BrushType() == ebtClear &&
      StripContentTypeMarker(source->Text()).isEmpty() && element->DynamicLoadingImage.isNull() &&
      !source->BackgroundImage_StaticBinary().HasImage() &&
      source->BackgroundImage_StaticSVG().isEmpty();
  if (hollow) {
    // Only a band along the outline counts, inside it (inset alignment).
    const double band = std::max(5.0, MmToPixels(source->BorderWidth(), PPI));
    // With a band of 5 pixels and an element of 100 by 60, a point 3 pixels from the left edge is
    // a hit, while the middle at (50, 30) is not.
    return path.contains(p) && !rect.adjusted(band, band, -band, -band).contains(p) ? htBody
                                                                                    : htNone;
  }
  return path.contains(p) ? htBody : htNone;
}

int TLabelDesigner::GetCursorForHitCode(unsigned code, const TVisualLabelElement* element) const {
  if (IsInactive()) return Qt::ArrowCursor;
  // While inserting, the cross hair is shown over elements and markers too, since a press inserts
  // there instead of selecting.
  if (fCommandMode == cmInsert) return crCrossHair1;
  // Comes before the test for locked elements, because editing and showing warnings remain
  // possible on them.
  if (code == htEdit || code == htWarning) return Qt::PointingHandCursor;
  if (element == nullptr || element->Source()->Locked()) return Qt::ArrowCursor;
  // The four size cursors as a cycle, turned with the element.
  static const Qt::CursorShape cycle[] = {Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                          Qt::SizeBDiagCursor};
  // An index into the cycle for an unturned element; each further step stands for another 45
  // degrees.
  int step = -1;
  switch (code) {
    case htLeft:
    case htRight:
      step = 0;
      break;
    case htLeftTop:
    case htRightBottom:
      step = 1;
      break;
    case htTop:
    case htBottom:
      step = 2;
      break;
    case htRightTop:
    case htLeftBottom:
      step = 3;
      break;
    case htBody:
      return Qt::SizeAllCursor;
    case htRotate:
      return crRotate;
    default:
      return Qt::ArrowCursor;
  }
  double a = element->Source()->Angle();
  // A double-headed cursor looks the same after half a turn, so 270 degrees is treated as 90.
  if (a >= 180) a -= 180;
  // Rounds the angle to the nearest 45 degrees; below 22.5 and from 157.5 on nothing is added. The
  // right side at 90 degrees goes from 0 to 2, the vertical cursor.
  if (a >= 22.5 && a < 67.5)
    step += 1;
  else if (a >= 67.5 && a < 112.5)
    step += 2;
  else if (a >= 112.5 && a < 157.5)
    step += 3;
  // Wraps round the cycle: the right top corner at 45 degrees gives 3 + 1 = 4, so index 0, the
  // horizontal cursor.
  return cycle[step % 4];
}

// Scrolling.

double TLabelDesigner::ScrollExtent(Qt::Orientation orientation) const {
  // The way the bars cover in pixels: three times the label's size, so that it can be moved by its
  // own size to either side, but at least the size of the view.
  const TLabelPrintSettings& settings = Design()->Source->ActualPrintSettings();
  const bool horizontal = orientation == Qt::Horizontal;
  const double size = horizontal ? settings.Width() : settings.Height();
  const QRectF view = GetViewRect();
  return std::max(MmToPixels(ActualZoom() * 3 * size, PPI),
                  horizontal ? view.width() : view.height());
}

void TLabelDesigner::OnScroll(Qt::Orientation orientation, int position) {
  TVisualDesign* design = Design();
  if (design == nullptr) return;
  const double e = ScrollExtent(orientation);
  const double half = kScrollRange / 2.0;
  // Position 50 gives no offset, 0 gives plus a third of the extent and 100 minus a third. The
  // label thus moves against the bar, as the page does in a document. Dividing by the zoom turns
  // the screen distance into label millimetres.
  const double offset = PixelsToMm((e / 3) * ((half - position) / half) / ActualZoom(), PPI);
  QPointF view = design->ViewPointOffset();
  (orientation == Qt::Horizontal ? view.rx() : view.ry()) = offset;
  design->SetViewPointOffset(view);
}

// Brings the bars in line with the design's view offset. It runs after changes of label, zoom or
// size.
void TLabelDesigner::SetControls() {
  // The in-place editor was placed for the old geometry, so it is closed here and its text is not
  // applied.
  HideQuickText();
  TVisualDesign* design = Design();
  if (design == nullptr) return;
  fSettingControls = true;
  for (QScrollBar* bar : {fHorScrollBar, fVerScrollBar}) {
    const bool horizontal = bar->orientation() == Qt::Horizontal;
    const double mm = horizontal ? design->ViewPointOffset().x() : design->ViewPointOffset().y();
    const double o = MmToPixels(ActualZoom() * mm, PPI);
    const double e = ScrollExtent(bar->orientation());
    // The inverse of OnScroll. With an extent of 900 and an offset of 300 pixels this gives 50 -
    // 300 * 300 / 1800 = 0, and OnScroll turns position 0 back into 900 / 3 = 300.
    bar->setValue(static_cast<int>(kScrollRange / 2.0 - (o * 3 * kScrollRange) / (2 * e)));
  }
  fSettingControls = false;
}

void TLabelDesigner::resizeEvent(QResizeEvent*) {
  const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Each bar stops short of the corner where they meet. The controls are then set again, because
  // in fit mode the zoom depends on the widget's size.
  fHorScrollBar->setGeometry(0, height() - thickness, width() - thickness, thickness);
  fVerScrollBar->setGeometry(width() - thickness, 0, thickness, height() - thickness);
  SetControls();
}

void TLabelDesigner::wheelEvent(QWheelEvent* event) {
  // Accepted even when nothing is done, so the wheel does not scroll a parent of the surface.
  event->accept();
  if (IsInactive()) return;
  const bool towardsUser = event->angleDelta().y() < 0;
  if (event->modifiers() & Qt::ControlModifier) {
    const double zoom = ActualZoom();
    // Starts from the actual zoom, not the stored one. In fit mode the stored value is negative;
    // the first Ctrl+wheel replaces it by a fixed zoom near the one on screen.
    Design()->SetZoom(towardsUser ? zoom / 1.2 : zoom * 1.2);
    DoOnExternalChanges();
    return;
  }
  QScrollBar* bar = (event->modifiers() & Qt::ShiftModifier) ? fHorScrollBar : fVerScrollBar;
  // Moves the bar one position of its hundred; the signal then carries the change to OnScroll. Qt
  // keeps the value within the range.
  bar->setValue(bar->value() + (towardsUser ? 1 : -1));
}

// Painting.

void TLabelDesigner::PrepareLabel() {
  // Sets the label's drawing options for the designer and lays it out if needed. The two setters
  // are called only for a differing value, so an ordinary repaint changes nothing in the label.
  TVisualLabel& label = *fVisualLabel;
  const bool form = Design()->Source->DesignType() == dtForm;
  label.DrawLabelBorder = form;
  label.DrawBackgroundColor = true;
  label.EditMode = true;
  if (label.ShowDynamicData() != fShowDynamicData) label.SetShowDynamicData(fShowDynamicData);
  if (label.ShowHiddenElements() != fShowHiddenElements)
    label.SetShowHiddenElements(fShowHiddenElements);
  // Drawn at the zoom's resolution, so that text and barcodes are laid out for the screen.
  const double dpi = PPI * ActualZoom();
  // The layout depends on the resolution, so a new zoom needs a new one even if the label still
  // counts as prepared. Without a change, repaints reuse the existing layout.
  if (!label.IsPreparedForRender || dpi != fPreparedDpi) {
    label.PrepareForRender(false, TDpi(dpi, dpi));
    fPreparedDpi = dpi;
  }
}

void TLabelDesigner::paintEvent(QPaintEvent*) {
  QPainter canvas(this);
  if (IsInactive() || fModifying) {
    // The widget is opaque to Qt, so even a paint that shows no label has to fill the whole area.
    canvas.fillRect(rect(), MakeColor(255, fBackgroundColor));
    return;
  }
  // LockDesigner waits for this flag. The exceptions are caught below so that it is cleared again
  // after a failed paint.
  fPainting = true;
  try {
    // A zoom, scroll or resize during a drag draws the picture below the dragged ones anew.
    if (fDragCache &&
        (fDragCache->size != size() || fDragCache->labelRect != GetLabelScreenRect() ||
         PPI * ActualZoom() != fPreparedDpi)) {
      // During the drag only the dragged elements were laid out for the current state; clearing
      // the mark makes BuildDragCache lay out the whole label. If no cache can be built, the full
      // path below is taken.
      fVisualLabel->IsPreparedForRender = false;
      BuildDragCache();
    }
    if (fDragCache)
      PrepareDraggedElements();
    else
      PrepareLabel();
    if (fPaintMode == pmBuffer) {
      // The image starts with undefined content, which is harmless only because DrawSurface fills
      // it completely first.
      QImage buffer(size(), QImage::Format_ARGB32);
      QPainter painter(&buffer);
      DrawSurface(painter);
      painter.end();
      canvas.drawImage(0, 0, buffer);
    } else {
      DrawSurface(canvas);
    }
  } catch (...) {
    // An exception must not leave a Qt event handler, so a failed paint is logged and the surface
    // stays usable.
    AddToLog(QStringLiteral("PaintSurface error: ") + CurrentExceptionMessage(), lmtError);
  }
  fPainting = false;
}

// Draws from bottom to top: background, label, marks of the elements, grid, selection band, guide
// lines. Changing the order would let the label cover the marks.
void TLabelDesigner::DrawSurface(QPainter& painter) {
  const bool form = Design()->Source->DesignType() == dtForm;
  painter.fillRect(rect(), form ? QColor(Qt::white) : MakeColor(255, fBackgroundColor));
  DrawLabel(painter, GetLabelScreenRect());
  painter.setRenderHint(QPainter::Antialiasing, true);
  TVisualDesign* design = Design();
  for (TVisualLabelElement* element : *design->VisualElements)
    if (IsElementShown(element)) DrawState(painter, element);
  DrawGrid(painter);
  DrawSelectionFrame(painter);
  const bool keyMoveRecent = fElementMoveOrResizeByKeyTime != 0 &&
                             TickCount() - fElementMoveOrResizeByKeyTime < kGuideLinesMs;
  // The time is checked here too, so a paint that comes before the timer's signal already leaves
  // out expired guide lines.
  if (fElementMoveOrResizeByKeyTime != 0 && !keyMoveRecent) fElementMoveOrResizeByKeyTime = 0;
  if (fDragging || keyMoveRecent) {
    // Only the first selected element on the shown layer gets guide lines, even if several are
    // being moved.
    for (TVisualLabelElement* element : design->SelectedElements()) {
      if (!IsElementShown(element)) continue;
      DrawGuideLines(painter, element);
      break;
    }
  }
}

void TLabelDesigner::DrawLabel(QPainter& painter, const QRectF& labelRect) {
  // Without a cache the label prints itself, and the form controls, which are painted separately,
  // follow on top. With one, the pictures of the resting elements are reused and only the dragged
  // ones are rendered between them.
  if (fDragCache == nullptr) {
    fVisualLabel->Print(painter, labelRect, QPointF(), fVisualLabel->DynamicData(), true, QPointF(),
                        TLabelRotateData());
    std::vector<TVisualLabelElement*> all;
    for (TVisualLabelElement* element : *Design()->VisualElements) all.push_back(element);
    DrawFormControls(painter, all);
    return;
  }
  painter.drawImage(0, 0, *fDragCache->below);
  RenderElements(painter, labelRect, fDragCache->dragged);
  if (fDragCache->above) painter.drawImage(fDragCache->aboveAt, *fDragCache->above);
  DrawFormControls(painter, fDragCache->dragged);
}

// Repeats for a single element the choices of the label's own drawing: no form controls, no hidden
// layers unless they are shown, and only the layer being edited.
bool TLabelDesigner::IsRenderedByLabel(const TVisualLabelElement* element) const {
  const TVisualDesign& design = *Design();
  const TLabelElement& source = *element->Source();
  if (source.Kind().DrawnAsControl) return false;
  if (!fVisualLabel->ShowHiddenElements() && OnHiddenLayer(design, source)) return false;
  return design.LayerIndex < 0 || source.LayerIndex() == design.LayerIndex;
}

// Renders chosen elements exactly where a print of the whole label would put them, which is needed
// for the layers of the drag cache to fit together.
void TLabelDesigner::RenderElements(QPainter& painter, const QRectF& labelRect,
                                    const std::vector<TVisualLabelElement*>& elements) {
  const QRectF bounds = fVisualLabel->Bounds();
  if (bounds.isEmpty()) return;
  // The transform of the label's own drawing into the rectangle.
  painter.save();
  painter.translate(labelRect.topLeft());
  SetupGraphicsQuality(painter, true);
  // Maps the label's bounds onto its screen rectangle: bounds 100 wide in a rectangle of 400
  // pixels give a factor of 4. Empty bounds were rejected above, which avoids a division by zero.
  painter.scale(labelRect.width() / bounds.width(), labelRect.height() / bounds.height());
  const QPointF start = fVisualLabel->StartPoint;
  for (TVisualLabelElement* element : elements) {
    if (!IsRenderedByLabel(element)) continue;
    // An element with record details is represented by its generated elements; they are rendered
    // in its place, not in addition.
    if (element->Source()->RecordDetailsSettings().Enabled()) {
      if (element->RecordDetailsElements)
        for (int i = 0; i < element->RecordDetailsElements->Count(); ++i)
          element->RecordDetailsElements->Items(i)->Render(painter, start, QPointF(),
                                                           TLabelRotateData());
      continue;
    }
    element->Render(painter, start, QPointF(), TLabelRotateData());
  }
  painter.restore();
}

bool TLabelDesigner::BuildDragCache() {
  // Prepares the two pictures that surround the dragged elements. On false there is no cache, and
  // mouseMoveEvent then marks the whole label for layout on each move, which is slower but gives
  // the same result.
  fDragCache.reset();
  TVisualDesign* design = Design();
  // Hidden elements are drawn when hidden ones are shown: the cache could not leave them out.
  if (design == nullptr || fVisualLabel->ShowHiddenElements() || fShowHiddenElements) return false;
  const auto& selected = design->SelectedElements();
  if (selected.empty()) return false;
  for (const TVisualLabelElement* element : *design->VisualElements) {
    // Anchored elements follow the others only in a layout of the whole label.
    if (IsAnchored(*element->Source())) return false;
    if (element->Selected() && element->Source()->RecordDetailsSettings().Enabled()) return false;
  }
  // The layout has to be complete before the pictures are taken; during the drag only the dragged
  // elements are laid out again.
  PrepareLabel();
  auto cache = std::make_unique<TDragCache>();
  cache->size = size();
  cache->labelRect = GetLabelScreenRect();
  cache->dragged = selected;
  // Splits the stack at the first selected element. With elements 0 to 4 and 2 selected, 0 and 1
  // go into the picture below and 3 and 4 into the one above.
  const int first = design->VisualElements->IndexOf(selected.front());
  std::vector<TVisualLabelElement*> above, others;
  struct THidden {
    TVisualLabelElement* element;
    bool visible;
    QString warnings;
    QString errors;
  };
  // Remembers what is changed on the elements for the one print below, so it can be put back
  // unaltered.
  std::vector<THidden> hidden;
  for (int i = 0; i < design->VisualElements->Count(); ++i) {
    TVisualLabelElement* element = design->VisualElements->Items(i);
    if (!element->Selected()) others.push_back(element);
    // Resting elements under the split stay visible for the first picture. The others, dragged
    // ones included, are hidden for it.
    if (!element->Selected() && i < first) continue;
    if (!element->Selected()) above.push_back(element);
    // The label's drawing skips an invisible element without warnings or errors.
    hidden.push_back({element, element->Visible, element->WarningsInfo, element->ErrorsInfo});
    element->Visible = false;
    element->WarningsInfo.clear();
    element->ErrorsInfo.clear();
  }
  cache->below = std::make_unique<QImage>(size(), QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(cache->below.get());
    const bool form = design->Source->DesignType() == dtForm;
    painter.fillRect(rect(), form ? QColor(Qt::white) : MakeColor(255, fBackgroundColor));
    fVisualLabel->Print(painter, cache->labelRect, QPointF(), fVisualLabel->DynamicData(), true,
                        QPointF(), TLabelRotateData());
    // Put back directly after the print: the rendering of the upper elements further down needs
    // them visible again, and the user must not lose warnings.
    for (const THidden& h : hidden) {
      h.element->Visible = h.visible;
      h.element->WarningsInfo = h.warnings;
      h.element->ErrorsInfo = h.errors;
    }
    // The controls of all resting elements go into the lower picture, whatever their place in the
    // stack.
    DrawFormControls(painter, others);
  }
  // The upper picture covers only the visible part of the label, which saves memory and drawing
  // time on each move.
  const QRect aboveRect = cache->labelRect.toAlignedRect().intersected(rect());
  if (!above.empty() && !aboveRect.isEmpty()) {
    cache->aboveAt = aboveRect.topLeft();
    cache->above = std::make_unique<QImage>(aboveRect.size(), QImage::Format_ARGB32_Premultiplied);
    // A new image has undefined content, and this one is laid over the dragged elements, so it has
    // to start out fully transparent.
    cache->above->fill(Qt::transparent);
    QPainter painter(cache->above.get());
    // Lets the rendering use the widget's coordinates although the image begins at aboveAt.
    painter.translate(-QPointF(aboveRect.topLeft()));
    RenderElements(painter, cache->labelRect, above);
  }
  // Handed over only when complete, so an exception halfway leaves no partial cache behind.
  fDragCache = std::move(cache);
  return true;
}

// The steps of the label's layout for the dragged elements alone; the others keep theirs.
void TLabelDesigner::PrepareDraggedElements() {
  TVisualLabel& label = *fVisualLabel;
  const TVisualDesign& design = *Design();
  for (TVisualLabelElement* element : fDragCache->dragged) {
    // Puts back the per-element state before evaluating anew; without this, errors and wrap
    // characters of the previous move would remain.
    element->Visible = true;
    element->BackgroundColor = clNone;
    element->BackgroundVisible = true;
    element->SetWrapCharacters(QString());
    element->ClearErrors();
    if (label.ShowHiddenElements() || !OnHiddenLayer(design, *element->Source()))
      element->EvaluateDynamicData(!label.EditMode);
    // The fitted size is computed after the element is prepared, and GetElementScreenRect then
    // reads it as the actual position and size.
    element->PrepareForRender();
    element->ChangeSizeAndPositionByFitToText();
    if (label.ShowDynamicData()) element->GetDynamicImage();
  }
  // Also lets GetElementScreenRect use fitted sizes, which it does only for a prepared label.
  label.IsPreparedForRender = true;
}

void TLabelDesigner::DrawFormControls(QPainter& painter,
                                      const std::vector<TVisualLabelElement*>& elements) {
  // The label's own rendering leaves these elements out, so the layer being edited is checked
  // here.
  for (TVisualLabelElement* element : elements)
    if (element->Source()->Kind().DrawnAsControl && IsElementShown(element))
      DrawFormControl(painter, element);
}

// The invisible cached controls paint the input field, drop-down and list; the check box and
// the button are drawn here.
void TLabelDesigner::DrawFormControl(QPainter& painter, TVisualLabelElement* element) {
  try {
    const TLabelElement& source = *element->Source();
    const QRectF rect = GetElementScreenRect(element);
    const double zoom = ActualZoom();
    // One pixel at 96 PPI, scaled by resolution and zoom; the insets of the texts are multiples of
    // it.
    const double step = zoom * PPI / 96;
    const int left = qRound(rect.left());
    const int top = qRound(rect.top());
    const int width = qRound(rect.width());
    const int height = qRound(rect.height());
    const QString& text = element->OutputText;
    QFont font(source.FontName());
    font.setPointSize(std::max(1, qRound(zoom * source.FontSize())));
    QPalette palette = fCachedEdit->style()->standardPalette();
    palette.setColor(QPalette::Text, MakeColor(255, source.FontColor1()));
    // Renders the hidden control at the element's place. Font, palette and size are set each time,
    // because the element painted before left its own. Empty sizes are skipped.
    const auto paint = [&](QWidget* control, const QPoint& at, const QSize& size) {
      if (size.width() <= 0 || size.height() <= 0) return;
      control->setFont(font);
      control->setPalette(palette);
      control->resize(size);
      control->render(&painter, at);
    };
    // Starts 3 steps from the left and ends 12 steps before the right edge (15 less 3), which
    // keeps a drop-down's text off its arrow.
    const QRectF textBox(rect.left() + 3 * step, rect.top() + 3 * step, rect.width() - 15 * step,
                         rect.height() - 3 * step);
    switch (source.FormControlType()) {
      case fctInputField:
        fCachedEdit->setText(FirstLine(text));
        // Shows the beginning of a text that is longer than the field; after setText the cursor
        // would be at its end.
        fCachedEdit->setCursorPosition(0);
        paint(fCachedEdit, QPoint(left + 1, top + 1), QSize(width - 2, height - 2));
        break;
      case fctDropdown:
        // The drop-down is painted empty, and its text is drawn over it by DrawFormControlText at
        // the zoom's font size.
        fCachedCombobox->clear();
        paint(fCachedCombobox, QPoint(left + 1, top + 1), QSize(width - 2, height - 2));
        DrawFormControlText(painter, source, zoom, textBox, FirstLine(text), false);
        break;
      case fctCheckbox: {
        const double side = IconWidth * zoom;
        // Written as a negation so that a side that is not a number is rejected together with 0
        // and negative ones.
        if (!(side > 0)) break;
        const QPointF centre(rect.left() + side / 2, rect.top() + side / 2);
        DrawPicture(painter, kCheckBoxPicture, centre, side / 2);
        const double textLeft = rect.left() + side + 3 * step;
        DrawFormControlText(
            painter, source, zoom,
            QRectF(textLeft, textBox.top(), rect.right() - textLeft, textBox.height()),
            FirstLine(text), false);
        break;
      }
      case fctList:
        fCachedListBox->clear();
        // The pattern tries CRLF first; otherwise a Windows line end would add an empty row
        // between two entries.
        fCachedListBox->addItems(text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n"))));
        paint(fCachedListBox, QPoint(left, top), QSize(width, height));
        break;
      case fctButton: {
        const QPalette system = QApplication::palette();
        painter.save();
        // Without smoothing the button's one-pixel border stays sharp. The restore switches
        // smoothing on again for what follows.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(rect, system.color(QPalette::Light));
        painter.setPen(QPen(system.color(QPalette::Mid), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.restore();
        // The button gets the whole text, not just its first line; Qt's single-line flag turns
        // line breaks into spaces.
        DrawFormControlText(painter, source, zoom, rect, text, true);
        break;
      }
      default:
        break;
    }
  } catch (...) {
    // Caught for each element, so one failing control does not keep the rest from being drawn.
    AddToLog(QStringLiteral("DrawFormControl error. ") + CurrentExceptionMessage(), lmtError);
  }
}

void TLabelDesigner::DrawState(QPainter& painter, TVisualLabelElement* element) {
  try {
    const QRectF rect = GetElementScreenRect(element);
    // Most elements of a large label carry no mark: no painter state for them.
    const bool marked = element->Selected() || element == fElementAtCursor || fSelecting ||
                        HasWarningIcon(element) || IsElementOffLabel(element);
    if (!marked) return;
    painter.save();
    // Combined with the transform already set, so all marks below are drawn in the element's
    // unturned rectangle and come out turned.
    painter.setTransform(ElementTransform(element, rect), true);
    DrawWarningIcon(painter, element, rect);
    if (IsElementOffLabel(element)) DrawOffLabel(painter, element, rect);
    // One mark per element: a dashed outline under the mouse, a plain outline for a selected
    // element in a drag, markers for one at rest, and a dashed preview for those the selection
    // band touches. The hover mark is left out during a drag or selection.
    if (!fDragging && !fSelecting && !element->Selected() && element == fElementAtCursor) {
      DrawHighlight(painter, element, rect, true);
    } else if (element->Selected()) {
      if (fDragging)
        DrawHighlight(painter, element, rect, false);
      else
        DrawControlPoints(painter, element, rect);
    } else if (fSelecting && Touches(rect, RectFromQPoints(fStartMousePos, fLastMousePos))) {
      DrawHighlight(painter, element, rect, true);
    }
    painter.restore();
  } catch (...) {
    AddToLog(QStringLiteral("VisualLabelElement.DrawState error. ") + CurrentExceptionMessage(),
             lmtError);
  }
}

// The outline is moved inwards by half its pen, so that the stroke stays within the element: a 3
// pixel pen is drawn 1.5 pixels inside.
void TLabelDesigner::DrawHighlight(QPainter& painter, const TVisualLabelElement* element,
                                   const QRectF& rect, bool dashed) {
  const double width = (dashed ? 3.0 : 2.0) * PPI / 96;
  QPen pen(MakeColor(255, fMarkerColor), width, dashed ? Qt::DashLine : Qt::SolidLine);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  if (IsLine(element))
    painter.drawLine(rect.topLeft(), rect.topRight());
  else
    painter.drawRect(rect.adjusted(width / 2, width / 2, -width / 2, -width / 2));
}

void TLabelDesigner::DrawControlPoints(QPainter& painter, const TVisualLabelElement* element,
                                       const QRectF& rect) {
  const double s = MarkerSize();
  painter.setPen(QPen(MakeColor(150, fMarkerColor), 0.7 * s));
  painter.setBrush(Qt::NoBrush);
  // The pen is 0.7 of the marker size and the frame lies half of that outside, so the stroke
  // begins at the element's edge and covers none of it. With s = 10 it reaches from 0 to 7 pixels
  // outside.
  const QRectF frame = rect.adjusted(-0.35 * s, -0.35 * s, 0.35 * s, 0.35 * s);
  if (IsLine(element))
    painter.drawLine(frame.topLeft(), frame.topRight());
  else
    painter.drawRect(frame);
  const bool single = Design()->SelectedElements().size() == 1;
  const TLabelElement* source = element->Source();
  // Same condition as in GetHitCode: the icons belong to a single selected element. A locked one
  // shows a padlock in place of the rotate picture but keeps its edit icon.
  if (single && !fDragging) {
    if (!source->Kind().FixedZeroAngle)
      DrawIconButton(painter, RotateIconCentre(rect),
                     source->Locked() ? kLockedDiscColor : MakeColor(255, fMarkerColor),
                     source->Locked() ? kLockedPicture : kRotatePicture);
    DrawIconButton(painter, EditIconCentre(rect), MakeColor(255, fMarkerColor), kEditPicture);
  }
  // DrawControlPoint extends further to the right and down than to the left and up. The left and
  // top positions are moved outwards to make up for it.
  const QRectF points(rect.left() - 0.4 * s, rect.top() - 0.4 * s, rect.width() + 0.4 * s,
                      rect.height() + 0.4 * s);
  if (IsLine(element)) {
    DrawControlPoint(painter, points.left(), points.top());
    DrawControlPoint(painter, points.right(), points.top());
  } else if (!source->Locked() && !source->FitToTextSize()) {
    const double midX = points.left() + points.width() / 2;
    const double midY = points.top() + points.height() / 2;
    const QPointF at[] = {points.topLeft(),      points.topRight(),       points.bottomLeft(),
                          points.bottomRight(),  {midX, points.bottom()}, {points.right(), midY},
                          {points.left(), midY}, {midX, points.top()}};
    for (const QPointF& p : at) DrawControlPoint(painter, p.x(), p.y());
  }
}

// The given point is not the disc's centre: with s = 10 the disc runs from x - 5 to x + 10, so it
// is 15 wide and centred at x + 2.5.
void TLabelDesigner::DrawControlPoint(QPainter& painter, double x, double y) {
  const double s = MarkerSize();
  const QRectF box(x - s / 2, y - s / 2, 1.5 * s, 1.5 * s);
  painter.setPen(Qt::NoPen);
  painter.setBrush(MakeColor(255, fMarkerColor));
  painter.drawEllipse(box);
  // Leaves 40 percent of the diameter for the inner disc: an inset of 4.5 on each side of a 15
  // pixel disc gives 6.
  const double inset = 0.3 * box.width();
  painter.setBrush(kInnerMarkerColor);
  painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
}

void TLabelDesigner::DrawIconButton(QPainter& painter, const QPointF& centre, const QColor& disc,
                                    int picture) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(disc);
  // Drawn with the same radius that GetHitCode uses as half the side of the icon's square.
  painter.drawEllipse(centre, IconButtonRadius, IconButtonRadius);
  DrawPicture(painter, picture, centre, IconRadius);
}

void TLabelDesigner::DrawWarningIcon(QPainter& painter, const TVisualLabelElement* element,
                                     const QRectF& rect) {
  if (!HasWarningIcon(element)) return;
  const double half = WarningIconHalfSize(rect);
  const QPointF c = rect.center();
  painter.fillRect(QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half), kWarningColor);
  // The glyph shrinks with its background: with a button radius of 13 and a half size of 6.5 it
  // gets half the usual icon radius.
  DrawPicture(painter, kWarningPicture, c, IconRadius * half / IconButtonRadius);
}

// An element outside the label is not visible on it, so a dashed outline with its name and text
// shows where it is.
void TLabelDesigner::DrawOffLabel(QPainter& painter, const TVisualLabelElement* element,
                                  const QRectF& rect) {
  const double width = 1.0 * PPI / 96;
  painter.setPen(QPen(kOffLabelColor, width, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  if (IsLine(element))
    painter.drawLine(rect.topLeft(), rect.topRight());
  else
    painter.drawRect(rect.adjusted(width / 2, width / 2, -width / 2, -width / 2));
  const QString name = element->Source()->Name();
  if (name.isEmpty()) return;
  QFont font = QApplication::font();
  font.setPointSizeF(9);
  painter.setFont(font);
  QColor textColor = kOffLabelColor;
  textColor.setAlpha(170);
  painter.setPen(textColor);
  const QRectF box = rect.adjusted(3, 3, -3, -3);
  const QFontMetricsF metrics(font, this);
  const QStringList lines = {u'@' + name, element->Source()->Text()};
  double y = box.top();
  for (const QString& line : lines) {
    // The first line is drawn even in a box too low for it; a further one only if it fits, with
    // half a pixel of tolerance.
    if (y + metrics.height() > box.bottom() + 0.5 && y > box.top()) break;
    painter.drawText(QRectF(box.left(), y, box.width(), metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     metrics.elidedText(line, Qt::ElideRight, box.width()));
    y += metrics.height();
  }
}

void TLabelDesigner::DrawGrid(QPainter& painter) {
  if (!fShowGrid) return;
  const double step = MmToPixels(ActualZoom() * fGridSize, PPI);
  // Skips a grid without a positive step, including one that is not a number, for which neither
  // loop would advance.
  if (!(step > 0)) return;
  const QRectF label = GetLabelScreenRect();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(MakeColor(255, fGridColor), 1.0 * PPI / 96));
  int count = 0;
  // At most 30 lines in each direction, counted from the label's top left corner. With a grid of 5
  // mm they lie at 0 to 145 mm, and a larger label has none beyond that.
  for (double y = label.top(); y < label.bottom() && count < 30; y += step, ++count)
    painter.drawLine(QPointF(label.left(), y), QPointF(label.right(), y));
  count = 0;
  for (double x = label.left(); x < label.right() && count < 30; x += step, ++count)
    painter.drawLine(QPointF(x, label.top()), QPointF(x, label.bottom()));
  painter.restore();
}

void TLabelDesigner::DrawSelectionFrame(QPainter& painter) {
  if (!fSelecting) return;
  const QRectF frame = RectFromQPoints(fStartMousePos, fLastMousePos);
  // A band without width or height, such as right after the press, would show as a stray line.
  if (frame.isEmpty()) return;
  painter.setPen(QPen(MakeColor(255, fMarkerColor), 1.0 * PPI / 96));
  painter.setBrush(MakeColor(50, fMarkerColor));
  painter.drawRect(frame);
}

void TLabelDesigner::DrawGuideLines(QPainter& painter, TVisualLabelElement* moved) {
  const auto turned = [](const TVisualLabelElement* e) {
    // Alignment of edges means something only for upright elements; those turned by more than 0.3
    // degrees take no part, neither as the moved one nor as a partner.
    return std::abs(e->Source()->Angle()) > 0.3;
  };
  if (turned(moved)) return;
  // In screen pixels, not millimetres, so edges count as aligned only if they look aligned at the
  // present zoom.
  constexpr double tolerance = 0.3;
  const double s = MarkerSize();
  QColor teal = kGuideColor;
  teal.setAlpha(230);
  const QPen penA(teal, 2.0 * PPI / 96);
  teal.setAlpha(200);
  const QPen penB(teal, 1.0 * PPI / 96, Qt::DashLine);
  const QPen penC(teal, 3.0 * PPI / 96);
  const QRectF e = GetElementScreenRect(moved);
  const QPointF ec = e.center();
  // Spans along E's edges and centre lines, grown by every matching element.
  double leftTop = e.top(), leftBottom = e.bottom(), rightTop = e.top(), rightBottom = e.bottom();
  // Each span starts as the moved element's own edge, and the two centre spans as a single point.
  double topLeft = e.left(), topRight = e.right(), bottomLeft = e.left(), bottomRight = e.right();
  double cvTop = ec.y(), cvBottom = ec.y(), chLeft = ec.x(), chRight = ec.x();
  bool centreMatched = false;
  const auto near = [](double a, double b) { return std::abs(a - b) <= tolerance; };
  painter.setBrush(Qt::NoBrush);
  for (TVisualLabelElement* other : *Design()->VisualElements) {
    if (other == moved || turned(other)) continue;
    // Elements on other layers may be invisible, and lines to them would lead nowhere.
    if (other->Source()->LayerIndex() != moved->Source()->LayerIndex()) continue;
    const QRectF o = GetElementScreenRect(other);
    const QPointF oc = o.center();
    painter.setPen(penA);
    // Both edges of the other element are compared with both edges of the moved one, so a left
    // edge meeting a right edge is also shown.
    for (double edge : {o.left(), o.right()}) {
      if (near(edge, e.left())) {
        painter.drawLine(QPointF(edge, o.top()), QPointF(edge, o.bottom()));
        // If the moved element reaches from 100 to 150 and a partner with the same left edge from
        // 200 to 240, the line at that edge finally runs from 100 to 240.
        leftTop = std::min(leftTop, o.top());
        leftBottom = std::max(leftBottom, o.bottom());
      }
      if (near(edge, e.right())) {
        painter.drawLine(QPointF(edge, o.top()), QPointF(edge, o.bottom()));
        rightTop = std::min(rightTop, o.top());
        rightBottom = std::max(rightBottom, o.bottom());
      }
    }
    for (double edge : {o.top(), o.bottom()}) {
      if (near(edge, e.top())) {
        painter.drawLine(QPointF(o.left(), edge), QPointF(o.right(), edge));
        topLeft = std::min(topLeft, o.left());
        topRight = std::max(topRight, o.right());
      }
      if (near(edge, e.bottom())) {
        painter.drawLine(QPointF(o.left(), edge), QPointF(o.right(), edge));
        bottomLeft = std::min(bottomLeft, o.left());
        bottomRight = std::max(bottomRight, o.right());
      }
    }
    painter.setPen(penC);
    // Equal x of the centres extends the vertical centre line, equal y further down the horizontal
    // one. Each partner's centre gets a circle.
    if (near(oc.x(), ec.x())) {
      cvTop = std::min(cvTop, oc.y());
      cvBottom = std::max(cvBottom, oc.y());
      painter.drawEllipse(oc, s / 2, s / 2);
      centreMatched = true;
    }
    if (near(oc.y(), ec.y())) {
      chLeft = std::min(chLeft, oc.x());
      chRight = std::max(chRight, oc.x());
      painter.drawEllipse(oc, s / 2, s / 2);
      centreMatched = true;
    }
  }
  // Drawn after the loop, when the spans have their full length. Without a partner the edge lines
  // cover just the element's own sides and the centre lines have no length.
  painter.setPen(penB);
  painter.drawLine(QPointF(e.left(), leftTop), QPointF(e.left(), leftBottom));
  painter.drawLine(QPointF(e.right(), rightTop), QPointF(e.right(), rightBottom));
  painter.drawLine(QPointF(topLeft, e.top()), QPointF(topRight, e.top()));
  painter.drawLine(QPointF(bottomLeft, e.bottom()), QPointF(bottomRight, e.bottom()));
  painter.drawLine(QPointF(ec.x(), cvTop), QPointF(ec.x(), cvBottom));
  painter.drawLine(QPointF(chLeft, ec.y()), QPointF(chRight, ec.y()));
  if (centreMatched) {
    painter.setPen(penC);
    painter.drawEllipse(ec, s / 2, s / 2);
  }
}

// Mouse.

void TLabelDesigner::SetDragging(bool value) {
  // Release and double click both end a drag, possibly one that never began. Returning here keeps
  // the BeginUpdate and EndUpdate calls in balance.
  if (fDragging == value) return;
  fDragging = value;
  if (!value) fDragCache.reset();
  if (fVisualLabel == nullptr) return;
  if (value) {
    // The update stays open for the whole drag; IsInactive knows of this case and keeps the
    // surface working.
    fVisualLabel->BeginUpdate();
  } else {
    // Only the dragged elements were laid out during the drag.
    fVisualLabel->IsPreparedForRender = false;
    // Closes the update opened at the press, so the moves between are reported together and not as
    // single steps.
    fVisualLabel->EndUpdate();
  }
}

// For distances. To get a position on the label, callers subtract its top left corner first, as
// the drop handlers do.
QPointF TLabelDesigner::PixelsToMmDelta(const QPointF& pixels) const {
  const double zoom = ActualZoom();
  return QPointF(PixelsToMm(pixels.x() / zoom, PPI), PixelsToMm(pixels.y() / zoom, PPI));
}

float TLabelDesigner::SnapToGridValue(float mm) const {
  // The value is returned unchanged when snapping is off or the grid has no positive size, which
  // also prevents a division by zero in RoundToMultiple.
  if (!fSnapToGrid || !(fGridSize > 0)) return mm;
  return RoundToMultiple(mm, fGridSize);
}

void TLabelDesigner::mousePressEvent(QMouseEvent* event) {
  fElementMoveOrResizeByKeyTime = 0;
  if (fIgnoreNextMouseDown) {
    fIgnoreNextMouseDown = false;
    return;
  }
  setFocus();
  QToolTip::hideText();
  if (IsInactive()) return;
  const QPoint pos = event->position().toPoint();
  const bool shiftOrCtrl = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  fStartMousePos = fLastMousePos = pos;
  unsigned code = 0;
  // Returns the element and the part of it that was hit. Insertion mode comes next, before the
  // selection is touched.
  TVisualLabelElement* element = GetElementAt(pos.x(), pos.y(), &code);
  fElementAtCursor = element;
  if (fCommandMode == cmInsert) {
    InsertElement(fLastMousePos.x(), fLastMousePos.y());
    return;
  }
  TVisualDesign* design = Design();
  bool dragStarted = false;
  if (element) {
    fStartHitTest = code;
    // A press on an unselected element replaces the selection, or adds to it with Shift or Ctrl. A
    // press on a selected one leaves the selection as it is, so that a group can be dragged by any
    // of its members.
    if (!element->Selected()) {
      if (!shiftOrCtrl) design->ClearSelection();
      element->SetSelected(true);
    } else if (code == htBody && shiftOrCtrl) {
      element->SetSelected(false);
    }
    // Returns before a drag begins. The handler may open a dialog, and the release would then
    // never reach the surface.
    if (code == htEdit && OnEditIconClick) {
      QToolTip::hideText();
      OnEditIconClick(this, element);
      return;
    }
    if (code == htWarning && OnWarningIconClick) {
      QToolTip::hideText();
      OnWarningIconClick(this, element);
      return;
    }
    // The element may just have been deselected, hence the second look at its selection. Ctrl
    // prevents a drag; Shift does not, as it keeps proportions while resizing.
    if (event->button() == Qt::LeftButton && element->Selected() &&
        !(event->modifiers() & Qt::ControlModifier)) {
      fDrugInfo.Clear();
      // One record per selected element, in the order of the selection; mouseMoveEvent pairs them
      // by index. They hold the state at the press, from which each move is computed.
      for (const TVisualLabelElement* selected : design->SelectedElements()) {
        const TLabelElement* s = selected->Source();
        fDrugInfo.Elements.push_back({s->Left(), s->Top(), s->Width(),
                                      IsLine(selected) ? s->BorderWidth() : s->Height(),
                                      s->Angle()});
      }
      SetDragging(true);
      dragStarted = true;
      // The result is not needed here: without a cache, painting lays out the whole label instead.
      BuildDragCache();
    }
  }
  // Reached by a press on the empty surface and also by one on an element that may not be dragged,
  // such as with Ctrl.
  if (event->button() == Qt::LeftButton && !dragStarted) {
    if (!shiftOrCtrl) design->ClearSelection();
    fSelecting = true;
  }
  if (event->button() == Qt::RightButton && OnPopupMenu) {
    const auto& selected = design->SelectedElements();
    OnPopupMenu(this, selected.empty() ? nullptr : selected.front());
  }
  update();
}

void TLabelDesigner::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // A right click already opened the menu in mousePressEvent. Only requests from elsewhere, such
  // as the menu key, are handled here, so the menu does not appear twice.
  if (event->reason() == QContextMenuEvent::Mouse || IsInactive() || !OnPopupMenu) return;
  const auto& selected = Design()->SelectedElements();
  OnPopupMenu(this, selected.empty() ? nullptr : selected.front());
}

void TLabelDesigner::mouseMoveEvent(QMouseEvent* event) {
  if (IsInactive()) return;
  const QPoint pos = event->position().toPoint();
  // Qt may send moves without a change of position; they would cost a layout and a repaint.
  if (pos == fLastMousePos) return;
  fLastMousePos = pos;
  if (fDragging) {
    fVisualLabel->BeginUpdate();
    try {
      // A copy, so that a change of the selection during the loop cannot invalidate it.
      const auto selected = Design()->SelectedElements();
      const bool keep = event->modifiers() & Qt::ShiftModifier;
      // Stops at the shorter of the two lists, in case the selection has changed since the records
      // were taken.
      for (std::size_t i = 0; i < selected.size() && i < fDrugInfo.Elements.size(); ++i) {
        const TElementDrugInfo& record = fDrugInfo.Elements[i];
        // Relies on the codes of sides and corners lying between these two values, with body and
        // rotation outside them.
        if (fStartHitTest >= htLeft && fStartHitTest <= htRightBottom)
          ResizeElementByMouse(selected[i], record, keep, fStartHitTest);
        else if (fStartHitTest == htBody)
          MoveElementByMouse(selected[i], record);
        else if (fStartHitTest == htRotate)
          RotateElementByMouse(selected[i], record);
      }
    } catch (...) {
      AddToLog(QStringLiteral("Drag error. ") + CurrentExceptionMessage(), lmtError);
    }
    fVisualLabel->EndUpdate();
    // With a cache the dragged elements are laid out by themselves at the next paint; without one
    // the whole label has to be.
    if (fDragCache == nullptr) fVisualLabel->IsPreparedForRender = false;
  }
  unsigned code = 0;
  fElementAtCursor = GetElementAt(pos.x(), pos.y(), &code);
  update();

  if (fElementAtCursor == nullptr || fDragging || fSelecting) {
    QToolTip::hideText();
    fHintText.clear();
    return;
  }
  const QRectF rect = GetElementScreenRect(fElementAtCursor);
  // The icons are drawn turned with the element, so the hint's position has to be turned as well.
  const QTransform turn = ElementTransform(fElementAtCursor, rect);
  const double r = IconButtonRadius;
  switch (code) {
    case htBody:
      // The brief info appears for elements off the label only, where the element itself cannot be
      // seen.
      if (IsElementOffLabel(fElementAtCursor))
        ShowHint(fElementAtCursor->GetBriefInfo(true), rect.center());
      break;
    case htRotate:
      ShowHint(fElementAtCursor->Source()->Locked() ? LangConst("cMsg037") : LangConst("cMsg283"),
               turn.map(RotateIconCentre(rect)) + QPointF(r, r));
      break;
    case htEdit:
      ShowHint(LangConst("cMsg284") + QStringLiteral("\n\n") + LangConst("cMsg286") + u'\n' +
                   fElementAtCursor->GetBriefInfo(false),
               turn.map(EditIconCentre(rect)) + QPointF(r + 5, r + 5));
      break;
    case htWarning:
      ShowHint(LangConst("cMsg597"), turn.map(rect.center()) + QPointF(r, r));
      break;
    default:
      QToolTip::hideText();
      fHintText.clear();
  }
}

void TLabelDesigner::ShowHint(const QString& text, const QPointF& at) {
  // Showing the same hint again on each mouse move would make it flicker; it stays where it first
  // appeared.
  if (QToolTip::isVisible() && text == fHintText) return;
  fHintText = text;
  QToolTip::showText(mapToGlobal(at.toPoint()), text, this);
}

void TLabelDesigner::mouseReleaseEvent(QMouseEvent*) {
  if (!IsInactive() && !fDragging && fSelecting) {
    const QRectF band = RectFromQPoints(fStartMousePos, fLastMousePos);
    // A band of up to 5 pixels in both directions counts as a click with an unsteady hand and
    // selects nothing.
    if (band.width() > 5 || band.height() > 5) {
      fVisualLabel->BeginUpdate();
      // Adds to the selection. Without Shift or Ctrl the press has already cleared it, so the band
      // then replaces it.
      for (TVisualLabelElement* element : *Design()->VisualElements)
        if (Touches(GetElementScreenRect(element), band)) element->SetSelected(true);
      fVisualLabel->EndUpdate();
    }
  }
  // Runs even if the surface is inactive, so that a drag is closed in any case. Only now are the
  // start code and the band dropped, after the selection above has used them.
  SetDragging(false);
  fSelecting = false;
  fStartHitTest = 0;
  update();
}

void TLabelDesigner::mouseDoubleClickEvent(QMouseEvent*) {
  // The first press of the double click may have begun a drag or a band; both end before the
  // editor opens.
  SetDragging(false);
  fSelecting = false;
  if (IsInactive()) return;
  fElementAtCursor = GetElementAt(fLastMousePos.x(), fLastMousePos.y());
  if (fElementAtCursor) {
    EditElement(fElementAtCursor);
    // Qt sends no second press after a double click; the flag only guards a stray one.
    fIgnoreNextMouseDown = false;
  }
  update();
}

void TLabelDesigner::leaveEvent(QEvent*) {
  // Removes the hover outline when the mouse leaves the surface.
  fElementAtCursor = nullptr;
  update();
  QToolTip::hideText();
}

// Computes from the position at the press plus the whole way since then, so rounding to the grid
// does not add up over many moves. With a grid of 5, Left 10 and a way of 3 mm, 13 becomes 15;
// after 2 mm, 12 goes back to 10.
void TLabelDesigner::MoveElementByMouse(TVisualLabelElement* element,
                                        const TElementDrugInfo& record) {
  TLabelElement* source = element->Source();
  if (source->Locked()) return;
  const QPointF d = PixelsToMmDelta(QPointF(fLastMousePos - fStartMousePos));
  source->SetLeft(SnapToGridValue(static_cast<float>(record.Left + d.x())));
  source->SetTop(SnapToGridValue(static_cast<float>(record.Top + d.y())));
}

void TLabelDesigner::ResizeElementByMouse(TVisualLabelElement* element,
                                          const TElementDrugInfo& record, bool keepProportions,
                                          unsigned code) {
  TLabelElement* source = element->Source();
  // An element fitted to its text gets its size from the text, so resizing it by hand is refused.
  if (source->Locked() || source->FitToTextSize()) return;
  switch (code) {
    case htLeft:
    case htTop:
    case htRight:
    case htBottom:
      ResizeSide(element, record, keepProportions, code);
      return;
    default:
      break;
  }
  // A corner is handled as its vertical side followed by its horizontal one.
  const bool topSide = code == htLeftTop || code == htRightTop;
  ResizeSide(element, record, keepProportions, topSide ? htTop : htBottom);
  // With fixed proportions the vertical step has already set both sizes; a second step would undo
  // the ratio.
  if (keepProportions) return;
  // The horizontal step writes the vertical axis from its record: it takes the one just set.
  TElementDrugInfo copy = record;
  // The record still holds the height before the drag; without this copy the horizontal step would
  // write the old vertical values back.
  copy.Top = source->Top();
  copy.Height = IsLine(element) ? source->BorderWidth() : source->Height();
  // For a turned element the vertical step also moves Left, so the second step has to start from
  // there.
  if (record.Angle != 0) copy.Left = source->Left();
  const bool leftSide = code == htLeftTop || code == htLeftBottom;
  ResizeSide(element, copy, false, leftSide ? htLeft : htRight);
}

void TLabelDesigner::ResizeSide(TVisualLabelElement* element, const TElementDrugInfo& record,
                                bool keepProportions, unsigned side) {
  TLabelElement* source = element->Source();
  QPointF start = fStartMousePos;
  QPointF last = fLastMousePos;
  // Turns both mouse points back by the element's angle, so that the difference between them runs
  // along its own width and height.
  if (record.Angle != 0) {
    const QPointF c = GetElementScreenRect(element).center();
    const TFloatPoint centre{static_cast<float>(c.x()), static_cast<float>(c.y())};
    const TFloatPoint s = RotatePoint(
        {static_cast<float>(start.x()), static_cast<float>(start.y())}, centre, -record.Angle);
    const TFloatPoint l = RotatePoint({static_cast<float>(last.x()), static_cast<float>(last.y())},
                                      centre, -record.Angle);
    start = QPointF(s.x, s.y);
    last = QPointF(l.x, l.y);
  }
  const bool horizontal = side == htLeft || side == htRight;
  if (!horizontal && side != htTop && side != htBottom) return;
  // One axis: the near side (left, top) moves the start and keeps the far edge, the far side
  // moves the end; the snapped edge is the one dragged, the size stays 1 mm or more.
  const bool nearSide = side == htLeft || side == htTop;
  const QPointF d = PixelsToMmDelta(last - start);
  const double delta = horizontal ? d.x() : d.y();
  const float from = horizontal ? record.Left : record.Top;
  const float length = horizontal ? record.Width : record.Height;
  float newFrom = from;
  float newLength = 0;
  // Near side, without a grid: from 10 with length 30 and a way of 4 gives 14 and 26, the far edge
  // staying at 40. A way of 35 would give a length of -5; it becomes 1 and the start 39.
  if (nearSide) {
    newFrom = SnapToGridValue(static_cast<float>(from + delta));
    newLength = from + length - newFrom;
    if (newLength < 1) {
      newLength = 1;
      newFrom = from + length - 1;
    }
  } else {
    newLength = static_cast<float>(length + delta);
    // Snaps the end and not the length. From 10 with length 30, a way of 4 puts the end at 44; a
    // grid of 5 takes it to 45, so the length is 35.
    newLength = SnapToGridValue(from + newLength) - from;
    if (newLength < 1) newLength = 1;
  }
  float left = record.Left, top = record.Top, width = record.Width, height = record.Height;
  (horizontal ? left : top) = newFrom;
  (horizontal ? width : height) = newLength;
  // The other size follows from the ratio at the press and grows evenly about its middle: 40 by 20
  // widened to 60 becomes 30 high, with the top 5 higher. The test for the height avoids a
  // division by zero.
  if (keepProportions && record.Height > 0) {
    const float ratio = record.Width / record.Height;
    if (horizontal) {
      height = width / ratio;
      top = record.Top - (height - record.Height) / 2;
    } else {
      width = height * ratio;
      left = record.Left - (width - record.Width) / 2;
    }
  }
  if (record.Angle != 0) {
    const double theta = DegToRad(record.Angle);
    const double growth = nearSide ? from - newFrom : length - newLength;
    if (horizontal) {
      if (!keepProportions) top = static_cast<float>(record.Top - std::sin(theta) * (-growth / 2));
      left = static_cast<float>(left + (1 - std::cos(theta)) * growth / 2);
    } else {
      if (!keepProportions)
        left = static_cast<float>(record.Left + std::sin(theta) * (-growth / 2));
      top = static_cast<float>(top + (1 - std::cos(theta)) * growth / 2);
    }
  }
  source->SetLeft(left);
  source->SetTop(top);
  source->SetWidth(width);
  // A line has no height of its own; the value computed for it came from the border width and goes
  // back there.
  if (IsLine(element))
    source->SetBorderWidth(height);
  else
    source->SetHeight(height);
}

// Adds the angle the mouse has swept about the element's centre since the press to the angle
// recorded then, so the element does not jump to the mouse when caught off the icon's centre.
void TLabelDesigner::RotateElementByMouse(TVisualLabelElement* element,
                                          const TElementDrugInfo& record) {
  TLabelElement* source = element->Source();
  if (source->Locked()) return;
  const QPointF c = GetElementScreenRect(element).center();
  const TFloatPoint centre{static_cast<float>(c.x()), static_cast<float>(c.y())};
  const double turn = AngleBetweenVectors(
      centre, {static_cast<float>(fStartMousePos.x()), static_cast<float>(fStartMousePos.y())},
      {static_cast<float>(fLastMousePos.x()), static_cast<float>(fLastMousePos.y())});
  // Brought into one full turn before snapping, since the sum can fall below 0 or exceed 360.
  const double angle = SnapAngle(4, NormalizeAngle360(record.Angle + turn));
  source->SetAngle(static_cast<float>(angle));
}

// Keyboard.

bool TLabelDesigner::focusNextPrevChild(bool next) {
  // Without a label there is nothing to step through, so Tab moves the focus as usual.
  if (fVisualLabel == nullptr) return QWidget::focusNextPrevChild(next);
  return false;  // Tab selects elements (keyPressEvent)
}

// The distance of one arrow key press; keyPressEvent makes it ten times as long with Shift.
float TLabelDesigner::KeyStep() const { return IsUnitOfLengthInch() ? 0.0999998f : 0.1f; }

void TLabelDesigner::MoveElementByKey(TVisualLabelElement* element, float dx, float dy) {
  // Marks the time before the test for a locked element, so the guide lines appear for it as well
  // although it stays in place.
  fElementMoveOrResizeByKeyTime = TickCount();
  fGuideLinesTimer->start();
  TLabelElement* source = element->Source();
  if (source->Locked()) return;
  if (fSnapToGrid && fGridSize > 0) {
    const float step = static_cast<float>(ActualZoom()) * fGridSize;
    if (dx != 0) dx = dx > 0 ? step : -step;
    if (dy != 0) dy = dy > 0 ? step : -step;
    if (dx != 0) source->SetLeft(RoundToMultiple(source->Left() + dx, fGridSize));
    if (dy != 0) source->SetTop(RoundToMultiple(source->Top() + dy, fGridSize));
    return;
  }
  if (dx != 0) source->SetLeft(source->Left() + dx);
  if (dy != 0) source->SetTop(source->Top() + dy);
}

// Called for Ctrl with an arrow key. Like a move, it starts the 3 seconds of guide lines first;
// locked elements and those fitted to their text then remain unchanged.
void TLabelDesigner::ResizeElementByKey(TVisualLabelElement* element, float dw, float dh) {
  fElementMoveOrResizeByKeyTime = TickCount();
  fGuideLinesTimer->start();
  TLabelElement* source = element->Source();
  if (source->Locked() || source->FitToTextSize()) return;
  if (dw != 0) source->SetWidth(source->Width() + dw);
  if (dh != 0) source->SetHeight(std::max(1.0f, source->Height() + dh));
}

void TLabelDesigner::keyPressEvent(QKeyEvent* event) {
  if (IsInactive()) return;
  TVisualDesign* design = Design();
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const float step = KeyStep() * (shift ? 10 : 1);
  bool consumed = true;
  // Puts the change of all selected elements into one update, so a key press is reported once and
  // not for each element.
  const auto forSelected = [&](const std::function<void(TVisualLabelElement*)>& change) {
    fVisualLabel->BeginUpdate();
    try {
      // A copy, because a change may alter the selection while the loop runs. Exceptions are
      // caught so that EndUpdate is reached.
      const auto selected = design->SelectedElements();
      for (TVisualLabelElement* element : selected) change(element);
    } catch (...) {
      AddToLog(QStringLiteral("Key error. ") + CurrentExceptionMessage(), lmtError);
    }
    fVisualLabel->EndUpdate();
  };
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Shift+Tab arrives as Backtab, depending on the platform possibly as Tab with Shift; both
      // step backwards.
      SelectNextElement(shift || event->key() == Qt::Key_Backtab);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (design->SelectedElements().size() == 1)
        EditElement(design->SelectedElements().front());
      else
        consumed = false;
      break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const float d = event->key() == Qt::Key_Left ? -step : step;
      if (ctrl)
        forSelected([&](TVisualLabelElement* e) { ResizeElementByKey(e, d, 0); });
      else
        forSelected([&](TVisualLabelElement* e) { MoveElementByKey(e, d, 0); });
      break;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const float d = event->key() == Qt::Key_Up ? -step : step;
      if (ctrl)
        forSelected([&](TVisualLabelElement* e) { ResizeElementByKey(e, 0, d); });
      else
        forSelected([&](TVisualLabelElement* e) { MoveElementByKey(e, 0, d); });
      break;
    }
    case Qt::Key_Delete:
      DeleteSelected();
      // The key is also passed on to the base class, which ignores it, so a parent widget can
      // still react to it.
      consumed = false;
      break;
    case Qt::Key_A:
      if (ctrl)
        SelectAll();
      else
        consumed = false;
      break;
    case Qt::Key_C:
      if (ctrl)
        CopyToClipboard();
      else
        consumed = false;
      break;
    case Qt::Key_X:
      if (ctrl)
        CutToClipboard();
      else
        consumed = false;
      break;
    case Qt::Key_V:
      if (ctrl)
        PasteFromClipboard();
      else
        consumed = false;
      break;
    default:
      consumed = false;
  }
  update();
  // QWidget's own handler ignores the event, which lets Qt offer the key to the parent.
  if (!consumed) QWidget::keyPressEvent(event);
}

// Steps through the elements in drawing order and wraps round at both ends. With several selected
// it does nothing, as there is no single place to go on from.
void TLabelDesigner::SelectNextElement(bool backwards) {
  TVisualDesign* design = Design();
  const int count = design->VisualElements->Count();
  const auto& selected = design->SelectedElements();
  if (count == 0 || selected.size() > 1) return;
  fVisualLabel->BeginUpdate();
  if (count == 1 || selected.empty()) {
    design->VisualElements->First()->SetSelected(true);
  } else {
    // Read before the selection is cleared, because the list is only referenced here and would be
    // empty afterwards.
    const int index = design->VisualElements->IndexOf(selected.front());
    design->ClearSelection();
    // Adding the count keeps the remainder from being negative: backwards from 0 among 5 elements
    // gives 4.
    const int next = backwards ? (index - 1 + count) % count : (index + 1) % count;
    design->VisualElements->Items(next)->SetSelected(true);
  }
  fVisualLabel->EndUpdate();
  update();
}

void TLabelDesigner::SelectAll() {
  fVisualLabel->BeginUpdate();
  // Elements on other layers than the one being edited are not visible and stay unselected, so a
  // following deletion does not touch them.
  for (TVisualLabelElement* element : *Design()->VisualElements)
    if (IsElementShown(element)) element->SetSelected(true);
  fVisualLabel->EndUpdate();
}

void TLabelDesigner::DeleteSelected() {
  if (Design()->SelectedElements().empty()) return;
  if (fConfirmDeletion) {
    const QString question = LangConst("cMsg300");
    // The window's own question is used if it has set one; otherwise the general question dialog
    // is shown, and any answer but OK keeps the elements.
    const bool yes = OnConfirmDeletion
                         ? OnConfirmDeletion(question)
                         : ShowQuestion(QString(), question, {}, dbYesCancel, 60, 0) == mrOk;
    if (!yes) return;
  }
  LockDesigner();
  // The element under the mouse may be among those deleted.
  fElementAtCursor = nullptr;
  Design()->DeleteSelection();
  UnlockDesigner();
}

void TLabelDesigner::CopyToClipboard() {
  if (Design()->SelectedElements().empty()) return;
  Design()->CopySelectedToClipboard();
}

void TLabelDesigner::CutToClipboard() {
  if (Design()->SelectedElements().empty()) return;
  LockDesigner();
  fElementAtCursor = nullptr;
  // Copied before the deletion, which empties the selection the copy is made from.
  Design()->CopySelectedToClipboard();
  Design()->DeleteSelection();
  UnlockDesigner();
}

void TLabelDesigner::PasteFromClipboard() {
  if (fVisualLabel == nullptr) return;
  LockDesigner();
  try {
    // A picture on the clipboard comes first and becomes a new image element; only without one are
    // copied elements pasted.
    const QImage picture = UserInteraction().GetClipboardImage();
    if (!picture.isNull()) {
      // Keeps inserting the element and giving it its picture within one update, so they are
      // reported together.
      fVisualLabel->BeginUpdate();
      // Clears settings left from an earlier insertion, the window's events included, so no
      // handler can veto or fill this element.
      InsertElementParams->Init();
      InsertElementParams->ElementSubStyle = essImage;
      // Negative coordinates stand for the last mouse position. The result can be null, and then
      // there is nothing to put the picture into.
      if (TVisualLabelElement* element = InsertElement(-1, -1)) {
        TLabelElement* source = element->Source();
        source->SetBrushType(ebtClear);
        source->SetBorderType(ebtClear);
        source->BackgroundImage_StaticBinary().Clear();
        source->BackgroundImage_StaticBinary().SetGPImage(picture, QByteArrayLiteral("png"));
      }
      fVisualLabel->EndUpdate();
    } else {
      Design()->PasteFromClipboard();
    }
  } catch (...) {
    ShowQuestion(QString(),
                 QStringLiteral("PasteFromClipboard error: ") + CurrentExceptionMessage());
  }
  UnlockDesigner();
}

// In-place editing.

void TLabelDesigner::EditElement(TVisualLabelElement* element) {
  if (element == nullptr) return;
  const TLabelElement* source = element->Source();
  // Only plain text can be edited in place. Dynamic images, other contents and RTF go to the
  // window's handler for the edit icon.
  if (source->BackgroundImage_LoadDynamicImage() || source->ContentType() != ctText ||
      source->TextFormat() == etfRTF) {
    if (OnEditIconClick) OnEditIconClick(this, element);
    return;
  }
  // Closes an editor still open on another element, without applying its text.
  HideQuickText();
  fQuickTextEditMemo->setFont(font());
  fQuickTextEditMemo->setPlainText(source->Text());
  fQuickTextEditMemo->selectAll();
  fQuickTextEditMemo->setGeometry(GetElementScreenRect(element).toRect());
  // Remembers the element by its ID and not by pointer, since the element may be replaced while
  // the editor is open. Set before the focus arrives, because a negative tag means that there is
  // nothing to apply.
  fQuickTextEditTag = source->ID();
  fQuickTextEditMemo->show();
  fQuickTextEditMemo->setFocus();
}

// Only hides; the text is applied by ApplyQuickText alone. The tag is put back afterwards for
// callers that still need it.
void TLabelDesigner::HideQuickText() {
  if (fQuickTextEditMemo == nullptr || !fQuickTextEditMemo->isVisible()) return;
  const qint64 tag = fQuickTextEditTag;
  fQuickTextEditTag = -1;  // hiding moves the focus away: that must not apply the text
  fQuickTextEditMemo->hide();
  fQuickTextEditTag = tag;
}

void TLabelDesigner::ApplyQuickText() {
  const qint64 tag = fQuickTextEditTag;
  // Cleared first: setting the text changes the label, which hides the memo again through
  // SetControls, and a focus loss at that moment must not apply the text a second time.
  fQuickTextEditTag = -1;
  if (tag >= 0 && fVisualLabel && Design()) {
    const QString text = fQuickTextEditMemo->toPlainText();
    fVisualLabel->BeginUpdate();
    // The element is looked for among the selected ones only, so the text is dropped if it was
    // deselected or deleted in the meantime.
    const auto selected = Design()->SelectedElements();
    for (TVisualLabelElement* element : selected)
      if (static_cast<qint64>(element->Source()->ID()) == tag) element->Source()->SetText(text);
    fVisualLabel->EndUpdate();
  }
  HideQuickText();
  setFocus();
}

bool TLabelDesigner::eventFilter(QObject* watched, QEvent* event) {
  if (watched != fQuickTextEditMemo) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter alone makes a new line in the memo, so ending the input takes Ctrl as well.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & Qt::ControlModifier)) {
      ApplyQuickText();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      // Discards the text: with a negative tag the focus loss that follows applies nothing.
      fQuickTextEditTag = -1;
      HideQuickText();
      setFocus();
      return true;
    }
  } else if (event->type() == QEvent::FocusOut && fQuickTextEditMemo->isVisible() &&
             fQuickTextEditTag >= 0) {
    // A click elsewhere thus keeps the text. The event still goes on to the memo, which needs it
    // for its own state.
    ApplyQuickText();
  }
  return QWidget::eventFilter(watched, event);
}

// Insertion.

TVisualLabelElement* TLabelDesigner::InsertElement(int x, int y) {
  // Creates an element from InsertElementParams at a point of the widget. In order: the window's
  // first event, building and placing the element, adding it to the design, wrapping it for
  // display, the second event. Null is returned on a veto, an error or an exception.
  if (fVisualLabel == nullptr || Design() == nullptr) return nullptr;
  TVisualDesign* design = Design();
  TInsertElementParams& params = *InsertElementParams;
  TVisualLabelElement* result = nullptr;
  LockDesigner();
  fVisualLabel->BeginUpdate();
  try {
    QString err;
    // May change the parameters, which are therefore read only afterwards.
    if (params.BeforeCreateElementEvent) params.BeforeCreateElementEvent(params, err);
    if (err.isEmpty()) {
      TDesign& source = *design->Source;
      auto element = std::make_unique<TLabelElement>(&source);
      element->SetElementType(params.ElementType);
      element->SetPolygonType(params.PolygonType);
      element->SetFormControlType(params.FormControlType);
      element->SetID(source.Elements().GetNextElementID());
      element->SetLayerIndex(design->LayerIndex);
      // What the first drawing would correct otherwise, as a change (an undo step) of its own.
      source.CorrectLayerIndex(*element);

      const QRectF r = GetLabelScreenRect();
      const double zoom = ActualZoom();
      const double margin = MmToPixels(zoom * 5, PPI);
      // The last mouse position serves calls without a place of their own, such as pasting.
      QPointF p = x >= 0 && y >= 0 ? QPointF(x, y) : QPointF(fLastMousePos);
      // Keeps the corner on the label and at least 5 mm from its right and lower edges, so that
      // some room for the element is left.
      p.setX(std::min(std::max(p.x(), r.left()), r.right() - margin));
      p.setY(std::min(std::max(p.y(), r.top()), r.bottom() - margin));
      // Both factors refer to the label's width, so equal factors give a square on a label of any
      // shape. On a label 400 pixels wide, 0.5 and 0.25 give 200 by 100.
      QRectF box(p, QSizeF(r.width() * params.Xfactor, r.width() * params.Yfactor));
      // Cut off at the label's edge: the 200 pixels above, placed 300 from the left, shrink to
      // 100.
      if (box.right() > r.right()) box.setRight(r.right());
      if (box.bottom() > r.bottom()) box.setBottom(r.bottom());
      box.translate(-r.topLeft());
      QSizeF sizeMm(PixelsToMm(box.width() / zoom, PPI), PixelsToMm(box.height() / zoom, PPI));
      // The cutting may have spoilt the proportions; here the element is fitted into what is left
      // with the ratio of the factors. With 0.5 and 0.25, a box of 100 by 100 becomes 100 by 50.
      if (ElementKindGuiOf(params.ElementType).KeepsInsertProportion)
        sizeMm = FitSizeKeepingAspect(QSizeF(params.Xfactor, params.Yfactor), sizeMm);
      element->SetLeft(static_cast<float>(PixelsToMm(box.left() / zoom, PPI)));
      element->SetTop(static_cast<float>(PixelsToMm(box.top() / zoom, PPI)));
      element->SetWidth(static_cast<float>(sizeMm.width()));
      element->SetHeight(static_cast<float>(sizeMm.height()));
      // A kind that names its sub-kinds numbers the elements of each.
      if (element->Kind().NameFromSubKind) {
        // The new element is not in the list yet, so the count covers the others: with three of
        // the same sort it gets number 4.
        int same = 0;
        for (const TLabelElement* other : source.Elements())
          if (other->ElementType() == params.ElementType &&
              other->FormControlType() == params.FormControlType)
            ++same;
        element->SetName(element->GetElementNameFromItsType() + QString::number(same + 1));
      }
      // The list takes over the element and returns the pointer used from here on; the local one
      // is empty after the move.
      TLabelElement* added = source.Elements().Add(std::move(element));
      result =
          design->VisualElements->Add(std::make_unique<TVisualLabelElement>(added, design, false));
      result->SetSelected(true);
      if (params.AfterCreateElementEvent) {
        params.AfterCreateElementEvent(result, params, err);
        // An error text now only makes the result null. The element has already been added and
        // stays on the label.
        if (!err.isEmpty()) result = nullptr;
      }
    }
  } catch (...) {
    AddToLog(QStringLiteral("InsertElement error. ") + CurrentExceptionMessage(), lmtError);
    result = nullptr;
  }
  // Reached after a veto and an exception too, so update and lock are ended in each case.
  fVisualLabel->EndUpdate();
  UnlockDesigner();
  SetCommandMode(cmEdit);
  return result;
}

// Entering is decided like moving, so the cursor shows at once whether a drop is possible.
void TLabelDesigner::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TLabelDesigner::dragMoveEvent(QDragMoveEvent* event) {
  // The window's consent holds for the latest position only; dropEvent uses the answer given
  // there.
  fDragAcceptedByWindow = false;
  event->ignore();
  if (IsInactive()) return;
  fLastMousePos = event->position().toPoint();
  fElementAtCursor = GetElementAt(fLastMousePos.x(), fLastMousePos.y());
  update();
  // The window is asked first and gets the position in label millimetres. If it declines, the
  // surface accepts anything that carries text.
  if (OnDragOver &&
      OnDragOver(event, PixelsToMmDelta(event->position() - GetLabelScreenRect().topLeft()),
                 fElementAtCursor)) {
    fDragAcceptedByWindow = true;
    event->acceptProposedAction();
  } else if (event->mimeData()->hasText()) {
    event->acceptProposedAction();
  }
}

// A drop the window accepted goes to it; otherwise a dropped text (a data field's name, a
// dragged element kind's text) becomes a new element of the current insertion kind.
void TLabelDesigner::dropEvent(QDropEvent* event) {
  if (IsInactive()) return;
  const QPoint at = event->position().toPoint();
  if (fDragAcceptedByWindow && OnDragDrop) {
    fDragAcceptedByWindow = false;
    // Looked up again at the point of the drop, as the label may have changed since the last move.
    fElementAtCursor = GetElementAt(at.x(), at.y());
    OnDragDrop(event, PixelsToMmDelta(event->position() - GetLabelScreenRect().topLeft()),
               fElementAtCursor);
    event->acceptProposedAction();
    return;
  }
  if (!event->mimeData()->hasText()) return;
  if (TVisualLabelElement* element = InsertElement(at.x(), at.y())) {
    // The dropped text is used only if the insertion left the element without one, so a text set
    // by the window's handler is kept.
    if (element->Source()->Text().isEmpty()) element->Source()->SetText(event->mimeData()->text());
  }
  event->acceptProposedAction();
}

}  // namespace kp

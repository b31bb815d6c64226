/*
 * Creates the designer window's view commands with a zoom bar and two rulers, and carries them
 * out. Zoom and view offset live in the current design, while grid, dynamic data and hidden
 * elements are settings of the surface; the zoom and show commands change one of these and then
 * call UpdateActions. That method reads the state back into check marks, enabled states, zoom
 * caption and rulers, and a timer runs it too, so changes made elsewhere also show.
 * ExportLabelImage stands apart: it draws PDF and SVG itself and leaves other formats to the
 * label.
 */
#include "gui/designer/window/DesignerViewCommands.h"

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/commands/CommandIcons.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/tools/DesignerProperties.h"
#include "gui/designer/tools/DesignerRuler.h"
#include "gui/designer/tools/EventLog.h"
#include "gui/designer/tools/QuickProperties.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "model/data/DownloadedImagesCache.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UsageInfo.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "scripthost/ScriptLog.h"
#include "template/Design.h"
#include "template/LabelPrintSettings.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace kp {

namespace {

// ZoomIn multiplies by this and ZoomOut divides, so one step each way returns to the start: 1 to
// 1.2 and back to 1.
constexpr double kZoomStep = 1.2;
// Used for the clipboard copy, and for an export when AskExportResolution is empty.
constexpr float kImageDpi = 600;

// Null while there are no application settings; UserUnit then falls back to millimetres and
// ChooseUnit does nothing.
TUserSettings* User() {
  TAppSettings* settings = AppSettings();
  return settings ? &settings->UserSettings : nullptr;
}

TUnitOfLength UserUnit() {
  const TUserSettings* user = User();
  return user ? user->UnitOfLengthClass.UnitOfLength() : uolMM;
}

// Ctrl with a key of the numeric keypad.
QKeySequence KeypadShortcut(Qt::Key key) {
  return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, key));
}

// Returns 0 when the question is cancelled or the index lies outside the list, which SaveAsImage
// takes as a cancelled export. The preset index 2 proposes 600.
float AskResolution() {
  const QStringList items = {QStringLiteral("203"), QStringLiteral("300"), QStringLiteral("600"),
                             QStringLiteral("1200")};
  int chosen = 2;
  if (ShowSelectQuestion(QString(), QStringLiteral("Resolution (DPI):"), items, chosen) != mrOk ||
      chosen < 0 || chosen >= items.size())
    return 0;
  return items[chosen].toFloat();
}

// The label's picture drawn by the print path on a vector device of the label's size.
QString PrintOnDevice(TVisualLabel& label, QPaintDevice& device, double widthPixels,
                      double heightPixels) {
  return label.Print(device, QRectF(0, 0, widthPixels, heightPixels), QPointF(0, 0),
                     label.DynamicData(), false, QPointF(0, 0), {}, 0xFFFFFF);
}

}  // namespace

// The extension decides the path, in any letter case: "pdf" and "svg" are drawn here through
// Print, anything else goes to the label's own image export. Errors of the drawing path come back
// as text, and exceptions there are also logged, so the caller has one string to test.
QString ExportLabelImage(TfrmLabelDesigner& window, const QString& fileName, float dpi) {
  TVisualLabel* label = window.CurrentLabel();
  const TVisualDesign* design = window.CurrentDesign();
  if (!label || !design || !design->Source) return QStringLiteral("No label is open.");
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix != QLatin1String("pdf") && suffix != QLatin1String("svg"))
    return label->SaveToFileOrCopyToClipboardAsImage(fileName, dpi, label->DynamicData());
  try {
    const TLabelPrintSettings& size = design->Source->ActualPrintSettings();
    // The size is in millimetres, and 25.4 of them make an inch: 100 mm at 600 dpi gives 100 * 600
    // / 25.4, about 2362.2 pixels. Under one pixel either way there is nothing to draw on.
    const double w = size.Width() * dpi / 25.4;
    const double h = size.Height() * dpi / 25.4;
    if (w < 1 || h < 1) return QStringLiteral("The label has no size.");
    // The export resolution is set on a copy, so the open label keeps its own Dpi.
    TVisualLabel copy;
    copy.Assign(label);
    copy.Dpi = TDpi(dpi, dpi);
    if (suffix == QLatin1String("pdf")) {
      QPdfWriter pdf(fileName);
      // One painter unit must be one dot at dpi, as w and h are counted that way. At QPdfWriter's
      // default of 1200 a drawing made for 600 dpi would fill only half the page's width and
      // height.
      pdf.setResolution(static_cast<int>(dpi));
      pdf.setPageSize(QPageSize(QSizeF(size.Width(), size.Height()), QPageSize::Millimeter));
      // With margins the drawing area would start inside the page and be smaller than the label.
      pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
      pdf.setCreator(QStringLiteral("Kestrelpad"));
      const QString error = PrintOnDevice(copy, pdf, w, h);
      return error;
    }
    QSvgGenerator svg;
    svg.setFileName(fileName);
    svg.setResolution(static_cast<int>(dpi));
    // QSize takes whole pixels, so a fraction is rounded up rather than cut off: 2362.2 becomes
    // 2363. The view box below keeps the exact size.
    svg.setSize(QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))));
    svg.setViewBox(QRectF(0, 0, w, h));
    svg.setTitle(label->Name());
    return PrintOnDevice(copy, svg, w, h);
  } catch (...) {
    const QString error = QStringLiteral("ExportLabelImage error. ") + CurrentExceptionMessage();
    AddToLog(error, lmtError);
    return error;
  }
}

// The order matters: the zoom bar looks its actions up by name, so they must exist first, and
// UpdateActions uses the zoom bar without a null test. The window's surface must already sit in
// its panel's layout, or BuildRulers leaves the rulers out.
TDesignerViewCommands::TDesignerViewCommands(TfrmLabelDesigner& window)
    : QObject(&window), fWindow(window) {
  setObjectName(QStringLiteral("DesignerViewCommands"));
  AskExportResolution = AskResolution;
  // The keypad's keys, and Ctrl with the main keyboard's plus (also as "=") and minus.
  QAction* zoomIn = NewAction("ViewZoomIn", "Zoom in", {}, [this] { ZoomIn(); });
  fWindow.ActionListEditor().SetShortcuts(
      zoomIn, {KeypadShortcut(Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Plus),
               QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  QAction* zoomOut = NewAction("ViewZoomOut", "Zoom out", {}, [this] { ZoomOut(); });
  fWindow.ActionListEditor().SetShortcuts(
      zoomOut, {KeypadShortcut(Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_Minus)});
  NewAction("ViewActualSize", "Actual size", KeypadShortcut(Qt::Key_1), [this] { SetZoom(1); });
  NewAction(
      "FitLabelToEditArea", "Fit in window", KeypadShortcut(Qt::Key_0), [this] { ToggleFit(); },
      true);
  QAction* current = NewAction("actCurrentZoom", "100 %", {}, [this] { AskCurrentZoom(); });
  current->setToolTip(QStringLiteral("Current zoom"));
  NewAction(
      "ViewGrid", "Show grid", QKeySequence(Qt::CTRL | Qt::Key_G),
      [this] {
        // The surface's setting is flipped, not the action's mark; UpdateActions then sets the
        // mark from the surface, so the two can't drift apart.
        if (TLabelDesigner* surface = fWindow.Surface()) surface->SetShowGrid(!surface->ShowGrid());
        UpdateActions();
      },
      true);
  NewAction("actViewAligntoToCenter", "Align to center", {}, [this] { AlignToCenter(); });
  NewAction(
      "actShowDynamicData", "Show dynamic data", {}, [this] { ToggleDynamicData(); }, true);
  NewAction(
      "actShowHiddenElements", "Show elements hidden by conditions", {},
      [this] { ToggleHiddenElements(); }, true);
  NewAction("actCopyAsImage", "Copy as image", {}, [this] { CopyAsImage(); });
  NewAction("actSaveAsImage", "Export as image...", {}, [this] { SaveAsImage(); });
  NewAction("actClearImageCache", "Clear image cache", QKeySequence(Qt::CTRL | Qt::Key_F5),
            [this] { ClearImageCache(); });
  NewAction("actShowEventLog", "Show event log", {}, [this] { ShowEventLog(); });
  NewAction("actConfig", "Label designer settings", {}, [this] { ShowDesignerSettings(); });

  fZoomBar = new QToolBar(&window);
  fZoomBar->setObjectName(QStringLiteral("acttoolbarZoom_Right"));
  fZoomBar->setIconSize(QSize(18, 18));
  fZoomBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const char* name : {"ViewZoomOut", "FitLabelToEditArea", "ViewZoomIn"})
    fZoomBar->addAction(Action(QString::fromLatin1(name)));
  fZoomBar->addAction(current);
  // The bar shows icons only, but this action's caption is the zoom figure itself, so its button
  // is switched to text. The button exists only once the action has been added.
  if (auto* button = qobject_cast<QToolButton*>(fZoomBar->widgetForAction(current)))
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  fZoomBar->addSeparator();
  fZoomBar->addAction(Action(QStringLiteral("actViewAligntoToCenter")));
  if (auto* zoom = window.findChild<QWidget*>(QStringLiteral("panZoomToolbar"))) {
    if (auto* row = qobject_cast<QBoxLayout*>(zoom->layout())) {
      // The stretch in front pushes the zoom bar, and whatever the row already held, to the right.
      row->insertStretch(0, 1);
      row->insertWidget(1, fZoomBar);
    }
  }
  BuildRulers();
  AddToLabelActionsMenu();

  // A ShortcutOverride goes to the widget with the focus, which can be any child of the window, so
  // the filter sits on the application. Qt drops it when this object is destroyed.
  qApp->installEventFilter(this);
  auto* timer = new QTimer(this);
  // Catches changes that don't pass through these commands, such as a unit chosen in the settings
  // window, within about 150 ms.
  timer->setInterval(150);
  connect(timer, &QTimer::timeout, this, &TDesignerViewCommands::UpdateActions);
  timer->start();
  UpdateActions();
}

// The command gets its handler last, since the window keeps it hidden until then. The "View"
// category is what UpdateActions selects by; an action without it would not follow the label's
// presence.
QAction* TDesignerViewCommands::NewAction(const char* name, const char* caption,
                                          const QKeySequence& shortcut,
                                          std::function<void()> handler, bool checkable) {
  const QString actionName = QString::fromLatin1(name);
  QAction* action = fWindow.AddAction(actionName, QString::fromLatin1(caption), shortcut, false);
  action->setIcon(CommandIcon(actionName));
  action->setCheckable(checkable);
  action->setProperty("kpCategory", QStringLiteral("View"));
  fWindow.SetActionHandler(actionName, std::move(handler));
  return action;
}

QAction* TDesignerViewCommands::Action(const QString& name) const { return fWindow.Action(name); }

bool TDesignerViewCommands::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the events of the whole application, so everything but this one type is let
  // through at once.
  if (event->type() != QEvent::ShortcutOverride) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (!key->modifiers().testFlag(Qt::KeypadModifier) ||
      !key->modifiers().testFlag(Qt::ControlModifier) || !fWindow.ActionListEditor().Active())
    return false;
  const auto* widget = qobject_cast<QWidget*>(watched);
  // Keys typed in other windows are left alone. That includes dialogs parented to this one,
  // because isAncestorOf counts only widgets within the same window.
  if (!widget || (widget != &fWindow && !fWindow.isAncestorOf(widget))) return false;
  const char* name = nullptr;
  switch (key->key()) {
    case Qt::Key_Plus:
      name = "ViewZoomIn";
      break;
    case Qt::Key_Minus:
      name = "ViewZoomOut";
      break;
    case Qt::Key_1:
      name = "ViewActualSize";
      break;
    case Qt::Key_0:
      name = "FitLabelToEditArea";
      break;
    default:
      return false;
  }
  QAction* action = Action(QString::fromLatin1(name));
  // For a disabled command the key goes on its normal way.
  if (!action || !action->isEnabled()) return false;
  action->trigger();
  // An accepted override keeps Qt from looking for a shortcut for this key, so the command doesn't
  // run a second time where the keypad shortcut does match.
  event->accept();
  return true;
}

void TDesignerViewCommands::BuildRulers() {
  TLabelDesigner* surface = fWindow.Surface();
  QWidget* panel = surface ? surface->parentWidget() : nullptr;
  // Leaves fXRuler null when there is nowhere to put the rulers; UpdateRulers tests for that.
  if (!panel || !panel->layout()) return;
  // The surface moves into a grid with the rulers above and left of it.
  auto* holder = new QWidget(panel);
  holder->setObjectName(QStringLiteral("panRulers"));
  auto* grid = new QGridLayout(holder);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  fXRuler = new TDesignerRuler(Qt::Horizontal, holder);
  fYRuler = new TDesignerRuler(Qt::Vertical, holder);
  fRulerCorner = new QToolButton(holder);
  fRulerCorner->setObjectName(QStringLiteral("RsRulerCorner1"));
  fRulerCorner->setAutoRaise(true);
  // As wide as the vertical ruler and as high as the horizontal one, so both rulers begin exactly
  // at the surface's edges.
  fRulerCorner->setFixedSize(fYRuler->sizeHint().width(), fXRuler->sizeHint().height());
  fRulerCorner->setToolTip(QStringLiteral("Unit of length"));
  connect(fRulerCorner, &QToolButton::clicked, this, [this] { ChooseUnit(); });
  panel->layout()->removeWidget(surface);
  surface->setParent(holder);
  grid->addWidget(fRulerCorner, 0, 0);
  grid->addWidget(fXRuler, 0, 1);
  grid->addWidget(fYRuler, 1, 0);
  grid->addWidget(surface, 1, 1);
  // All spare room goes to the surface's cell, and the rulers keep their thickness.
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);
  panel->layout()->addWidget(holder);
  // Changing its parent hid the surface, so it has to be shown again.
  surface->show();
}

void TDesignerViewCommands::AddToLabelActionsMenu() {
  auto* menu = fWindow.findChild<QMenu*>(QStringLiteral("pmenuTemplateActions"));
  if (!menu) return;
  // After "Save a copy...": the two picture commands; at the end the event log and the cache.
  QAction* before = fWindow.Action(QStringLiteral("actLoadTemplateFromFile"));
  // With a null position QMenu appends, so the picture commands still get into a menu that lacks
  // the load command.
  if (!before || !menu->actions().contains(before)) before = nullptr;
  menu->insertAction(before, Action(QStringLiteral("actSaveAsImage")));
  menu->insertAction(before, Action(QStringLiteral("actCopyAsImage")));
  menu->insertSeparator(before);
  menu->addSeparator();
  menu->addAction(Action(QStringLiteral("actShowEventLog")));
  menu->addSeparator();
  menu->addAction(Action(QStringLiteral("actClearImageCache")));
}

// The zoom commands all end here. The value is stored in the design first and the surface is told
// afterwards. A value above 0 also ends fitting, since UpdateActions checks the fit mark only for
// a negative zoom.
void TDesignerViewCommands::SetZoom(double zoom) {
  TVisualDesign* design = fWindow.CurrentDesign();
  if (!design) return;
  design->SetZoom(zoom);
  if (TLabelDesigner* surface = fWindow.Surface()) surface->DoOnExternalChanges();
  UpdateActions();
}

void TDesignerViewCommands::ZoomIn() {
  // Starts from the scale really shown, because the design's own zoom is negative while fitting: a
  // label fitted at 0.5 goes to 0.6, whereas -1 * 1.2 would stay in fit mode.
  if (TLabelDesigner* surface = fWindow.Surface()) SetZoom(surface->ActualZoom() * kZoomStep);
}

void TDesignerViewCommands::ZoomOut() {
  if (TLabelDesigner* surface = fWindow.Surface()) SetZoom(surface->ActualZoom() / kZoomStep);
}

void TDesignerViewCommands::AskCurrentZoom() {
  TLabelDesigner* surface = fWindow.Surface();
  if (!surface || !fWindow.CurrentDesign()) return;
  QString text = QString::number(std::nearbyint(surface->ActualZoom() * 100));
  if (ShowInputQuestion(QString(), text, QStringLiteral("Current zoom")) != mrOk) return;
  QString value = text.trimmed();
  if (value.isEmpty()) return;
  // A decimal comma is accepted as well: "62,5" is read as 62.5 and gives a zoom of 0.625.
  value.replace(u',', u'.');
  const double percent = StrToFloatLenient(value);
  // Zero and negative input is dropped; -50 would otherwise become -0.5 and switch fitting on.
  if (percent > 0) SetZoom(percent / 100);
}

void TDesignerViewCommands::ToggleFit() {
  TVisualDesign* design = fWindow.CurrentDesign();
  TLabelDesigner* surface = fWindow.Surface();
  QAction* fit = Action(QStringLiteral("FitLabelToEditArea"));
  if (!design || !surface || !fit) return;
  // Qt flips a checkable action before its handler runs, so the mark already holds the wanted
  // state. A direct call of this method flips nothing and applies the mark as it stands.
  if (fit->isChecked()) {
    design->SetViewPointOffset(QPointF(0, 0));
    SetZoom(-1);
  } else {
    // Fitting ends at the scale it had reached.
    SetZoom(surface->ActualZoom());
  }
}

void TDesignerViewCommands::AlignToCenter() {
  TVisualDesign* design = fWindow.CurrentDesign();
  if (!design) return;
  // Only the offset is reset; the zoom, fitted or fixed, stays.
  design->SetViewPointOffset(QPointF(0, 0));
  if (TLabelDesigner* surface = fWindow.Surface()) surface->DoOnExternalChanges();
}

void TDesignerViewCommands::ToggleDynamicData() {
  TLabelDesigner* surface = fWindow.Surface();
  if (!surface) return;
  surface->SetShowDynamicData(!surface->ShowDynamicData());
  // Must come before the notice is examined below, because it brings the notice up to date for the
  // new setting.
  ShowViewChange();
  const auto* notice = fWindow.findChild<QWidget*>(QStringLiteral("panNoRealData"));
  const auto* text = fWindow.findChild<QWidget*>(QStringLiteral("lblNoRealData"));
  // The message appears only on switching dynamic data on. isHidden asks whether the notice itself
  // was hidden, so the answer doesn't depend on its parents being on screen.
  if (surface->ShowDynamicData() && notice && !notice->isHidden() && text)
    ShowQuestion(QString(), text->property("text").toString(), {}, dbYes, 0, 0, dtInfo);
}

void TDesignerViewCommands::ToggleHiddenElements() {
  TLabelDesigner* surface = fWindow.Surface();
  if (!surface) return;
  surface->SetShowHiddenElements(!surface->ShowHiddenElements());
  ShowViewChange();
}

void TDesignerViewCommands::ShowViewChange() {
  fWindow.UpdateDynamicDataNotice();
  fWindow.RefreshLabelView();
  UpdateActions();
}

// Without a surface this gives "100 %". Halves go to the even number: 0.625 is 62.5 and shows as
// "62 %".
QString TDesignerViewCommands::ZoomCaption() const {
  const TLabelDesigner* surface = fWindow.Surface();
  const double zoom = surface ? surface->ActualZoom() : 1;
  return QStringLiteral("%1 %").arg(static_cast<long long>(std::nearbyint(zoom * 100)));
}

void TDesignerViewCommands::UpdateZoomCaption() {
  if (QAction* current = Action(QStringLiteral("actCurrentZoom"))) {
    const QString caption = ZoomCaption();
    if (current->text() != caption) current->setText(caption);
  }
}

void TDesignerViewCommands::UpdateRulers() {
  TLabelDesigner* surface = fWindow.Surface();
  // One ruler is enough to test, as BuildRulers makes both rulers and the corner button together.
  if (!fXRuler || !surface || !surface->VisualLabel() || !fWindow.CurrentDesign()) return;
  const QPointF corner = surface->LabelLeftTopCornerPosition();
  const TUnitOfLength unit = UserUnit();
  const double zoom = surface->ActualZoom();
  fXRuler->SetGeometry(zoom, RulerOffset(corner.x(), surface->PPI, unit), unit, surface->PPI);
  fYRuler->SetGeometry(zoom, RulerOffset(corner.y(), surface->PPI, unit), unit, surface->PPI);
  const QString name = unit == uolInch ? LangConst("cMsgUnitInch")
                       : unit == uolCM ? LangConst("cMsgUnitCM")
                                       : LangConst("cMsgUnitMM");
  if (fRulerCorner->text() != name) fRulerCorner->setText(name);
}

void TDesignerViewCommands::ChooseUnit() {
  TUserSettings* user = User();
  if (!user) return;
  int chosen = static_cast<int>(user->UnitOfLengthClass.UnitOfLength());
  // The answer is an index that is cast straight to TUnitOfLength, so the list must keep the order
  // of that type's values, with uolCM last as the upper bound.
  if (ShowSelectQuestion(
          QString(), QString(),
          {LangConst("cMsgUnitMM"), LangConst("cMsgUnitInch"), LangConst("cMsgUnitCM")},
          chosen) != mrOk ||
      chosen < 0 || chosen > uolCM)
    return;
  user->UnitOfLengthClass.SetUnitOfLength(static_cast<TUnitOfLength>(chosen));
  ApplyUnitOfLength();
}

void TDesignerViewCommands::ApplyUnitOfLength() {
  // Recorded first, so that an UpdateActions run during or after the calls below finds the unit
  // unchanged and doesn't apply it again.
  fShownUnit = static_cast<int>(UserUnit());
  // Still null while the constructor runs, as the pointer is set on the finished object.
  if (QuickProperties) {
    QuickProperties->ApplyUnitOfLength();
    QuickProperties->ShowSelectionFormat();
  }
  UpdateRulers();
  fWindow.RefreshLabelTabs(true);
}

// Makes the same call as the image branch of ExportLabelImage, but with an empty file name and a
// fixed 600 dpi, so nothing is asked.
void TDesignerViewCommands::CopyAsImage() {
  TVisualLabel* label = fWindow.CurrentLabel();
  if (!label) return;
  const QString error =
      label->SaveToFileOrCopyToClipboardAsImage(QString(), kImageDpi, label->DynamicData());
  if (!error.isEmpty()) ShowQuestion(QString(), error, {}, dbYes, 0, 0, dtError);
}

// Asks for the file, then the resolution; cancelling either ends the export without a message. The
// "done" usage entry is written only after an export without error.
void TDesignerViewCommands::SaveAsImage() {
  TVisualLabel* label = fWindow.CurrentLabel();
  if (!label) return;
  RegisterUsage(QStringLiteral("saveTemplateAsImage::begin"));
  QString chosen;
  const QString proposed =
      SanitizeFileName(label->Name(), QStringLiteral("-"), true) + QStringLiteral("_Image");
  const QString folder = QFileInfo(label->Location()).absolutePath();
  if (UserInteraction().SelectFileToSave(folder, proposed,
                                         LangConst("cMsg176") +
                                             QStringLiteral("|*.png|PDF|*.pdf|SVG|*.svg|") +
                                             LangConst("cMsg291") + QStringLiteral("|*.*"),
                                         QStringLiteral(".png"), QString(), 0, chosen) != mrOk ||
      chosen.isEmpty())
    return;
  // The extension picks the format later, so a bare name gets one here: "label" becomes
  // "label.png". A name like "v1.5" counts as having the extension "5", stays as it is and takes
  // the image branch.
  if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".png");
  const float dpi = AskExportResolution ? AskExportResolution() : kImageDpi;
  if (dpi <= 0) return;
  const QString error = ExportLabelImage(fWindow, chosen, dpi);
  if (!error.isEmpty()) {
    ShowQuestion(QString(), error, {}, dbYes, 0, 0, dtError);
    return;
  }
  RegisterUsage(QStringLiteral("saveTemplateAsImage::done::fileName=") + chosen);
}

void TDesignerViewCommands::ClearImageCache() {
  if (TDownloadedImagesCache* cache = DownloadedImagesCache()) cache->Clear();
  // The preview data is filled anew before the view is refreshed, so the redraw works with the new
  // data.
  fWindow.FillPreviewData();
  fWindow.RefreshLabelView();
}

void TDesignerViewCommands::ShowEventLog() {
  const TVisualDesign* design = fWindow.CurrentDesign();
  if (!design) return;
  QString text = DesignEventLog(*design, GetScriptLog());
  // An empty log gets a sentence of its own, so the message is never blank.
  if (text.isEmpty())
    text = QStringLiteral("The design's elements reported no errors, warnings or log lines.");
  ShowQuestion(QStringLiteral("Event log"), text, {}, dbYes, 0, 0, dtAuto);
}

// Needs only the surface, which is why the command stays enabled without a label. The layout of
// the label's kind and the check marks are refreshed afterwards, whatever the dialog's outcome.
void TDesignerViewCommands::ShowDesignerSettings() {
  TLabelDesigner* surface = fWindow.Surface();
  if (!surface) return;
  TDesignerProperties::Execute(*surface, &fWindow);
  fWindow.UpdateLabelKindLayout();
  UpdateActions();
}

// Runs on every timer tick as well as after commands, so it should stay cheap and write only what
// differs. A design counts only together with a current label; without both and a surface it stops
// after the enabled states.
void TDesignerViewCommands::UpdateActions() {
  const TLabelDesigner* surface = fWindow.Surface();
  const TVisualDesign* design = fWindow.CurrentLabel() ? fWindow.CurrentDesign() : nullptr;
  const bool shown = design && surface;
  fZoomBar->setVisible(shown && fWindow.IsEditMode());
  const auto check = [this](const char* name, bool checked) {
    if (QAction* action = Action(QString::fromLatin1(name));
        action && action->isChecked() != checked)
      action->setChecked(checked);
  };
  // Clearing the image cache and the designer settings work without a label, so these two stay
  // enabled.
  for (QAction* action : fWindow.actions())
    if (action->property("kpCategory") == QLatin1String("View"))
      action->setEnabled(shown || action->objectName() == QLatin1String("actClearImageCache") ||
                         action->objectName() == QLatin1String("actConfig"));
  if (!shown) return;
  // The first run with a label finds -1 and only notes the unit, as nothing has changed yet. Later
  // a difference means the unit was set elsewhere, and everything that shows it is brought into
  // line.
  if (fShownUnit != static_cast<int>(UserUnit())) {
    if (fShownUnit >= 0)
      ApplyUnitOfLength();
    else
      fShownUnit = static_cast<int>(UserUnit());
  }
  check("FitLabelToEditArea", design->Zoom() < 0);
  check("ViewGrid", surface->ShowGrid());
  check("actShowDynamicData", surface->ShowDynamicData());
  check("actShowHiddenElements", surface->ShowHiddenElements());
  UpdateZoomCaption();
  UpdateRulers();
}

}  // namespace kp

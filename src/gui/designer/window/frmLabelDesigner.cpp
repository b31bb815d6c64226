/*
 * Builds and drives the designer window: label tabs, design surface, tool bars, preview and
 * print-data grid around one document object that holds the labels. Execute creates or reuses the
 * window, the first show opens the start-up labels, and a timer then loads saved print data and
 * picks the label to show. Opening, switching and closing a label go through ShowOpenLabel, which
 * makes it current in the document and brings surface, grid, tabs and panels in line. Tab
 * positions and document indexes must stay equal. Single-shot timers merge repeated triggers and
 * put work off until the running event has ended.
 */
#include "gui/designer/window/frmLabelDesigner.h"

#include "gui/designer/window/DesignerPanels.h"
#include "gui/designer/window/LabelFileCommands.h"

#include "designer/DesignerTemplateList.h"
#include "designer/TemplateUndo.h"
#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/designer/fieldtree/DataFieldsTree.h"
#include "gui/designer/fieldtree/FormulaInsertion.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/window/DialogFocusReturn.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellPass.h"
#include "gui/shell/WindowRoutines.h"
#include "gui/shell/frmMain.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "print/job/MetaLabelPrintData.h"
#include "printdata/ImportContext.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"
#include "scripting/content/ContentEvaluation.h"
#include "template/Design.h"
#include "template/LabelFileReader.h"
#include "template/LabelPrintSettings.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace kp {

namespace {

// Value of the tag property on actions and separators that view mode hides; the others carry 0.
constexpr int kEditModeOnlyTag = 100;
const char* const kTagProperty = "kpTag";
// Set to true once an action has a handler. ApplyEditMode keeps an action without this mark hidden
// in both modes.
const char* const kBuiltProperty = "kpBuilt";

// Null while there are no application settings, so callers test the result and fall back to a
// default.
TUserSettings* User() {
  TAppSettings* settings = AppSettings();
  return settings ? &settings->UserSettings : nullptr;
}

bool TraceOn() {
  const TUserSettings* user = User();
  return user && user->LogLevel > llNormal;
}

void Trace(const char* line) {
  if (TraceOn()) AddToLog(QString::fromLatin1(line));
}

// The panel gets a box layout without margins or spacing. Callers cast that layout back to
// QVBoxLayout or QHBoxLayout, so the cast has to match the value given for vertical.
QWidget* NewPanel(const QString& name, QWidget* parent, bool vertical = true) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(panel))
                                : static_cast<QBoxLayout*>(new QHBoxLayout(panel));
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return panel;
}

// The modified mark of a label tab: a small filled dot.
QIcon ModifiedMark(const QColor& colour) {
  QPixmap pixmap(10, 10);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  // The dot is 7 wide and starts at 1.5, so 1.5 + 7 + 1.5 fills the 10-pixel square and the
  // smoothed edge is not cut off.
  painter.drawEllipse(QRectF(1.5, 1.5, 7, 7));
  return QIcon(pixmap);
}

}  // namespace

// Creation.

TfrmLabelDesigner* TfrmLabelDesigner::Instance() {
  // Gives null both when no designer is registered and when the registered form is of another
  // type.
  return dynamic_cast<TfrmLabelDesigner*>(ProgramForm(pfDesigner));
}

// Without a designer window nothing holds the program back. Otherwise the labels are asked about
// first, then the print data. A refusal on the labels ends the check at once unless the end is
// forced; a forced end still goes through the print data, yet the result stays false because
// labelsSaved is part of it.
bool TfrmLabelDesigner::AllowsProgramEnd(bool forced) {
  TfrmLabelDesigner* window = Instance();
  if (!window) return true;
  const bool labelsSaved = window->IsLabelSaved(false, false);
  if (!labelsSaved && !forced) return false;
  return window->Document().CheckAndSaveDataToPrint(false) && labelsSaved;
}

QString TfrmLabelDesigner::Execute(const QString& AInitTemplateLocation,
                                   const std::function<TfrmLabelDesigner*()>& make) {
  TfrmLabelDesigner* window = Instance();
  if (!window) {
    // The caller's factory is used when there is one, so a caller can supply its own window
    // object.
    const auto create = [&make] { return make ? make() : new TfrmLabelDesigner; };
    try {
      window = create();
    } catch (const std::exception& e) {
      if (TraceOn())
        AddToLog(QStringLiteral("TemplateEditorForm_001_ce:") + QString::fromUtf8(e.what()),
                 lmtError);
      // Creation is tried a second time after a standard exception. A failure of this second try
      // is passed on to the caller, and no window is registered then.
      window = create();
    }
    SetProgramForm(pfDesigner, window);
  }
  auto* main = dynamic_cast<TfrmMain*>(ProgramForm(pfMain));
  const auto dock = [main, window] {
    // Nothing is done without a main window or when this window is docked already; otherwise the
    // form docked so far has to make room first.
    if (!main || main->DockedForm() == window) return;
    main->UndockForm();
    main->DockForm(window);
  };
  // FirstActivate is still set only until ProcessFirstShow has run, so the list of labels to open
  // is prepared once. Later calls just dock and show the window, and the location argument has no
  // effect on them.
  if (window->FirstActivate) {
    QStringList& toOpen = window->Templates().LocationsToOpen();
    if (!AInitTemplateLocation.trimmed().isEmpty()) {
      // Given locations replace the waiting list. They are separated by a bar, and blank parts are
      // dropped: "a.ktpl| |b.ktpl" gives the two entries a.ktpl and b.ktpl.
      toOpen.clear();
      for (const QString& entry : AInitTemplateLocation.split(u'|'))
        if (!entry.trimmed().isEmpty()) toOpen.append(entry.trimmed());
    } else if (const TUserSettings* user = User()) {
      const bool desktopServer = ShellPass().LaunchMode == lmPrintServerDesktop;
      // The remembered label is a fallback for an empty list. In desktop print server mode it
      // takes the place of whatever the list holds, provided a location is remembered at all.
      if ((toOpen.isEmpty() || desktopServer) && !user->CurrentLabelLocation.isEmpty()) {
        if (desktopServer) toOpen.clear();
        toOpen.append(user->CurrentLabelLocation);
      }
    }
    // Docking and showing come before ProcessFirstShow, so the labels are opened in a window that
    // already has its place.
    dock();
    window->show();
    window->ProcessFirstShow();
  } else {
    dock();
    window->show();
  }
  return {};
}

TfrmLabelDesigner::TfrmLabelDesigner(QWidget* parent)
    : QWidget(parent),
      document_(std::make_unique<TLabelDocument>(
          dynamic_cast<TDesignerTemplateList*>(DesignerTemplateList()),
          static_cast<ILabelDocumentObserver*>(this))) {
  setObjectName(QStringLiteral("frmLabelDesigner"));
  setWindowTitle(QStringLiteral("Label designer"));
  FormCreate();
}

TfrmLabelDesigner::~TfrmLabelDesigner() {
  // FormDestroy runs while the child widgets still exist, since it reads their sizes. The
  // registration is withdrawn afterwards, so that Instance no longer finds this window.
  FormDestroy();
  ClearProgramForm(pfDesigner, this);
}

void TfrmLabelDesigner::FormCreate() {
  Trace("TE_002_1");
  // The stored setting itself is switched off, not just the result of IsEditMode, so code that
  // reads the setting directly sees view mode too.
  if (!CanDesign())
    if (TUserSettings* user = User()) user->Designer_EditMode = false;
  // Makes a single-shot timer owned by the window. Starting it again while it runs begins the
  // interval anew, so several triggers in quick succession end in one call of the handler.
  const auto timer = [this](QTimer*& field, int intervalMs, void (TfrmLabelDesigner::*handler)()) {
    field = new QTimer(this);
    field->setSingleShot(true);
    field->setInterval(intervalMs);
    connect(field, &QTimer::timeout, this, handler);
  };
  timer(timerAfterMainFormActivate, 100, &TfrmLabelDesigner::AfterMainFormActivate);
  timer(timerAfterRemoveTemplate, 100, &TfrmLabelDesigner::AfterRemoveTemplate);
  timer(timerRefreshTemplateView, 300, &TfrmLabelDesigner::UpdateLabelKindLayout);
  timerOpenImportSettings = new QTimer(this);
  timerOpenImportSettings->setSingleShot(true);
  timerOpenImportSettings->setInterval(300);
  // The callback is tested when the timer fires, not here, so it may be set at any time after
  // creation.
  connect(timerOpenImportSettings, &QTimer::timeout, this, [this] {
    if (OnOfferDataSource) OnOfferDataSource();
  });
  timer(timerEnableEditorActions, 100, &TfrmLabelDesigner::ActivateEditorActions);
  timer(timerEnablePrintDataActions, 200, &TfrmLabelDesigner::ActivatePrintDataActions);
  timer(timerCellCoordChanged, 200, &TfrmLabelDesigner::PreviewDataChanged);
  // After any dialog or message box the keys reach the surface or grid they reached before.
  new TDialogFocusReturn(this);
  // The order matters from here on: the actions go into tool bars made by BuildLayout,
  // SetActionHandler ignores a name that has no action yet, and the panels are handed places that
  // the layout has created.
  BuildLayout();
  BuildActions();
  fileCommands_ = std::make_unique<TLabelFileCommands>(*this);
  OnLocateLabel = [this] { fileCommands_->LoadTemplateFromFile(); };
  Trace("TE_002_2");
  CreateControls();
  panels_ = std::make_unique<TDesignerPanels>(
      *this, TDesignerPanelPlaces{panDesigns, panElementList, panObjectEdit, panDataSourceFields,
                                  imgTemplatePreview});
  Trace("TE_002_3");
  // The focus signal is application-wide and also reports widgets of other windows;
  // ShowFocusAreaOf ignores those.
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { ShowFocusAreaOf(now); });
  // Reparenting makes the main window the owner of this one while it remains a window of its own.
  // Qt hides a widget when its parent changes, so Execute has to show it afterwards.
  if (QWidget* main = ProgramForm(pfMain); main && main != this) setParent(main, Qt::Window);
  UpdateLabelAreaVisibility();
}

void TfrmLabelDesigner::FormDestroy() {
  // The height is read first, while the current label and the splitter are still there;
  // SaveBottomPanelHeight stores nothing without them.
  SaveBottomPanelHeight();
  panels_.reset();
  try {
    delete LabelDesigner;
  } catch (...) {
    // Freeing the surface may fail on a label already gone; the window goes anyway.
  }
  // The pointer is cleared on either outcome, so later tests of LabelDesigner do not reach a freed
  // surface.
  LabelDesigner = nullptr;
}

void TfrmLabelDesigner::CreateControls() {
  // One surface per window; it is not replaced under a label it shows.
  if (LabelDesigner) return;
  Trace("TE_002_3_1");
  LabelDesigner = new TLabelDesigner(panEdit);
  LabelDesigner->setObjectName(QStringLiteral("LabelDesigner"));
  // Waiting events are handled here, in the middle of creation. The panels do not exist yet at
  // this point, so whatever runs now must cope with a null panels_.
  QCoreApplication::processEvents();
  panEdit->layout()->addWidget(LabelDesigner);
  LabelDesigner->OnConfirmDeletion = [](const QString& question) {
    return ShowQuestion(QString(), question, QString(), dbYesNo, 0, 0, dtQuest) == mrOk;
  };
  Trace("TE_002_3_2");
}

TDesignerTemplateList& TfrmLabelDesigner::Templates() const { return document_->Labels(); }

TVisualLabel* TfrmLabelDesigner::CurrentLabel() const { return document_->CurrentLabel(); }

TVisualDesign* TfrmLabelDesigner::CurrentDesign() const { return document_->CurrentDesign(); }

TTemplateUndo* TfrmLabelDesigner::CurrentUndo() const { return document_->CurrentUndo(); }

TImportContext* TfrmLabelDesigner::CurrentImportContext() const {
  return document_->CurrentImportContext();
}

bool TfrmLabelDesigner::CanDesign() const { return document_->CanDesign(); }

bool TfrmLabelDesigner::IsEditMode() const {
  const TUserSettings* user = User();
  // Edit mode needs both the user's setting and the permission to design. Without settings the
  // window is in view mode.
  return user ? user->Designer_EditMode && CanDesign() : false;
}

// Layout.

void TfrmLabelDesigner::BuildLayout() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  panTemplateList = NewPanel(QStringLiteral("panTemplateList"), this);
  tabctrlTemplates = new QTabBar(panTemplateList);
  tabctrlTemplates->setObjectName(QStringLiteral("tabctrlTemplates"));
  tabctrlTemplates->setTabsClosable(true);
  tabctrlTemplates->setMovable(true);
  tabctrlTemplates->setExpanding(false);
  tabctrlTemplates->setDocumentMode(true);
  tabctrlTemplates->setElideMode(Qt::ElideNone);
  tabctrlTemplates->setStyleSheet(QStringLiteral(
      "QTabBar::tab { font-size: 9pt; padding: 4px 6px; background: palette(midlight); }"
      "QTabBar::tab:selected { background: palette(base); font-weight: bold; }"));
  // The filter is put on this and several other areas, so that eventFilter can switch the active
  // action list on a press or a focus change there.
  tabctrlTemplates->installEventFilter(this);
  panTemplateList->layout()->addWidget(tabctrlTemplates);
  connect(tabctrlTemplates, &QTabBar::currentChanged, this, &TfrmLabelDesigner::TabChanged);
  connect(tabctrlTemplates, &QTabBar::tabMoved, this, &TfrmLabelDesigner::TabMoved);
  connect(tabctrlTemplates, &QTabBar::tabCloseRequested, this, [this](int index) {
    // A close request for a tab that is not current is ignored, because CloseCurrentLabel works on
    // the current label alone.
    if (index == tabctrlTemplates->currentIndex()) CloseCurrentLabel(true);
  });
  layout->addWidget(panTemplateList);

  panWelcome_Top = NewPanel(QStringLiteral("panWelcome_Top"), this);
  atbWelcome = new QToolBar(panWelcome_Top);
  atbWelcome->setObjectName(QStringLiteral("atbWelcome"));
  atbWelcome->setToolButtonStyle(Qt::ToolButtonTextOnly);
  atbWelcome->setFocusPolicy(Qt::StrongFocus);
  panWelcome_Top->layout()->addWidget(atbWelcome);
  auto* welcome = new QLabel(QStringLiteral("No label is open. Open a label file to design and "
                                            "print it."),
                             panWelcome_Top);
  welcome->setObjectName(QStringLiteral("lblWelcome"));
  welcome->setContentsMargins(12, 24, 12, 12);
  welcome->setEnabled(false);
  panWelcome_Top->layout()->addWidget(welcome);
  panWelcome_Top->installEventFilter(this);
  layout->addWidget(panWelcome_Top);

  panTemplateEdit_Top = NewPanel(QStringLiteral("panTemplateEdit_Top"), this);
  actmainmenubarTemplate = new QToolBar(panTemplateEdit_Top);
  actmainmenubarTemplate->setObjectName(QStringLiteral("actmainmenubarTemplate"));
  actmainmenubarTemplate->setToolButtonStyle(Qt::ToolButtonTextOnly);
  panTemplateEdit_Top->layout()->addWidget(actmainmenubarTemplate);
  panTemplateEdit_Top->installEventFilter(this);
  layout->addWidget(panTemplateEdit_Top);

  panTemplate = NewPanel(QStringLiteral("panTemplate"), this);
  layout->addWidget(panTemplate, 1);
  // Without a label the bars stay at the top.
  layout->addStretch(0);

  // This splitter and panlabelNotFound share the same place; UpdateLabelAreaVisibility shows one
  // of the two for the current label.
  panMain = new QSplitter(Qt::Vertical, panTemplate);
  panMain->setObjectName(QStringLiteral("panMain"));
  panMain->setChildrenCollapsible(false);
  panTemplate->layout()->addWidget(panMain);

  panlabelNotFound = NewPanel(QStringLiteral("panlabelNotFound"), panTemplate);
  {
    auto* box = static_cast<QVBoxLayout*>(panlabelNotFound->layout());
    box->setContentsMargins(40, 40, 40, 40);
    box->setSpacing(16);
    lbllabelNotFound = new QLabel(panlabelNotFound);
    lbllabelNotFound->setObjectName(QStringLiteral("lbllabelNotFound"));
    lbllabelNotFound->setWordWrap(true);
    lbllabelNotFound->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnlabelNotFound = new QPushButton(QStringLiteral("Locate label…"), panlabelNotFound);
    btnlabelNotFound->setObjectName(QStringLiteral("btnlabelNotFound"));
    connect(btnlabelNotFound, &QPushButton::clicked, this, &TfrmLabelDesigner::LocateLabel);
    box->addWidget(lbllabelNotFound);
    box->addWidget(btnlabelNotFound, 0, Qt::AlignLeft);
    box->addStretch(1);
  }
  panTemplate->layout()->addWidget(panlabelNotFound);

  // The label area: edit mode's panels or view mode's preview.
  panLabelArea = NewPanel(QStringLiteral("panLabelArea"), panMain);
  // Lies in the same area as panTemplateShow. ApplyEditMode shows this one in edit mode and the
  // other in view mode.
  panTemplateEdit = NewPanel(QStringLiteral("panTemplateEdit"), panLabelArea, false);
  panTemplateEdit->installEventFilter(this);
  panTools = NewPanel(QStringLiteral("panTools"), panTemplateEdit);
  panDataSourceFields = NewPanel(QStringLiteral("panDataSourceFields"), panTemplateEdit);
  panTemplateAndOblects = new QSplitter(Qt::Horizontal, panTemplateEdit);
  panTemplateAndOblects->setObjectName(QStringLiteral("panTemplateAndOblects"));
  panTemplateAndOblects->setChildrenCollapsible(false);
  panTemplateEdit->layout()->addWidget(panTools);
  panTemplateEdit->layout()->addWidget(panDataSourceFields);
  static_cast<QHBoxLayout*>(panTemplateEdit->layout())->addWidget(panTemplateAndOblects, 1);

  panEditArea = NewPanel(QStringLiteral("panEditArea"), panTemplateAndOblects);
  panNoRealData = NewPanel(QStringLiteral("panNoRealData"), panEditArea, false);
  {
    panNoRealData->setStyleSheet(QStringLiteral("#panNoRealData { background: #FFF4CE; }"));
    panNoRealData->layout()->setContentsMargins(10, 10, 10, 10);
    auto* text = new QLabel(
        QStringLiteral("The label displays dynamic data. You can add this data to the Label print "
                       "data table below, or before printing or previewing, the program will use "
                       "the label’s embedded print data, perform an import, or show a data entry "
                       "form — depending on the settings in the Label properties."),
        panNoRealData);
    text->setObjectName(QStringLiteral("lblNoRealData"));
    text->setWordWrap(true);
    auto* close = new QPushButton(QStringLiteral("×"), panNoRealData);
    close->setObjectName(QStringLiteral("imgCloseNoRealDataPanel"));
    close->setToolTip(QStringLiteral("Hide message"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, [this] {
      // The flag belongs to the window and not to the label, so a dismissed notice also stays
      // hidden when another label is shown.
      ShowNoRealDataPanel = false;
      UpdateDynamicDataNotice();
    });
    static_cast<QHBoxLayout*>(panNoRealData->layout())->addWidget(text, 1);
    static_cast<QHBoxLayout*>(panNoRealData->layout())->addWidget(close, 0, Qt::AlignTop);
  }
  panNoRealData->hide();
  panTemplateType_PrinterLanguage =
      NewPanel(QStringLiteral("panTemplateType_PrinterLanguage"), panEditArea);
  memoTemplateType_PrinterLanguage = new QPlainTextEdit(panTemplateType_PrinterLanguage);
  memoTemplateType_PrinterLanguage->setObjectName(
      QStringLiteral("memoTemplateType_PrinterLanguage"));
  memoTemplateType_PrinterLanguage->setReadOnly(true);
  panTemplateType_PrinterLanguage->layout()->addWidget(memoTemplateType_PrinterLanguage);
  panTemplateType_PrinterLanguage->hide();
  panEdit = NewPanel(QStringLiteral("panEdit"), panEditArea);
  panEdit->installEventFilter(this);
  panDesigns = NewPanel(QStringLiteral("panDesigns"), panEditArea);
  panZoomToolbar = NewPanel(QStringLiteral("panZoomToolbar"), panEditArea, false);
  auto* editArea = static_cast<QVBoxLayout*>(panEditArea->layout());
  editArea->addWidget(panNoRealData);
  editArea->addWidget(panTemplateType_PrinterLanguage, 1);
  editArea->addWidget(panEdit, 1);
  editArea->addWidget(panDesigns);
  editArea->addWidget(panZoomToolbar);

  panTemplateRightPanel = NewPanel(QStringLiteral("panTemplateRightPanel"), panTemplateAndOblects);
  panObjectEdit = NewPanel(QStringLiteral("panObjectEdit"), panTemplateRightPanel);
  panElementList = NewPanel(QStringLiteral("panElementList"), panTemplateRightPanel);
  panTemplateRightPanel->layout()->addWidget(panObjectEdit);
  static_cast<QVBoxLayout*>(panTemplateRightPanel->layout())->addWidget(panElementList, 1);
  panTemplateAndOblects->addWidget(panEditArea);
  panTemplateAndOblects->addWidget(panTemplateRightPanel);
  // Extra width goes to the surface; the right panel keeps its own width when the window grows.
  panTemplateAndOblects->setStretchFactor(0, 1);
  panTemplateAndOblects->setStretchFactor(1, 0);
  connect(panTemplateAndOblects, &QSplitter::splitterMoved, this,
          [this] { UpdateLabelKindLayout(); });

  panTemplateShow = NewPanel(QStringLiteral("panTemplateShow"), panLabelArea);
  imgTemplatePreview = new QLabel(panTemplateShow);
  imgTemplatePreview->setObjectName(QStringLiteral("imgTemplatePreview"));
  imgTemplatePreview->setAlignment(Qt::AlignCenter);
  // The label shows a pixmap as large as itself, and a pixmap sets the smallest size a QLabel asks
  // for. With this explicit minimum the preview can shrink again after it has been drawn large.
  imgTemplatePreview->setMinimumSize(1, 1);
  panTemplateShow->layout()->addWidget(imgTemplatePreview);
  panLabelArea->layout()->addWidget(panTemplateEdit);
  panLabelArea->layout()->addWidget(panTemplateShow);

  panBottom = NewPanel(QStringLiteral("panBottom"), panMain);
  panBottom->installEventFilter(this);
  panDataGrid = NewPanel(QStringLiteral("panDataGrid"), panBottom, false);
  grid_ = new TKestrelpadGrid(panDataGrid);
  grid_->setObjectName(QStringLiteral("gridPrintData"));
  grid_->NoDataNote = GetLangConst(QStringLiteral("cMsg691"));
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  panDataGrid->layout()->addWidget(grid_);
  // Each change restarts the 200 ms interval, so a burst leads to one refresh. Changes at 0, 50
  // and 120 ms refresh the preview once, at about 320 ms.
  const auto restartPreviewTimer = [this] { timerCellCoordChanged->start(); };
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, restartPreviewTimer);
  connect(grid_->model(), &QAbstractItemModel::modelReset, this, restartPreviewTimer);
  connect(grid_->model(), &QAbstractItemModel::layoutChanged, this, restartPreviewTimer);
  connect(grid_->model(), &QAbstractItemModel::dataChanged, this, restartPreviewTimer);
  connect(grid_->model(), &QAbstractItemModel::rowsInserted, this, restartPreviewTimer);
  connect(grid_->model(), &QAbstractItemModel::rowsRemoved, this, restartPreviewTimer);
  panBottom->layout()->addWidget(panDataGrid);

  panMain->addWidget(panLabelArea);
  panMain->addWidget(panBottom);
  panMain->setStretchFactor(0, 1);
  panMain->setStretchFactor(1, 0);
  connect(panMain, &QSplitter::splitterMoved, this, [this] {
    // The view follows the new size at once, and the height is stored on every move, so the user's
    // last position is the one that RestoreBottomPanelHeight brings back.
    UpdateLabelKindLayout();
    SaveBottomPanelHeight();
  });
}

QAction* TfrmLabelDesigner::NewAction(const QString& name, const QString& caption,
                                      const QKeySequence& shortcut, bool editModeOnly,
                                      TDesignerActionList& list) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  action->setShortcut(shortcut);
  // The shortcut works wherever the focus is within the same window, not just in the tool bar.
  action->setShortcutContext(Qt::WindowShortcut);
  action->setProperty(kTagProperty, editModeOnly ? kEditModeOnlyTag : 0);
  action->setProperty(kBuiltProperty, false);
  // An action starts hidden and disabled. SetActionHandler enables it, so a command that nobody
  // has taken on never shows up as a dead button.
  action->setVisible(false);
  action->setEnabled(false);
  // Adding the action to the window makes its shortcut work without a tool bar and lets Action
  // find it by name.
  addAction(action);
  list.Add(action);
  return action;
}

void TfrmLabelDesigner::BuildActions() {
  struct Item {
    const char* name;
    const char* caption;
    QKeySequence shortcut;
    bool editModeOnly;
  };
  // The order here is the order on the tool bar. A null name stands for a separator, and its last
  // value decides whether the separator goes away in view mode along with the edit commands next
  // to it.
  const Item items[] = {
      {"actPreview", "Preview", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), false},
      {"actPrint", "Print", QKeySequence(Qt::CTRL | Qt::Key_P), false},
      {"actPrintMenu", "Print options", {}, false},
      {nullptr, nullptr, {}, false},
      {"actSaveTemplate", "Save", QKeySequence(Qt::CTRL | Qt::Key_S), true},
      {"actUndo", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), true},
      {"actRedo", "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), true},
      {"actLabelProperties", "Label properties", QKeySequence(Qt::SHIFT | Qt::Key_F4), true},
      {"actTemplateActions", "Actions", {}, true},
      {nullptr, nullptr, {}, true},
      {"actOpenTemplate", "Open label", QKeySequence(Qt::CTRL | Qt::Key_O), false},
      {"actRecentLabels", "Open recent", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), false},
      {"actNewTemplate", "New label", QKeySequence(Qt::CTRL | Qt::Key_N), true},
      {"actCopyTemplate", "Create a copy", {}, true},
  };
  for (const Item& item : items) {
    if (!item.name) {
      QAction* separator = actmainmenubarTemplate->addSeparator();
      separator->setProperty(kTagProperty, item.editModeOnly ? kEditModeOnlyTag : 0);
      // A separator never gets a handler, so it is marked as built here; without the mark
      // ApplyEditMode would hide it.
      separator->setProperty(kBuiltProperty, true);
      continue;
    }
    QAction* action = NewAction(QString::fromLatin1(item.name), QString::fromLatin1(item.caption),
                                item.shortcut, item.editModeOnly, actionListEditor_);
    actmainmenubarTemplate->addAction(action);
  }
  // The welcome bar shows the same commands as the label tool bar.
  for (const char* name : {"actOpenTemplate", "actRecentLabels", "actNewTemplate"})
    atbWelcome->addAction(Action(QString::fromLatin1(name)));
  QAction* close = NewAction(QStringLiteral("actCloseTemplateListTab"), QStringLiteral("Close"),
                             QKeySequence(Qt::CTRL | Qt::Key_W), false, actionListEditor_);
  SetActionHandler(QStringLiteral("actCloseTemplateListTab"), [this] { CloseCurrentLabel(); });
  // A shortcut only: no tool bar shows it, and a hidden action would take no shortcut.
  close->setVisible(true);
}

QAction* TfrmLabelDesigner::Action(const QString& name) const {
  // Compares object names one by one and gives null for an unknown name, which callers have to
  // test where the name may not exist.
  for (QAction* action : actions())
    if (action->objectName() == name) return action;
  return nullptr;
}

QAction* TfrmLabelDesigner::AddAction(const QString& name, const QString& caption,
                                      const QKeySequence& shortcut, bool editModeOnly) {
  return NewAction(name, caption, shortcut, editModeOnly, actionListEditor_);
}

void TfrmLabelDesigner::SetActionHandler(const QString& name, std::function<void()> handler) {
  QAction* action = Action(name);
  if (!action) return;
  // Drops every connection to the triggered signal, so a second call for the same name replaces
  // the handler. Otherwise one click would run both.
  disconnect(action, &QAction::triggered, nullptr, nullptr);
  connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
  action->setProperty(kBuiltProperty, true);
  action->setEnabled(true);
  // An edit-only action that gets its handler in view mode stays hidden. It appears once
  // ApplyEditMode runs in edit mode, because the built mark is now set.
  action->setVisible(action->property(kTagProperty).toInt() != kEditModeOnlyTag || IsEditMode());
}

// First show.

void TfrmLabelDesigner::ProcessFirstShow() {
  if (!FirstActivate) return;
  // Cleared before any work starts, so a nested call during the loading returns at once.
  FirstActivate = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (const TUserSettings* user = User(); user && LabelDesigner) {
    LabelDesigner->SetShowGrid(user->Designer_ShowGrid);
    if (user->Designer_GridSize > 0) LabelDesigner->SetGridSize(user->Designer_GridSize);
    LabelDesigner->SetGridColor(user->Designer_GridColor);
    LabelDesigner->SetConfirmDeletion(user->Designer_ConfirmDeletion);
    LabelDesigner->SetSnapToGrid(user->Designer_SnapToGrid);
  }
  RefreshLabelView();
  setMinimumSize(0, 0);
  setWindowTitle(ProgramTitle());

  // While this is set and ActivationCompleted is not, ShowOpenLabel leaves out the rebuilding of
  // the print-data table. Opening several labels at the start therefore does not fill the grid for
  // each of them.
  AreTemplatesLoadingAtProgramActivate = true;
  // The grid is emptied before the document is, because it shows records that belong to the
  // document's import contexts.
  grid_->CreatePrintDataTable(nullptr, {}, false, false);
  document_->Clear();
  const QStringList locations = Templates().LocationsToOpen();
  for (const QString& location : locations) OpenLabelLocation(location, true);

  UpdateLabelTabCloseButton();
  if (!CurrentLabel()) UpdateLabelAreaVisibility();
  if (!CanDesign()) panTemplateEdit->setEnabled(false);
  // The rest of the start-up waits for the event loop, so the window can be laid out before the
  // final label is shown.
  timerAfterMainFormActivate->start();
  // Set only after the loop. OpenLabelLocation therefore asks for no saved print data during
  // start-up, and AfterMainFormActivate loads it once the labels are there.
  ActivationCompleted = true;
  QApplication::restoreOverrideCursor();
}

void TfrmLabelDesigner::AfterMainFormActivate() {
  timerAfterMainFormActivate->stop();
  TLabelDocument& document = *document_;
  const TDesignerTemplateList& list = document.Labels();
  // The first label is the fallback when no open label has the remembered location. Locations are
  // compared without regard to case, and the first match wins.
  int target = 0;
  if (const TUserSettings* user = User())
    for (int i = 0; i < list.Count(); ++i)
      if (list.Templates[i]->Location().compare(user->CurrentLabelLocation, Qt::CaseInsensitive) ==
          0) {
        target = i;
        break;
      }
  // The print data saved at the last exit comes back before the target label shows it.
  if (document.PrintDataPerLabel()) {
    for (int i = 0; i < list.Count(); ++i)
      document.LoadSavedPrintData(*list.Templates[i], *list.ImportContexts[i]);
  } else if (TImportContext* shared = CurrentImportContext(); shared && list.Count() > 0) {
    // With one shared set of print data, only the data saved for the target label is loaded.
    document.LoadSavedPrintData(*list.Templates[target], *shared);
  }
  if (list.Count() == 0)
    RefreshLabelTabs(true);
  else
    ShowOpenLabel(target);
  // Dropped only after the target label is shown. From here on a newly opened label may lead to
  // the offer of a data source.
  AreTemplatesLoadingAtProgramActivate = false;
  // Loading the saved data is no change by the user, so the mark is taken back before anything can
  // ask about it.
  if (TImportContext* context = CurrentImportContext()) context->PrintDataChanged = false;
  ApplyEditMode(false);
  if (list.Count() == 0 && atbWelcome->isVisible()) atbWelcome->setFocus();
}

// Opening and switching.

void TfrmLabelDesigner::OpenLabelLocation(const QString& Location, bool AtStart) {
  // There are three outcomes: the index of a label that is already open, an error text, or a label
  // that was read. An error and a label can come together; the text is then shown and the label is
  // opened all the same.
  TLabelDocument::TReadLabel read =
      document_->ReadLabel(Location, AtStart, AreTemplatesLoadingAtProgramActivate);
  if (read.OpenIndex >= 0) {
    ShowOpenLabel(read.OpenIndex);
    return;
  }
  if (!read.Error.isEmpty()) ShowQuestion(QString(), read.Error, QString(), dbYes, 0, 0, dtError);
  if (!read.Label) return;
  // The window held no label so far, so the panels and commands are set for the present mode
  // before the first one appears.
  if (!CurrentLabel()) ApplyEditMode(false);
  // A label without a data source of its own, opened where the print data has one, is offered
  // a set-up (the print data takes the label's settings once it shows).
  const TImportSettings* own = ImportSettingsOf(*read.Label);
  // The context is looked at before the label is added, because afterwards the current context may
  // be another one or may already hold the new label's settings.
  const TImportContext* context = CurrentImportContext();
  const bool offerDataSource = !AreTemplatesLoadingAtProgramActivate &&
                               !(own && own->HasImportSources(true)) && context &&
                               context->ImportSettings &&
                               context->ImportSettings->HasImportSources(true);
  const int index = document_->Add(std::move(read.Label));
  // The tab has to exist before ShowOpenLabel runs, which selects and captions it by index.
  SelectCurrentLabelTab();
  ShowOpenLabel(index, true, AtStart, ActivationCompleted && document_->PrintDataPerLabel());
  // The offer waits 300 ms, so the label is on screen before the callback runs.
  if (offerDataSource) timerOpenImportSettings->start();
}

void TfrmLabelDesigner::ShowNewLabel(std::unique_ptr<TVisualLabel> label) {
  if (!CurrentLabel()) ApplyEditMode(false);
  // The document becomes the owner of the label; from here on it is reached by its index only.
  const int index = document_->Add(std::move(label));
  SelectCurrentLabelTab();
  // Not a file just read: the history starts empty, so the first change cannot be undone.
  ShowOpenLabel(index);
}

void TfrmLabelDesigner::ShowOpenLabel(int Index, bool JustOpened, bool AtStart,
                                      bool LoadSavedData) {
  TLabelDocument& document = *document_;
  if (document.Count() == 0) {
    // No label has this index, so the next label to be selected counts as a change in TabChanged,
    // even at index 0.
    shownIndex_ = -1;
    UpdateLabelAreaVisibility();
    if (panels_) panels_->LabelShown();
    return;
  }
  // The document changes its current label first. CurrentLabel, CurrentImportContext and the
  // refresh methods below all ask the document, and would otherwise work on the label shown
  // before.
  TVisualLabel* label = document.MakeCurrent(Index);
  // Read back from the document, so that the value TabChanged compares with is the index the
  // document really uses.
  shownIndex_ = document.CurrentIndex();
  if (JustOpened) document.StartHistory(shownIndex_);
  // The document takes the snapshots (its change handler); the surface records none itself.
  if (LabelDesigner) {
    LabelDesigner->SetUndoHistory(nullptr);
    LabelDesigner->SetVisualLabel(label);
  }
  TImportContext* context = CurrentImportContext();
  if (document.PrintDataPerLabel() && LoadSavedData && context)
    document.LoadSavedPrintData(*label, *context);
  else
    document.ApplyImportSettings();
  // Left out only while the start-up labels are being opened. AfterMainFormActivate comes through
  // here again once activation is complete, and the table is then built for the label that stays
  // on screen.
  if (ActivationCompleted || !AreTemplatesLoadingAtProgramActivate) ReloadPrintDataTable();
  // Comes after the table, because the preview record is taken from the grid's focused row.
  FillPreviewData();
  RefreshActionLists();
  UpdateLabelKindLayout();
  UpdateDynamicDataNotice();
  // The notice takes height from the surface, so layout and view are refreshed again when it has
  // found its place.
  if (!panNoRealData->isHidden()) timerRefreshTemplateView->start();
  SelectCurrentLabelTab();
  RefreshLabelTabs(false);
  // AfterMainFormActivate still has to look for the location remembered earlier, so labels opened
  // during start-up do not record theirs.
  if (!AtStart) document.RememberCurrentLabelLocation(JustOpened);
  UpdateLabelAreaVisibility();
  // The label is watched only after the steps above have given it its data, so setting it up is
  // not reported as a change.
  document.Watch(*label);
  if (panels_) panels_->LabelShown();
  if (JustOpened) document.CheckIdentity(*label);
}

void TfrmLabelDesigner::CurrentDesignChanged() {
  if (LabelDesigner) LabelDesigner->update();
  if (panels_) panels_->DesignShown();
  RefreshLabelTabs(false);
  RefreshLabelView();
}

void TfrmLabelDesigner::LabelChanged(TLabelChangeTypes changes) {
  // Only a data change can alter whether the notice is needed, so other kinds of change skip it.
  // The editor's actions become active as well.
  if (changes.testFlag(lctData)) {
    ActivateEditorActions();
    UpdateDynamicDataNotice();
  }
  if (panels_) panels_->LabelChanged(changes);
  RefreshLabelTabs(false);
  // In view mode the preview is a picture drawn earlier and has to be made anew.
  if (!IsEditMode()) RefreshLabelView();
}

void TfrmLabelDesigner::LabelReplaced(bool printDataPlaceChanged) {
  TVisualLabel* label = CurrentLabel();
  // The surface gets the label that the document now holds before any of the later steps can draw.
  if (LabelDesigner) LabelDesigner->SetVisualLabel(label);
  RefreshLabelTabs(false);
  UpdateLabelKindLayout();
  if (printDataPlaceChanged) RefreshActionLists();
  UpdateLabelAreaVisibility();
  if (panels_) panels_->LabelShown();
}

// Label tabs.

QString TfrmLabelDesigner::LabelTabCaption(int index) const {
  const TDesignerTemplateList& list = Templates();
  if (index < 0 || index >= list.Count()) return {};
  TVisualLabel& label = *list.Templates[index];
  QString caption = label.GetName();
  // A missing label has no size to show, so a note takes its place. Labels of the other types show
  // their name alone.
  if (label.IsLabelMissing()) {
    caption += QStringLiteral(" (") + GetLangConst(QStringLiteral("cMsg277")) + u')';
  } else if (label.TemplateType() == ttNormal) {
    const TLabelPrintSettings& print = label.GetDesign()->Source->ActualPrintSettings();
    const TUserSettings* user = User();
    const double factor = user ? user->UnitOfLengthClass.Factor : 1;
    const QString unit = user ? user->UnitOfLengthClass.Name : QStringLiteral("mm");
    // Millimetres get one decimal and other units two. A label named Box of 100 by 50 with factor
    // 1 gives "Box | 100.0 x 50.0 mm", with two spaces on either side. Without settings the same
    // factor and unit apply.
    const bool mm = !user || user->UnitOfLengthClass.UnitOfLength() == uolMM;
    caption += QStringLiteral(" | ") +
               QString::asprintf(mm ? "%.1f x %.1f %s" : "%.2f x %.2f %s", print.Width() * factor,
                                 print.Height() * factor, unit.toUtf8().constData());
  }
  return QStringLiteral("  ") + caption + QStringLiteral("  ");
}

bool TfrmLabelDesigner::IsLabelTabModified(int index) const { return document_->IsModified(index); }

void TfrmLabelDesigner::RefreshLabelTabs(bool All) {
  const TDesignerTemplateList& list = Templates();
  const QIcon mark = ModifiedMark(QColor(0xE0, 0x6C, 0x00));
  // The document can hold a label whose tab has not been added yet, so both counts limit the loop.
  // With All false only the current label's tab is refreshed.
  for (int i = 0; i < list.Count() && i < tabctrlTemplates->count(); ++i) {
    if (!All && i != list.CurrentIndex) continue;
    const TVisualLabel& label = *list.Templates[i];
    tabctrlTemplates->setTabText(i, LabelTabCaption(i));
    tabctrlTemplates->setTabToolTip(
        i, CollapseFolderMacros(label.Location()) + QStringLiteral("\n(") +
               ExpandFolderMacros(label.Location()) + QStringLiteral(")\nID: ") + label.Guid());
    const bool modified = IsLabelTabModified(i);
    tabctrlTemplates->setTabData(i, modified);
    tabctrlTemplates->setTabIcon(i, modified ? mark : QIcon());
  }
  // Save and similar commands depend on the same modified state. The object is missing while the
  // window is still being built.
  if (fileCommands_) fileCommands_->UpdateStates();
}

void TfrmLabelDesigner::SelectCurrentLabelTab() {
  const TDesignerTemplateList& list = Templates();
  // Adding the first tab and selecting one both emit currentChanged; with the events off,
  // TabChanged does not show a label in the middle of this. The loop adds tabs until the current
  // label has one: with one tab, three labels and current index 2 it adds two.
  tabEventsOff_ = true;
  while (list.CurrentIndex >= tabctrlTemplates->count() &&
         tabctrlTemplates->count() < list.Count()) {
    UpdateLabelTabCloseButton();
    const int added = tabctrlTemplates->addTab(QString());
    tabctrlTemplates->setTabText(added, LabelTabCaption(added));
  }
  if (list.CurrentIndex >= 0) tabctrlTemplates->setCurrentIndex(list.CurrentIndex);
  tabEventsOff_ = false;
  // Called once more at the end, because TabChanged, which normally updates the buttons, was
  // switched off.
  UpdateLabelTabCloseButton();
}

void TfrmLabelDesigner::UpdateLabelTabCloseButton() {
  const bool anyOpen = document_->Count() > 0;
  const QString hint = GetLangConst(QStringLiteral("cMsg556")) + QStringLiteral(" (Ctrl+W)");
  // The style decides on which side the close button sits, so both are tried. Only the current tab
  // keeps a visible button, which matches the close handler, as that one accepts only the current
  // tab.
  for (int i = 0; i < tabctrlTemplates->count(); ++i)
    for (const auto side : {QTabBar::LeftSide, QTabBar::RightSide})
      if (QWidget* button = tabctrlTemplates->tabButton(i, side)) {
        button->setToolTip(hint);
        button->setVisible(anyOpen && i == tabctrlTemplates->currentIndex());
      }
}

void TfrmLabelDesigner::TabChanged(int index) {
  if (tabEventsOff_) return;
  const bool dragged = isTabDragging;
  // The mark is used up by the first change that follows a move, so the next click on a tab works
  // as usual.
  isTabDragging = false;
  UpdateLabelTabCloseButton();
  // After a drag the same label is still shown, so it is not loaded again. The comparison with
  // shownIndex_ does the same for a change to the label already on screen.
  if (dragged || index < 0 || index >= document_->Count() || index == shownIndex_) return;
  ShowOpenLabel(index);
}

void TfrmLabelDesigner::TabMoved(int from, int to) {
  if (from < 0 || to < 0 || from >= document_->Count() || to >= document_->Count()) return;
  // The document takes over the new order, because a tab's position is used directly as the
  // label's index.
  document_->Move(from, to);
  shownIndex_ = document_->CurrentIndex();
  isTabDragging = true;
  // A drag that ends without a tab change leaves no marker behind.
  QTimer::singleShot(0, this, [this] { isTabDragging = false; });
}

void TfrmLabelDesigner::CloseCurrentLabel(bool fromCloseButton) {
  if (tabctrlTemplates->count() == 0 || !CurrentLabel()) return;
  // A refusal or a cancelled save leaves the label open; nothing has been changed up to here.
  if (!IsLabelSaved(true, false)) return;
  if (fromCloseButton && document_->PrintDataPerLabel() &&
      !document_->CheckAndSaveDataToPrint(true))
    return;
  // The removal waits for the timer, so the tab bar has finished its close signal before the tab
  // is deleted.
  timerAfterRemoveTemplate->start();
}

void TfrmLabelDesigner::AfterRemoveTemplate() {
  timerAfterRemoveTemplate->stop();
  // The index is read when the timer fires, not when closing was asked for, and is checked against
  // the document again.
  const int index = tabctrlTemplates->currentIndex();
  if (index < 0 || index >= document_->Count()) return;
  // The label's import context goes with it: the grid lets go of its records first.
  grid_->CreatePrintDataTable(nullptr, {}, false, false);
  // Close gives the index to show next, counted after the removal. The tab has to go in the same
  // step, or the tabs would point at the wrong labels.
  const int newIndex = document_->Close(index);
  DeleteLabelTab(index, newIndex);
  UpdateLabelTabCloseButton();
  // After a removal an old index may stand for another label, so it is forgotten before the next
  // one is shown.
  shownIndex_ = -1;
  ShowOpenLabel(newIndex);
  RefreshLabelTabs(false);
}

void TfrmLabelDesigner::DeleteLabelTab(int index, int newIndex) {
  tabEventsOff_ = true;
  tabctrlTemplates->removeTab(index);
  // The index applies to the tabs that remain. After closing tab 1 of three, a new index of 1
  // selects the tab that was at 2.
  if (newIndex >= 0) tabctrlTemplates->setCurrentIndex(newIndex);
  tabEventsOff_ = false;
}

void TfrmLabelDesigner::LocateLabel() {
  // FormCreate sets this callback, so the dialog below is used only if it has been cleared.
  if (OnLocateLabel) {
    OnLocateLabel();
    return;
  }
  const TVisualLabel* label = CurrentLabel();
  if (!label) return;
  QString chosen;
  // Macros are expanded so that the dialog opens in the folder where the label was expected, with
  // its file name filled in.
  const QFileInfo location(ExpandFolderMacros(label->Location()));
  if (!UserInteraction().SelectFileToOpen(location.absolutePath(), location.fileName(),
                                          QStringLiteral("Labels|*.ktpl|All files|*"), 0, chosen) ||
      chosen.isEmpty())
    return;
  document_->ReplaceMissingLabel(chosen);
}

// Saved state.

bool TfrmLabelDesigner::IsLabelSaved(bool OnlyCurrent, bool WithoutMessage) {
  TLabelDocument& document = *document_;
  // Without a label, or without the right to design, there is nothing the user could save, so the
  // answer is yes.
  if (!CurrentLabel() || !CanDesign()) return true;
  if (OnlyCurrent) return document.AskToSaveCurrentLabel(WithoutMessage);
  for (int i = 0; i < document.Count(); ++i) {
    if (document.IsSaved(i)) continue;
    // A silent check ends at the first unsaved label and changes nothing on screen.
    if (WithoutMessage) return false;
    // The question is about the current label, so each unsaved one is made current first; the user
    // also sees what is being asked about. After a refusal that label stays on screen.
    ShowOpenLabel(i);
    const bool answered = document.AskToSaveCurrentLabel(false);
    RefreshActionLists();
    if (!answered) return false;
  }
  return true;
}

// Modes and layout.

void TfrmLabelDesigner::ApplyEditMode(bool RefreshView) {
  const bool edit = IsEditMode();
  panTemplateEdit->setVisible(edit);
  panTemplateShow->setVisible(!edit);
  // The limits come before the sizes, because the splitter fits restored sizes to the minimum and
  // maximum heights in force.
  UpdatePanelConstraints();
  RestoreBottomPanelHeight();
  if (panels_) panels_->ModeChanged();
  if (RefreshView) RefreshLabelView();
  for (QAction* action : actmainmenubarTemplate->actions()) {
    const bool editOnly = action->property(kTagProperty).toInt() == kEditModeOnlyTag;
    // An action needs its built mark in both modes, and an edit-only action needs edit mode as
    // well.
    action->setVisible(action->property(kBuiltProperty).toBool() && (!editOnly || edit));
  }
  for (QAction* action : atbWelcome->actions()) {
    const bool editOnly = action->property(kTagProperty).toInt() == kEditModeOnlyTag;
    action->setVisible(action->property(kBuiltProperty).toBool() && (!editOnly || edit));
  }
}

void TfrmLabelDesigner::UpdateLabelAreaVisibility() {
  const TVisualLabel* label = CurrentLabel();
  panTemplate->setVisible(label != nullptr);
  // isHidden tells the bar's own state. isVisible would also be false while the window around it
  // is not shown yet.
  const bool welcomeWasVisible = !panWelcome_Top->isHidden();
  if (label) {
    const bool missing = label->IsLabelMissing();
    const bool newer = label->IsLabelNewerThanProgram();
    // There are three cases: a missing label shows the text with the locate button, a label from a
    // newer program shows the text alone, and any other label shows the splitter.
    panMain->setVisible(!missing && !newer);
    panlabelNotFound->setVisible(missing || newer);
    btnlabelNotFound->setVisible(missing);
    if (missing) {
      FitControlWidthToText(btnlabelNotFound, Scaled(this, 24), false);
      // Gives the location twice, as it is stored and with its macros expanded, so the user sees
      // which folder was really searched.
      lbllabelNotFound->setText(
          FormatLangConst(QStringLiteral("cMsg725"),
                          {QStringLiteral("\r\n") + label->Location() + QStringLiteral("\r\n(") +
                           ExpandFolderMacros(label->Location()) + u')'}));
    } else if (newer) {
      lbllabelNotFound->setText(FormatLangConst(QStringLiteral("cMsg743"),
                                                {VersionToText(ProgramVersionNumber(), true),
                                                 VersionToText(label->VersionOnLoad(), true)}));
    }
  }
  panTemplateEdit_Top->setVisible(label != nullptr);
  panTemplateList->setVisible(label != nullptr);
  panWelcome_Top->setVisible(label == nullptr);
  // The splitter had no usable height while the welcome bar took its place, so limits and sizes
  // are set again once a label appears.
  if (welcomeWasVisible && label) {
    UpdatePanelConstraints();
    RestoreBottomPanelHeight();
  }
}

void TfrmLabelDesigner::UpdateDynamicDataNotice() {
  const TVisualLabel* label = CurrentLabel();
  const TImportContext* context = CurrentImportContext();
  bool show = false;
  // The notice is for a label that uses fields but has no records to fill them. An import context
  // with 0 records and a label with one field shows it; 5 records and a preview record hide it. A
  // missing label or an earlier dismissal hides it too.
  if (label && context && LabelDesigner && LabelDesigner->ShowDynamicData()) {
    const bool hasRecords = context->PrintData && context->PrintData->Count() > 0;
    if (!(label->DynamicData() && hasRecords))
      show = ShowNoRealDataPanel && !label->IsLabelMissing() && !FieldsUsedInLabel(*label).empty();
  }
  panNoRealData->setVisible(show);
}

QString TfrmLabelDesigner::LabelNotFoundText() const {
  return panlabelNotFound->isHidden() ? QString() : lbllabelNotFound->text();
}

void TfrmLabelDesigner::UpdateLabelKindLayout() {
  // This method is the timer's handler and is also called directly; a direct call makes a waiting
  // one needless.
  timerRefreshTemplateView->stop();
  TVisualLabel* label = CurrentLabel();
  if (!label) return;
  // Stays true when the steps below fail, so the normal design panels remain in place and the
  // error goes to the log.
  bool normal = true;
  try {
    RefreshLabelView();
    normal = label->TemplateType() == ttNormal;
    if (label->TemplateType() == ttMeta)
      memoTemplateType_PrinterLanguage->setPlainText(
          GetLangConst(QStringLiteral("cTemplateType_meta")) + QStringLiteral("\n\n") +
          DescribeMetaLabelStructure(label->MetaLabelStructure()));
  } catch (const std::exception& e) {
    AddToLog(QStringLiteral("UpdateLabelKindLayout: ") + QString::fromUtf8(e.what()), lmtError);
    normal = true;
  }
  // These panels are of use only for a normal label. The other types show the read-only text panel
  // in their place.
  for (QWidget* panel :
       {panEdit, panObjectEdit, panTools, panZoomToolbar, panTemplateRightPanel, panDesigns})
    panel->setVisible(normal);
  panTemplateType_PrinterLanguage->setVisible(!normal);
}

void TfrmLabelDesigner::RefreshLabelView() {
  TVisualLabel* label = CurrentLabel();
  if (!label) return;
  if (IsEditMode()) {
    if (LabelDesigner) LabelDesigner->update();
    // A printer-language label shows what its current design's script gives.
    if (label->TemplateType() == ttPrinterLanguage) {
      const TVisualDesign* design = label->GetDesign();
      // Without a print-data row the script still runs, on an empty record.
      TDataRec empty;
      TResult result;
      // A failing script must not break the refresh; its message is shown in the text panel where
      // the result would be.
      try {
        if (design)
          EvaluateContent(design->Source->PrinterScript(),
                          label->DynamicData() ? label->DynamicData() : &empty, nullptr, ctUnknown,
                          nullptr, nullptr, result);
      } catch (const std::exception& e) {
        result.Val = QString();
        result.ErrS = QString::fromUtf8(e.what());
      }
      memoTemplateType_PrinterLanguage->setPlainText(result.ErrS.isEmpty() ? result.Val.toString()
                                                                           : result.ErrS);
    }
    return;
  }
  // View mode: the current design drawn to fit the preview.
  const QSize size = imgTemplatePreview->size().expandedTo(QSize(200, 120));
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(palette().color(QPalette::Window));
  // A missing or newer label leaves just the background colour, since it has no content that could
  // be drawn.
  if (!label->IsLabelMissing() && !label->IsLabelNewerThanProgram())
    label->RenderLabelPreviewOnCanvas(picture, size.width(), size.height(), label->DynamicData(),
                                      0xE1E1E1, false, true, 10);
  imgTemplatePreview->setPixmap(QPixmap::fromImage(picture));
}

void TfrmLabelDesigner::ReloadPrintDataTable() {
  TImportContext* context = CurrentImportContext();
  if (!context || !context->PrintData) return;
  SetPrintDataTableFields(nullptr);
  // The callbacks ask the window each time, so the field collection works with the label and
  // context that are current at that moment.
  TDesignerFieldsSource source;
  source.CurrentLabel = [this] { return CurrentLabel(); };
  source.CurrentImportContext = [this] { return CurrentImportContext(); };
  std::vector<TFieldProps*> fields = GetAllFieldsFromImportSettingsOrPrintData(source, false);
  // A loaded value of a field that the import settings do not name is shown as well.
  for (TFieldProps* field : context->PrintData->GetAllFields())
    if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
  SetPrintDataTableFields(&fields);
  std::vector<TFieldProps*> columns;
  if (const TAllFieldsMain* catalogue = AllFieldsMain())
    columns = {catalogue->IsSelectedForPrint, catalogue->PrintQuantity};
  // The two fixed columns stay in front, and null or repeated fields are skipped. Fields Name,
  // null and PrintQuantity give the columns IsSelectedForPrint, PrintQuantity and Name.
  for (TFieldProps* field : fields)
    if (field && std::find(columns.begin(), columns.end(), field) == columns.end())
      columns.push_back(field);
  grid_->CreatePrintDataTable(context->PrintData.get(), columns, false, false);
}

void TfrmLabelDesigner::FillPreviewData() {
  // The record is filled now, so a refresh still waiting for the same reason is dropped.
  timerCellCoordChanged->stop();
  TVisualLabel* label = CurrentLabel();
  if (!label) return;
  const TImportContext* context = CurrentImportContext();
  const TDataRecords* data = context ? context->PrintData.get() : nullptr;
  auto record = std::make_unique<TDataRec>();
  // Row 0 counts as no record. A display row is first turned into the real row, which differs when
  // the grid is sorted, and then lowered by one: real row 3 is record 2.
  const int row = grid_->FocusedCell().y();
  const TDataRec* focused =
      data && row >= 1 ? grid_->DataModel()->RecordOfRow(grid_->GetRealRowFromDisplayRow(row) - 1)
                       : nullptr;
  // A copy is made, so the label's preview does not depend on the lifetime of the grid's record.
  // Without a focused record each known field is present with an empty value.
  if (focused)
    record->Assign(focused);
  else if (data)
    for (TFieldProps* field : data->GetAllFields()) record->SetValue(field, QVariant());
  // Counters are set last and so replace a value copied from the row; the preview shows them at 1.
  if (TAllFieldsMain* catalogue = AllFieldsMain())
    for (TFieldProps* field : catalogue->Items())
      if (field->TemplateVarType == tvtCounter) record->SetValue(field, 1);
  // The label becomes the owner of the record. The flag is then cleared, so the next drawing
  // prepares the content from the new values.
  label->AdoptDynamicData(std::move(record));
  label->IsPreparedForRender = false;
}

void TfrmLabelDesigner::PreviewDataChanged() {
  // The record has to be filled first, because both the view and the notice read the label's
  // dynamic data.
  FillPreviewData();
  RefreshLabelView();
  UpdateDynamicDataNotice();
}

void TfrmLabelDesigner::UpdatePanelConstraints() {
  // Sizes are given for 96 dots per inch. At 144 the factor is 1.5, and the minimum of 230 becomes
  // 345.
  const double scale = logicalDpiY() / 96.0;
  const int labelAreaMin = static_cast<int>((IsEditMode() ? 230 : 30) * scale);
  panLabelArea->setMinimumHeight(labelAreaMin);
  // What the label area must keep is taken from the splitter: 800 high with a handle of 5 and a
  // minimum of 230 leaves at most 565. Before the first layout the result can be negative, and no
  // limit is set.
  const int bottomMax = panMain->height() - panMain->handleWidth() - labelAreaMin;
  panBottom->setMaximumHeight(bottomMax > 0 ? bottomMax : QWIDGETSIZE_MAX);
  // The surface keeps 450 pixels while the window is wide enough; the right panel never gets
  // less than its element list and layer box need (a narrow window shrinks the surface, which
  // scrolls).
  const int rightMin = panTemplateRightPanel->minimumSizeHint().width();
  // A width of 1000 with a handle of 5 leaves 1000 - 5 - 450 = 545 for the right panel. A smaller
  // positive result is raised to rightMin, so the maximum never falls below the minimum.
  const int rightMax = panTemplateAndOblects->width() - panTemplateAndOblects->handleWidth() -
                       static_cast<int>(450 * scale);
  panTemplateRightPanel->setMinimumWidth(rightMin);
  panTemplateRightPanel->setMaximumWidth(rightMax > 0 ? std::max(rightMax, rightMin)
                                                      : QWIDGETSIZE_MAX);
}

void TfrmLabelDesigner::RestoreBottomPanelHeight() {
  const TUserSettings* user = User();
  if (!user) return;
  const int total = panMain->height() - panMain->handleWidth();
  // Each mode stores another part: edit mode the height of the lower panel, view mode that of the
  // preview. With 795 available and a preview of 300, the lower panel gets 495.
  const int bottom = IsEditMode() ? static_cast<int>(user->Designer_PrintDataHeight)
                                  : total - user->Designer_PreviewHeight;
  if (total <= 0) {
    // Without a height yet, the sizes act only as proportions that the splitter scales once it is
    // laid out.
    panMain->setSizes({400, std::max(bottom, 0)});
    return;
  }
  panMain->setSizes({std::max(total - bottom, 0), std::max(bottom, 0)});
}

void TfrmLabelDesigner::SaveBottomPanelHeight() {
  TUserSettings* user = User();
  // A splitter that is hidden, has no height or has no label tells nothing about the user's
  // choice, so the stored value is kept.
  if (!user || panMain->isHidden() || panMain->height() <= 0 || !CurrentLabel()) return;
  if (IsEditMode())
    user->Designer_PrintDataHeight = static_cast<quint32>(panBottom->height());
  else
    user->Designer_PreviewHeight = panTemplateShow->height();
}

void TfrmLabelDesigner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdatePanelConstraints();
  // In view mode the preview keeps its stored height and is drawn again at the new size. In edit
  // mode the splitter's stretch factors already give the extra height to the label area.
  if (!IsEditMode()) {
    RestoreBottomPanelHeight();
    RefreshLabelView();
  }
}

// Focus areas.

void TfrmLabelDesigner::ActivateEditorActions() {
  // Stops the delayed call to the same method, so it does not switch the lists back after the user
  // has moved on.
  timerEnableEditorActions->stop();
  actionListEditor_.SetActive(true);
  actionListPrintData_.SetActive(false);
}

void TfrmLabelDesigner::ActivatePrintDataActions() {
  timerEnablePrintDataActions->stop();
  actionListPrintData_.SetActive(true);
  actionListEditor_.SetActive(false);
}

void TfrmLabelDesigner::RefreshActionLists() {
  // Each list is active once, ending in the present state.
  const bool editorSuspended = !actionListEditor_.Active();
  // The list that is active now gets the longer interval and so comes last. If the print-data list
  // is active, the editor's list is switched on after 100 ms and the print-data list again after
  // 200 ms.
  timerEnableEditorActions->setInterval(editorSuspended ? 100 : 200);
  timerEnablePrintDataActions->setInterval(editorSuspended ? 200 : 100);
  timerEnableEditorActions->start();
  timerEnablePrintDataActions->start();
}

void TfrmLabelDesigner::ShowFocusAreaOf(QWidget* widget) {
  // No focus, or focus in another window such as a dialog, leaves the active list as it is.
  if (!widget || !isAncestorOf(widget)) return;
  if (panBottom->isAncestorOf(widget))
    ActivatePrintDataActions();
  else if (panTemplateEdit_Top->isAncestorOf(widget) || panWelcome_Top->isAncestorOf(widget) ||
           panTemplateEdit->isAncestorOf(widget))
    ActivateEditorActions();
}

bool TfrmLabelDesigner::eventFilter(QObject* watched, QEvent* event) {
  // Covers the areas themselves: isAncestorOf does not count a widget as its own ancestor, and a
  // press on an empty part may not move the focus at all. The event is only watched and goes on to
  // its widget.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
    if (watched == panBottom)
      ActivatePrintDataActions();
    else if (watched == tabctrlTemplates || watched == panTemplateEdit_Top ||
             watched == panWelcome_Top || watched == panTemplateEdit || watched == panEdit)
      ActivateEditorActions();
  }
  return QWidget::eventFilter(watched, event);
}

bool TfrmLabelDesigner::event(QEvent* event) {
  // The type is compared before the cast, which is valid for this kind of event only. Such a
  // message counts as handled even when its code is not listed here.
  if (event->type() == TProgramMessageEvent::EventType()) {
    switch (static_cast<TProgramMessageEvent*>(event)->Code) {
      case 2:
        UpdateLabelKindLayout();
        break;
      case 13:
        RefreshLabelTabs(true);
        break;
      case 16:
        ApplyEditMode(true);
        break;
      default:
        break;
    }
    return true;
  }
  return QWidget::event(event);
}

}  // namespace kp

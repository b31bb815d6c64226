/*
 * Runs the label designer window: it builds the panels and commands, opens labels into tabs, and
 * keeps the tabs and the list's labels, undo histories and import contexts at matching indexes.
 * Execute creates, docks and shows the window, then ProcessFirstShow opens the start labels;
 * AfterMainFormActivate follows on a timer, loads print data and picks the label to show.
 * ShowOpenLabel switches the window to a label, and CurrentLabelChanged receives that label's
 * edits. Undo and redo put a copy of a snapshot in place through ReplaceCurrentLabel. The save
 * checks return whether the caller may go on.
 */
#include "designerwindow/frmLabelDesigner.h"

#include "designerwindow/DesignerPanels.h"

#include "datawindows/KestrelpadGrid.h"
#include "designer/DesignerTemplateList.h"
#include "designer/TemplateUndo.h"
#include "editors/LabelDesigner.h"
#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "model/data/DataRec.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/UsageInfo.h"
#include "model/users/Users.h"
#include "print/job/MetaLabelPrintData.h"
#include "printdata/ImportContext.h"
#include "printdata/PrintDataFile.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"
#include "scripthost/ScriptHostContext.h"
#include "scripting/content/ContentEvaluation.h"
#include "shell/ProgramForms.h"
#include "shell/ShellPass.h"
#include "shell/WindowRoutines.h"
#include "shell/frmMain.h"
#include "template/Design.h"
#include "template/LabelFileReader.h"
#include "template/LabelPrintSettings.h"
#include "template/TemplateServices.h"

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

// Value of kTagProperty on an action or separator that belongs to edit mode only; ApplyEditMode
// hides these in view mode. The others carry 0.
constexpr int kEditModeOnlyTag = 100;
const char* const kTagProperty = "kpTag";
// False until SetActionHandler gives the action something to do. ApplyEditMode shows an action
// only when this is true, so a command without a handler stays off the tool bars in both modes.
const char* const kBuiltProperty = "kpBuilt";
// Holds an action's own shortcut while its list is inactive and the real shortcut is empty;
// SetActive restores it from here.
const char* const kShortcutProperty = "kpShortcut";

TAppSettings* Settings() { return AppSettings(); }

TUserSettings* User() {
  TAppSettings* settings = Settings();
  return settings ? &settings->UserSettings : nullptr;
}

// Without settings or a current user the answer is no, so a window outside the full program comes
// up in view mode. A user with urAllRights has each role asked for here.
bool UserHasRole(TUserRole role) {
  const TAppSettings* settings = Settings();
  const TUser* user = settings ? settings->Users.CurrentUser : nullptr;
  return user && (user->HasRole(urAllRights) || user->HasRole(role));
}

bool TraceOn() {
  const TUserSettings* user = User();
  return user && user->LogLevel > llNormal;
}

void Trace(const char* line) {
  if (TraceOn()) AddToLog(QString::fromLatin1(line));
}

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

// Macros are expanded and the path made absolute so that two spellings of one place compare equal
// in CheckLabelIdentity.
QString ExpandedPath(const QString& location) {
  return QFileInfo(ExpandFolderMacros(location)).absoluteFilePath();
}

// The question dialog's three-button form: Save (default), Don't save, Cancel.
int AskSaveQuestion(const QString& text, const QString& question, int seconds) {
  // The callers read the answer as mrOk for Save, mrNo for Don't save and anything else as Cancel.
  // The two language texts replace the captions of the first two buttons.
  return ShowQuestion(QString(), text, question, dbYesNoCancel, seconds, 0, dtWarn, {}, {}, 0,
                      nullptr, false, false, GetLangConst(QStringLiteral("cMsg021")),
                      GetLangConst(QStringLiteral("cMsg022")));
}

// Callers cast the returned panel's layout back to QVBoxLayout or QHBoxLayout without a check, so
// the vertical argument and the cast must agree: a panel made with false has a QHBoxLayout.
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
  painter.drawEllipse(QRectF(1.5, 1.5, 7, 7));
  return QIcon(pixmap);
}

}  // namespace

// Action lists.

void TDesignerActionList::Add(QAction* action) {
  // The shortcut is stored before it may be cleared. An action added while the list is inactive
  // gets its keys at the next SetActive(true); one given a shortcut after this call would lose it
  // at the next switch.
  action->setProperty(kShortcutProperty, QVariant::fromValue(action->shortcut()));
  if (!fActive) action->setShortcut(QKeySequence());
  fActions.push_back(action);
}

// Only the shortcuts are switched, so the tool bar buttons of an inactive list can still be
// clicked. This lets the editor and the print data lists use the same keys: Qt does not trigger
// either of two enabled actions that share a shortcut in one window.
void TDesignerActionList::SetActive(bool value) {
  fActive = value;
  for (QAction* action : fActions)
    action->setShortcut(value ? action->property(kShortcutProperty).value<QKeySequence>()
                              : QKeySequence());
}

// Creation.

namespace {

// A function-local static is created at first use, so an extension may be registered during static
// initialization of another source file without depending on the order in which files are
// initialized.
std::vector<std::function<void(TfrmLabelDesigner&)>>& Extensions() {
  static std::vector<std::function<void(TfrmLabelDesigner&)>> extensions;
  return extensions;
}

}  // namespace

void InstallDesignerWindow() {
  InstallDesignerWindowExecute(
      [](const QString& initLocation) { TfrmLabelDesigner::Execute(initLocation); });
  // Tells the program whether it may go on. Without a window there is nothing to save and the
  // answer is true. A refused label question ends the check at once unless forced is set.
  InstallDesignerSavedCheck([](bool forced) {
    TfrmLabelDesigner* window = TfrmLabelDesigner::Instance();
    if (!window) return true;
    const bool labelsSaved = window->IsLabelSaved(false, false);
    if (!labelsSaved && !forced) return false;
    // The print data check stands first so that it also runs in the forced case with unsaved
    // labels; the other way round, the short-circuit would skip it. The result is still false
    // then.
    return window->CheckAndSaveDataToPrint(false) && labelsSaved;
  });
}

// Extensions run at the end of FormCreate, so one added later reaches only windows created after
// it.
void TfrmLabelDesigner::AddExtension(std::function<void(TfrmLabelDesigner&)> extension) {
  Extensions().push_back(std::move(extension));
}

TfrmLabelDesigner* TfrmLabelDesigner::Instance() {
  return dynamic_cast<TfrmLabelDesigner*>(ProgramForm(pfDesigner));
}

// Shows the one designer window and creates it when needed. AInitTemplateLocation may hold several
// locations separated by a bar: "a.ktpl| |b.ktpl" gives two, as blank entries are dropped. The
// returned text is empty in each case.
QString TfrmLabelDesigner::Execute(const QString& AInitTemplateLocation) {
  TfrmLabelDesigner* window = Instance();
  if (!window) {
    // A failed construction is tried once more. An exception from the second attempt goes to the
    // caller, and no window is registered then, because SetProgramForm comes after it.
    try {
      window = new TfrmLabelDesigner;
    } catch (const std::exception& e) {
      if (TraceOn())
        AddToLog(QStringLiteral("TemplateEditorForm_001_ce:") + QString::fromUtf8(e.what()),
                 lmtError);
      window = new TfrmLabelDesigner;
    }
    SetProgramForm(pfDesigner, window);
  }
  auto* main = dynamic_cast<TfrmMain*>(ProgramForm(pfMain));
  const auto dock = [main, window] {
    // Another docked form has to leave before this window is docked. Without a main window, or
    // when already docked, nothing happens and the window is just shown.
    if (!main || main->DockedForm() == window) return;
    main->UndockForm();
    main->DockForm(window);
  };
  // FirstActivate stays true until ProcessFirstShow, so the list of locations is put together just
  // once. Given locations replace those waiting in the list; without them the label remembered
  // from the last session is used.
  if (window->FirstActivate) {
    QStringList& toOpen = window->Templates().LocationsToOpen();
    if (!AInitTemplateLocation.trimmed().isEmpty()) {
      toOpen.clear();
      for (const QString& entry : AInitTemplateLocation.split(u'|'))
        if (!entry.trimmed().isEmpty()) toOpen.append(entry.trimmed());
    } else if (const TUserSettings* user = User()) {
      const bool desktopServer = ShellPass().LaunchMode == lmPrintServerDesktop;
      // The remembered label is added only when nothing else waits to be opened. In the desktop
      // print server mode it replaces whatever waits, so exactly that one label is opened.
      if ((toOpen.isEmpty() || desktopServer) && !user->CurrentLabelLocation.isEmpty()) {
        if (desktopServer) toOpen.clear();
        toOpen.append(user->CurrentLabelLocation);
      }
    }
    dock();
    window->show();
    window->ProcessFirstShow();
  } else {
    dock();
    window->show();
  }
  return {};
}

TfrmLabelDesigner::TfrmLabelDesigner(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmLabelDesigner"));
  setWindowTitle(QStringLiteral("Label designer"));
  FormCreate();
}

TfrmLabelDesigner::~TfrmLabelDesigner() {
  FormDestroy();
  ClearProgramForm(pfDesigner, this);
}

void TfrmLabelDesigner::FormCreate() {
  Trace("TE_002_1");
  // A user who may not design gets the setting itself switched off, besides the test of the right
  // in IsEditMode.
  if (!CanDesign())
    if (TUserSettings* user = User()) user->Designer_EditMode = false;
  // The timers are single-shot, and their handlers may also be called directly. The handlers stop
  // their own timer first, so a direct call takes the place of a pending one instead of being
  // repeated by it.
  const auto timer = [this](QTimer*& field, int intervalMs, void (TfrmLabelDesigner::*handler)()) {
    field = new QTimer(this);
    field->setSingleShot(true);
    field->setInterval(intervalMs);
    connect(field, &QTimer::timeout, this, handler);
  };
  timer(timerAfterMainFormActivate, 100, &TfrmLabelDesigner::AfterMainFormActivate);
  timer(timerAfterRemoveTemplate, 100, &TfrmLabelDesigner::AfterRemoveTemplate);
  timer(timerRefreshTemplateView, 300, &TfrmLabelDesigner::UpdateLabelKindLayout);
  timer(timerEnableEditorActions, 100, &TfrmLabelDesigner::ActivateEditorActions);
  timer(timerEnablePrintDataActions, 200, &TfrmLabelDesigner::ActivatePrintDataActions);
  // The order matters: BuildActions fills the tool bars that BuildLayout makes, and CreateControls
  // puts the surface into panEdit. The panels come after these because they are built on the
  // finished window.
  BuildLayout();
  BuildActions();
  BuildFileCommands();
  Trace("TE_002_2");
  CreateControls();
  fPanels = std::make_unique<TDesignerPanels>(*this);
  Trace("TE_002_3");
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { ShowFocusAreaOf(now); });
  // The main window becomes the parent and so deletes this window with itself, while Qt::Window
  // keeps it a window of its own until it is docked.
  if (QWidget* main = ProgramForm(pfMain); main && main != this) setParent(main, Qt::Window);
  UpdateLabelAreaVisibility();
  // Extensions come last so that they find the widgets, the actions and the surface in place;
  // SetActionHandler, for one, ignores a name that has no action yet.
  for (const auto& extension : Extensions()) extension(*this);
}

// The height is saved first, while the splitter and the current label can still be read. The
// surface is deleted here rather than with the other child widgets, so that an exception from it
// can be held back.
void TfrmLabelDesigner::FormDestroy() {
  SaveBottomPanelHeight();
  fPanels.reset();
  // The labels outlive the window in the program's list: none may call back into it.
  TDesignerTemplateList& list = Templates();
  // Closed labels wait in RemovedTemplates and may still carry the handler, so both lists are
  // walked. Empty entries are passed over.
  for (auto* labels : {&list.Templates, &list.RemovedTemplates})
    for (const auto& label : *labels)
      if (label) label->RemoveOnChangeHandler(this, &TfrmLabelDesigner::CurrentLabelChanged);
  try {
    delete LabelDesigner;
  } catch (...) {
    // Freeing the surface may fail on a label already gone; the window goes anyway.
  }
  LabelDesigner = nullptr;
}

void TfrmLabelDesigner::CreateControls() {
  // One surface per window; it is not replaced under a label it shows.
  if (LabelDesigner) return;
  Trace("TE_002_3_1");
  LabelDesigner = new TLabelDesigner(panEdit);
  LabelDesigner->setObjectName(QStringLiteral("LabelDesigner"));
  QCoreApplication::processEvents();
  panEdit->layout()->addWidget(LabelDesigner);
  LabelDesigner->OnConfirmDeletion = [](const QString& question) {
    return ShowQuestion(QString(), question, QString(), dbYesNo, 0, 0, dtQuest) == mrOk;
  };
  Trace("TE_002_3_2");
}

TDesignerTemplateList& TfrmLabelDesigner::Templates() const {
  if (auto* list = dynamic_cast<TDesignerTemplateList*>(DesignerTemplateList())) return *list;
  // A window without the program's core objects keeps a list of its own.
  static TDesignerTemplateList own;
  // The fallback list is static: it is shared by the windows that need it and outlives them, just
  // as the program's list does.
  return own;
}

TVisualLabel* TfrmLabelDesigner::CurrentLabel() const { return Templates().GetCurrentLabel(); }

void TfrmLabelDesigner::SetCurrentLabel(std::unique_ptr<TVisualLabel> label) {
  Templates().SetCurrentLabel(std::move(label));
}

TVisualDesign* TfrmLabelDesigner::CurrentDesign() const {
  TVisualLabel* label = CurrentLabel();
  return label ? label->GetDesign() : nullptr;
}

TTemplateUndo* TfrmLabelDesigner::CurrentUndo() const { return Templates().GetCurrentUndo(); }

// With print data per label this is the context of the label shown last, and it is null before the
// first ShowOpenLabel and just after a label was closed, so callers test it. Otherwise it is the
// program's shared context, or one created here at first use when the program has none.
TImportContext* TfrmLabelDesigner::CurrentImportContext() const {
  const TUserSettings* user = User();
  if (user && user->UseDifferentPrintDataForEachTemplate) return fCurrentImportContext;
  if (TImportContext* shared = ScriptProgramImportContext()) return shared;
  if (!fSharedImportContext) fSharedImportContext = std::make_unique<TImportContext>();
  return fSharedImportContext.get();
}

bool TfrmLabelDesigner::CanDesign() const { return UserHasRole(urDesigner); }
bool TfrmLabelDesigner::CanChangeData() const { return UserHasRole(urDataChange); }

// The saved setting alone is not enough: the right to design is tested at each call, so a change
// of user takes effect here without the setting being touched.
bool TfrmLabelDesigner::IsEditMode() const {
  const TUserSettings* user = User();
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
  tabctrlTemplates->installEventFilter(this);
  panTemplateList->layout()->addWidget(tabctrlTemplates);
  connect(tabctrlTemplates, &QTabBar::currentChanged, this, &TfrmLabelDesigner::TabChanged);
  connect(tabctrlTemplates, &QTabBar::tabMoved, this, &TfrmLabelDesigner::TabMoved);
  // Requests for another tab are ignored because CloseCurrentLabel works on the current label
  // only. UpdateLabelTabCloseButton shows the button on the current tab alone to match.
  connect(tabctrlTemplates, &QTabBar::tabCloseRequested, this, [this](int index) {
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
    // Closing the notice clears a flag of the window, not of the label, so the notice then stays
    // away for the other labels too.
    connect(close, &QPushButton::clicked, this, [this] {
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
  // The surface goes in here later, in CreateControls. The printer-language panel above shares the
  // place: UpdateLabelKindLayout shows one of the two.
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
  // Width gained by the window goes to the edit area; the right panel keeps its width. The same
  // rule holds for the label area and the print data below it in panMain.
  panTemplateAndOblects->setStretchFactor(0, 1);
  panTemplateAndOblects->setStretchFactor(1, 0);
  connect(panTemplateAndOblects, &QSplitter::splitterMoved, this,
          [this] { UpdateLabelKindLayout(); });

  panTemplateShow = NewPanel(QStringLiteral("panTemplateShow"), panLabelArea);
  imgTemplatePreview = new QLabel(panTemplateShow);
  imgTemplatePreview->setObjectName(QStringLiteral("imgTemplatePreview"));
  imgTemplatePreview->setAlignment(Qt::AlignCenter);
  // Without an explicit minimum the label would ask for at least the size of its pixmap, and the
  // preview could not be made smaller again after a large picture was drawn.
  imgTemplatePreview->setMinimumSize(1, 1);
  panTemplateShow->layout()->addWidget(imgTemplatePreview);
  panLabelArea->layout()->addWidget(panTemplateEdit);
  panLabelArea->layout()->addWidget(panTemplateShow);

  panBottom = NewPanel(QStringLiteral("panBottom"), panMain);
  panBottom->installEventFilter(this);
  panDataGrid = NewPanel(QStringLiteral("panDataGrid"), panBottom, false);
  fGrid = new TKestrelpadGrid(panDataGrid);
  fGrid->setObjectName(QStringLiteral("gridPrintData"));
  fGrid->NoDataNote = GetLangConst(QStringLiteral("cMsg691"));
  fGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  panDataGrid->layout()->addWidget(fGrid);
  panBottom->layout()->addWidget(panDataGrid);

  panMain->addWidget(panLabelArea);
  panMain->addWidget(panBottom);
  panMain->setStretchFactor(0, 1);
  panMain->setStretchFactor(1, 0);
  // The label view is laid out again for the new size before the height is stored for the current
  // mode.
  connect(panMain, &QSplitter::splitterMoved, this, [this] {
    UpdateLabelKindLayout();
    SaveBottomPanelHeight();
  });
}

// The action starts hidden, disabled and marked as not built; SetActionHandler brings it to life.
// A command listed in BuildActions without a handler is therefore present but not visible.
QAction* TfrmLabelDesigner::NewAction(const QString& name, const QString& caption,
                                      const QKeySequence& shortcut, bool editModeOnly,
                                      TDesignerActionList& list) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  action->setShortcut(shortcut);
  action->setShortcutContext(Qt::WindowShortcut);
  action->setProperty(kTagProperty, editModeOnly ? kEditModeOnlyTag : 0);
  action->setProperty(kBuiltProperty, false);
  action->setVisible(false);
  action->setEnabled(false);
  // Adding the action to the window makes its shortcut work without a tool bar and lets Action
  // find it by name, since that searches the window's own actions.
  addAction(action);
  // This must follow setShortcut: the list takes its stored copy of the shortcut from the action
  // at this moment.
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
    // An entry without a name is a separator. It counts as built from the start, so only the mode
    // decides whether ApplyEditMode shows it.
    if (!item.name) {
      QAction* separator = actmainmenubarTemplate->addSeparator();
      separator->setProperty(kTagProperty, item.editModeOnly ? kEditModeOnlyTag : 0);
      separator->setProperty(kBuiltProperty, true);
      continue;
    }
    QAction* action = NewAction(QString::fromLatin1(item.name), QString::fromLatin1(item.caption),
                                item.shortcut, item.editModeOnly, fActionListEditor);
    actmainmenubarTemplate->addAction(action);
  }
  // The welcome bar shows the same commands as the label tool bar.
  for (const char* name : {"actOpenTemplate", "actRecentLabels", "actNewTemplate"})
    atbWelcome->addAction(Action(QString::fromLatin1(name)));
  QAction* close = NewAction(QStringLiteral("actCloseTemplateListTab"), QStringLiteral("Close"),
                             QKeySequence(Qt::CTRL | Qt::Key_W), false, fActionListEditor);

  SetActionHandler(QStringLiteral("actCloseTemplateListTab"), [this] { CloseCurrentLabel(); });
  // A shortcut only: no tool bar shows it, and a hidden action would take no shortcut.
  close->setVisible(true);
  SetActionHandler(QStringLiteral("actSaveTemplate"), [this] {
    SaveCurrentLabel();
    RefreshLabelTabs(false);
  });
  SetActionHandler(QStringLiteral("actUndo"), [this] { StepUndoHistory(true); });
  SetActionHandler(QStringLiteral("actRedo"), [this] { StepUndoHistory(false); });
}

QAction* TfrmLabelDesigner::Action(const QString& name) const {
  for (QAction* action : actions())
    if (action->objectName() == name) return action;
  return nullptr;
}

// Gives a command its work and makes it usable. An unknown name is ignored. An edit-only command
// becomes enabled in view mode too but stays hidden until ApplyEditMode shows it.
void TfrmLabelDesigner::SetActionHandler(const QString& name, std::function<void()> handler) {
  QAction* action = Action(name);
  if (!action) return;
  // All earlier connections of the signal are dropped, so a later caller replaces the handler;
  // otherwise one click would run both the old and the new one.
  disconnect(action, &QAction::triggered, nullptr, nullptr);
  connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
  action->setProperty(kBuiltProperty, true);
  action->setEnabled(true);
  action->setVisible(action->property(kTagProperty).toInt() != kEditModeOnlyTag || IsEditMode());
}

// First show.

void TfrmLabelDesigner::ProcessFirstShow() {
  // Does its work once per window: the flag is cleared before anything else, so a nested call
  // returns at once. It runs after show and leaves the choice of the label to the timer started
  // near its end.
  if (!FirstActivate) return;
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

  // While this is set and ActivationCompleted is not, ShowOpenLabel leaves the grid alone and
  // OpenLabelLocation does not tell the user about a location listed twice.
  AreTemplatesLoadingAtProgramActivate = true;
  TDesignerTemplateList& list = Templates();
  // The grid is emptied and the context pointer reset around Clear because both may refer to print
  // data owned by the list's import contexts.
  fGrid->CreatePrintDataTable(nullptr, {}, false, false);
  list.Clear();
  fCurrentImportContext = nullptr;
  // A copy is walked, so changes to the waiting list while labels are being opened do not disturb
  // the loop.
  const QStringList locations = list.LocationsToOpen();
  for (const QString& location : locations) OpenLabelLocation(location, true);

  UpdateLabelTabCloseButton();
  if (!CurrentLabel()) UpdateLabelAreaVisibility();
  if (!CanDesign()) panTemplateEdit->setEnabled(false);
  timerAfterMainFormActivate->start();
  ActivationCompleted = true;
  QApplication::restoreOverrideCursor();
}

// Second half of the start: the labels are already in their tabs, and now one of them is chosen
// and shown with its data. Only after that is the loading flag cleared.
void TfrmLabelDesigner::AfterMainFormActivate() {
  timerAfterMainFormActivate->stop();
  TDesignerTemplateList& list = Templates();
  // Stays 0, the first label, when the remembered location is not among the open ones. The
  // remembered one can still be found here because ShowOpenLabel does not store the location of a
  // label opened with AtStart.
  int target = 0;
  if (const TUserSettings* user = User())
    for (int i = 0; i < list.Count(); ++i)
      if (list.Templates[i]->Location().compare(user->CurrentLabelLocation, Qt::CaseInsensitive) ==
          0) {
        target = i;
        break;
      }
  // The print data saved at the last exit comes back before the target label shows it.
  if (User() && User()->UseDifferentPrintDataForEachTemplate) {
    // Each label loads into the context at its own index. With shared print data there is a single
    // context, so only the target label's data is loaded.
    for (int i = 0; i < list.Count(); ++i)
      LoadSavedPrintData(*list.Templates[i], *list.ImportContexts[i]);
  } else if (TImportContext* shared = CurrentImportContext(); shared && list.Count() > 0) {
    LoadSavedPrintData(*list.Templates[target], *shared);
  }
  if (list.Count() == 0)
    RefreshLabelTabs(true);
  else
    ShowOpenLabel(target);
  AreTemplatesLoadingAtProgramActivate = false;
  // Showing the target label is part of the start and must not count as an edit, or the user would
  // be asked to save print data that was only loaded.
  if (TImportContext* context = CurrentImportContext()) context->PrintDataChanged = false;
  ApplyEditMode(false);
  if (list.Count() == 0 && atbWelcome->isVisible()) atbWelcome->setFocus();
}

// Opening and switching.

void TfrmLabelDesigner::OpenLabelLocation(const QString& Location, bool AtStart) {
  // Opens a location or goes to the label already open from it. A file that does not exist still
  // gets a label, marked missing, so that its tab can offer to locate it. An exception while the
  // label is read is logged and leaves the open labels as they were.
  if (Location.trimmed().isEmpty()) return;
  TDesignerTemplateList& list = Templates();
  QString resolved = ResolveTemplateLocation(Location, lkLabelTemplate, QString(), true);
  const bool exists = !resolved.isEmpty() && QFileInfo(resolved).isFile();
  // A location that could not be resolved is kept in expanded form, so the missing label has a
  // path to show and to compare with the open ones.
  if (!exists) resolved = ExpandFolderMacros(Location);
  if (CurrentLabel()) {
    const int open = list.IndexOfLocation(resolved);
    if (open >= 0) {
      if (!AreTemplatesLoadingAtProgramActivate)
        ShowQuestion(
            QString(),
            FormatLangConst(QStringLiteral("cMsg135"), {Quoted(list.Templates[open]->GetName())}),
            QString(), dbYes, 0, 0, dtInfo);
      ShowOpenLabel(open);
      return;
    }
  }
  std::unique_ptr<TVisualLabel> label;
  try {
    label = std::make_unique<TVisualLabel>();
    label->SetLocation(resolved);
    if (exists) {
      label->LoadFromLocation(resolved);
      if (!AtStart) AddToRecentLabels(resolved);
    } else {
      label->SetIsLabelMissing(true);
    }
  } catch (const std::exception& e) {
    AddToLog(QStringLiteral("The label \"") + Location +
                 QStringLiteral("\" could not be opened: ") + QString::fromUtf8(e.what()),
             lmtError);
    return;
  }
  if (!CurrentLabel()) ApplyEditMode(false);
  const TUserSettings* user = User();
  const bool perLabel = user && user->UseDifferentPrintDataForEachTemplate;
  const int index = list.Add(std::move(label), true);
  list.CurrentIndex = index;
  SelectCurrentLabelTab();
  // Saved print data is loaded here only after the start. For labels opened during the start
  // AfterMainFormActivate does it, so that it is not read twice.
  ShowOpenLabel(index, true, AtStart, ActivationCompleted && perLabel);
}

// Makes the label at Index current and brings the surface, grid, tabs, commands and panels in line
// with it. JustOpened restarts the label's history. AtStart keeps the remembered location as it
// was, and LoadSavedData reads the label's saved print data when each label has its own.
void TfrmLabelDesigner::ShowOpenLabel(int Index, bool JustOpened, bool AtStart,
                                      bool LoadSavedData) {
  TDesignerTemplateList& list = Templates();
  if (list.Count() == 0) {
    fShownIndex = -1;
    UpdateLabelAreaVisibility();
    if (fPanels) fPanels->LabelShown();
    return;
  }
  // An index outside the list is brought to the nearest end: with three labels, 5 becomes 2 and -1
  // becomes 0. The empty list was handled above, as clamp needs a valid range.
  Index = std::clamp(Index, 0, list.Count() - 1);
  list.CurrentIndex = Index;
  fShownIndex = Index;
  TVisualLabel* label = list.Templates[Index].get();
  TTemplateUndo* undo = list.Undos[Index].get();
  TUserSettings* user = User();
  const bool perLabel = user && user->UseDifferentPrintDataForEachTemplate;
  if (perLabel) {
    fCurrentImportContext = list.ImportContexts[Index].get();
    // The key is set at each switch, since it comes from the GUID, or from the name without one,
    // and either may have changed since the label was last shown.
    fCurrentImportContext->PrintDataFileKey = label->GetGuidOrHashOfNameIfNoGuid();
  }
  // The opened state becomes the only snapshot and its date the saved one. So there is nothing to
  // undo yet, and IsLabelTabModified finds both dates equal.
  if (JustOpened) {
    label->SetModified(false);
    undo->DeleteNewerThan(-1);
    undo->SavedModifiedDate = label->ModifiedDate();
    undo->Add(*label);
  }
  // The window takes the snapshots (CurrentLabelChanged); the surface records none itself.
  if (LabelDesigner) {
    LabelDesigner->SetUndoHistory(nullptr);
    LabelDesigner->SetVisualLabel(label);
  }
  if (perLabel && LoadSavedData && fCurrentImportContext) {
    LoadSavedPrintData(*label, *fCurrentImportContext);
  } else if (TImportContext* context = CurrentImportContext(); context && context->ImportSettings) {
    // Without a load the print data stays as it is, but the context still takes over the import
    // settings of the label now shown.
    const QString error = CopyLabelImportSettings(*label, *context->ImportSettings);
    if (!error.isEmpty()) AddToLog(error, lmtWarn);
  }
  if (ActivationCompleted || !AreTemplatesLoadingAtProgramActivate) {
    TImportContext* context = CurrentImportContext();
    if (context && context->PrintData)
      fGrid->CreatePrintDataTable(context->PrintData.get(), context->PrintData->GetAllFields(),
                                  false, false);
  }
  RefreshActionLists();
  UpdateLabelKindLayout();
  UpdateDynamicDataNotice();
  if (!panNoRealData->isHidden()) timerRefreshTemplateView->start();
  SelectCurrentLabelTab();
  RefreshLabelTabs(false);
  if (!AtStart) {
    RememberCurrentLabelLocation();
    // Settings are written at once only for a label just opened; a plain switch of tabs changes
    // them in memory.
    if (JustOpened && user) user->SaveToFile(false);
  }
  UpdateLabelAreaVisibility();
  label->AddOnChangeHandler(this, &TfrmLabelDesigner::CurrentLabelChanged);
  if (fPanels) fPanels->LabelShown();
  // The identity check comes last because a new GUID is reported as a change: the label must be
  // current, its handler attached and the opened state in the history for the change to become an
  // undo step. Missing labels and those from the predefined folder are not checked.
  if (JustOpened && !label->IsLabelMissing() &&
      !ExpandFolderMacros(label->Location())
           .contains(QStringLiteral("Predefined labels"), Qt::CaseInsensitive))
    CheckLabelIdentity(*label);
}

// The file load receives only the context, so the key and the import settings must be in it before
// the call. StorePrintDataInLabel decides between the label itself and the separate file. Errors
// are logged as warnings and do not stop the opening.
void TfrmLabelDesigner::LoadSavedPrintData(TVisualLabel& label, TImportContext& context) {
  if (!context.ImportSettings) context.ImportSettings = std::make_unique<TImportSettings>();
  QString error = CopyLabelImportSettings(label, *context.ImportSettings);
  if (!error.isEmpty()) AddToLog(error, lmtWarn);
  context.PrintDataFileKey = label.GetGuidOrHashOfNameIfNoGuid();
  // The progress window closes after the load: nothing else here closes it.
  error = label.StorePrintDataInLabel() ? LoadPrintDataFromLabel(label, context, false)
                                        : LoadPrintDataFromFile(context, false);
  if (!error.isEmpty()) AddToLog(error, lmtWarn);
  // Loading is no change.
  context.PrintDataChanged = false;
}

void TfrmLabelDesigner::GiveNewGuid(TVisualLabel& label) {
  // The reported change is recorded as one undo step after the opened state.
  label.CreateGuid();
  // The date must move on before the change is reported, because history looks for strictly older
  // dates. Opened at 10 and changed at 12, Undo(12) finds the opened state; if the date stayed at
  // 10, Undo(10) would find nothing.
  label.SetModifiedDate(NowDateTime());
  label.SimulateChange(lctData);
  RefreshLabelTabs(false);
}

void TfrmLabelDesigner::CheckLabelIdentity(TVisualLabel& label) {
  // A label that stores no location of its own (older files) cannot have been copied.
  if (!label.LocationOnLoad().trimmed().isEmpty() &&
      ExpandedPath(label.Location())
              .compare(ExpandedPath(label.LocationOnLoad()), Qt::CaseInsensitive) != 0) {
    if (ShowQuestion(QString(), FormatLangConst(QStringLiteral("cMsg716"), {label.GetName()}),
                     QString(), dbYesNo, 0, 0, dtQuest) == mrOk) {
      GiveNewGuid(label);
      return;
    }
  }
  // Reached also when the user declined the first question, so a copied file may lead to a second
  // one about the GUID. Labels without a GUID cannot clash and are left out.
  if (label.Guid().isEmpty()) return;
  const TDesignerTemplateList& list = Templates();
  for (const auto& other : list.Templates) {
    if (other.get() == &label || other->Guid().compare(label.Guid(), Qt::CaseInsensitive) != 0)
      continue;
    if (ShowQuestion(
            QString(),
            FormatLangConst(QStringLiteral("cMsg717"), {label.GetName(), other->GetName()}),
            QString(), dbYesNo, 0, 0, dtQuest) == mrOk)
      GiveNewGuid(label);
    // Only the first open label with the same GUID is asked about, whatever the answer: a new GUID
    // resolves the clash with the rest as well.
    return;
  }
}

// Puts a copy of Source in the current label's place and leaves the history alone; the callers
// take care of that. Source remains the caller's. A source that is the current label itself is
// refused, as there is nothing to replace.
void TfrmLabelDesigner::ReplaceCurrentLabel(const TVisualLabel& Source) {
  TVisualLabel* previous = CurrentLabel();
  if (!previous || previous == &Source) return;
  auto copy = std::make_unique<TVisualLabel>();
  copy->Assign(&Source);
  // The print-data row comes from the label being replaced, not from Source: a snapshot is an
  // older state of the label, while the row belongs to what is shown now.
  copy->SetDynamicData(previous->DynamicData());
  // This is read before the replacement, because the previous label is not to be used once the
  // list has taken the copy.
  const bool wasInside = previous->StorePrintDataInLabel();
  previous->RemoveOnChangeHandler(this, &TfrmLabelDesigner::CurrentLabelChanged);
  Templates().SetCurrentLabel(std::move(copy));
  TVisualLabel* label = CurrentLabel();
  // The handler goes on only after the copy is filled, so filling it does not come back as a
  // change and adds no undo step.
  label->AddOnChangeHandler(this, &TfrmLabelDesigner::CurrentLabelChanged);
  if (LabelDesigner) LabelDesigner->SetVisualLabel(label);
  if (TImportContext* context = CurrentImportContext(); context && context->ImportSettings) {
    const QString error = CopyLabelImportSettings(*label, *context->ImportSettings);
    if (!error.isEmpty()) AddToLog(error, lmtWarn);
  }
  RefreshLabelTabs(false);
  UpdateLabelKindLayout();
  // When the two versions keep print data in different places, the data in memory has not been
  // written to the new place, so it counts as changed.
  if (wasInside != label->StorePrintDataInLabel()) {
    if (TImportContext* context = CurrentImportContext()) context->PrintDataChanged = true;
    RefreshActionLists();
  }
  UpdateLabelAreaVisibility();
  if (fPanels) fPanels->LabelShown();
}

// With snapshots dated 10, 12 and 15 and the label at 12, back gives 10 and forward gives 15.
// After stepping back to 10 the copy carries that date, so forward leads to 12 again. At either
// end nothing happens.
void TfrmLabelDesigner::StepUndoHistory(bool back) {
  TVisualLabel* label = CurrentLabel();
  TTemplateUndo* history = CurrentUndo();
  if (!label || !history) return;
  // The snapshot's copy brings its ModifiedDate, the position in the history, and no Modified.
  const TVisualLabel* snapshot =
      back ? history->Undo(label->ModifiedDate()) : history->Redo(label->ModifiedDate());
  if (snapshot) ReplaceCurrentLabel(*snapshot);
}

// Refreshes what depends on the chosen design, such as the surface, the panels and the size in the
// tab. It takes no snapshot, since another choice of design is not an edit here.
void TfrmLabelDesigner::CurrentDesignChanged() {
  if (LabelDesigner) LabelDesigner->update();
  if (fPanels) fPanels->DesignShown();
  RefreshLabelTabs(false);
  RefreshLabelView();
}

// Reports from labels other than the current one are ignored. A data change is put into the
// history first, so that the panels, tabs and commands refreshed afterwards find it there. The
// preview is redrawn only in view mode.
void TfrmLabelDesigner::CurrentLabelChanged(TLabelTemplate* sender, TLabelChangeTypes changes) {
  if (!sender || sender != CurrentLabel()) return;
  if (changes.testFlag(lctData)) {
    AddUndoSnapshot();
    ActivateEditorActions();
    UpdateDynamicDataNotice();
  }
  if (fPanels) fPanels->LabelChanged(changes);
  RefreshLabelTabs(false);
  if (!IsEditMode()) RefreshLabelView();
}

// Changes the setting in memory only. A location that differs just in letter case keeps the stored
// spelling.
void TfrmLabelDesigner::RememberCurrentLabelLocation() {
  TUserSettings* user = User();
  const TVisualLabel* label = CurrentLabel();
  if (!user || !label) return;
  if (user->CurrentLabelLocation.compare(label->Location(), Qt::CaseInsensitive) != 0)
    user->CurrentLabelLocation = label->Location();
}

// Label tabs.

QString TfrmLabelDesigner::LabelTabCaption(int index) const {
  const TDesignerTemplateList& list = Templates();
  if (index < 0 || index >= list.Count()) return {};
  TVisualLabel& label = *list.Templates[index];
  QString caption = label.GetName();
  if (label.IsLabelMissing()) {
    caption += QStringLiteral(" (") + GetLangConst(QStringLiteral("cMsg277")) + u')';
  } else if (label.TemplateType() == ttNormal) {
    // Width and height are multiplied by the user's factor. Without settings the factor is 1 and
    // the unit mm, so 100 by 50 gives "100.0 x 50.0 mm". Other units get two decimals, for example
    // "4.00 x 2.00", because one decimal would be too coarse for them.
    const TLabelPrintSettings& print = label.GetDesign()->Source->ActualPrintSettings();
    const TUserSettings* user = User();
    const double factor = user ? user->UnitOfLengthClass.Factor : 1;
    const QString unit = user ? user->UnitOfLengthClass.Name : QStringLiteral("mm");
    const bool mm = !user || user->UnitOfLengthClass.UnitOfLength() == uolMM;
    caption += QStringLiteral(" | ") +
               QString::asprintf(mm ? "%.1f x %.1f %s" : "%.2f x %.2f %s", print.Width() * factor,
                                 print.Height() * factor, unit.toUtf8().constData());
  }
  return QStringLiteral("  ") + caption + QStringLiteral("  ");
}

// The dates are compared because a copy from the history comes with Modified cleared. Saved at 12
// and undone to 10, the label is modified although its flag is not set; redone to 12, it is
// unmodified again.
bool TfrmLabelDesigner::IsLabelTabModified(int index) const {
  const TDesignerTemplateList& list = Templates();
  if (index < 0 || index >= list.Count()) return false;
  const TVisualLabel& label = *list.Templates[index];
  return label.IsNew() || label.Modified() ||
         label.ModifiedDate() != list.Undos[index]->SavedModifiedDate;
}

// With All false only the current label's tab is refreshed, which is enough after an edit or a
// switch. The loop is bounded by both counts, as a label may be in the list before its tab exists.
// The file commands are updated in either case.
void TfrmLabelDesigner::RefreshLabelTabs(bool All) {
  const TDesignerTemplateList& list = Templates();
  const QIcon mark = ModifiedMark(QColor(0xE0, 0x6C, 0x00));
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
  UpdateFileCommandStates();
}

// Adds tabs until the current index has one, taking captions from the labels at the same indexes.
// Tab events are off meanwhile, because adding the first tab or selecting one would otherwise
// enter TabChanged and show a label too early.
void TfrmLabelDesigner::SelectCurrentLabelTab() {
  const TDesignerTemplateList& list = Templates();
  fTabEventsOff = true;
  while (list.CurrentIndex >= tabctrlTemplates->count() &&
         tabctrlTemplates->count() < list.Count()) {
    UpdateLabelTabCloseButton();
    const int added = tabctrlTemplates->addTab(QString());
    tabctrlTemplates->setTabText(added, LabelTabCaption(added));
  }
  if (list.CurrentIndex >= 0) tabctrlTemplates->setCurrentIndex(list.CurrentIndex);
  fTabEventsOff = false;
  UpdateLabelTabCloseButton();
}

void TfrmLabelDesigner::UpdateLabelTabCloseButton() {
  const bool anyOpen = Templates().Count() > 0;
  const QString hint = GetLangConst(QStringLiteral("cMsg556")) + QStringLiteral(" (Ctrl+W)");
  // The widget style decides on which side of a tab the button sits, so both sides are tried.
  // Selecting another tab moves the visible button, which is why this is called after each such
  // change.
  for (int i = 0; i < tabctrlTemplates->count(); ++i)
    for (const auto side : {QTabBar::LeftSide, QTabBar::RightSide})
      if (QWidget* button = tabctrlTemplates->tabButton(i, side)) {
        button->setToolTip(hint);
        button->setVisible(anyOpen && i == tabctrlTemplates->currentIndex());
      }
}

// Reacts to the user's choice of a tab. A change caused by dragging shows no other label, and an
// index already shown is ignored, so a label is not set up twice.
void TfrmLabelDesigner::TabChanged(int index) {
  if (fTabEventsOff) return;
  const bool dragged = isTabDragging;
  isTabDragging = false;
  UpdateLabelTabCloseButton();
  if (dragged || index < 0 || index >= Templates().Count() || index == fShownIndex) return;
  ShowOpenLabel(index);
}

// The tab bar has already moved its tab, and the labels, histories and contexts must follow in
// step: an index left different in one of them would pair a label with another one's undo steps or
// print data.
void TfrmLabelDesigner::TabMoved(int from, int to) {
  TDesignerTemplateList& list = Templates();
  if (from < 0 || to < 0 || from >= list.Count() || to >= list.Count()) return;
  // The target index counts after the removal. Moving A from 0 to 2 in A, B, C first leaves B, C
  // and then gives B, C, A.
  const auto move = [from, to](auto& items) {
    auto item = std::move(items[from]);
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, std::move(item));
  };
  move(list.Templates);
  move(list.Undos);
  move(list.ImportContexts);
  list.CurrentIndex = tabctrlTemplates->currentIndex();
  fShownIndex = list.CurrentIndex;
  list.Changed = true;
  isTabDragging = true;
  // A drag that ends without a tab change leaves no marker behind.
  QTimer::singleShot(0, this, [this] { isTabDragging = false; });
}

// Asks the questions here and leaves the removal to a timer, so the tab does not disappear while
// the click or shortcut that asked for it is still being handled. Cancel in a question leaves the
// label open.
void TfrmLabelDesigner::CloseCurrentLabel(bool fromCloseButton) {
  if (tabctrlTemplates->count() == 0 || !CurrentLabel()) return;
  if (!IsLabelSaved(true, false)) return;
  const TUserSettings* user = User();
  if (fromCloseButton && user && user->UseDifferentPrintDataForEachTemplate &&
      !CheckAndSaveDataToPrint(true))
    return;
  timerAfterRemoveTemplate->start();
}

// Takes the label out of the list first and then its tab. The change handler is removed
// beforehand, since the list can keep a closed label among its removed ones.
void TfrmLabelDesigner::AfterRemoveTemplate() {
  timerAfterRemoveTemplate->stop();
  TDesignerTemplateList& list = Templates();
  const int index = tabctrlTemplates->currentIndex();
  if (index < 0 || index >= list.Count()) return;
  list.Templates[index]->RemoveOnChangeHandler(this, &TfrmLabelDesigner::CurrentLabelChanged);
  // The label's import context goes with it: the grid lets go of its records first.
  fGrid->CreatePrintDataTable(nullptr, {}, false, false);
  list.Delete(index);
  // The label that moves into the gap becomes current, or the one before it at the end. Of three
  // labels, closing 0 gives 0 and closing 2 gives 1; closing the only one gives -1, which brings
  // up the welcome panel.
  const int newIndex = index < list.Count() ? index : index - 1;
  list.CurrentIndex = newIndex;
  DeleteLabelTab(index, newIndex);
  UpdateLabelTabCloseButton();
  const TUserSettings* user = User();
  if (user && user->UseDifferentPrintDataForEachTemplate) fCurrentImportContext = nullptr;
  // The old number may now stand for a different label, so no index counts as shown until
  // ShowOpenLabel sets it again.
  fShownIndex = -1;
  ShowOpenLabel(newIndex);
  RefreshLabelTabs(false);
}

// Removing a tab makes Qt select another one. With events on, TabChanged would show that label in
// the middle of the removal, before the caller has chosen the new current one.
void TfrmLabelDesigner::DeleteLabelTab(int index, int newIndex) {
  fTabEventsOff = true;
  tabctrlTemplates->removeTab(index);
  if (newIndex >= 0) tabctrlTemplates->setCurrentIndex(newIndex);
  fTabEventsOff = false;
}

// An installed OnLocateLabel takes over completely. Otherwise the chosen file is read into a
// temporary label, and the missing one is replaced only when the reader returns no error text;
// cancelling changes nothing.
void TfrmLabelDesigner::LocateLabel() {
  if (OnLocateLabel) {
    OnLocateLabel();
    return;
  }
  TVisualLabel* label = CurrentLabel();
  if (!label) return;
  QString chosen;
  if (!UserInteraction().SelectFileToOpen(
          QFileInfo(label->Location()).absolutePath(), QFileInfo(label->Location()).fileName(),
          QStringLiteral("Labels (*.ktpl);;All files (*)"), 0, chosen) ||
      chosen.isEmpty())
    return;
  TVisualLabel loaded;
  if (!loaded.LoadFromLocation(chosen).isEmpty()) return;
  ReplaceCurrentLabel(loaded);
  // The history starts again with the loaded state as the saved one, so the label shows as
  // unmodified and undo cannot lead back to the missing label.
  if (TTemplateUndo* undo = CurrentUndo()) {
    undo->DeleteNewerThan(-1);
    undo->SavedModifiedDate = CurrentLabel()->ModifiedDate();
    undo->Add(*CurrentLabel());
  }
  RememberCurrentLabelLocation();
  RefreshLabelTabs(false);
}

// Saved state.

bool TfrmLabelDesigner::IsVisualLabelPrintDataSaved(const TVisualLabel* VisualLabel) const {
  // Answers only for print data kept inside a label when each label has its own. In the other
  // cases it returns true, because CheckAndSaveDataToPrint deals with data kept in files. The
  // context is found through the label's location.
  const TUserSettings* user = User();
  if (!VisualLabel || !user || !user->UseDifferentPrintDataForEachTemplate) return true;
  const TDesignerTemplateList& list = Templates();
  const int index = list.IndexOfLocation(VisualLabel->Location());
  if (index < 0 || !VisualLabel->StorePrintDataInLabel()) return true;
  return !list.ImportContexts[index]->PrintDataChanged;
}

// Stricter than the mark on the tab: unsaved print data inside the label also counts, so a label
// without a mark can still lead to a question. The index must be valid, as it is not checked here.
bool TfrmLabelDesigner::IsLabelSavedAt(int index) const {
  const TDesignerTemplateList& list = Templates();
  const TVisualLabel& label = *list.Templates[index];
  return !label.IsNew() && !label.Modified() &&
         label.ModifiedDate() == list.Undos[index]->SavedModifiedDate &&
         IsVisualLabelPrintDataSaved(&label);
}

// Returns true when the caller may go on: the label was saved already, was saved now, or the user
// chose not to save. Cancel and a save that did not succeed give false.
bool TfrmLabelDesigner::AskToSaveCurrentLabel(bool WithoutMessage) {
  TDesignerTemplateList& list = Templates();
  TVisualLabel* label = CurrentLabel();
  if (!label || IsLabelSavedAt(list.CurrentIndex)) return true;
  if (WithoutMessage) return false;
  ActivateEditorActions();
  TImportContext* context = CurrentImportContext();
  const bool insideUnsaved = label->StorePrintDataInLabel() && !IsVisualLabelPrintDataSaved(label);
  QString text = FormatLangConst(QStringLiteral("cMsg134"), {Quoted(label->GetName())});
  if (insideUnsaved) text += QStringLiteral("\r\n") + GetLangConst(QStringLiteral("cMsg051"));
  const int answer = AskSaveQuestion(text, GetLangConst(QStringLiteral("cMsg161")), 30);
  bool result = false;
  QString word;
  if (answer == mrOk) {
    word = QStringLiteral("Yes");
    if (insideUnsaved && context) {
      // The print data goes into the label before SaveCurrentLabel, so that the same save writes
      // it to the file along with the design.
      SavePrintDataToLabel(*label, *context, true);
      context->PrintDataChanged = false;
    }
    // The state is checked again after the save, so the caller goes on only when the label really
    // counts as saved.
    result = SaveCurrentLabel() && IsLabelSavedAt(list.CurrentIndex);
  } else if (answer == mrNo) {
    word = QStringLiteral("No");
    label->SetModified(false);
    AddToLog(QStringLiteral("User chose not to save the label ") + Quoted(label->GetName()) +
                 QStringLiteral(". Location: ") + Quoted(label->Location()) + u'.',
             lmtWarn);
    result = true;
  } else {
    word = QStringLiteral("Cancel");
  }
  // The label is fetched again for the usage entry, in case saving put another object in its
  // place.
  label = CurrentLabel();
  RegisterUsage(QStringLiteral("templateWasChanged::saveTemplate?=") + word +
                    QStringLiteral("::Name=") + label->GetName() + QStringLiteral("::Location=") +
                    Quoted(label->Location()),
                true);
  RefreshLabelTabs(false);
  return result;
}

// Without the right to design there is nothing the user could save, so the answer is true. For all
// labels, each unsaved one is shown before its question, as AskToSaveCurrentLabel handles only the
// current label. The first refusal ends the round and leaves that label shown.
bool TfrmLabelDesigner::IsLabelSaved(bool OnlyCurrent, bool WithoutMessage) {
  if (!CurrentLabel() || !CanDesign()) return true;
  if (OnlyCurrent) return AskToSaveCurrentLabel(WithoutMessage);
  TDesignerTemplateList& list = Templates();
  for (int i = 0; i < list.Count(); ++i) {
    if (IsLabelSavedAt(i)) continue;
    if (WithoutMessage) return false;
    ShowOpenLabel(i);
    const bool answered = AskToSaveCurrentLabel(false);
    RefreshActionLists();
    if (!answered) return false;
  }
  return true;
}

// Names are collected only with print data per label; with shared data the list stays empty even
// when the result is true, because the data belongs to no single label. Labels that keep their
// data inside are not counted.
bool TfrmLabelDesigner::AnyOfDataToPrintWasModified(QStringList& LabelNameList) const {
  LabelNameList.clear();
  const TUserSettings* user = User();
  const TDesignerTemplateList& list = Templates();
  if (!user || !user->UseDifferentPrintDataForEachTemplate) {
    const TVisualLabel* label = CurrentLabel();
    if (label && label->StorePrintDataInLabel()) return false;
    const TImportContext* context = CurrentImportContext();
    return context && context->PrintDataChanged;
  }
  for (int i = 0; i < list.Count(); ++i)
    if (!list.Templates[i]->StorePrintDataInLabel() && list.ImportContexts[i]->PrintDataChanged)
      LabelNameList.append(list.Templates[i]->GetName());
  return !LabelNameList.isEmpty();
}

bool TfrmLabelDesigner::DataToPrintWasModified() const {
  const TImportContext* context = CurrentImportContext();
  return context && context->PrintDataChanged;
}

// Stops at the first error and returns its text. Contexts written before it are already marked
// unchanged, while the failed one and those after it keep their mark, so another call goes on with
// what is left.
QString TfrmLabelDesigner::SaveModifiedDataToPrint() {
  const TUserSettings* user = User();
  TDesignerTemplateList& list = Templates();
  if (user && user->UseDifferentPrintDataForEachTemplate) {
    for (int i = 0; i < list.Count(); ++i) {
      TImportContext& context = *list.ImportContexts[i];
      if (list.Templates[i]->StorePrintDataInLabel() || !context.PrintDataChanged) continue;
      const QString error = SavePrintDataToFile(context, true);
      if (!error.isEmpty()) return error;
      context.PrintDataChanged = false;
    }
    return {};
  }
  TImportContext* context = CurrentImportContext();
  if (!context || !context->PrintDataChanged) return {};
  const QString error = SavePrintDataToFile(*context, true);
  if (error.isEmpty()) context->PrintDataChanged = false;
  return error;
}

bool TfrmLabelDesigner::CheckAndSaveDataToPrint(bool OnlyCurrent) {
  const TUserSettings* user = User();
  // True means that the caller may go on. Nothing is asked when the user may not change data or
  // has switched off the saving of print data.
  if (!CanChangeData() || !user || !user->SaveDataToPrint) return true;
  QStringList names;
  TImportContext* context = CurrentImportContext();
  const TVisualLabel* label = CurrentLabel();
  // For a single label the context is tested here, which is why it can be used without another
  // test after a Save answer. The list of names is then empty and the question shows none.
  const bool ask =
      OnlyCurrent ? label && !label->StorePrintDataInLabel() && context && context->PrintDataChanged
                  : AnyOfDataToPrintWasModified(names);
  if (!ask) return true;
  QString text = GetLangConst(QStringLiteral("cMsg051"));
  QStringList quoted;
  for (const QString& name : names) quoted.append(Quoted(name));
  if (!names.isEmpty())
    text += QStringLiteral("\r\n\r\n") + GetLangConst(QStringLiteral("cMsg237")) +
            QStringLiteral(": ") + quoted.join(QStringLiteral(", "));
  const int answer = AskSaveQuestion(text, GetLangConst(QStringLiteral("cMsg109")), 60);
  if (answer == mrOk) {
    if (OnlyCurrent) {
      SavePrintDataToFile(*context, true);
      context->PrintDataChanged = false;
      RegisterUsage(QStringLiteral("SaveDataToPrintToFile:SaveOnYesAnswer"));
    } else {
      SaveModifiedDataToPrint();
    }
    return true;
  }
  if (answer == mrNo) {
    AddToLog(QStringLiteral("User chose not to save label print data. Labels: ") +
                 quoted.join(QStringLiteral(", ")),
             lmtWarn);
    return true;
  }
  return false;
}

// Modes and layout.

void TfrmLabelDesigner::ApplyEditMode(bool RefreshView) {
  // Brings panels and commands in line with the mode. The size limits are set before the height is
  // restored, because they depend on the mode and bound what the splitter can give to the bottom
  // panel.
  const bool edit = IsEditMode();
  panTemplateEdit->setVisible(edit);
  panTemplateShow->setVisible(!edit);
  UpdatePanelConstraints();
  RestoreBottomPanelHeight();
  if (fPanels) fPanels->ModeChanged();
  if (RefreshView) RefreshLabelView();
  for (QAction* action : actmainmenubarTemplate->actions()) {
    const bool editOnly = action->property(kTagProperty).toInt() == kEditModeOnlyTag;
    // The same rule as in SetActionHandler plus the built mark, so a command looks the same
    // whether its handler came before or after the mode was applied.
    action->setVisible(action->property(kBuiltProperty).toBool() && (!editOnly || edit));
  }
  for (QAction* action : atbWelcome->actions()) {
    const bool editOnly = action->property(kTagProperty).toInt() == kEditModeOnlyTag;
    action->setVisible(action->property(kBuiltProperty).toBool() && (!editOnly || edit));
  }
}

// Chooses between the welcome panel, the message panel and the label itself. A missing label and
// one from a newer program share the message panel, but only the missing one gets the button, as
// another file is no remedy for a newer format.
void TfrmLabelDesigner::UpdateLabelAreaVisibility() {
  const TVisualLabel* label = CurrentLabel();
  panTemplate->setVisible(label != nullptr);
  // isHidden is used because isVisible would also be false when the window itself is not shown
  // yet.
  const bool welcomeWasVisible = !panWelcome_Top->isHidden();
  if (label) {
    const bool missing = label->IsLabelMissing();
    const bool newer = label->IsLabelNewerThanProgram();
    panMain->setVisible(!missing && !newer);
    panlabelNotFound->setVisible(missing || newer);
    btnlabelNotFound->setVisible(missing);
    if (missing) {
      FitControlWidthToText(btnlabelNotFound, Scaled(this, 24), false);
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
  // The splitter was hidden together with the label panel while the welcome panel was up, so its
  // limits and stored height are applied when the first label appears.
  if (welcomeWasVisible && label) {
    UpdatePanelConstraints();
    RestoreBottomPanelHeight();
  }
}

// The notice appears only when the surface shows dynamic data, the label uses fields, and there is
// no record or no current row to fill them. It stays away once the user has closed it and for
// missing labels.
void TfrmLabelDesigner::UpdateDynamicDataNotice() {
  const TVisualLabel* label = CurrentLabel();
  const TImportContext* context = CurrentImportContext();
  bool show = false;
  if (label && context && LabelDesigner && LabelDesigner->ShowDynamicData()) {
    const bool hasRecords = context->PrintData && context->PrintData->Count() > 0;
    if (!(label->DynamicData() && hasRecords))
      show = ShowNoRealDataPanel && !label->IsLabelMissing() &&
             !label->GetAllFieldsUsedInLabel().empty();
  }
  panNoRealData->setVisible(show);
}

QString TfrmLabelDesigner::LabelNotFoundText() const {
  return panlabelNotFound->isHidden() ? QString() : lbllabelNotFound->text();
}

// The view is refreshed first, because for a printer-language label that fills the text panel. For
// a meta label its structure is written there afterwards. If either fails, the error is logged and
// the normal panels are shown.
void TfrmLabelDesigner::UpdateLabelKindLayout() {
  timerRefreshTemplateView->stop();
  TVisualLabel* label = CurrentLabel();
  if (!label) return;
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
  for (QWidget* panel :
       {panEdit, panObjectEdit, panTools, panZoomToolbar, panTemplateRightPanel, panDesigns})
    panel->setVisible(normal);
  panTemplateType_PrinterLanguage->setVisible(!normal);
}

// Edit mode repaints the surface and, for a printer-language label, runs the script of the current
// design. View mode draws the whole label into a picture instead.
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
      try {
        if (design)
          EvaluateContent(design->Source->PrinterScript(),
                          label->DynamicData() ? label->DynamicData() : &empty, nullptr, ctUnknown,
                          nullptr, nullptr, result);
      } catch (const std::exception& e) {
        result.Val = QString();
        result.ErrS = QString::fromUtf8(e.what());
      }
      // A script error takes the place of the output, so the user reads the reason where the
      // result would be; an exception is shown in the same way.
      memoTemplateType_PrinterLanguage->setPlainText(result.ErrS.isEmpty() ? result.Val.toString()
                                                                           : result.ErrS);
    }
    return;
  }
  // View mode: the current design drawn to fit the preview.
  const QSize size = imgTemplatePreview->size().expandedTo(QSize(200, 120));
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(palette().color(QPalette::Window));
  if (!label->IsLabelMissing() && !label->IsLabelNewerThanProgram())
    label->RenderLabelPreviewOnCanvas(picture, size.width(), size.height(), label->DynamicData(),
                                      0xE1E1E1, false, true, 10);
  imgTemplatePreview->setPixmap(QPixmap::fromImage(picture));
}

// Keeps room for the label when a splitter is dragged. In edit mode the label area needs 230
// pixels at 96 dpi and 345 at 144. With a splitter 800 high and a handle of 5, the bottom panel
// may take 565 at 96 dpi. Before the layout has a size the result is not positive, and the limit
// is lifted.
void TfrmLabelDesigner::UpdatePanelConstraints() {
  const double scale = logicalDpiY() / 96.0;
  const int labelAreaMin = static_cast<int>((IsEditMode() ? 230 : 30) * scale);
  panLabelArea->setMinimumHeight(labelAreaMin);
  const int bottomMax = panMain->height() - panMain->handleWidth() - labelAreaMin;
  panBottom->setMaximumHeight(bottomMax > 0 ? bottomMax : QWIDGETSIZE_MAX);
  const int rightMax = panTemplateAndOblects->width() - panTemplateAndOblects->handleWidth() -
                       static_cast<int>(450 * scale);
  panTemplateRightPanel->setMaximumWidth(rightMax > 0 ? rightMax : QWIDGETSIZE_MAX);
}

// Edit mode stores the height of the print data, view mode the height of the preview, so the
// bottom part is what remains. With 700 available and a preview of 400 the sizes are 400 and 300.
// Negative results become 0.
void TfrmLabelDesigner::RestoreBottomPanelHeight() {
  const TUserSettings* user = User();
  if (!user) return;
  const int total = panMain->height() - panMain->handleWidth();
  const int bottom = IsEditMode() ? static_cast<int>(user->Designer_PrintDataHeight)
                                  : total - user->Designer_PreviewHeight;
  // Before the first layout there is no height to divide. The sizes then serve as proportions,
  // with 400 standing in for the label area.
  if (total <= 0) {
    panMain->setSizes({400, std::max(bottom, 0)});
    return;
  }
  panMain->setSizes({std::max(total - bottom, 0), std::max(bottom, 0)});
}

// Heights are kept only while the splitter is in use with a label; without one they say nothing
// about the user's choice and would overwrite the stored value. The current mode decides which
// setting is written.
void TfrmLabelDesigner::SaveBottomPanelHeight() {
  TUserSettings* user = User();
  if (!user || panMain->isHidden() || panMain->height() <= 0 || !CurrentLabel()) return;
  if (IsEditMode())
    user->Designer_PrintDataHeight = static_cast<quint32>(panBottom->height());
  else
    user->Designer_PreviewHeight = panTemplateShow->height();
}

// In view mode the preview height is applied again, so that the print data takes up the
// difference, and the picture is drawn for the new size. In edit mode the splitter's stretch
// factors do the work.
void TfrmLabelDesigner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdatePanelConstraints();
  if (!IsEditMode()) {
    RestoreBottomPanelHeight();
    RefreshLabelView();
  }
}

// Focus areas.

void TfrmLabelDesigner::ActivateEditorActions() {
  // Stopping the timer drops a delayed switch to this list, as it happens now. One list goes on
  // and the other off, so that just one of them answers to the keyboard.
  timerEnableEditorActions->stop();
  fActionListEditor.SetActive(true);
  fActionListPrintData.SetActive(false);
}

void TfrmLabelDesigner::ActivatePrintDataActions() {
  timerEnablePrintDataActions->stop();
  fActionListPrintData.SetActive(true);
  fActionListEditor.SetActive(false);
}

void TfrmLabelDesigner::RefreshActionLists() {
  // Each list is active once, ending in the present state.
  const bool editorSuspended = !fActionListEditor.Active();
  timerEnableEditorActions->setInterval(editorSuspended ? 100 : 200);
  timerEnablePrintDataActions->setInterval(editorSuspended ? 200 : 100);
  timerEnableEditorActions->start();
  timerEnablePrintDataActions->start();
}

// The signal comes for the whole application, with no widget when the focus leaves it. Widgets
// outside this window, such as those of a dialog, leave the active list as it was.
void TfrmLabelDesigner::ShowFocusAreaOf(QWidget* widget) {
  if (!widget || !isAncestorOf(widget)) return;
  if (panBottom->isAncestorOf(widget))
    ActivatePrintDataActions();
  else if (panTemplateEdit_Top->isAncestorOf(widget) || panWelcome_Top->isAncestorOf(widget) ||
           panTemplateEdit->isAncestorOf(widget))
    ActivateEditorActions();
}

// Covers clicks on the watched panels that move no focus and so do not reach ShowFocusAreaOf. The
// event is only observed and goes on to its widget as usual.
bool TfrmLabelDesigner::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
    if (watched == panBottom)
      ActivatePrintDataActions();
    else if (watched == tabctrlTemplates || watched == panTemplateEdit_Top ||
             watched == panWelcome_Top || watched == panTemplateEdit || watched == panEdit)
      ActivateEditorActions();
  }
  return QWidget::eventFilter(watched, event);
}

// Handles the program's own messages by code. A code without a case here is still reported as
// handled and does not reach the base class.
bool TfrmLabelDesigner::event(QEvent* event) {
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

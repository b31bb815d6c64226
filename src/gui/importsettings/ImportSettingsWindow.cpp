/*
 * Runs the modal editor for a set of import settings: a section tree selects a page in a stack,
 * and the first page holds the data source tabs with their inner pages. LoadControlsFromSettings
 * copies the settings to the controls and StoreControlsToSettings copies them back, into whichever
 * source is current. The tab bar, the Items list and the current index must stay in step, and
 * tabEvents_ and controlEvents_ mute the handlers while code changes the widgets. Pages reach the
 * window through hooks, and OK and Apply share one save step.
 */
#include "gui/importsettings/ImportSettingsWindow.h"

#include "gui/importsettings/ConnectionPage.h"
#include "gui/importsettings/ImportSettingsContext.h"
#include "gui/importsettings/MultiSourcePage.h"
#include "gui/importsettings/PageHelpers.h"
#include "gui/importsettings/TestImportPage.h"
#include "gui/importsettings/pages/BatchPrintingPage.h"
#include "gui/importsettings/pages/DataFieldsPage.h"
#include "gui/importsettings/pages/ImportSettingsActions.h"
#include "gui/importsettings/pages/LabelPrintDataPage.h"
#include "gui/importsettings/pages/ReadingPage.h"

#include "foundation/CodePages.h"
#include "foundation/Conversions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/TextUtils.h"
#include "foundation/UserInteraction.h"
#include "model/settings/UsageInfo.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kp {

namespace {

// Callers test the result for null and then skip whatever needs a kind.
const TAllImportSettingsTypes* Kinds() { return AllImportSettingsTypesMain(); }

const char* const kDataSourcesSection = "tsSources";

}  // namespace

// Life cycle.

TResult TfrmImportSettings::Execute(TImportSettings* aImportSettings, QString& aLocation,
                                    QWidget* owner, const TDataRec* aDataRec,
                                    bool aGotoBatchPrintingTab) {
  // ErrS carries a load error or the cancel text. Val is set only when the user accepted and the
  // data fields or sources were marked as changed.
  TResult result;
  result.CLear();
  QString loadError;
  // The constructor reports a failed load through loadError. In that case it has built no
  // controls, so the window must not be run.
  TfrmImportSettings window(aImportSettings, aLocation, owner, aDataRec, aGotoBatchPrintingTab,
                            loadError);
  if (!loadError.isEmpty()) {
    result.ErrS = loadError;
    return result;
  }
  if (window.exec() != QDialog::Accepted)
    result.ErrS = kOperationCanceledByUser;
  else if (window.state_.IsDataFieldsChanged)
    result.Val = QStringLiteral("AreDataFieldsChanged");
  // Runs whatever the dialog's result, so after Cancel the caller of a shared item also gets the
  // location the settings now hold.
  if (!aImportSettings) aLocation = window.Settings().Location;
  return result;
}

// Works in one of two modes. With aImportSettings the caller's object is edited in place; without
// it the window owns the object and reads it from aLocation. Elsewhere a non-null ownSettings_ is
// what marks the second mode.
TfrmImportSettings::TfrmImportSettings(TImportSettings* aImportSettings, const QString& aLocation,
                                       QWidget* owner, const TDataRec* aDataRec,
                                       bool aGotoBatchPrintingTab, QString& loadError)
    : QDialog(owner), gotoBatchPrintingTab_(aGotoBatchPrintingTab) {
  loadError.clear();
  if (aImportSettings) {
    state_.ImportSettings = aImportSettings;
    // The copy is taken before a page can write to the caller's object, so it keeps the values
    // from the time the window opened.
    origSettings_ = std::make_unique<TImportSettings>(aImportSettings->OwnerTemplate());
    origSettings_->Assign(*aImportSettings);
    state_.OrigImportSettings = origSettings_.get();
  } else {
    ownSettings_ = std::make_unique<TImportSettings>();
    ownSettings_->Location = aLocation;
    state_.ImportSettings = ownSettings_.get();
    // The text after the last slash decides between new and existing: "a/b/" gives an empty name
    // and a new item, "a/b/x.json" gives "x.json" and is loaded. Without a slash lastIndexOf is
    // -1, so the whole text is the name.
    const QString fileName = aLocation.mid(aLocation.lastIndexOf(u'/') + 1);
    state_.IsNewElement = fileName.isEmpty();
    if (!state_.IsNewElement) {
      loadError = ownSettings_->LoadFromFile(aLocation);
      if (!loadError.isEmpty()) return;
    } else {
      // No file supplies an identity here, so a new item gets a fresh one.
      ownSettings_->Guid = NewGUIDText();
    }
  }
  state_.DataRec = aDataRec;
  // Comes last because the pages created in it receive state_, which has to be filled by then.
  FormCreate();
}

// Left to Qt, the child widgets would be deleted in the base class destructor, after this class's
// members are gone. Deleting the direct children here takes their own children along while the
// settings and the state still exist.
TfrmImportSettings::~TfrmImportSettings() {
  // The pages hold the state; they go before it.
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void TfrmImportSettings::FormCreate() {
  setObjectName(QStringLiteral("frmImportSettings"));
  setWindowTitle(QStringLiteral("Import settings"));
  BuildLayout();
  // Only a shared item has a name of its own to edit; for the caller's settings the name row stays
  // hidden.
  const bool shared = ownSettings_ != nullptr;
  lblSettingsName->setVisible(shared);
  edSettingsName->setVisible(shared);
  if (shared) edSettingsName->setText(Settings().Name());
  btnOK->setText(shared ? LangConst("cMsg021") : QStringLiteral("OK"));
  // Closing a source only starts this timer. The removal then runs from the event loop, after the
  // tab bar's close signal has returned, so the tab is not removed inside its own signal.
  timerAfterRemovImportSettings = new QTimer(this);
  timerAfterRemovImportSettings->setSingleShot(true);
  timerAfterRemovImportSettings->setInterval(100);
  connect(timerAfterRemovImportSettings, &QTimer::timeout, this,
          &TfrmImportSettings::RemoveCurrentDataSource);
  resize(1000, 680);
  // Follows resize, so the default size stands when no placement hook is installed.
  if (const auto& restore = ImportSettingsContext().RestorePlacement) restore(*this, objectName());
}

// Keeps three indexes aligned: tree item n in sectionItems_ shows page n of pcTop, and that page
// is entry n - 1 of sectionPages_, since "Data sources" has no slot there. Adding to one of them
// without the others would make SectionChanged show the wrong page.
void TfrmImportSettings::BuildLayout() {
  auto* layout = new QVBoxLayout(this);

  auto* nameRow = new QHBoxLayout;
  edSettingsName = new QLineEdit(this);
  edSettingsName->setObjectName(QStringLiteral("edSettingsName"));
  lblSettingsName = new QLabel(QStringLiteral("Name:"), this);
  lblSettingsName->setObjectName(QStringLiteral("lblSettingsName"));
  lblSettingsName->setBuddy(edSettingsName);
  nameRow->addWidget(lblSettingsName);
  nameRow->addWidget(edSettingsName, 1);
  layout->addLayout(nameRow);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("splitterSections"));
  tvSections = new QTreeWidget(splitter);
  tvSections->setObjectName(QStringLiteral("tvSections"));
  tvSections->setHeaderHidden(true);
  tvSections->setRootIsDecorated(false);
  tvSections->setIndentation(14);
  tvSections->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The filter lets the window see the tree gain and lose focus, which changes the selection
  // colour.
  tvSections->installEventFilter(this);
  pcTop = new QStackedWidget(splitter);
  pcTop->setObjectName(QStringLiteral("pcTop"));
  splitter->addWidget(tvSections);
  splitter->addWidget(pcTop);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({190, 800});
  layout->addWidget(splitter, 1);

  auto* first = new QTreeWidgetItem(tvSections, {QStringLiteral("Data sources")});
  // The item's user data holds the section's object name; parent lookup and section enabling find
  // nodes by it, not by the caption.
  first->setData(0, Qt::UserRole, QString::fromLatin1(kDataSourcesSection));
  sectionItems_.push_back(first);
  tsSources = BuildSourcesPage();
  pcTop->addWidget(tsSources);
  for (const TImportSettingsPageRow& row : ImportSettingsPageTable()) {
    if (row.place != ippSection) continue;
    TImportSettingsPage* page = row.make(state_, pcTop);
    page->setObjectName(QString::fromLatin1(row.objectName));
    // Hooks go only to pages built on TPageBase; for another page the cast gives null and it does
    // without them.
    if (auto* base = dynamic_cast<TPageBase*>(page)) base->Hooks = PageHooks();
    page->OnChanged = [this](bool dataFields) { PageChanged(dataFields); };
    pcTop->addWidget(page);
    // Keeping the row's address is sound because the table is a static that outlives the window.
    sectionPages_.push_back({&row, page});
    QTreeWidgetItem* parent = nullptr;
    // Searches the items made so far, so a parent must come earlier in the table. When none
    // matches, the section becomes a top node.
    if (row.parentSection)
      for (QTreeWidgetItem* item : sectionItems_)
        if (item->data(0, Qt::UserRole).toString() == QLatin1String(row.parentSection))
          parent = item;
    auto* item = parent ? new QTreeWidgetItem(parent, {row.caption})
                        : new QTreeWidgetItem(tvSections, {row.caption});
    item->setData(0, Qt::UserRole, QString::fromLatin1(row.objectName));
    sectionItems_.push_back(item);
    if (auto* multi = dynamic_cast<TMultiSourcePage*>(page)) multiSourcePage_ = multi;
    if (auto* test = dynamic_cast<TTestImportPage*>(page)) testImportPage_ = test;
  }
  // A test import works on the settings, not the controls, so its page gets a way to store the
  // controls and to load them again. The tabs are not rebuilt on that load.
  if (testImportPage_) {
    testImportPage_->Hooks.StoreControlsToSettings = [this] { StoreControlsToSettings(); };
    testImportPage_->Hooks.LoadControlsFromSettings = [this] { LoadControlsFromSettings(false); };
  }
  tvSections->expandAll();
  // Connected once the items and pages exist, because the handler indexes both.
  connect(tvSections, &QTreeWidget::currentItemChanged, this, &TfrmImportSettings::SectionChanged);
  PaintSectionSelection(false);

  auto* bottom = new QHBoxLayout;
  bottom->setObjectName(QStringLiteral("panBottom"));
  btnActions = new QToolButton(this);
  btnActions->setObjectName(QStringLiteral("btnActions"));
  btnActions->setText(QStringLiteral("Actions"));
  btnActions->setPopupMode(QToolButton::InstantPopup);
  btnUserGuide = new QPushButton(QStringLiteral("User guide"), this);
  btnUserGuide->setObjectName(QStringLiteral("btnUserGuide"));
  // Buttons in a QDialog are auto-default unless told otherwise, and plain Enter in a field would
  // press one. With this off on the bottom buttons, they answer to a click or to the shortcuts set
  // below.
  btnUserGuide->setAutoDefault(false);
  btnApply = new QPushButton(QStringLiteral("Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->setToolTip(QStringLiteral("Apply (Ctrl+Enter)"));
  btnApply->setAutoDefault(false);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setToolTip(QStringLiteral("Shift+Enter"));
  btnOK->setAutoDefault(false);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  bottom->addWidget(btnActions);
  bottom->addWidget(btnUserGuide);
  bottom->addStretch(1);
  bottom->addWidget(btnApply);
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  layout->addLayout(bottom);
  BuildActionsMenu();

  connect(btnOK, &QPushButton::clicked, this, &TfrmImportSettings::OK);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnApply, &QPushButton::clicked, this, &TfrmImportSettings::Apply);
  connect(btnUserGuide, &QPushButton::clicked, this, [this] {
    if (const auto& open = ImportSettingsContext().OpenUserGuide)
      open(QStringLiteral("import-data"), this);
  });
  // Return and the keypad's Enter are separate keys in Qt, so both combinations are registered for
  // each of them.
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* ok = new QShortcut(QKeySequence(Qt::SHIFT | key), this);
    connect(ok, &QShortcut::activated, this, &TfrmImportSettings::OK);
    auto* apply = new QShortcut(QKeySequence(Qt::CTRL | key), this);
    connect(apply, &QShortcut::activated, this, &TfrmImportSettings::Apply);
  }
  // Keyboard steps through the sections.
  auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
  // Goes to the next section that can be selected and does nothing past the last. From "Data
  // sources" (row 0) with the multi-source node (row 1) disabled, the step lands on "Label print
  // data" (row 2).
  connect(next, &QShortcut::activated, this, [this] {
    for (int row = CurrentSection() + 1; row < static_cast<int>(sectionItems_.size()); ++row)
      if (IsSectionEnabled(row)) return ShowSection(row);
  });
  auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
  connect(previous, &QShortcut::activated, this, [this] {
    for (int row = CurrentSection() - 1; row >= 0; --row)
      if (IsSectionEnabled(row)) return ShowSection(row);
  });
}

QWidget* TfrmImportSettings::BuildSourcesPage() {
  auto* page = new QWidget(pcTop);
  page->setObjectName(QString::fromLatin1(kDataSourcesSection));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  tabctrlImportSettings = new QTabBar(page);
  tabctrlImportSettings->setObjectName(QStringLiteral("tabctrlImportSettings"));
  tabctrlImportSettings->setTabsClosable(true);
  tabctrlImportSettings->setMovable(true);
  tabctrlImportSettings->setExpanding(false);
  tabctrlImportSettings->setDocumentMode(true);
  tabctrlImportSettings->setElideMode(Qt::ElideNone);
  tabctrlImportSettings->setStyleSheet(QStringLiteral(
      "QTabBar::tab { min-height: 21px; padding: 2px 8px; background: palette(midlight); }"
      "QTabBar::tab:selected { background: palette(base); font-weight: bold; }"));
  // The add tab stays last, so tab i stands for Items[i] and the add tab's index equals the number
  // of sources. Much of the tab code relies on this.
  const int add = tabctrlImportSettings->addTab(QStringLiteral("+"));
  tabctrlImportSettings->setTabToolTip(add, QStringLiteral("Click to add a data source."));
  // setTabsClosable gives new tabs a close button, and the add tab must not have one.
  tabctrlImportSettings->setTabButton(add, QTabBar::RightSide, nullptr);
  layout->addWidget(tabctrlImportSettings);
  connect(tabctrlImportSettings, &QTabBar::currentChanged, this, &TfrmImportSettings::TabChanged);
  connect(tabctrlImportSettings, &QTabBar::tabMoved, this, &TfrmImportSettings::TabMoved);
  // With no sources the add tab is already current, so clicking it raises no currentChanged. This
  // handler adds the source in that case; otherwise TabChanged does.
  connect(tabctrlImportSettings, &QTabBar::tabBarClicked, this, [this](int index) {
    if (Settings().Items.empty() && index == tabctrlImportSettings->count() - 1) AddDataSource();
  });
  // The close step works on the current source, so a request for another tab is ignored rather
  // than removing the wrong one.
  connect(tabctrlImportSettings, &QTabBar::tabCloseRequested, this, [this](int index) {
    if (index == state_.GetCurrentDataSourceIndex()) CloseCurrentDataSource();
  });

  panMain = new QWidget(page);
  panMain->setObjectName(QStringLiteral("panMain"));
  auto* main = new QVBoxLayout(panMain);
  auto* top = new QHBoxLayout;
  edName = new QLineEdit(panMain);
  edName->setObjectName(QStringLiteral("edName"));
  auto* nameLabel = new QLabel(QStringLiteral("&Name:"), panMain);
  nameLabel->setBuddy(edName);
  LinkLabel2 = new QPushButton(QStringLiteral("Set from source type"), panMain);
  LinkLabel2->setObjectName(QStringLiteral("LinkLabel2"));
  LinkLabel2->setFlat(true);
  LinkLabel2->setAutoDefault(false);
  LinkLabel2->setCursor(Qt::PointingHandCursor);
  LinkLabel2->setStyleSheet(QStringLiteral("color: #0066CC; text-decoration: underline;"));
  cboxImportSettingsType = new QComboBox(panMain);
  cboxImportSettingsType->setObjectName(QStringLiteral("cboxImportSettingsType"));
  auto* kindLabel = new QLabel(QStringLiteral("Source &type:"), panMain);
  kindLabel->setBuddy(cboxImportSettingsType);
  btnSourceActions = new QToolButton(panMain);
  btnSourceActions->setObjectName(QStringLiteral("btnSourceActions"));
  btnSourceActions->setText(QStringLiteral("Actions"));
  btnSourceActions->setPopupMode(QToolButton::InstantPopup);
  auto* sourceMenu = new QMenu(btnSourceActions);
  btnSourceActions->setMenu(sourceMenu);
  // Rebuilt at each opening, since what can be copied may have changed. The controls are stored
  // first so that the actions see what has just been typed.
  connect(sourceMenu, &QMenu::aboutToShow, this, [this, sourceMenu] {
    sourceMenu->clear();
    StoreControlsToSettings();
    const bool canCopy = Actions().CanCopy();
    QAction* copy = sourceMenu->addAction(QStringLiteral("Copy data source settings to clipboard"));
    copy->setObjectName(QStringLiteral("actCopySettingsToClipboard"));
    copy->setEnabled(canCopy);
    connect(copy, &QAction::triggered, this, [this] { Actions().CopySourceToClipboard(); });
    QAction* paste =
        sourceMenu->addAction(QStringLiteral("Paste data source settings from clipboard"));
    paste->setObjectName(QStringLiteral("actPasteSettingsFromClipboard"));
    paste->setEnabled(canCopy);
    connect(paste, &QAction::triggered, this, [this] { Actions().PasteSourceFromClipboard(); });
  });
  top->addWidget(nameLabel);
  top->addWidget(edName, 1);
  top->addWidget(LinkLabel2);
  top->addSpacing(12);
  top->addWidget(kindLabel);
  top->addWidget(cboxImportSettingsType, 1);
  top->addWidget(btnSourceActions);
  main->addLayout(top);

  pctrlDataLoadMain = new QTabWidget(panMain);
  pctrlDataLoadMain->setObjectName(QStringLiteral("pctrlDataLoadMain"));
  // Tab i of pctrlDataLoadMain is sourcePages_[i], as both are filled in this loop.
  // UpdateControlsVisibility uses one index for both.
  for (const TImportSettingsPageRow& row : ImportSettingsPageTable()) {
    if (row.place != ippSource) continue;
    TImportSettingsPage* sourcePage = row.make(state_, pctrlDataLoadMain);
    sourcePage->setObjectName(QString::fromLatin1(row.objectName));
    if (auto* base = dynamic_cast<TPageBase*>(sourcePage)) base->Hooks = PageHooks();
    sourcePage->OnChanged = [this](bool dataFields) { PageChanged(dataFields); };
    pctrlDataLoadMain->addTab(sourcePage, row.caption);
    sourcePages_.push_back({&row, sourcePage});
    if (auto* connection = dynamic_cast<TConnectionPage*>(sourcePage)) connectionPage_ = connection;
  }
  // The connection page can start the same kind change, reread question, store and load steps as
  // the window's own controls.
  if (connectionPage_) {
    connectionPage_->Hooks.KindChanged = [this] { SourceKindChanged(); };
    connectionPage_->Hooks.AskToReadDataFieldsFromSource = [this] {
      AskToReadDataFieldsFromSource();
    };
    connectionPage_->Hooks.StoreControlsToSettings = [this] { StoreControlsToSettings(); };
    connectionPage_->Hooks.LoadControlsFromSettings = [this] { LoadControlsFromSettings(false); };
  }
  main->addWidget(pctrlDataLoadMain, 1);
  layout->addWidget(panMain, 1);

  // textEdited fires for typing only, not for setText, so loading another source does not write
  // its name back through here.
  connect(edName, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (TImportDataSource* source = state_.GetCurrentDataSource()) source->Name = text;
    UpdateCurrentTabCaption();
  });
  connect(LinkLabel2, &QPushButton::clicked, this, [this] {
    // setText raises no textEdited, so the source's name and the tab caption are updated by hand.
    edName->setText(cboxImportSettingsType->currentText());
    if (TImportDataSource* source = state_.GetCurrentDataSource()) source->Name = edName->text();
    UpdateCurrentTabCaption();
  });
  // activated comes from a choice by the user; selecting an entry from code while loading does not
  // raise it.
  connect(cboxImportSettingsType, &QComboBox::activated, this, [this] { SourceKindChanged(); });
  return page;
}

void TfrmImportSettings::BuildActionsMenu() {
  auto* menu = new QMenu(btnActions);
  menu->setObjectName(QStringLiteral("pmenuActions"));
  btnActions->setMenu(menu);
  // An empty function leaves the entry visible but disabled, so a missing hook shows as a greyed
  // item.
  const auto add = [&](const char* name, const QString& caption, std::function<void()> run) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (run)
      connect(action, &QAction::triggered, this, std::move(run));
    else
      action->setEnabled(false);
    return action;
  };
  // Whether the two label entries are enabled is decided here, once per window, so the hooks have
  // to be installed before the window is created.
  const TImportSettingsContext& context = ImportSettingsContext();
  // Copying from a label takes the settings of the label picked in the catalogue.
  add("actCopyFromATemplate", QStringLiteral("Copy from a label"),
      context.CopyImportSettingsFromLabel ? std::function<void()>([this] {
        // Storing first gives the hook the settings as typed. When it returns false nothing was
        // copied, and the controls and the current source stay as they are.
        StoreControlsToSettings();
        if (!ImportSettingsContext().CopyImportSettingsFromLabel(Settings(), this)) return;
        state_.IsDataFieldsChanged = true;
        // The copied settings may have fewer sources than before, so the old index cannot be kept.
        // The first source becomes current, or none, and the tabs are rebuilt to match.
        state_.CurrentImportSettingsIndex = Settings().Items.empty() ? -1 : 0;
        LoadControlsFromSettings(true);
      })
                                          : std::function<void()>());
  add("actSaveToTemplates", QStringLiteral("Save to labels"),
      context.SaveImportSettingsToLabels ? std::function<void()>([this] {
        // Without this the labels would receive the values from the last store instead of those on
        // screen.
        StoreControlsToSettings();
        ImportSettingsContext().SaveImportSettingsToLabels(Settings(), this);
      })
                                         : std::function<void()>());
  menu->addSeparator();
  // Restore, copy and paste are the pages' actions; the actions write the controls back and
  // load them again themselves.
  add("actRestoreFromHistory", QStringLiteral("Restore from history..."), [this] {
    StoreControlsToSettings();
    Actions().RestoreFromHistory();
  });
  menu->addSeparator();
  add("actCopyToClipboard", QStringLiteral("Copy to clipboard"),
      [this] { Actions().CopyToClipboard(); });
  add("actPasteFromClipboard", QStringLiteral("Paste from clipboard"), [this] {
    StoreControlsToSettings();
    state_.CurrentImportSettingsIndex = 0;  // the first source of the pasted settings
    Actions().PasteFromClipboard();
  });
  menu->addSeparator();
  // Restore while linked to a shared file, copy with a data source.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    // Checked at each opening, because the data sources and the link to a shared file can change
    // while the window is open. The entries are found by object name.
    for (QAction* action : menu->actions()) {
      if (action->objectName() == QLatin1String("actRestoreFromHistory"))
        action->setEnabled(Actions().CanRestoreFromHistory());
      if (action->objectName() == QLatin1String("actCopyToClipboard"))
        action->setEnabled(Actions().CanCopy());
    }
  });
}

// Makes a new helper for each use, so none is kept between menu openings; its hooks lead back to
// this window.
TImportSettingsActions TfrmImportSettings::Actions() {
  return TImportSettingsActions(state_, PageHooks(), this);
}

// A widget can be shown more than once; FormActivate lets only the first time through.
void TfrmImportSettings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

// accept and reject both end here, so the placement is saved however the window closes, and while
// it still has its size and position on screen.
void TfrmImportSettings::done(int result) {
  if (const auto& save = ImportSettingsContext().SavePlacement) save(*this, objectName());
  RegisterUsage(objectName() + QStringLiteral("::close"));
  QDialog::done(result);
}

void TfrmImportSettings::FormActivate() {
  // A second run would put the user back on the first tab and clear the change mark.
  if (!firstActivate_) return;
  firstActivate_ = false;
  RegisterUsage(objectName() + QStringLiteral("::show"));
  UpdateTabCloseButton();
  pcTop->setCurrentIndex(0);
  pctrlDataLoadMain->setCurrentIndex(0);
  // The wanted tab is found by object name, so its place in the table may change. The stack
  // already shows page 0, which holds these tabs.
  if (gotoBatchPrintingTab_)
    for (int i = 0; i < pctrlDataLoadMain->count(); ++i)
      if (pctrlDataLoadMain->widget(i)->objectName() == QLatin1String("tsBatchPrinting"))
        pctrlDataLoadMain->setCurrentIndex(i);
  // While this is off SourceKindChanged returns at once, so filling the list does not count as a
  // change of kind.
  controlEvents_ = false;
  cboxImportSettingsType->clear();
  // An entry carries the address of its kind. StoreControlsToSettings casts it back and loading
  // looks the entry up by it, so the kinds must outlive the window.
  if (const TAllImportSettingsTypes* kinds = Kinds())
    for (const auto& kind : kinds->Items)
      cboxImportSettingsType->addItem(kind->Caption,
                                      QVariant::fromValue(static_cast<const void*>(kind.get())));
  cboxImportSettingsType->setCurrentIndex(0);
  controlEvents_ = true;
  state_.CurrentImportSettingsIndex = Settings().Items.empty() ? -1 : 0;
  LoadControlsFromSettings(true);
  tvSections->setCurrentItem(sectionItems_.front());
  tvSections->setFocus();
  // Cleared after the first load, so that only later changes reach the result of Execute.
  state_.IsDataFieldsChanged = false;
}

// Only watches: the events go on to the base class, and the tree handles its focus as usual.
bool TfrmImportSettings::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tvSections) {
    if (event->type() == QEvent::FocusIn) PaintSectionSelection(true);
    if (event->type() == QEvent::FocusOut) PaintSectionSelection(false);
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmImportSettings::PaintSectionSelection(bool focused) {
  tvSections->setStyleSheet(
      QStringLiteral("QTreeWidget::item { padding: 3px 2px; }"
                     "QTreeWidget::item:selected { background: %1; color: black; }")
          .arg(QLatin1String(focused ? "#D3E9FE" : "#D3D3D3")));
}

// Moving values between the settings and the controls.

void TfrmImportSettings::LoadControlsFromSettings(bool aRebuildTabs) {
  // Pass true when the list of sources was replaced as a whole. Pass false when the caller has
  // already brought the tab bar in line, or when only values changed.
  TImportSettings& settings = Settings();
  const bool hasSources = !settings.Items.empty();
  panMain->setVisible(hasSources);
  if (aRebuildTabs) RebuildDataSourceTabs();
  // The last tab is the add tab; when it stands alone it shows a full text in place of the plus
  // sign.
  const int add = tabctrlImportSettings->count() - 1;
  tabctrlImportSettings->setTabText(
      add, tabctrlImportSettings->count() == 1 ? LangConst("cMsg598") : QStringLiteral("+"));
  // Section pages are loaded even with no source, since they show the settings as a whole. Only
  // the source controls are skipped below.
  for (const TPageSlot& slot : sectionPages_) slot.page->LoadControls();
  if (!hasSources) {
    UpdateControlsVisibility();
    return;
  }
  controlEvents_ = false;
  if (TImportDataSource* source = state_.GetCurrentDataSource()) {
    edName->setText(source->Name);
    // A source without a kind is given the office kind here, which writes to the settings during a
    // load. The combo box and the visibility rules then have a kind to work from.
    if (!source->ImportSettingsType() && Kinds()) source->SetImportSettingsType(Kinds()->edtOffice);
    // findData gives -1 for a kind that is not in the list, and max turns that into entry 0.
    const int entry = cboxImportSettingsType->findData(
        QVariant::fromValue(static_cast<const void*>(source->ImportSettingsType())));
    cboxImportSettingsType->setCurrentIndex(std::max(entry, 0));
    for (const TPageSlot& slot : sourcePages_) slot.page->LoadControls();
  }
  controlEvents_ = true;
  // Runs after the kind has been settled above, because the rules depend on it.
  UpdateControlsVisibility();
  UpdateCurrentTabCaption();
}

// Writes into the source that state_ names at this moment, so call it before changing the current
// index. With no source only the section pages are stored. The kind is set before the source pages
// write their values.
void TfrmImportSettings::StoreControlsToSettings() {
  for (const TPageSlot& slot : sectionPages_) slot.page->StoreControls();
  TImportDataSource* source = state_.GetCurrentDataSource();
  if (!source) return;
  // With an empty list currentData is an invalid QVariant and the pointer is null; the source then
  // keeps the kind it has.
  const auto* kind = static_cast<const TImportSettingsType*>(
      cboxImportSettingsType->currentData().value<const void*>());
  if (kind) source->SetImportSettingsType(kind);
  // While typing, the name is kept as entered; here the outer spaces go, so " Orders " is stored
  // as "Orders".
  source->Name = edName->text().trimmed();
  for (const TPageSlot& slot : sourcePages_) slot.page->StoreControls();
}

// Data source tabs.

void TfrmImportSettings::RebuildDataSourceTabs() {
  // Removing tabs shifts the current one and would make TabChanged switch sources, so its events
  // are muted. Tabs are removed from the front until only the add tab is left, and each insertion
  // then pushes that tab further right.
  tabEvents_ = false;
  while (tabctrlImportSettings->count() > 1) tabctrlImportSettings->removeTab(0);
  const auto& items = Settings().Items;
  for (size_t i = 0; i < items.size(); ++i)
    tabctrlImportSettings->insertTab(static_cast<int>(i), items[i]->Name);
  // Without a current source the add tab is selected, which here shows that there is nothing to
  // edit.
  const int current = state_.GetCurrentDataSourceIndex();
  tabctrlImportSettings->setCurrentIndex(current >= 0 ? current
                                                      : tabctrlImportSettings->count() - 1);
  tabEvents_ = true;
  UpdateTabCloseButton();
}

void TfrmImportSettings::UpdateCurrentTabCaption() {
  if (const TImportDataSource* source = state_.GetCurrentDataSource())
    tabctrlImportSettings->setTabText(state_.GetCurrentDataSourceIndex(), source->Name);
}

// Shows the close button on the current source's tab only, matching the handler that ignores close
// requests for other tabs. The add tab has no button, so the loop passes over it.
void TfrmImportSettings::UpdateTabCloseButton() {
  const bool any = !Settings().Items.empty();
  const int current = tabctrlImportSettings->currentIndex();
  const int add = tabctrlImportSettings->count() - 1;
  for (int i = 0; i < tabctrlImportSettings->count(); ++i)
    if (QWidget* button = tabctrlImportSettings->tabButton(i, QTabBar::RightSide)) {
      button->setToolTip(LangConst("cMsg556"));
      button->setVisible(any && i == current && i != add);
    }
}

// Makes the source at index current in the state, the tab bar and the controls; -1 stands for no
// source and selects the add tab.
void TfrmImportSettings::SelectDataSource(int index) {
  // The order is essential: going from source 0 to 2, the controls still hold the values of 0.
  // Were the index changed first, the store would write them into source 2. When the index is
  // unchanged the controls are simply loaded again, without a store.
  if (index != state_.CurrentImportSettingsIndex) {
    StoreControlsToSettings();
    state_.CurrentImportSettingsIndex = index;
  }
  // Muted so that selecting the tab does not call back into this method through TabChanged.
  tabEvents_ = false;
  tabctrlImportSettings->setCurrentIndex(index >= 0 ? index : tabctrlImportSettings->count() - 1);
  tabEvents_ = true;
  UpdateTabCloseButton();
  LoadControlsFromSettings(false);
}

void TfrmImportSettings::AddDataSource() {
  TImportSettings& settings = Settings();
  // The source is given the settings it belongs to; the list takes ownership below.
  auto source = std::make_unique<TImportDataSource>(&settings);
  if (const TAllImportSettingsTypes* kinds = Kinds()) {
    source->SetImportSettingsType(kinds->edtOffice);
    source->Name = kinds->edtOffice->Caption;
  }
  settings.Items.push_back(std::move(source));
  state_.IsDataFieldsChanged = true;
  const int index = static_cast<int>(settings.Items.size()) - 1;
  tabEvents_ = false;
  // The new index is the add tab's old place: with two sources the tabs are 0, 1 and "+" at 2, and
  // after inserting at 2 the "+" is at 3. Events are muted because the insertion can shift the
  // current tab.
  tabctrlImportSettings->insertTab(index, settings.Items.back()->Name);
  tabEvents_ = true;
  SelectDataSource(index);
}

void TfrmImportSettings::TabChanged(int index) {
  if (!tabEvents_) return;
  const int add = tabctrlImportSettings->count() - 1;
  if (index == add) {
    // With no sources the add tab becomes current by itself, for example after the last source is
    // removed, and that must not add one. A real click is handled by tabBarClicked.
    if (Settings().Items.empty()) return;
    // The add tab never stays selected: it adds a source.
    tabEvents_ = false;
    // Goes back to the source in the controls before adding, so AddDataSource can store that
    // source's values as usual.
    tabctrlImportSettings->setCurrentIndex(state_.GetCurrentDataSourceIndex());
    tabEvents_ = true;
    AddDataSource();
    return;
  }
  if (index == state_.CurrentImportSettingsIndex) return;
  const bool dragging = isTabDragging_;
  isTabDragging_ = false;
  // The index changed because tabs moved, not because another source was chosen. The controls
  // already show the right source, so only the index is taken over, with no store or load. The
  // flag is used up by one change.
  if (dragging) {
    state_.CurrentImportSettingsIndex = index;
    UpdateTabCloseButton();
    return;
  }
  SelectDataSource(index);
}

// Brings Items into the order the tab bar already has.
void TfrmImportSettings::TabMoved(int from, int to) {
  if (!tabEvents_) return;
  auto& items = Settings().Items;
  const int count = static_cast<int>(items.size());
  if (from >= count || to >= count) {
    // Nothing moves past the last source, and the add tab stays last.
    tabEvents_ = false;
    // Puts the tab back: with two sources, a move from 1 to 2 is answered by a move from 2 to 1.
    // Events are muted because moveTab raises tabMoved again.
    tabctrlImportSettings->moveTab(to, from);
    tabEvents_ = true;
    return;
  }
  isTabDragging_ = true;
  // The pointer is taken out before its slot is erased, so the source itself survives the move.
  // Moving 0 to 1 in A, B, C gives B, A, C.
  auto moved = std::move(items[static_cast<size_t>(from)]);
  items.erase(items.begin() + from);
  items.insert(items.begin() + to, std::move(moved));
  // The dragged source stays the one in the controls.
  if (state_.CurrentImportSettingsIndex == from)
    state_.CurrentImportSettingsIndex = to;
  else if (state_.CurrentImportSettingsIndex == to)
    state_.CurrentImportSettingsIndex = from;
  // Stays set only if the tab bar's current index differs from the state's; TabChanged then adopts
  // that index instead of switching sources.
  isTabDragging_ = tabctrlImportSettings->currentIndex() != state_.CurrentImportSettingsIndex;
  // The filter lists of the multi-source page are filled again to follow the new order.
  FillFilterFieldLists();
  UpdateTabCloseButton();
}

void TfrmImportSettings::CloseCurrentDataSource() {
  const TImportDataSource* source = state_.GetCurrentDataSource();
  if (!source) return;
  // The message has a %s for the source's name, which goes in with quotes around it.
  const QString question =
      LangConst("cMsg142").replace(QStringLiteral("%s"), u'"' + source->Name + u'"');
  if (ShowQuestion(QString(), question, QString(), dbYesCancel, 60, 0, dtQuest) != mrOk) return;
  state_.IsDataFieldsChanged = true;
  // The source is still there when this method returns; RemoveCurrentDataSource takes it out when
  // the timer fires.
  timerAfterRemovImportSettings->start();
}

void TfrmImportSettings::RemoveCurrentDataSource() {
  timerAfterRemovImportSettings->stop();
  state_.IsDataFieldsChanged = true;
  const int current = state_.GetCurrentDataSourceIndex();
  if (current < 0) return;
  auto& items = Settings().Items;
  const int last = static_cast<int>(items.size()) - 1;
  // The next source moves up into the gap, except at the end. Of three sources, removing index 0
  // leaves 0 (the former 1), removing 2 gives 1, and removing the only source gives -1.
  const int next = current == last ? current - 1 : current;
  // The list and the tab bar are changed together with events muted; otherwise TabChanged would
  // run halfway, with the index still naming the removed source.
  tabEvents_ = false;
  items.erase(items.begin() + current);
  tabctrlImportSettings->removeTab(current);
  tabctrlImportSettings->setCurrentIndex(next >= 0 ? next : tabctrlImportSettings->count() - 1);
  tabEvents_ = true;
  // The removed source's values are not stored.
  state_.CurrentImportSettingsIndex = next;
  UpdateTabCloseButton();
  // The tab is already gone from the bar, so the tabs need no rebuild.
  LoadControlsFromSettings(false);
}

// Kinds and visibility.

void TfrmImportSettings::SourceKindChanged() {
  if (!controlEvents_) return;
  // Puts the chosen kind and the typed values into the source first, as the checks below read them
  // from there.
  StoreControlsToSettings();
  TImportDataSource* source = state_.GetCurrentDataSource();
  const TAllImportSettingsTypes* kinds = Kinds();
  if (!source || !kinds) return;
  const TImportSettingsType* kind = source->ImportSettingsType();
  // Defaults are given only while the delimiter is empty, so one set by the user survives a change
  // of kind. CSV gets a semicolon and double quotes, the clipboard a tab and no quote character.
  if (source->FieldsDelimiter.isEmpty()) {
    if (kind == kinds->edtCSV) {
      source->FieldsDelimiter = QStringLiteral(";");
      source->FieldsQuoteChar = QStringLiteral("\"");
    } else if (kind == kinds->edtClipboard) {
      source->FieldsDelimiter = QStringLiteral("\t");
      source->FieldsQuoteChar.clear();
    }
  }
  // A sample is put in only when the source is inline and has no text yet. For CSV it brings its
  // own delimiter: a source that has just received ";" above ends up with ",".
  if (CanBeInline(kind) && source->IsInline && source->ConnStr.trimmed().isEmpty()) {
    source->ConnStr = InlineSample(kind);
    if (kind == kinds->edtCSV) {
      source->FieldsDelimiter = QStringLiteral(",");
      source->FieldsQuoteChar = QStringLiteral("\"");
    }
  }
  if (kind == kinds->edtPDF) source->EncodingID = kAnsiCodePage;
  state_.IsDataFieldsChanged = true;
  // Shows the defaults set above before the question appears. The tabs are unchanged, so they are
  // not rebuilt.
  LoadControlsFromSettings(false);
  AskToReadDataFieldsFromSource();
}

void TfrmImportSettings::AskToReadDataFieldsFromSource() {
  const TImportDataSource* source = state_.GetCurrentDataSource();
  if (!source) return;
  // The question is put only if at least one field is something other than a virtual one. A source
  // with no fields, or with virtual fields alone, is left without asking.
  const bool learnt =
      std::any_of(source->DataFields.begin(), source->DataFields.end(),
                  [](const auto& field) { return field->TemplateVarType != tvtVirtualDataField; });
  if (!learnt) return;
  if (ShowQuestion(QString(), LangConst("cMsg590"), QString(), dbYesNo, 0, 0, dtQuest) == mrOk &&
      ReadDataFieldsFromSource)
    ReadDataFieldsFromSource();
}

void TfrmImportSettings::UpdateControlsVisibility() {
  const TImportSettings& settings = Settings();
  const TImportDataSource* source = state_.GetCurrentDataSource();
  // The rules are worked out once for the tree and the tabs, so both follow the same answer. With
  // no current source the rules get null for both the source and its kind.
  const TControlsVisibility v =
      ControlsVisibility(settings, source, source ? source->ImportSettingsType() : nullptr, {});
  // Only these two nodes are switched on and off; the other sections keep the state they were
  // created with.
  for (QTreeWidgetItem* item : sectionItems_) {
    const QString name = item->data(0, Qt::UserRole).toString();
    if (name == QLatin1String("tsRulesFormultipleSources"))
      EnableSection(*item, v.multiSourceNodeEnabled);
    if (name == QLatin1String("tsAddToLabelPrintData")) EnableSection(*item, v.labelSettings);
  }
  for (int i = 0; i < static_cast<int>(sourcePages_.size()); ++i) {
    const TImportSettingsPageRow& row = *sourcePages_[static_cast<size_t>(i)].row;
    // A row without a rule is shown at all times. With one, the member pointer picks the flag: the
    // "Reading" tab follows v.readingPage.
    pctrlDataLoadMain->setTabVisible(i, !row.visible || v.*row.visible);
  }
  if (connectionPage_) connectionPage_->UpdateControlsVisibility();
  if (multiSourcePage_) multiSourcePage_->UpdateControlsVisibility();
  // Looked up by name and then cast, so a page of another class in that place, such as a
  // placeholder, is passed over.
  if (auto* reading = dynamic_cast<TReadingPage*>(Page(QStringLiteral("tsDataLoadOther"))))
    reading->UpdateVisibility();
  if (auto* batch = dynamic_cast<TBatchPrintingPage*>(Page(QStringLiteral("tsBatchPrinting"))))
    batch->UpdateBatchPrintingVisibility();
  if (auto* print =
          dynamic_cast<TLabelPrintDataPage*>(Page(QStringLiteral("tsAddToLabelPrintData"))))
    print->UpdateMergeRuleVisibility();
}

// The hooks capture this window, so whoever holds them must not outlive it. Pages meet this
// because the destructor deletes them first.
TPageHooks TfrmImportSettings::PageHooks() {
  TPageHooks hooks;
  hooks.StoreAll = [this] { StoreControlsToSettings(); };
  hooks.LoadAll = [this](bool rebuildTabs) { LoadControlsFromSettings(rebuildTabs); };
  hooks.Apply = [this] { Apply(); };
  hooks.UpdateVisibility = [this] { UpdateControlsVisibility(); };
  hooks.FillFilterFieldLists = [this] { FillFilterFieldLists(); };
  return hooks;
}

void TfrmImportSettings::FillFilterFieldLists() {
  if (multiSourcePage_) multiSourcePage_->FillFilterFieldLists();
}

// Other kinds of change need no action here, since their values are read from the controls at the
// next store. A change to the fields marks the result and refreshes the filter lists, which offer
// those fields.
void TfrmImportSettings::PageChanged(bool dataFields) {
  if (dataFields) state_.IsDataFieldsChanged = true;
  if (dataFields) FillFilterFieldLists();
}

// Sections.

void TfrmImportSettings::ShowSection(int row) {
  // A row outside the list is ignored. Setting the current item is enough, as SectionChanged then
  // turns the page.
  if (row < 0 || row >= static_cast<int>(sectionItems_.size())) return;
  tvSections->setCurrentItem(sectionItems_[static_cast<size_t>(row)]);
}

// A disabled node is greyed and cannot be selected; its child nodes stay usable ("Record
// details" under "Label print data" of a shared item).
void TfrmImportSettings::EnableSection(QTreeWidgetItem& item, bool enabled) {
  // The selectable flag is the only record of whether a section is enabled; IsSectionEnabled reads
  // it back.
  item.setFlags(enabled ? item.flags() | Qt::ItemIsSelectable
                        : item.flags() & ~Qt::ItemIsSelectable);
  item.setForeground(0, enabled ? tvSections->palette().text()
                                : tvSections->palette().brush(QPalette::Disabled, QPalette::Text));
  // When the section being shown is switched off, the window falls back to row 0, "Data sources",
  // which is not switched off here.
  if (!enabled && tvSections->currentItem() == &item) ShowSection(0);
}

bool TfrmImportSettings::IsSectionEnabled(int row) const {
  return row >= 0 && row < static_cast<int>(sectionItems_.size()) &&
         sectionItems_[static_cast<size_t>(row)]->flags().testFlag(Qt::ItemIsSelectable);
}

// With no current item, or one not in the list, row 0 is returned, so callers get an index they
// can use while the list is filled.
int TfrmImportSettings::CurrentSection() const {
  const auto found =
      std::find(sectionItems_.begin(), sectionItems_.end(), tvSections->currentItem());
  return found == sectionItems_.end() ? 0 : static_cast<int>(found - sectionItems_.begin());
}

void TfrmImportSettings::SectionChanged() {
  const int row = CurrentSection();
  // A node can become current even when it is not selectable. The stack's index gives the row
  // shown before; setting that item calls this handler again, which then stops at the check for an
  // unchanged page.
  if (!IsSectionEnabled(row)) {
    // A disabled node keeps the page shown before.
    tvSections->setCurrentItem(sectionItems_[static_cast<size_t>(pcTop->currentIndex())]);
    return;
  }
  if (pcTop->currentIndex() == row) return;
  pcTop->setCurrentIndex(row);
  // The test runs each time its section is entered. sectionPages_ lacks "Data sources", so "Test
  // import" in row 5 is entry 4.
  if (row > 0 && sectionPages_[static_cast<size_t>(row - 1)].page == testImportPage_ &&
      testImportPage_)
    testImportPage_->RunTestImport();
}

// Looks through both page lists and returns null for an unknown name, which callers' dynamic_cast
// passes on as null.
TImportSettingsPage* TfrmImportSettings::Page(const QString& objectName) const {
  for (const auto* pages : {&sourcePages_, &sectionPages_})
    for (const TPageSlot& slot : *pages)
      if (slot.page->objectName() == objectName) return slot.page;
  return nullptr;
}

// OK, Apply and the save step.

QString TfrmImportSettings::SaveImportSettings() {
  // An empty result means success; otherwise it is a message to show, or kOperationCanceledByUser
  // when nothing more should be said. The checks all come before the store.
  TImportSettings& settings = Settings();
  const QString emptyName = LangConst("cImportSettingsName") + u' ' + LangConst("cMsg413") + u'.';
  const bool shared = settings.Owner == nullptr && ownSettings_;
  const QString name = edSettingsName->text().trimmed();
  if (shared) {
    if (name.isEmpty()) return emptyName;
    // Agreeing puts the cleaned name in the field but still ends this save, so the user can see
    // the new name and confirm again. Either way the caller shows no further message.
    if (HasInvalidFileNameChars(name)) {
      if (ShowQuestion(QString(), LangConst("cMsg003"), QString(), dbYesNo, 0, 0, dtQuest) == mrOk)
        edSettingsName->setText(SanitizeFileName(name, QStringLiteral("-"), true));
      return kOperationCanceledByUser;
    }
  }
  if (state_.GetCurrentDataSource() && edName->text().trimmed().isEmpty()) return emptyName;
  // The first page that objects ends the loop, and its message is returned before the controls are
  // stored.
  for (const auto* pages : {&sourcePages_, &sectionPages_})
    for (const TPageSlot& slot : *pages) {
      QString error;
      if (slot.page->Validate(error)) continue;
      if (pages == &sourcePages_) {
        // The source tabs lie inside the first section, so that section is opened before the
        // failing tab is selected.
        ShowSection(0);
        pctrlDataLoadMain->setCurrentWidget(slot.page);
      } else {
        pcTop->setCurrentWidget(slot.page);
      }
      return error;
    }
  StoreControlsToSettings();
  // Settings passed in by the caller are complete once the controls are stored; only a shared item
  // is written to a file.
  if (!shared) return {};
  settings.ModifiedDate = NowDateTime();
  // Keeps the folder and takes the file name from the name field: location "a/b/x.json" with the
  // name "New" gives "a/b/New.json". A location without a slash gives an empty folder.
  const QString folder = settings.Location.left(settings.Location.lastIndexOf(u'/') + 1);
  return settings.SaveToFile(folder + name + QStringLiteral(".json"), satNone);
}

// The window closes only after a successful save. A cancelled save leaves it open without a
// message, because the user has already answered a question.
void TfrmImportSettings::OK() {
  const QString error = SaveImportSettings();
  if (error.isEmpty()) {
    accept();
    return;
  }
  if (error != kOperationCanceledByUser)
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
}

// Saves just as OK does, but the window stays open whatever the outcome.
void TfrmImportSettings::Apply() {
  const QString error = SaveImportSettings();
  if (!error.isEmpty() && error != kOperationCanceledByUser)
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtAuto);
}

}  // namespace kp

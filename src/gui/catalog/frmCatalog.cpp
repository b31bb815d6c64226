/*
 * Runs the catalogue as a modal window over the caller's selection options and gives back the
 * chosen paths in them. The constructor only builds and wires the controls; the first show event
 * lists a folder or fills the grid that the recent and history views share. Each selection change
 * restarts one single-shot timer, and when it fires LoadPreview() hands the current location to
 * the preview pane. A reason the pane returns for a listed file is stored on that file's entry,
 * where Open() later finds it. Closing goes through done(), which settles the result, the paths
 * and the saved layout.
 */
#include "gui/catalog/frmCatalog.h"

#include "gui/catalog/CatalogEditors.h"
#include "gui/catalog/CatalogFileList.h"
#include "gui/catalog/CatalogPreview.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/FormPlacement.h"

#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/SystemUtils.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "model/settings/DataLocations.h"
#include "model/settings/FolderMacros.h"
#include "render/VisualLabel.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace kp {

namespace {

// Converts a size designed for 96 DPI to the widget's logical DPI. Dividing by 96.0 keeps the
// fraction for the rounding: 22 at 120 DPI is 27.5 and becomes 28, where integer division would
// give 27.
int CatalogScaled(const QWidget* widget, int pixelsAt96Dpi) {
  return static_cast<int>(std::lround(pixelsAt96Dpi * widget->logicalDpiX() / 96.0));
}

// An empty hint makes the button's text serve as its tooltip too. The parent owns the button and
// also supplies the style the icon is taken from.
QToolButton* NewToolButton(QWidget* parent, const char* name, const QString& text,
                           const QString& hint, QStyle::StandardPixmap icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(text);
  button->setToolTip(hint.isEmpty() ? text : hint);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setAutoRaise(true);
  return button;
}

// The order must match the header labels set in BuildControls(). The rcLabel item also carries the
// row's location in Qt::UserRole, even while that column is hidden.
enum TRecentColumn : int { rcLabel = 0, rcModified = 1, rcLocation = 2 };

}  // namespace

// The folder tree under its root: the root folder itself as the top item with its subfolders,
// or every folder of the computer without a root.
class TCatalogFolderTree : public QSortFilterProxyModel {
 public:
  // The source is kept under its own type because the filter needs filePath(), which the general
  // model interface lacks. It is not owned.
  explicit TCatalogFolderTree(QFileSystemModel* source, QObject* parent)
      : QSortFilterProxyModel(parent), source_(source) {
    setSourceModel(source);
  }
  // Takes the root without a trailing slash, since the filter appends one itself; an empty root
  // turns filtering off. Rows already judged are judged again.
  void SetRoot(const QString& root) {
    root_ = root;
    invalidateFilter();
  }

 protected:
  // Accepts the root, what lies below it and the folders leading to it, because a proxy drops the
  // whole branch under a rejected parent. With root "/data/labels", "/data" and "/data/labels/a"
  // pass, while "/data/labels2" fails thanks to the added slash. "/" needs its own test: with a
  // slash appended it becomes "//", which no such root starts with.
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (root_.isEmpty()) return true;
    const QString path = source_->filePath(source_->index(row, 0, parent));
    return path == root_ || path.startsWith(root_ + u'/') || root_.startsWith(path + u'/') ||
           path == QStringLiteral("/");
  }

 private:
  QFileSystemModel* source_;
  QString root_;
};

// Blocks until the window closes and returns the code that done() settled on: mrOpen with paths
// selected, or another code with none.
int TfrmCatalog::Execute(TFileSelectionOptions& options) {
  QWidget* owner = WindowFromHandle(GetDialogParentHandle());
  TfrmCatalog window(options, owner);
  return window.exec();
}

// fDialogType is the view shown now. It starts from the options, changes in SetDialogType() and is
// written back by done(), so a caller keeping the options reopens the view last used.
TfrmCatalog::TfrmCatalog(TFileSelectionOptions& options, QWidget* owner)
    : QDialog(owner), FSO(options), fDialogType(options.DialogType) {
  setObjectName(QStringLiteral("frmCatalog"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setMinimumSize(1000, 600);
  BuildControls();
  // The versions of a label want a wider preview.
  const int previewWidth =
      CatalogScaled(this, fDialogType == TFileSelectionDialogType::History ? 600 : 300);
  // These are the default widths. RestorePlacement() must come after them, as it replaces them
  // only where a positive width was saved.
  splitterPreview->setSizes({CatalogScaled(this, 700), previewWidth});
  RestorePlacement();
}

TfrmCatalog::~TfrmCatalog() = default;

// Creates and connects the controls without reading any folder or list; that waits for
// FirstActivation(). The order in which panes enter a splitter is their order on screen and the
// index that setSizes() and setStretchFactor() refer to.
void TfrmCatalog::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);

  panButtons = new QWidget(this);
  panButtons->setObjectName(QStringLiteral("tbarMain"));
  auto* buttons = new QHBoxLayout(panButtons);
  buttons->setContentsMargins(0, 0, 0, 0);
  btnGoToFolder = NewToolButton(panButtons, "btnGoToFolder", QStringLiteral("Go to"), QString(),
                                QStyle::SP_DirOpenIcon);
  // The button has no action of its own, so one click opens the menu at once.
  btnGoToFolder->setPopupMode(QToolButton::InstantPopup);
  actNewElement = new QAction(QStringLiteral("Add"), this);
  actNewElement->setObjectName(QStringLiteral("actNewElement"));
  actNewElement->setToolTip(QStringLiteral("Create a new"));
  actNewElement->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  actEditElement = new QAction(QStringLiteral("Edit"), this);
  actEditElement->setObjectName(QStringLiteral("actEditElement"));
  actEditElement->setShortcut(QKeySequence(Qt::Key_F2));
  actEditElement->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  // Adding both actions to the window ties F2 to the window rather than to a button.
  // UpdateControls() therefore has to disable the actions as well as hide the buttons.
  addAction(actNewElement);
  addAction(actEditElement);
  // Ctrl+F: the search box of the view.
  auto* find = new QAction(this);
  find->setShortcut(QKeySequence::Find);
  connect(find, &QAction::triggered, this, [this] {
    // Each view has its own search box, and the other one sits on a hidden page where focus would
    // be of no use.
    QLineEdit* box = fDialogType == TFileSelectionDialogType::Files ? edSearch : bedGridSearch;
    box->setFocus();
    box->selectAll();
  });
  addAction(find);
  btnNewElement = new QToolButton(panButtons);
  btnNewElement->setObjectName(QStringLiteral("btnNewElement"));
  // The button takes its text, icon and enabled state from the action, and a click triggers it.
  // Only the action is connected to EditItem(), so a click runs it once.
  btnNewElement->setDefaultAction(actNewElement);
  btnNewElement->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnNewElement->setAutoRaise(true);
  btnEditElement = new QToolButton(panButtons);
  btnEditElement->setObjectName(QStringLiteral("btnEditElement"));
  btnEditElement->setDefaultAction(actEditElement);
  btnEditElement->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnEditElement->setAutoRaise(true);
  btnGotoLabelsFolder =
      NewToolButton(panButtons, "btnGotoLabelsFolder", QStringLiteral("Labels"),
                    QStringLiteral("Open the Labels folder"), QStyle::SP_DirHomeIcon);
  btnGotoPredefinedLabelsFolder = NewToolButton(
      panButtons, "btnGotoPredefinedLabelsFolder", QStringLiteral("Predefined labels"),
      QStringLiteral("Open the Predefined labels folder"), QStyle::SP_DirLinkIcon);
  btnGotoComputerFolder =
      NewToolButton(panButtons, "btnGotoComputerFolder", QStringLiteral("Computer"),
                    QStringLiteral("Browse computer"), QStyle::SP_ComputerIcon);
  btnGoToRecent = NewToolButton(panButtons, "btnGoToRecent", QStringLiteral("Recent"), QString(),
                                QStyle::SP_FileDialogContentsView);
  for (QWidget* w : std::initializer_list<QWidget*>{
           btnGoToFolder, btnNewElement, btnEditElement, btnGotoLabelsFolder,
           btnGotoPredefinedLabelsFolder, btnGotoComputerFolder, btnGoToRecent})
    buttons->addWidget(w);
  buttons->addStretch(1);
  layout->addWidget(panButtons);

  pmenuGotoCatalog = new QMenu(this);
  pmenuGotoCatalog->setObjectName(QStringLiteral("pmenuGotoCatalog"));
  const struct {
    const char* text;
    int kind;
  } gotoEntries[] = {{"Users", ckUsers},
                     {"Stock layouts", ckStockLayouts},
                     {"Shared import settings", ckSharedImportSettings},
                     {"Tasks", ckTasks}};
  for (const auto& entry : gotoEntries) {
    // The lambda keeps a copy of the number, because gotoEntries is a local array that is gone
    // when the menu is used.
    const int kind = entry.kind;
    connect(pmenuGotoCatalog->addAction(QString::fromLatin1(entry.text)), &QAction::triggered, this,
            [this, kind] { GotoCatalogKind(kind); });
  }
  pmenuGotoCatalog->addSeparator();
  connect(pmenuGotoCatalog->addAction(QStringLiteral("Computer")), &QAction::triggered, this,
          [this] { GotoComputer(); });
  btnGoToFolder->setMenu(pmenuGotoCatalog);

  splitterPreview = new QSplitter(Qt::Horizontal, this);
  splitterPreview->setObjectName(QStringLiteral("splitterPreview"));
  // Panes cannot be dragged shut, which keeps the saved widths above zero; RestorePlacement()
  // takes zero to mean that nothing was saved.
  splitterPreview->setChildrenCollapsible(false);
  views_ = new QStackedWidget(splitterPreview);

  panGrid = new QSplitter(Qt::Horizontal, views_);
  panGrid->setObjectName(QStringLiteral("panGrid"));
  panGrid->setChildrenCollapsible(false);
  folderModel_ = new QFileSystemModel(this);
  // The tree shows folders and drives only; the files come from TCatalogFileList, which is filled
  // separately by ListFolder().
  folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  folderModel_->setReadOnly(true);
  shtFolders = new QTreeView(panGrid);
  shtFolders->setObjectName(QStringLiteral("shtFolders"));
  folderTree_ = new TCatalogFolderTree(folderModel_, this);
  shtFolders->setModel(folderTree_);
  // Column 0 is the folder name; the further columns of the file system model have no place in a
  // tree.
  for (int column = 1; column < folderModel_->columnCount(); ++column)
    shtFolders->hideColumn(column);
  shtFolders->header()->hide();
  shtFolders->setMinimumWidth(CatalogScaled(this, 50));
  auto* listSide = new QWidget(panGrid);
  auto* listLayout = new QVBoxLayout(listSide);
  listLayout->setContentsMargins(0, 0, 0, 0);
  edSearch = new QLineEdit(listSide);
  edSearch->setObjectName(QStringLiteral("edSearch"));
  edSearch->setPlaceholderText(QStringLiteral("Search (Ctrl+F)"));
  edSearch->setClearButtonEnabled(true);
  listLayout->addWidget(edSearch);
  Files = new TCatalogFileList(this);
  shlFiles = new QTableView(listSide);
  shlFiles->setObjectName(QStringLiteral("shlFiles"));
  shlFiles->setModel(Files);
  shlFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One whole row at a time: SelectedRow() relies on full row selection. Choosing several files
  // works through the check marks in the list, not through the selection.
  shlFiles->setSelectionMode(QAbstractItemView::SingleSelection);
  shlFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  shlFiles->setShowGrid(false);
  shlFiles->setWordWrap(false);
  shlFiles->verticalHeader()->hide();
  shlFiles->verticalHeader()->setDefaultSectionSize(CatalogScaled(this, 22));
  shlFiles->horizontalHeader()->setSectionResizeMode(TCatalogFileList::colName,
                                                     QHeaderView::Interactive);
  shlFiles->horizontalHeader()->setStretchLastSection(true);
  shlFiles->setColumnWidth(TCatalogFileList::colName, CatalogScaled(this, 260));
  shlFiles->setColumnWidth(TCatalogFileList::colModified, CatalogScaled(this, 130));
  shlFiles->setColumnWidth(TCatalogFileList::colSize, CatalogScaled(this, 70));
  shlFiles->setMinimumWidth(CatalogScaled(this, 50));
  shlFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  // The window sees the table's key presses first, so that eventFilter() can give Enter a meaning
  // of its own.
  shlFiles->installEventFilter(this);
  listLayout->addWidget(shlFiles, 1);
  panGrid->addWidget(shtFolders);
  panGrid->addWidget(listSide);
  panGrid->setSizes({CatalogScaled(this, 300), CatalogScaled(this, 500)});
  views_->addWidget(panGrid);
  // The folder model reads folders in the background: the listed one is shown once it is read.
  connect(folderModel_, &QFileSystemModel::directoryLoaded, this, [this] {
    const QModelIndex listed = folderTree_->mapFromSource(folderModel_->index(ListedFolder()));
    // ListFolder() tries the same selection at once but finds no index while the folder is unread
    // or filtered out. The second test stops later signals, which come for other folders too, from
    // scrolling the tree back to a folder that is already current.
    if (!listed.isValid() || shtFolders->currentIndex() == listed) return;
    shtFolders->setCurrentIndex(listed);
    shtFolders->scrollTo(listed, QAbstractItemView::PositionAtCenter);
  });

  panRecent = new QWidget(views_);
  panRecent->setObjectName(QStringLiteral("panRecent"));
  auto* recentLayout = new QVBoxLayout(panRecent);
  recentLayout->setContentsMargins(0, 0, 0, 0);
  bedGridSearch = new QLineEdit(panRecent);
  bedGridSearch->setObjectName(QStringLiteral("bedGridSearch"));
  bedGridSearch->setPlaceholderText(QStringLiteral("Search (Ctrl+F)"));
  bedGridSearch->setClearButtonEnabled(true);
  recentLayout->addWidget(bedGridSearch);
  // One grid serves both the recent labels and the versions of a label; FillRecent() and
  // FillHistory() each set the rows and the visible columns they need.
  gridRecent = new QTableWidget(0, 3, panRecent);
  gridRecent->setObjectName(QStringLiteral("gridRecent"));
  gridRecent->setHorizontalHeaderLabels(
      {QStringLiteral("Label"), QStringLiteral("Modified"), QStringLiteral("Location")});
  gridRecent->setColumnWidth(rcLabel, CatalogScaled(this, 450));
  gridRecent->setColumnWidth(rcModified, CatalogScaled(this, 150));
  gridRecent->setColumnWidth(rcLocation, CatalogScaled(this, 300));
  gridRecent->horizontalHeader()->setStretchLastSection(true);
  gridRecent->verticalHeader()->hide();
  gridRecent->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridRecent->setSelectionMode(QAbstractItemView::SingleSelection);
  gridRecent->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridRecent->installEventFilter(this);
  recentLayout->addWidget(gridRecent, 1);
  views_->addWidget(panRecent);
  splitterPreview->addWidget(views_);

  panPreview = new TCatalogPreview(splitterPreview);
  panPreview->setMinimumWidth(CatalogScaled(this, 70));
  splitterPreview->addWidget(panPreview);
  // Extra width goes to the views when the window grows; the preview keeps the width it has.
  splitterPreview->setStretchFactor(0, 1);
  layout->addWidget(splitterPreview, 1);

  panBottom = new QWidget(this);
  panBottom->setObjectName(QStringLiteral("panBottom"));
  auto* bottom = new QHBoxLayout(panBottom);
  bottom->setContentsMargins(0, 4, 0, 0);
  bottom->addStretch(1);
  btnOpen = new QPushButton(QStringLiteral("Open selected"), panBottom);
  btnOpen->setObjectName(QStringLiteral("btnOpen"));
  btnOpen->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Close"), panBottom);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  bottom->addWidget(btnOpen);
  bottom->addWidget(btnCancel);
  layout->addWidget(panBottom);

  pmenuFiles = new QMenu(this);
  pmenuFiles->setObjectName(QStringLiteral("pmenuFiles"));
  connect(pmenuFiles->addAction(QStringLiteral("Copy file name")), &QAction::triggered, this,
          [this] { CopySelected(0); });
  connect(pmenuFiles->addAction(QStringLiteral("Copy full path")), &QAction::triggered, this,
          [this] { CopySelected(1); });
  connect(pmenuFiles->addAction(QStringLiteral("Copy path with placeholders")), &QAction::triggered,
          this, [this] { CopySelected(2); });
  pmenuFiles->addSeparator();
  QAction* reveal = pmenuFiles->addAction(QStringLiteral("Reveal in file manager"));
  reveal->setShortcut(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_R));
  // Limits the shortcut to the time the file list has the focus. For that the action must belong
  // to the list as well as to the menu, hence the addAction() that follows.
  reveal->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  shlFiles->addAction(reveal);
  connect(reveal, &QAction::triggered, this, [this] { RevealSelected(); });

  timerLoadPreview = new QTimer(this);
  // Single shot and restarted by every SchedulePreview(): moving quickly through ten rows loads
  // one preview, for the row where the user stops.
  timerLoadPreview->setSingleShot(true);
  timerLoadPreview->setInterval(100);
  connect(timerLoadPreview, &QTimer::timeout, this, [this] {
    // Drops a longer delay, such as the 500 ms that RefreshView() asks for, once it has been used.
    timerLoadPreview->setInterval(100);
    LoadPreview();
  });
  timerSearch = new QTimer(this);
  timerSearch->setSingleShot(true);
  // The folder is filtered again 300 ms after the last change of the text, not on every key.
  timerSearch->setInterval(300);
  connect(timerSearch, &QTimer::timeout, this, [this] { ApplySearch(); });
  panPreview->OnPreviewDue = [this] { SchedulePreview(); };

  connect(btnGotoLabelsFolder, &QToolButton::clicked, this, [this] {
    // The folder is listed before the view changes. If the file view is already showing,
    // SetDialogType() does nothing and ListFolder() has set the focus; otherwise RefreshView()
    // sets it after the switch.
    GotoFolder(CatalogKindFolder(ckLabels));
    SetDialogType(TFileSelectionDialogType::Files);
  });
  connect(btnGotoPredefinedLabelsFolder, &QToolButton::clicked, this,
          [this] { GotoPredefinedLabels(); });
  connect(btnGotoComputerFolder, &QToolButton::clicked, this, [this] { GotoComputer(); });
  connect(btnGoToRecent, &QToolButton::clicked, this,
          [this] { SetDialogType(TFileSelectionDialogType::Recent); });
  connect(actNewElement, &QAction::triggered, this, [this] { EditItem(true); });
  connect(actEditElement, &QAction::triggered, this, [this] { EditItem(false); });
  connect(btnOpen, &QPushButton::clicked, this, [this] { Open(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrClose); });
  connect(edSearch, &QLineEdit::textChanged, this, [this] { timerSearch->start(); });
  connect(bedGridSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Hides rows instead of removing them, so clearing the text brings them all back. Surrounding
    // spaces and letter case do not count: " box " finds "Box 12".
    const QString wanted = text.trimmed();
    for (int row = 0; row < gridRecent->rowCount(); ++row) {
      bool shown = wanted.isEmpty();
      // The loop ends at the first match and is skipped altogether for an empty search. Hidden
      // columns are left out, so in the history view only the text of the Modified column can
      // match.
      for (int column = 0; column < gridRecent->columnCount() && !shown; ++column)
        shown = !gridRecent->isColumnHidden(column) && gridRecent->item(row, column) &&
                gridRecent->item(row, column)->text().contains(wanted, Qt::CaseInsensitive);
      gridRecent->setRowHidden(row, !shown);
    }
    // The current row may just have been hidden. GridRow() then gives -1 and the preview receives
    // an empty location.
    SchedulePreview();
  });
  connect(gridRecent, &QTableWidget::currentCellChanged, this, [this] {
    // A design index picked for one label means nothing for the next, so it is dropped before
    // another label is loaded.
    panPreview->ResetDesignChoice();
    SchedulePreview();
  });
  connect(gridRecent, &QTableWidget::cellDoubleClicked, this, [this] { Open(); });
  connect(shtFolders, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    // The click arrives with an index of the filtered tree; the file system model understands only
    // its own indexes, so it is mapped back first.
    ListFolder(folderModel_->filePath(folderTree_->mapToSource(index)));
  });
  connect(shlFiles->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
    panPreview->ResetDesignChoice();
    SchedulePreview();
  });
  Files->OnItemChanged = [this] {
    panPreview->ResetDesignChoice();
    SchedulePreview();
  };
  connect(shlFiles, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    // A folder is entered in either mode. A file is opened by double click only when the window
    // was called to select something; in browsing mode the double click does nothing to it.
    const TCatalogEntry* entry = Files->Entry(index.row());
    if (!entry) return;
    if (entry->IsFolder) return ListFolder(entry->Path);
    if (FSO.IsSelectionDialog) Open();
  });
  connect(shlFiles, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
    // The menu's commands work on the selected row, so no menu appears without one. The position
    // is relative to the viewport, not to the table with its header.
    if (SelectedRow() < 0) return;
    pmenuFiles->popup(shlFiles->viewport()->mapToGlobal(at));
  });
}

// The history view has a placement of its own because its preview is twice as wide by default; the
// file and recent views share one. The name follows the view showing at the time of the call.
QString TfrmCatalog::PlacementName() const {
  return fDialogType == TFileSelectionDialogType::History ? QStringLiteral("Catalog_History")
                                                          : QStringLiteral("Catalog");
}

// Runs from the constructor, before the window is laid out. Without a placement file the default
// sizes stay.
void TfrmCatalog::RestorePlacement() {
  const QString file = FormPlacementFileName();
  if (file.isEmpty()) return;
  RestoreFormPlacement(*this, PlacementName(), file);
  QSettings ini(file, QSettings::IniFormat);
  ini.beginGroup(PlacementName());
  const int preview = ini.value(QStringLiteral("PreviewWidth"), 0).toInt();
  const int folders = ini.value(QStringLiteral("FoldersWidth"), 0).toInt();
  if (preview > 0) {
    // Before the first layout the splitter may still report a small width, so the larger of it and
    // the window's is used. With 1200 in total and 300 saved the sizes are 900 and 300; a saved
    // 1150 still leaves the views 100 instead of 50.
    const int total = std::max(splitterPreview->width(), width());
    splitterPreview->setSizes({std::max(total - preview, 100), preview});
  }
  if (folders > 0) panGrid->setSizes({folders, std::max(panGrid->width() - folders, 100)});
}

// A form placement that cannot be saved is only logged, and the two pane widths are written
// regardless. Their keys and group must stay the same as in RestorePlacement().
void TfrmCatalog::SavePlacement() {
  const QString file = FormPlacementFileName();
  if (file.isEmpty()) return;
  const QString error = SaveFormPlacement(*this, PlacementName(), file);
  if (!error.isEmpty()) AddToLog(error, lmtWarn);
  QSettings ini(file, QSettings::IniFormat);
  ini.beginGroup(PlacementName());
  ini.setValue(QStringLiteral("PreviewWidth"), panPreview->width());
  ini.setValue(QStringLiteral("FoldersWidth"), shtFolders->width());
}

// A window can receive several show events; FirstActivate lets only the first one fill it, so a
// later one does not undo what the user has chosen.
void TfrmCatalog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FirstActivate) FirstActivation();
}

// The order matters: old paths are cleared and the preview gets its data record before anything is
// listed, and SetupFolders() must have listed the folder before SelectFile() can look for the
// initial file in it.
void TfrmCatalog::FirstActivation() {
  if (!FirstActivate) return;
  FirstActivate = false;
  panPreview->ResetDesignChoice();
  FSO.SelectedPaths.clear();
  panPreview->SetPreviewData(FSO.DataRec);
  SetupFolders();
  btnOpen->setMinimumWidth(btnOpen->fontMetrics().horizontalAdvance(btnOpen->text()) +
                           CatalogScaled(this, 24));
  if (fDialogType == TFileSelectionDialogType::Files) {
    UpdateControls();
    SelectFile(FSO.InitialPath);
  } else {
    // Passing false leaves the preview to the SchedulePreview() call below, which uses the usual
    // delay instead of the 500 ms of a view change.
    RefreshView(false);
  }
  SchedulePreview();
}

// Derives the folder to list and the root of the tree from the options. It runs at the first
// activation and again when GotoCatalogKind() has changed the kind.
void TfrmCatalog::SetupFolders() {
  Files->SetCheckable(FSO.MultiSelect);
  setWindowTitle(CatalogCaption(FSO, fDialogType));
  const QString kindFolder = CatalogKindFolder(FSO.ItemKind);
  QString folder = kindFolder;
  if (!FSO.InitialPath.isEmpty()) {
    const QString expanded = ExpandFolderMacros(FSO.InitialPath);
    // A path ending in a slash counts as a folder even if it does not exist; otherwise the disk
    // decides. "/data/labels/" lists itself, while the file "/data/box" lists "/data/".
    folder = expanded.endsWith(u'/') || QFileInfo(expanded).isDir()
                 ? IncludeTrailingDelimiter(expanded)
                 : IncludeTrailingDelimiter(QFileInfo(expanded).absolutePath());
  }
  // A given root folder wins. Without one, the kind's own folder is the root only if there is no
  // initial path either; an initial path alone leaves the root empty, so the tree shows the whole
  // computer and the path cannot fall outside it.
  QString root;
  if (!FSO.RootFolder.isEmpty())
    root = IncludeTrailingDelimiter(ExpandFolderMacros(FSO.RootFolder));
  else if (FSO.InitialPath.isEmpty())
    root = kindFolder;
  // The root comes first: ListFolder() selects the folder in the tree, which works only if the
  // filter lets it through.
  SetTreeRoot(root);
  ListFolder(folder);
}

// An empty root opens the tree to the whole computer. The filter must be set before the indexes
// below are mapped, since mapFromSource() gives no valid index for a row the filter rejects.
void TfrmCatalog::SetTreeRoot(const QString& root) {
  treeRoot_ = root;
  const QString path = root.isEmpty() ? QStringLiteral("/") : ExcludeTrailingDelimiter(root);
  folderModel_->setRootPath(path);
  folderTree_->SetRoot(root.isEmpty() ? QString() : path);
  // The root folder is the tree's one top item.
  const QString above = QFileInfo(path).absolutePath();
  // The view hangs on the parent folder, where the filter leaves just the root: for
  // "/data/labels/" it hangs on "/data" and shows "labels" alone. The parent of "/" is "/" itself,
  // so that case takes the invalid index, the top of the model.
  shtFolders->setRootIndex(root.isEmpty() || above == path
                               ? QModelIndex()
                               : folderTree_->mapFromSource(folderModel_->index(above)));
  if (!root.isEmpty()) shtFolders->expand(folderTree_->mapFromSource(folderModel_->index(path)));
}

QString TfrmCatalog::ListedFolder() const { return Files->Folder(); }

// Makes a folder the listed one: fills the file list, follows in the tree, selects a row and asks
// for a preview. The text in the search box stays in force from one folder to the next.
void TfrmCatalog::ListFolder(const QString& folder) {
  Files->ShowFolder(ExcludeTrailingDelimiter(folder),
                    TFileMask(SearchFileMask(FSO.ItemKind, edSearch->text())));
  const QModelIndex inTree =
      folderTree_->mapFromSource(folderModel_->index(ExcludeTrailingDelimiter(folder)));
  // The index can be invalid because the model reads folders in the background; the
  // directoryLoaded handler then completes this step.
  if (inTree.isValid()) {
    shtFolders->setCurrentIndex(inTree);
    shtFolders->scrollTo(inTree, QAbstractItemView::PositionAtCenter);
  }
  // The first row is chosen only when nothing is selected, so that Enter and the preview have
  // something to work on.
  if (SelectedRow() < 0 && Files->rowCount() > 0) SelectRow(0);
  // Focus is not taken from someone typing a search, nor given to the list while the grid is
  // showing.
  if (!edSearch->hasFocus() && fDialogType == TFileSelectionDialogType::Files) shlFiles->setFocus();
  panPreview->ResetDesignChoice();
  SchedulePreview();
}

// Sets what is visible from the kind of item, the view and whether the window selects or browses.
// It has to run again whenever one of these changes, as RefreshView() and GotoCatalogKind() do.
void TfrmCatalog::UpdateControls() {
  const bool labels = IsLabelKind(FSO.ItemKind);
  const bool files = fDialogType == TFileSelectionDialogType::Files;
  btnGoToFolder->setVisible(!labels);
  btnGotoLabelsFolder->setVisible(labels);
  btnGotoPredefinedLabelsFolder->setVisible(labels);
  btnGotoComputerFolder->setVisible(labels);
  btnGoToRecent->setVisible(labels);
  panPreview->ForLabels = labels;
  // This can hide the strip but does not bring it back: one that is not visible stays hidden for
  // labels too.
  panPreview->panPreviewActions->setVisible(labels && panPreview->panPreviewActions->isVisible());
  panBottom->setVisible(FSO.IsSelectionDialog);
  const TCatalogPreviewKind preview = PreviewKindOf(FSO.ItemKind);
  if (preview == TCatalogPreviewKind::StockLayout) {
    panPreview->HidePreviewDetails();
    panPreview->pboxPreview->show();
  }
  panPreview->setVisible(preview != TCatalogPreviewKind::None);
  // Add and Edit belong to browsing kinds other than labels. EditItem() tests the same condition,
  // because Enter in the file list reaches it without going through the actions.
  const bool editing = !labels && !FSO.IsSelectionDialog;
  actNewElement->setVisible(editing);
  actEditElement->setVisible(editing);
  btnNewElement->setVisible(editing);
  btnEditElement->setVisible(editing);
  actNewElement->setEnabled(editing);
  actEditElement->setEnabled(editing);
  views_->setCurrentWidget(files ? static_cast<QWidget*>(panGrid) : panRecent);
  // Without the toolbar a history window offers no buttons for switching to another view.
  panButtons->setVisible(fDialogType != TFileSelectionDialogType::History);
}

// Asking for the view already shown does nothing, so its rows, search text and selection stay as
// they are.
void TfrmCatalog::SetDialogType(TFileSelectionDialogType view) {
  if (view == fDialogType) return;
  fDialogType = view;
  RefreshView(true);
}

// Fills the grid, then lets UpdateControls() bring its page to the front, and only then sets the
// focus, which should go to a page that is showing.
void TfrmCatalog::RefreshView(bool schedulePreview) {
  if (fDialogType == TFileSelectionDialogType::Recent) FillRecent();
  if (fDialogType == TFileSelectionDialogType::History) FillHistory();
  UpdateControls();
  setWindowTitle(CatalogCaption(FSO, fDialogType));
  if (fDialogType == TFileSelectionDialogType::Files)
    shlFiles->setFocus();
  else
    gridRecent->setFocus();
  if (schedulePreview) {
    panPreview->ResetDesignChoice();
    // Selecting the first row while filling has already started the timer; this call restarts it
    // with 500 ms in place of the shorter delay.
    SchedulePreview(500);
  }
}

void TfrmCatalog::FillRecent() {
  // Clearing the box must not run the row filter or ask for a preview; the rows it would work on
  // are about to be replaced.
  const QSignalBlocker quiet(bedGridSearch);
  bedGridSearch->clear();
  const TAppSettings* settings = AppSettings();
  const QStringList recent =
      settings ? settings->UserSettings.RecentTemplateLocations : QStringList();
  // Going through zero rows discards the old items and the hidden flags that a search left on
  // their rows.
  gridRecent->setRowCount(0);
  gridRecent->setRowCount(static_cast<int>(recent.size()));
  // An earlier FillHistory() may have hidden two of these columns.
  for (int column = 0; column < 3; ++column) gridRecent->setColumnHidden(column, false);
  for (int row = 0; row < recent.size(); ++row) {
    const QString& location = recent[row];
    const QString path = ExpandFolderMacros(location);
    auto* name = new QTableWidgetItem(ExtractFileNameOnly(path));
    // The location is stored as the settings hold it, placeholders included. Open() returns it in
    // that form, while LoadPreview() expands it before use.
    name->setData(Qt::UserRole, location);
    gridRecent->setItem(row, rcLabel, name);
    // A label whose file is gone stays in the list, with a note in place of its time.
    gridRecent->setItem(
        row, rcModified,
        new QTableWidgetItem(QFileInfo::exists(path)
                                 ? FormatDateTimeText(false, false, false, GetFileDateTime(path, 1))
                                 : QStringLiteral("File not found.")));
    gridRecent->setItem(row, rcLocation, new QTableWidgetItem(CollapseFolderMacros(location)));
  }
  // Making a cell current fires currentCellChanged, which in turn schedules the preview.
  if (gridRecent->rowCount() > 0) gridRecent->setCurrentCell(0, rcLabel);
}

void TfrmCatalog::FillHistory() {
  const QSignalBlocker quiet(bedGridSearch);
  bedGridSearch->clear();
  gridRecent->setRowCount(0);
  // Only the time column is shown, as every row is a version of the same label. The hidden items
  // are still created, because Open() and LoadPreview() read the location from the rcLabel item.
  gridRecent->setColumnHidden(rcLabel, true);
  gridRecent->setColumnHidden(rcLocation, true);
  gridRecent->setColumnHidden(rcModified, false);
  // Without a label there is no history key, so the grid stays empty.
  if (!FSO.VisualLabel) return;
  // The key picks this label's versions out of the history folder and is needed again to read the
  // time from each version's name. It is made fit for a file name first.
  historyKey_ =
      SanitizeFileName(FSO.VisualLabel->GetGuidOrHashOfNameIfNoGuid(), QStringLiteral("-"), true);
  const QStringList versions = ListLabelHistoryVersions(LabelHistoryFolder(), historyKey_);
  gridRecent->setRowCount(static_cast<int>(versions.size()));
  for (int row = 0; row < versions.size(); ++row) {
    const TDateTime saved = HistoryVersionTime(versions[row], historyKey_);
    auto* name = new QTableWidgetItem(ExtractFileNameOnly(versions[row]));
    name->setData(Qt::UserRole, versions[row]);
    gridRecent->setItem(row, rcLabel, name);
    // A version without a usable time, that is a value of zero or less, shows its file name so
    // that the row is not blank.
    gridRecent->setItem(
        row, rcModified,
        new QTableWidgetItem(saved > 0 ? FormatDateTimeText(false, false, false, saved)
                                       : ExtractFileNameOnly(versions[row])));
    gridRecent->setItem(row, rcLocation, new QTableWidgetItem(versions[row]));
  }
  if (gridRecent->rowCount() > 0) gridRecent->setCurrentCell(0, rcModified);
}

// Lifts the root first, since the target may lie outside it and would be missing from the tree.
// The view is not changed here; the caller does that.
void TfrmCatalog::GotoFolder(const QString& path) {
  SetTreeRoot(QString());
  ListFolder(ExcludeTrailingDelimiter(path));
}

void TfrmCatalog::GotoPredefinedLabels() {
  SetTreeRoot(QString());
  ListFolder(ExcludeTrailingDelimiter(CatalogKindFolder(ckPredefinedLabels)));
  SetDialogType(TFileSelectionDialogType::Files);
}

// Opens the tree to the whole computer but keeps the file list on the folder it had.
void TfrmCatalog::GotoComputer() {
  SetTreeRoot(QString());
  shtFolders->clearSelection();
  SetDialogType(TFileSelectionDialogType::Files);
}

void TfrmCatalog::GotoCatalogKind(int kind) {
  // The kind also decides the file mask, the preview and the editor. With root and initial path
  // cleared, SetupFolders() uses the new kind's own folder both as root and as the folder listed.
  FSO.ItemKind = static_cast<std::uint8_t>(kind);
  FSO.RootFolder.clear();
  FSO.InitialPath.clear();
  SetupFolders();
  UpdateControls();
}

// The current index can outlive the selection, for instance after clearSelection(), so both are
// tested. Callers pass the -1 on to Files->Entry() and test the entry for null.
int TfrmCatalog::SelectedRow() const {
  const QModelIndex current = shlFiles->selectionModel()->currentIndex();
  return current.isValid() && shlFiles->selectionModel()->isRowSelected(current.row())
             ? current.row()
             : -1;
}

// A row out of range, such as row 0 of an empty list, clears the selection. Otherwise the row
// becomes current and selected in one step, as SelectedRow() requires.
void TfrmCatalog::SelectRow(int row) {
  if (row < 0 || row >= Files->rowCount()) {
    shlFiles->selectionModel()->clearSelection();
    return;
  }
  const QModelIndex index = Files->index(row, TCatalogFileList::colName);
  shlFiles->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Looks for the name in the folder already listed and does not change folders. A location ending
// in a slash names no file; in that case, or when the name is not listed, the selection stays as
// it was.
void TfrmCatalog::SelectFile(const QString& location) {
  const QString name = QFileInfo(ExpandFolderMacros(location)).fileName();
  if (!name.isEmpty() && !location.endsWith(u'/')) {
    const int row = Files->RowOfName(name);
    if (row >= 0) {
      SelectRow(row);
      // The item's top at half the list's height.
      shlFiles->scrollTo(Files->index(row, 0), QAbstractItemView::PositionAtCenter);
    }
  }
  if (!edSearch->hasFocus()) shlFiles->setFocus();
}

// A search can hide the current row without making another one current. Such a row counts as none,
// so it can be neither opened nor previewed.
int TfrmCatalog::GridRow() const {
  const int row = gridRecent->currentRow();
  return row >= 0 && row < gridRecent->rowCount() && !gridRecent->isRowHidden(row) ? row : -1;
}

// Collects the paths and closes with mrOpen; each early return leaves the window open. The grid
// views give exactly one location, taken from the row's stored data.
void TfrmCatalog::Open() {
  if (fDialogType != TFileSelectionDialogType::Files) {
    const int row = GridRow();
    if (row < 0) return;
    FSO.SelectedPaths = {gridRecent->item(row, rcLabel)->data(Qt::UserRole).toString()};
    done(mrOpen);
    return;
  }
  // These pointers lead into the list's own entries, so the list must not be refreshed until their
  // paths have been copied below.
  std::vector<const TCatalogEntry*> chosen;
  if (FSO.MultiSelect)
    for (const TCatalogEntry& entry : Files->Entries())
      if (entry.Checked) chosen.push_back(&entry);
  // Check marks take precedence: with two files checked and a third selected, the two are opened.
  // The selected row counts only when nothing is checked.
  if (chosen.empty())
    if (const TCatalogEntry* selected = Files->Entry(SelectedRow())) chosen.push_back(selected);
  if (chosen.empty()) return;
  // One folder or unusable file among the chosen entries stops the whole selection, and nothing is
  // handed over. In browsing mode these tests do not apply.
  if (FSO.IsSelectionDialog) {
    for (const TCatalogEntry* entry : chosen) {
      if (entry->IsFolder) {
        ShowQuestion(QString(), LangConst("cMsg159"), QString(), dbYes, 0, 0, dtWarn, {}, {},
                     HandleOfWindow(this));
        return;
      }
      // A file known to be unusable is not handed on: its reason is shown instead.
      if (!entry->Problem.isEmpty()) {
        ShowQuestion(QString(), entry->Name + QStringLiteral(": ") + entry->Problem, QString(),
                     dbYes, 0, 0, dtError, {}, {}, HandleOfWindow(this));
        return;
      }
    }
  }
  FSO.SelectedPaths.clear();
  for (const TCatalogEntry* entry : chosen) FSO.SelectedPaths << entry->Path;
  done(mrOpen);
}

// Hands the item to the editor registered for its kind. A new item needs no selection; editing
// needs a selected file, not a folder.
void TfrmCatalog::EditItem(bool isNew) {
  if (IsLabelKind(FSO.ItemKind) || FSO.IsSelectionDialog) return;
  const TCatalogEntry* selected = Files->Entry(SelectedRow());
  if (!isNew && (!selected || selected->IsFolder)) return;
  const TCatalogItemEditor editor = CatalogItemEditor(FSO.ItemKind);
  if (!editor) {
    ShowQuestion(QString(), CatalogItemEditorMissingText(FSO.ItemKind), QString(), dbYes, 0, 0,
                 dtInfo, {}, {}, HandleOfWindow(this));
    return;
  }
  // The editor can change this path. For a new item it starts as the listed folder with a trailing
  // slash, and the copy in old shows afterwards whether it changed.
  QString path = isNew ? IncludeTrailingDelimiter(ListedFolder()) : selected->Path;
  const QString old = path;
  const QString error = editor(path, this, FSO.DataRec);
  // Cancelling also comes back as an error text, but it is the user's own choice and is not
  // reported.
  if (!error.isEmpty() && error != kOperationCanceledByUser)
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError, {}, {}, HandleOfWindow(this));
  // The list is read again if the path changed or no file stands there. A cancelled new item still
  // holds the folder path, which is not a file, so the list is refreshed and SelectFile() is
  // skipped.
  if (path.compare(old, Qt::CaseInsensitive) == 0 && QFileInfo(path).isFile()) return;
  Files->Refresh();
  if (QFileInfo(path).isFile()) SelectFile(path);
}

// Starting a running timer begins its wait anew, so only the last of several requests leads to a
// load, with the delay that request gave.
void TfrmCatalog::SchedulePreview(int intervalMs) {
  timerLoadPreview->setInterval(intervalMs);
  timerLoadPreview->start();
}

// Finds the location for the view showing. No selection, a folder or a hidden grid row leaves it
// empty, and the pane is still called so that it drops the previous item.
void TfrmCatalog::LoadPreview() {
  const TCatalogPreviewKind kind = PreviewKindOf(FSO.ItemKind);
  if (kind == TCatalogPreviewKind::None) return;
  QString location;
  int row = -1;
  if (fDialogType == TFileSelectionDialogType::Files) {
    row = SelectedRow();
    const TCatalogEntry* entry = Files->Entry(row);
    if (entry && !entry->IsFolder) location = entry->Path;
  } else if (const int gridRow = GridRow(); gridRow >= 0) {
    location =
        ExpandFolderMacros(gridRecent->item(gridRow, rcLabel)->data(Qt::UserRole).toString());
  }
  const QString reason = kind == TCatalogPreviewKind::Label
                             ? panPreview->LoadLabelPreview(location)
                             : panPreview->LoadStockLayoutPreview(location);
  // Only the file list sets row, so a failed preview in the grid is not recorded. In the file list
  // the reason becomes the entry's Problem, which keeps Open() from handing that file to a
  // selecting caller.
  if (row >= 0 && !reason.isEmpty()) Files->SetProblem(row, reason);
}

// Narrows the folder already listed by the kind's mask combined with the search text, then moves
// to the first match so the preview follows the search.
void TfrmCatalog::ApplySearch() {
  timerSearch->stop();
  Files->SetMask(TFileMask(SearchFileMask(FSO.ItemKind, edSearch->text())));
  if (Files->rowCount() > 0) SelectRow(0);
  panPreview->ResetDesignChoice();
  SchedulePreview();
}

// 0 copies the file name, 1 the full path and any other value the path with its folder
// placeholders. Returns false when no row is selected.
bool TfrmCatalog::CopySelected(int what) {
  const TCatalogEntry* entry = Files->Entry(SelectedRow());
  if (!entry) return false;
  const QString text = what == 0   ? entry->Name
                       : what == 1 ? entry->Path
                                   : CollapseFolderMacros(entry->Path);
  return UserInteraction().SetClipboardText(text);
}

void TfrmCatalog::RevealSelected() {
  // The desktop's file manager opens on the item's folder (the folder itself for a folder).
  const TCatalogEntry* entry = Files->Entry(SelectedRow());
  // Without a selection the listed folder is opened, so the shortcut also works in an empty list.
  const QString folder = !entry            ? ListedFolder()
                         : entry->IsFolder ? entry->Path
                                           : QFileInfo(entry->Path).absolutePath();
  if (folder.isEmpty()) return;
  const QString error = ShellOpen(0, QStringLiteral("open"), folder, QString(), QString(), 1, true);
  if (!error.isEmpty()) AddToLog(error, lmtWarn);
}

// Handles Enter for the two tables and returns true, so the key goes no further and cannot also
// press the default button. Other keys take their normal way.
bool TfrmCatalog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && watched == gridRecent) {
      Open();
      return true;
    }
    if (enter && watched == shlFiles) {
      // Enter goes into a folder, opens a file when the window is selecting, and otherwise edits
      // the item; for labels EditItem() returns without doing anything.
      const TCatalogEntry* entry = Files->Entry(SelectedRow());
      if (entry && entry->IsFolder)
        ListFolder(entry->Path);
      else if (FSO.IsSelectionDialog)
        Open();
      else
        EditItem(false);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Every way of closing ends here, Escape included: it arrives as Rejected and is turned into
// mrClose. With any result but mrOpen the paths are emptied, so a caller cannot mistake leftovers
// for a choice.
void TfrmCatalog::done(int result) {
  if (result == QDialog::Rejected) result = mrClose;
  if (result != mrOpen) FSO.SelectedPaths.clear();
  FSO.DialogType = fDialogType;
  // The sizes are saved while the window is still open. The timers are then stopped so that no
  // preview or search runs after it has closed.
  SavePlacement();
  timerLoadPreview->stop();
  timerSearch->stop();
  QDialog::done(result);
}

}  // namespace kp

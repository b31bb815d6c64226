// The catalogue window: the open dialog and item manager of the program's one-file-per-item
// folders, in three views (a folder tree with a file list, the recent labels, the saved
// versions of one label), with a preview pane, searching, navigation and Add and Edit.
#pragma once

#include "gui/catalog/CatalogKinds.h"
#include "model/settings/FileSelectionOptions.h"

#include <QDialog>

class QAction;
class QFileSystemModel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QTimer;
class QToolButton;
class QTreeView;

namespace kp {

class TCatalogFileList;
class TCatalogFolderTree;
class TCatalogPreview;

class TfrmCatalog : public QDialog {
 public:
  enum : int { mrOpen = 1, mrClose = 2 };

  // Shows the window modally for the options: 1 when the user chose items (their paths in the
  // options' SelectedPaths), 2 otherwise. The options are written back (kind, folders, result).
  static int Execute(TFileSelectionOptions& options);

  // Made by Execute; public for the tests, which drive it without its loop.
  explicit TfrmCatalog(TFileSelectionOptions& options, QWidget* owner = nullptr);
  ~TfrmCatalog() override;

  // The steps of the first activation (Execute runs them when the window shows).
  void FirstActivation();
  void SetDialogType(TFileSelectionDialogType view);
  TFileSelectionDialogType DialogType() const { return fDialogType; }
  void RefreshView(bool schedulePreview);
  void UpdateControls();
  void SetupFolders();
  void GotoFolder(const QString& path);
  void GotoComputer();
  void GotoCatalogKind(int kind);
  void GotoPredefinedLabels();
  // Selects the file of the location in the list (folder macros expanded).
  void SelectFile(const QString& location);
  // "Open selected": closes with 1 when the chosen items may be returned.
  void Open();
  // Add (the tree's folder) or Edit (the selected file) through the kind's editor.
  void EditItem(bool isNew);
  // The preview timer's tick.
  void LoadPreview();
  // The search timer's tick: the list shows the names that hold the trimmed text.
  void ApplySearch();
  // The context menu's commands on the selected item; false without one.
  bool CopySelected(int what);  // 0 file name, 1 full path, 2 path with placeholders
  void RevealSelected();

  // The list's selected row; -1.
  int SelectedRow() const;
  void SelectRow(int row);
  // The focused data row of the recent or history grid; -1.
  int GridRow() const;
  QString ListedFolder() const;
  QString TreeRoot() const { return treeRoot_; }
  const TFileSelectionOptions& Options() const { return FSO; }

  QWidget* panButtons = nullptr;
  QToolButton* btnGoToFolder = nullptr;
  QToolButton* btnNewElement = nullptr;
  QToolButton* btnEditElement = nullptr;
  QToolButton* btnGotoLabelsFolder = nullptr;
  QToolButton* btnGotoPredefinedLabelsFolder = nullptr;
  QToolButton* btnGotoComputerFolder = nullptr;
  QToolButton* btnGoToRecent = nullptr;
  QAction* actNewElement = nullptr;
  QAction* actEditElement = nullptr;
  QStackedWidget* views_ = nullptr;
  QSplitter* panGrid = nullptr;
  QTreeView* shtFolders = nullptr;
  QLineEdit* edSearch = nullptr;
  QTableView* shlFiles = nullptr;
  TCatalogFileList* Files = nullptr;
  QWidget* panRecent = nullptr;
  QLineEdit* bedGridSearch = nullptr;
  QTableWidget* gridRecent = nullptr;
  QSplitter* splitterPreview = nullptr;
  TCatalogPreview* panPreview = nullptr;
  QWidget* panBottom = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnOpen = nullptr;
  QMenu* pmenuFiles = nullptr;
  QMenu* pmenuGotoCatalog = nullptr;
  QTimer* timerLoadPreview = nullptr;
  QTimer* timerSearch = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void FillRecent();
  void FillHistory();
  void SchedulePreview(int intervalMs = 100);
  void ListFolder(const QString& folder);
  void SetTreeRoot(const QString& root);
  QString PlacementName() const;
  void RestorePlacement();
  void SavePlacement();

  TFileSelectionOptions& FSO;
  TFileSelectionDialogType fDialogType = TFileSelectionDialogType::Files;
  bool FirstActivate = true;
  QFileSystemModel* folderModel_ = nullptr;
  TCatalogFolderTree* folderTree_ = nullptr;
  QString treeRoot_;
  QString historyKey_;
};

}  // namespace kp

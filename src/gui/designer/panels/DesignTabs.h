// The current label's designs: tabs under the edit area in edit mode, a list beside a rendered
// picture in view mode, and the commands that add, rename, copy, paste, duplicate, reorder and
// delete designs.
#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTabBar;
class QToolButton;

namespace kp {

class IDesignerPanelHost;
class TVisualLabel;

// Every change of the label happens inside one label update, so the surface's undo history
// takes one step per command; deleting and reordering go through the host's label replacement.
// Questions use the program-wide dialog.
class TDesignTabs : public QWidget {
 public:
  explicit TDesignTabs(IDesignerPanelHost* host, QWidget* parent = nullptr);

  // Rebuilds the tabs and the preview list from the current label.
  void FillDesignTabs();
  // View mode: the current design drawn (or its printer script, or the meta description).
  void RefreshDesignsPreview();
  // Edit mode shows the tabs, view mode the list and the picture (refreshed). FillDesignTabs
  // follows the host's mode.
  void SetEditMode(bool editMode);

  // The commands; each does nothing without a current label or design rights.
  void AddDesign();
  void RenameDesign();
  void DuplicateDesign();
  void CopyDesign();
  void PasteDesign();
  void DeleteDesign();
  // Moves the design at from to position to; the moved design stays current.
  void MoveDesign(int from, int to);
  // The design at the index becomes current.
  void SelectDesign(int index);

  QTabBar* Tabs() const { return fTabs; }
  QListWidget* PreviewList() const { return fPreviewList; }
  QLabel* PreviewImage() const { return fPreviewImage; }
  QPlainTextEdit* PreviewMemo() const { return fPreviewMemo; }
  QAction* AddDesignAction() const { return fAddDesign; }
  QMenu* DesignsMenu() const { return fMenu; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TVisualLabel* Label() const;
  bool CanChange() const;
  void UpdateActions();
  void TabChanged(int index);
  void PreviewListChanged(int row);
  // Asks for a design name; false when cancelled or blank after trimming.
  bool AskDesignName(const QString& caption, const QString& prompt, QString& name) const;
  void AfterDesignChange();

  IDesignerPanelHost* fHost = nullptr;  // not owned
  QTabBar* fTabs = nullptr;
  QToolButton* fAddButton = nullptr;
  QAction* fAddDesign = nullptr;
  QMenu* fMenu = nullptr;
  QAction* fRename = nullptr;
  QAction* fDuplicate = nullptr;
  QAction* fCopy = nullptr;
  QAction* fPaste = nullptr;
  QAction* fDelete = nullptr;
  QWidget* fTabsRow = nullptr;
  QWidget* fPreviewPanel = nullptr;
  QListWidget* fPreviewList = nullptr;
  QLabel* fPreviewImage = nullptr;
  QPlainTextEdit* fPreviewMemo = nullptr;
  bool fFilling = false;
};

}  // namespace kp

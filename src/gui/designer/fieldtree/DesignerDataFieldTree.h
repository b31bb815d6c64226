// The designer window's data field panel: caption, help button, search box and the tree of
// the fields the current label can use, refilled by a one-shot timer and dragged from onto the
// design surface and the element list.
#pragma once

#include "gui/designer/fieldtree/DataFieldsTree.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QMimeData;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kp {

class TDataFieldsTreeWidget;
class TFieldProps;
class TVisualDesign;
class TVisualLabelElement;

class TDesignerDataFieldTree : public QWidget {
 public:
  // The source stays the caller's and outlives the panel; while the panel lives it is the open
  // designer's source that every field tree asks (in the designer context).
  explicit TDesignerDataFieldTree(const TDesignerFieldsSource& source, QWidget* parent = nullptr);
  ~TDesignerDataFieldTree() override;

  static constexpr int kFillIntervalMs = 500;

  // Restarts the refill timer; the tree is refilled when it fires.
  void FillDataFieldList();
  // The refill itself (what the timer runs), then the remembered node is selected again.
  void FillNow();
  std::vector<TFieldProps*> GetAllFieldsFromImportSettingsOrPrintData(
      bool forceToUsePrintData) const;
  // Stores the keys of the node and its group for the next refill.
  void RememberDataFieldNode(QTreeWidgetItem* node);

  // The field a drag of this tree carries, when its index and name still match the list.
  TFieldProps* FieldFromMimeData(const QMimeData* data) const;
  // The field of the current node; none for a group, the custom entry or no node.
  TFieldProps* CurrentField() const;

  // The design whose element names and variables are offered; none: the current label's.
  std::function<TVisualDesign*()> CurrentDesign;
  // A double click on a field node: the window inserts the field into the selected text element.
  std::function<void(TFieldProps& field)> OnFieldDoubleClick;

  QTreeWidget* Tree() const;
  QLineEdit* SearchBox() const { return fSearch; }
  QToolButton* HelpButton() const { return fHelp; }
  QTimer* FillTimer() const { return fTimer; }
  const std::vector<TFieldProps*>& DataFieldList() const { return fDataFieldList; }
  int RememberedParentNodeID() const { return fParentNodeID; }
  int RememberedNodeID() const { return fNodeID; }

  static QString HelpText();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Search(const QString& text);
  void ShowHelp();
  QMimeData* DragData(QTreeWidgetItem* node) const;

  const TDesignerFieldsSource& fSource;
  std::vector<TFieldProps*> fDataFieldList;
  int fParentNodeID = kNoNodeKey;  // DataFieldList_ParentNodeID
  int fNodeID = kNoNodeKey;        // DataFieldList_NodeID
  QLabel* fCaption = nullptr;
  QToolButton* fHelp = nullptr;
  QLineEdit* fSearch = nullptr;
  TDataFieldsTreeWidget* fTree = nullptr;
  QTimer* fTimer = nullptr;
  bool fFilling = false;
};

}  // namespace kp

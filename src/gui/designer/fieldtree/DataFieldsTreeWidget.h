// The tree control of the data field trees: one read-only column, the selected node painted
// light blue while the tree has the focus and light grey otherwise, and optionally a drag source.
#pragma once

#include <QTreeWidget>

#include <functional>

class QMimeData;

namespace kp {

class TDataFieldsTreeWidget : public QTreeWidget {
 public:
  explicit TDataFieldsTreeWidget(QWidget* parent = nullptr);

  // The selected node's colour for the focus state.
  static QColor SelectedNodeColor(bool focused);

  // What a drag of the node carries; with none set (or none returned) nodes are not dragged.
  std::function<QMimeData*(QTreeWidgetItem*)> DragData;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  // Nothing is dropped on the tree, from itself or from elsewhere.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SetSelectedColor(bool focused);
};

}  // namespace kp

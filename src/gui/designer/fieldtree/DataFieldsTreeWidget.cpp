/*
 * Colours the selected row of the tree by focus state and starts drags whose content comes from
 * the DragData callback. Both focus handlers change the palette first and then let the base class
 * run. The drag and drop handlers at the end ignore their events, so the tree gives data out but
 * takes none in.
 */
#include "gui/designer/fieldtree/DataFieldsTreeWidget.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>

namespace kp {

TDataFieldsTreeWidget::TDataFieldsTreeWidget(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragDropMode(QAbstractItemView::DragOnly);
  setAcceptDrops(false);
  SetSelectedColor(false);
}

QColor TDataFieldsTreeWidget::SelectedNodeColor(bool focused) {
  return focused ? QColor(0xD3, 0xE9, 0xFE) : QColor(0xD3, 0xD3, 0xD3);
}

void TDataFieldsTreeWidget::SetSelectedColor(bool focused) {
  QPalette p = palette();
  // Both groups get the same colour, so the row's look follows the tree's focus and not the active
  // state of the window.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Highlight, SelectedNodeColor(focused));
    p.setColor(group, QPalette::HighlightedText, p.color(group, QPalette::Text));
  }
  setPalette(p);
}

void TDataFieldsTreeWidget::focusInEvent(QFocusEvent* event) {
  SetSelectedColor(true);
  QTreeWidget::focusInEvent(event);
}

void TDataFieldsTreeWidget::focusOutEvent(QFocusEvent* event) {
  SetSelectedColor(false);
  QTreeWidget::focusOutEvent(event);
}

void TDataFieldsTreeWidget::startDrag(Qt::DropActions) {
  QTreeWidgetItem* node = currentItem();
  if (!node || !DragData) return;
  QMimeData* data = DragData(node);
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // Copy is the default action. The result is not used, so even a move leaves the node in the
  // tree.
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void TDataFieldsTreeWidget::dragEnterEvent(QDragEnterEvent* event) { event->ignore(); }
void TDataFieldsTreeWidget::dragMoveEvent(QDragMoveEvent* event) { event->ignore(); }
void TDataFieldsTreeWidget::dropEvent(QDropEvent* event) { event->ignore(); }

}  // namespace kp

/*
 * Drops a searchable list down under a control and hands the index of the picked item to a
 * callback. Execute builds the popup, fits its height to the items and returns while it is still
 * open. Typing runs Search, which hides rows and moves the current one; Enter or a click runs
 * ChooseFocused, which reports and closes. Focus starts in the search line, and the event filter
 * passes the arrow keys on to the table, so typing and stepping work together.
 */
#include "gui/datawindows/frmItemSelection.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

// 20 pixels stay 20 at 96 dpi and become 30 at 144 dpi.
int PickListScaled(const QWidget* widget, double pixelsAt96Dpi) {
  return static_cast<int>(std::lround(pixelsAt96Dpi * widget->logicalDpiY() / 96.0));
}

constexpr int kDefaultRowHeight = 20;

}  // namespace

// Alt counts only with the arrow keys: Alt+Enter gives Open just as Enter does, and Shift+Down
// still gives Next.
TPickListKey PickListKeyOf(const QKeyEvent& key) {
  const bool alt = key.modifiers() & Qt::AltModifier;
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_F4:
      return TPickListKey::Open;
    case Qt::Key_Down:
      return alt ? TPickListKey::Open : TPickListKey::Next;
    case Qt::Key_Up:
      return alt ? TPickListKey::Taken : TPickListKey::Previous;
    default:
      return TPickListKey::Pass;
  }
}

TfrmItemSelection* TfrmItemSelection::Execute(const QStringList& items, int currentIndex,
                                              TItemSelectionCallbackProc callback,
                                              const QRect& parentRect) {
  auto* window = new TfrmItemSelection(items, currentIndex, std::move(callback));
  window->move(parentRect.left(), parentRect.bottom() + 1);
  window->resize(parentRect.width() + PickListScaled(window, 20), window->height());
  // Runs the layout now, because the height sums below read the table's size and position.
  window->layout()->activate();
  const int rowHeight = PickListScaled(window, kDefaultRowHeight);
  // Window height less table height is the share of the search line and margins; 1.2 rows per item
  // are added to it. Five items at 96 dpi ask for 1.2 * 5 * 20 = 120 pixels of list.
  const int wanted = static_cast<int>(window->height() + 1.2 * items.size() * rowHeight -
                                      window->gridItem->height());
  const int least = window->gridItem->geometry().top() + 2 * rowHeight;
  const int height = std::max(wanted, least);
  // The window is only ever made smaller, so the constructor's height is the upper limit and a
  // longer list scrolls.
  if (height < window->height()) window->resize(window->width(), height);
  window->show();
  window->bedGridSearch->setFocus();
  return window;
}

TfrmItemSelection::TfrmItemSelection(const QStringList& items, int currentIndex,
                                     TItemSelectionCallbackProc callback)
    : QWidget(nullptr, Qt::Popup),
      Items(items),
      CurrentItemIndex(currentIndex),
      CallbackProc(std::move(callback)) {
  setObjectName(QStringLiteral("frmItemSelection"));
  // Closing frees the window, so the pointer from Execute is invalid after that.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  bedGridSearch = new QLineEdit(this);
  bedGridSearch->setObjectName(QStringLiteral("bedGridSearch"));
  bedGridSearch->setClearButtonEnabled(true);
  bedGridSearch->setPlaceholderText(QStringLiteral("Quick search"));
  bedGridSearch->installEventFilter(this);
  layout->addWidget(bedGridSearch);
  gridItem = new QTableWidget(static_cast<int>(items.size()), 1, this);
  gridItem->setObjectName(QStringLiteral("gridItem"));
  gridItem->horizontalHeader()->hide();
  gridItem->verticalHeader()->hide();
  gridItem->horizontalHeader()->setStretchLastSection(true);
  gridItem->verticalHeader()->setDefaultSectionSize(PickListScaled(this, kDefaultRowHeight));
  gridItem->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridItem->setSelectionMode(QAbstractItemView::SingleSelection);
  gridItem->setSelectionBehavior(QAbstractItemView::SelectRows);
  gridItem->installEventFilter(this);
  for (int i = 0; i < items.size(); ++i) {
    auto* item = new QTableWidgetItem(items[i]);
    // ChooseFocused reads this index back as the result.
    item->setData(Qt::UserRole, i);
    gridItem->setItem(i, 0, item);
  }
  gridItem->setSortingEnabled(false);
  if (currentIndex >= 0 && currentIndex < items.size()) gridItem->setCurrentCell(currentIndex, 0);
  layout->addWidget(gridItem, 1);
  resize(200, 300);
  connect(bedGridSearch, &QLineEdit::textChanged, this,
          [this](const QString& text) { Search(text); });
  connect(gridItem, &QTableWidget::cellClicked, this, [this] { ChooseFocused(); });
}

// Blank text shows every row again. The first shown row becomes current, so Enter takes the top
// match; with no match the current item is cleared and Enter closes without a choice.
void TfrmItemSelection::Search(const QString& text) {
  const QString wanted = text.trimmed();
  int first = -1;
  for (int row = 0; row < gridItem->rowCount(); ++row) {
    const bool shown =
        wanted.isEmpty() || gridItem->item(row, 0)->text().contains(wanted, Qt::CaseInsensitive);
    gridItem->setRowHidden(row, !shown);
    if (shown && first < 0) first = row;
  }
  if (first >= 0) {
    gridItem->setCurrentCell(first, 0);
  } else {
    gridItem->setCurrentItem(nullptr);
  }
}

void TfrmItemSelection::ChooseFocused() {
  const QTableWidgetItem* item = gridItem->currentItem();
  const int index =
      item && !gridItem->isRowHidden(item->row()) ? item->data(Qt::UserRole).toInt() : -1;
  if (index >= 0) {
    CurrentItemIndex = index;
    // Runs before close(), so the callback can still read the sender; it must not delete it.
    if (CallbackProc) CallbackProc(this, index);
  }
  close();
}

bool TfrmItemSelection::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      ChooseFocused();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      close();
      return true;
    }
    if (watched == bedGridSearch && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
      // The table has the same filter, but there the arrow keys fall through to the table's own
      // handling, so this does not loop. Focus stays in the search line.
      QCoreApplication::sendEvent(gridItem, event);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmItemSelection::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace kp

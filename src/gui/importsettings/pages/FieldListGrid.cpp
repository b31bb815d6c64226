/*
 * Fills a table with field names, hides the rows that the search text does not match, and reports
 * focus moves and check box flips through two callbacks. Rows are hidden rather than removed, so a
 * row number stays an index into the names passed to Fill. The filling_ flag mutes the table's own
 * signals while Fill builds the cells; the focus is set after that, once the search has been
 * applied.
 */
#include "gui/importsettings/pages/FieldListGrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kp {

TFieldListGrid::TFieldListGrid(bool withCheckColumn, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Search = new QLineEdit(this);
  Search->setClearButtonEnabled(true);
  Search->setPlaceholderText(QStringLiteral("Search"));
  layout->addWidget(Search);
  Table = new QTableWidget(0, withCheckColumn ? 2 : 1, this);
  Table->horizontalHeader()->setVisible(false);
  Table->verticalHeader()->setVisible(false);
  Table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  if (withCheckColumn)
    Table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  Table->setSelectionBehavior(withCheckColumn ? QAbstractItemView::SelectItems
                                              : QAbstractItemView::SelectRows);
  layout->addWidget(Table, 1);

  connect(Search, &QLineEdit::textChanged, this, [this] {
    // Rows are hidden first, so the callback sees FocusedRow as it is under the new search text.
    ApplySearch();
    if (OnFocusChanged) OnFocusChanged();
  });
  connect(Table, &QTableWidget::currentCellChanged, this, [this] {
    if (!filling_ && OnFocusChanged) OnFocusChanged();
  });
  connect(Table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Inserting an item emits itemChanged too, so cells that Fill puts in must not count as a flip
    // by the user.
    if (filling_ || item->column() != 1 || !OnCheckToggled) return;
    OnCheckToggled(item->row(), item->checkState() == Qt::Checked);
  });
}

// A row without an entry in checks is unchecked, and CheckHint must be set before the call to
// reach the cells. With the names Name, Price and City, the search text "ci" and focusRow 0, rows
// 0 and 1 are hidden, so the focus goes to row 2.
void TFieldListGrid::Fill(const QStringList& names, const QList<bool>& checks, int focusRow) {
  filling_ = true;
  Table->setRowCount(static_cast<int>(names.size()));
  for (int row = 0; row < names.size(); ++row) {
    auto* name = new QTableWidgetItem(names[row]);
    name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    Table->setItem(row, 0, name);
    if (Table->columnCount() > 1) {
      auto* check = new QTableWidgetItem();
      check->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      check->setCheckState(row < checks.size() && checks[row] ? Qt::Checked : Qt::Unchecked);
      check->setToolTip(CheckHint);
      Table->setItem(row, 1, check);
    }
  }
  ApplySearch();
  filling_ = false;
  if (focusRow >= 0 && focusRow < RowCount() && !Table->isRowHidden(focusRow))
    FocusRow(focusRow);
  else {
    int first = 0;
    while (first < RowCount() && Table->isRowHidden(first)) ++first;
    FocusRow(first < RowCount() ? first : -1);
  }
}

int TFieldListGrid::RowCount() const { return Table->rowCount(); }

QString TFieldListGrid::RowText(int row) const {
  const QTableWidgetItem* item = Table->item(row, 0);
  return item ? item->text() : QString();
}

bool TFieldListGrid::RowChecked(int row) const {
  const QTableWidgetItem* item = Table->columnCount() > 1 ? Table->item(row, 1) : nullptr;
  return item && item->checkState() == Qt::Checked;
}

// A search can hide the current row without moving the table's current cell, so a hidden current
// row counts as no focus.
int TFieldListGrid::FocusedRow() const {
  const int row = Table->currentRow();
  return row >= 0 && row < RowCount() && !Table->isRowHidden(row) ? row : -1;
}

void TFieldListGrid::FocusRow(int row) {
  if (row < 0 || row >= RowCount()) {
    Table->setCurrentCell(-1, -1);
    Table->clearSelection();
  } else {
    Table->setCurrentCell(row, 0);
  }
  // Runs even if the current cell did not move. After a real move the table's signal has already
  // made the same call, so handlers must bear being called twice.
  if (OnFocusChanged) OnFocusChanged();
}

void TFieldListGrid::FocusLastVisibleRow() {
  // Ends at -1 when no row is visible, which FocusRow takes as no focus.
  int row = RowCount() - 1;
  while (row >= 0 && Table->isRowHidden(row)) --row;
  FocusRow(row);
}

void TFieldListGrid::ApplySearch() {
  const QString text = Search->text().trimmed();
  for (int row = 0; row < RowCount(); ++row)
    Table->setRowHidden(row, !text.isEmpty() && !RowText(row).contains(text, Qt::CaseInsensitive));
}

}  // namespace kp

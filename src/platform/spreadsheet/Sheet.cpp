/*
 * Keeps the cells sparsely, as rows sorted by number whose cells are sorted by column, so a lookup
 * is two binary searches. SetCell keeps that order and the counts in step, and a row exists only
 * while it has cells. Shown texts lie apart in a hash, under a key made of row and column.
 */
#include "platform/spreadsheet/Sheet.h"

#include "platform/spreadsheet/CellReference.h"

#include <algorithm>

namespace kp {

TSheet::TSheet(QString name) : name_(std::move(name)) {}

const TCell* TSheet::FindCell(int row, int col) const {
  const auto r = std::lower_bound(rows_.begin(), rows_.end(), row,
                                  [](const TRow& a, int b) { return a.row < b; });
  if (r == rows_.end() || r->row != row) return nullptr;
  const auto c = std::lower_bound(r->cells.begin(), r->cells.end(), col,
                                  [](const TCell& a, int b) { return a.col < b; });
  if (c == r->cells.end() || c->col != col) return nullptr;
  return &*c;
}

void TSheet::SetCell(int row, TCell cell) {
  // Readers deliver cells in row and column order, so the common case appends.
  auto r = rows_.end();
  if (rows_.empty() || rows_.back().row < row) {
    // Leaves before the row is made, so that an empty value never creates a row without cells.
    if (cell.value.IsEmpty()) return;
    rows_.push_back({row, {}});
    r = rows_.end() - 1;
  } else {
    r = std::lower_bound(rows_.begin(), rows_.end(), row,
                         [](const TRow& a, int b) { return a.row < b; });
    if (r == rows_.end() || r->row != row) {
      if (cell.value.IsEmpty()) return;
      r = rows_.insert(r, TRow{row, {}});
    }
  }
  std::vector<TCell>& cells = r->cells;
  const bool empty = cell.value.IsEmpty();
  if (cells.empty() || cells.back().col < cell.col) {
    if (empty) return;
    cells.push_back(std::move(cell));
    ++cellCount_;
    rowCount_ = std::max(rowCount_, row + 1);
    colCount_ = std::max(colCount_, cells.back().col + 1);
    return;
  }
  auto c = std::lower_bound(cells.begin(), cells.end(), cell.col,
                            [](const TCell& a, int b) { return a.col < b; });
  if (c != cells.end() && c->col == cell.col) {
    if (empty) {
      // The shown text goes with its cell, or a later cell at this place would show the old text.
      shownTexts_.remove(static_cast<qint64>(row) * kMaxSheetColumns + cell.col);
      cells.erase(c);
      --cellCount_;
      if (cells.empty()) rows_.erase(r);
      // The removed cell may have been the last of its row or column, so the counts may shrink;
      // the adding paths need only a maximum.
      Recount();
    } else {
      *c = std::move(cell);
    }
    return;
  }
  if (empty) return;
  // Copied now, because the cell is moved from before the column count is updated.
  const int col = cell.col;
  cells.insert(c, std::move(cell));
  ++cellCount_;
  rowCount_ = std::max(rowCount_, row + 1);
  colCount_ = std::max(colCount_, col + 1);
}

// Sorted rows give the row count from the last one, but the widest row can be anywhere: rows
// ending at columns 5 and 2 give a column count of 6.
void TSheet::Recount() {
  rowCount_ = rows_.empty() ? 0 : rows_.back().row + 1;
  colCount_ = 0;
  for (const TRow& r : rows_)
    if (!r.cells.empty()) colCount_ = std::max(colCount_, r.cells.back().col + 1);
}

QString TSheet::ShownText(int row, int col) const {
  if (shownTexts_.isEmpty()) return {};
  return shownTexts_.value(static_cast<qint64>(row) * kMaxSheetColumns + col);
}

void TSheet::SetShownText(int row, int col, const QString& text) {
  // The cast comes before the multiplication, so the key is worked out in 64 bits.
  shownTexts_.insert(static_cast<qint64>(row) * kMaxSheetColumns + col, text);
}

const TCellRange* TSheet::MergedRangeAt(int row, int col) const {
  for (const TCellRange& range : mergedRanges_)
    if (range.Contains(row, col)) return &range;
  return nullptr;
}

}  // namespace kp

// The field lists of the import settings pages: a search box over a one-column list of field
// names (a second column of check boxes for sort orders), whose focus lies on a visible row or
// on none.
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QTableWidget;

namespace kp {

class TFieldListGrid : public QWidget {
 public:
  TFieldListGrid(bool withCheckColumn, QWidget* parent = nullptr);

  // Shows the names (and their check marks), keeps the search, and focuses the row when it is
  // visible, else the first visible row.
  void Fill(const QStringList& names, const QList<bool>& checks = {}, int focusRow = 0);
  int RowCount() const;
  QString RowText(int row) const;
  bool RowChecked(int row) const;
  // The focused row when it is visible, else -1.
  int FocusedRow() const;
  void FocusRow(int row);
  // Focuses the last visible row (none when no row shows).
  void FocusLastVisibleRow();

  QLineEdit* Search = nullptr;
  QString CheckHint;  // the hint of the check box cells
  QTableWidget* Table = nullptr;
  // The focus moved or the search changed what shows.
  std::function<void()> OnFocusChanged;
  // The user flipped the check box of the row.
  std::function<void(int row, bool checked)> OnCheckToggled;

 private:
  void ApplySearch();
  bool filling_ = false;
};

}  // namespace kp

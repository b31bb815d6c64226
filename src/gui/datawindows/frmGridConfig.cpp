/*
 * Runs a modal window in which the user picks which columns of a grid are shown, how wide they are
 * and how many stay frozen. The constructor copies the grid's current settings into a table with
 * one row per offered column, and nothing reaches the grid until OK runs btnApplyClick. Table rows
 * and grid columns are numbered differently, so targetColumns_ links them by position and the rows
 * must keep the order in which they were added. The quick search only hides rows; their settings
 * are still applied.
 */
#include "gui/datawindows/frmGridConfig.h"

#include "gui/datawindows/KestrelpadGrid.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/GridState.h"
#include "model/data/TableProperties.h"
#include "model/settings/UsageInfo.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kp {

namespace {

enum { kNameColumn = 0, kShowColumn = 1, kWidthColumn = 2 };

// The caption a column row shows; empty when the column is not offered.
QString OfferedName(const TFieldProps* field) {
  // An empty name leaves the column out of the window, so its visibility and width cannot be
  // changed there. This holds for BLOB fields, for the print selection column, and below for a
  // field whose own caption is empty.
  if (!field || field->FieldDataType() == ptBLOB) return {};
  const TAllFieldsMain* catalogue = AllFieldsMain();
  if (catalogue && field == catalogue->IsSelectedForPrint) return {};
  // The pointer test above needs the catalogue; the name test also catches the column when there
  // is no catalogue or the field is a different object.
  if (field->FieldName == u"IsSelectedForPrint") return {};
  const TAllTablesMain* tables = AllTablesMain();
  const bool mainTableField = tables && tables->DataToPrint &&
                              tables->DataToPrint->IsContainsField(field) &&
                              field->FieldPurposeType == fptCatalogField;
  // Only catalog fields of the table to print may use the template variable name; others rely on
  // their caption alone.
  return mainTableField ? field->GetCaptionOrTemplateVarName() : field->Caption;
}

}  // namespace

int TfrmGridConfig::Execute(TKestrelpadGrid* grid, const TTableProperties* table,
                            TGridState* gridState, TGridConfigCallbackProc callback,
                            QWidget* owner) {
  // Without a grid no window opens and the callback is not called.
  if (!grid) return QDialog::Rejected;
  TfrmGridConfig window(grid, table, gridState, owner);
  window.CallbackProc = std::move(callback);
  const int result = window.exec();
  // Runs after OK and after a cancel alike, once exec has returned but while the window object
  // still exists. The callback has to tell the cases apart by the result.
  if (window.CallbackProc) window.CallbackProc(result);
  return result;
}

TfrmGridConfig::TfrmGridConfig(TKestrelpadGrid* grid, const TTableProperties* table,
                               TGridState* gridState, QWidget* owner)
    : QDialog(owner), TargetGrid(grid), TargetTP(table), gridState_(gridState) {
  setObjectName(QStringLiteral("frmGridConfig"));
  QString title = QStringLiteral("Table options");
  if (table && !table->Caption.isEmpty()) title += QStringLiteral(" - ") + table->Caption;
  setWindowTitle(title);
  VisibleFrozenCols = grid->FrozenColumnCount();

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Number of columns to freeze:"), this));
  sedFrozenCols = new QSpinBox(this);
  sedFrozenCols->setObjectName(QStringLiteral("sedFrozenCols"));
  sedFrozenCols->setRange(0, 100);
  top->addWidget(sedFrozenCols);
  top->addStretch(1);
  layout->addLayout(top);

  auto* searchRow = new QHBoxLayout;
  btnCheckAll = new QToolButton(this);
  btnCheckAll->setObjectName(QStringLiteral("btnCheckAll"));
  btnCheckAll->setText(QStringLiteral("Select all"));
  btnCheckAll->setToolTip(QStringLiteral("Select all \u201CShow\u201D checkboxes"));
  btnUnCheckAll = new QToolButton(this);
  btnUnCheckAll->setObjectName(QStringLiteral("btnUnCheckAll"));
  btnUnCheckAll->setText(QStringLiteral("Clear all"));
  btnUnCheckAll->setToolTip(QStringLiteral("Clear all \u201CShow\u201D checkboxes"));
  bedGridSearch = new QLineEdit(this);
  bedGridSearch->setObjectName(QStringLiteral("bedGridSearch"));
  bedGridSearch->setClearButtonEnabled(true);
  bedGridSearch->setPlaceholderText(QStringLiteral("Quick search"));
  searchRow->addWidget(btnCheckAll);
  searchRow->addWidget(btnUnCheckAll);
  searchRow->addWidget(bedGridSearch, 1);
  layout->addLayout(searchRow);

  gridColumns = new QTableWidget(0, 3, this);
  gridColumns->setObjectName(QStringLiteral("gridColumns"));
  gridColumns->setHorizontalHeaderLabels(
      {QStringLiteral("Column"), QStringLiteral("Show"), QStringLiteral("Width")});
  gridColumns->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
  gridColumns->setColumnWidth(kShowColumn, 60);
  gridColumns->setColumnWidth(kWidthColumn, 80);
  gridColumns->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(gridColumns, 1);

  // Without table properties the fields come from the grid's own model. Either list has to follow
  // the order of the grid columns, because they are matched by position.
  const std::vector<TFieldProps*>* fields =
      table ? &table->TableFields : &grid->DataModel()->Fields();
  QStringList numbers;
  // Column 0 is the record number, so the loop starts at 1 and grid column 1 takes field 0. A
  // column past the end of the list gets a null field and is skipped.
  for (int column = 1; column < grid->ColumnCount(); ++column) {
    const size_t position = static_cast<size_t>(column - 1);
    const TFieldProps* field = position < fields->size() ? (*fields)[position] : nullptr;
    const QString name = OfferedName(field);
    if (name.isEmpty()) continue;
    const int row = gridColumns->rowCount();
    gridColumns->insertRow(row);
    auto* caption = new QTableWidgetItem(name);
    caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    gridColumns->setItem(row, kNameColumn, caption);
    auto* shown = new QTableWidgetItem;
    shown->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    shown->setCheckState(grid->isColumnHidden(column) ? Qt::Unchecked : Qt::Checked);
    gridColumns->setItem(row, kShowColumn, shown);
    auto* width = new QTableWidgetItem;
    // Stored as a number, so Qt's default delegate edits the cell with a spin box.
    width->setData(Qt::EditRole, grid->columnWidth(column));
    gridColumns->setItem(row, kWidthColumn, width);
    // Has to be added together with the row. If grid column 1 is a BLOB, row 0 belongs to column
    // 2, and only this list knows it.
    targetColumns_.push_back(column);
    numbers << QString::number(row + 1);
  }
  gridColumns->setVerticalHeaderLabels(numbers);
  sedFrozenCols->setValue(VisibleFrozenCols);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnApply"));
  buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  resize(420, 460);

  // OK is wired to btnApplyClick, not straight to accept, so the settings are applied before the
  // window closes.
  connect(ok, &QPushButton::clicked, this, [this] { btnApplyClick(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(btnCheckAll, &QToolButton::clicked, this, [this] { SetAllShown(true); });
  connect(btnUnCheckAll, &QToolButton::clicked, this, [this] { SetAllShown(false); });
  connect(bedGridSearch, &QLineEdit::textChanged, this,
          [this](const QString& text) { Search(text); });
}

void TfrmGridConfig::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  gridColumns->setFocus();
  // Puts the cursor on the Show cell of the first row that is not hidden, so the keyboard can
  // toggle it at once.
  for (int row = 0; row < gridColumns->rowCount(); ++row)
    if (!gridColumns->isRowHidden(row)) {
      gridColumns->setCurrentCell(row, kShowColumn);
      break;
    }
  const QString table = TargetTP ? TargetTP->TableName : QString();
  RegisterUsage(QStringLiteral("gridConfigForm::show::tableName=") + table);
}

// QDialog's accept and reject both end here, so the closing is registered whichever way the window
// is left.
void TfrmGridConfig::done(int result) {
  const QString table = TargetTP ? TargetTP->TableName : QString();
  RegisterUsage(QStringLiteral("gridConfigForm::close::tableName=") + table);
  QDialog::done(result);
}

// Works on the check boxes only, and also on rows hidden by the search; the grid follows when OK
// is pressed.
void TfrmGridConfig::SetAllShown(bool shown) {
  for (int row = 0; row < gridColumns->rowCount(); ++row)
    gridColumns->item(row, kShowColumn)->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
}

// The match is on any part of the caption, ignoring case and outer blanks. A text of blanks only
// shows every row again.
void TfrmGridConfig::Search(const QString& text) {
  const QString wanted = text.trimmed();
  for (int row = 0; row < gridColumns->rowCount(); ++row)
    gridColumns->setRowHidden(
        row,
        !wanted.isEmpty() &&
            !gridColumns->item(row, kNameColumn)->text().contains(wanted, Qt::CaseInsensitive));
}

// The order matters: the grid state is saved before any column changes and restored after the last
// one. The frozen count is worked out in between, since it depends on which columns are still
// visible.
void TfrmGridConfig::btnApplyClick() {
  TGridState own;
  // The caller's state object is used when there is one; otherwise a local one serves for this
  // call.
  TGridState& state = gridState_ ? *gridState_ : own;
  TargetGrid->SaveGridState(state);
  // Holds back repainting while columns change one by one; it has to be switched on again below or
  // the grid stays frozen on screen.
  TargetGrid->setUpdatesEnabled(false);
  for (int row = 0; row < gridColumns->rowCount(); ++row) {
    const int column = targetColumns_[static_cast<size_t>(row)];
    TargetGrid->setColumnHidden(column,
                                gridColumns->item(row, kShowColumn)->checkState() != Qt::Checked);
    const int width = gridColumns->item(row, kWidthColumn)->data(Qt::EditRole).toInt();
    // A width of 0 or less, or a cell that does not read as a number, leaves the column as wide as
    // it was.
    if (width > 0) TargetGrid->setColumnWidth(column, width);
  }
  // Counts the grid's columns rather than the table's rows, so visible columns that are not
  // offered here count too. The record number is left out.
  int visible = 0;
  for (int column = 1; column < TargetGrid->ColumnCount(); ++column)
    if (!TargetGrid->isColumnHidden(column)) ++visible;
  // At least two of the counted columns stay unfrozen. With 5 visible and 10 asked for, 3 are
  // frozen; with 1 visible the limit is -1, which the outer max turns into 0.
  const int frozen = std::max(0, std::min(sedFrozenCols->value(), visible - 2));
  TargetGrid->SetFrozenColumnCount(frozen);
  // The grid may settle on another count than the one asked for. The spin box then returns to the
  // earlier value, and VisibleFrozenCols takes whatever the grid really uses.
  if (TargetGrid->FrozenColumnCount() != frozen) sedFrozenCols->setValue(VisibleFrozenCols);
  VisibleFrozenCols = TargetGrid->FrozenColumnCount();
  TargetGrid->setUpdatesEnabled(true);
  TargetGrid->viewport()->update();
  TargetGrid->RestoreGridState(state);
  accept();
}

}  // namespace kp

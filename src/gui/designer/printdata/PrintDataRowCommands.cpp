/*
 * Carries out the edits a user makes to the rows and columns of the designer's print data. The
 * constructor ties the actions to handlers, and a handler takes the records, grid and document
 * from the shared TDesignerPrintData, so no table data is kept here. Handlers that add, delete or
 * move rows first ask CheckCanChangeData, then change the record list and bring the grid back in
 * step with it. Display rows start at 1 and can differ from list positions under a filter or sort,
 * so records to delete or move are held by pointer before the list changes.
 */
#include "gui/designer/printdata/PrintDataRowCommands.h"

#include "gui/designer/printdata/DesignerPrintData.h"
#include "gui/designer/printdata/PrintMarkCommands.h"
#include "gui/designer/window/frmLabelDesigner.h"

#include "designer/LabelDocument.h"
#include "foundation/Conversions.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/datawindows/frmGridConfig.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/WaitCursor.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DataRecords.h"
#include "model/settings/UsageInfo.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportContext.h"
#include "printdata/PrintDataMerge.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <set>

namespace kp {

// The connections use data as their context object, so Qt drops them when data is destroyed. The
// lambdas capture this, so this object has to live as long as the actions can still fire. The menu
// and the tool buttons have the tool bar as parent, which deletes them.
TPrintDataRowCommands::TPrintDataRowCommands(TDesignerPrintData& data) : data_(data) {
  actAddEmptyRow = data.NewAction(QStringLiteral("actAddEmptyRow"), QStringLiteral("Add row"),
                                  QKeySequence(Qt::CTRL | Qt::Key_I));
  actAddCopyRow = data.NewAction(QStringLiteral("actAddCopyRow"), QStringLiteral("Copy"),
                                 QKeySequence(Qt::Key_F9));
  actAddColumn = data.NewAction(QStringLiteral("actAddColumn"), QStringLiteral("Add column"), {});
  actAddColumn->setToolTip(QStringLiteral("Add column"));
  actAddRowOrColumn = data.NewAction(QStringLiteral("actAddRowOrColumn"), QStringLiteral("+"), {});
  actAddRowOrColumn->setToolTip(QStringLiteral("Add row or column"));
  actDeleteRow = data.NewAction(QStringLiteral("actDeleteRow"), QStringLiteral("Delete"),
                                QKeySequence(Qt::CTRL | Qt::Key_Delete));
  actDeleteAllRows =
      data.NewAction(QStringLiteral("actDeleteAllRows"), QStringLiteral("Clear"), {});
  actMoveUp = data.NewAction(QStringLiteral("actMoveUp"), QStringLiteral("Move up"),
                             QKeySequence(Qt::CTRL | Qt::Key_Up));
  actMoveDown = data.NewAction(QStringLiteral("actMoveDown"), QStringLiteral("Move down"),
                               QKeySequence(Qt::CTRL | Qt::Key_Down));
  actColumnsConfig =
      data.NewAction(QStringLiteral("actColumnsConfig"), QStringLiteral("Table settings"), {});
  actColumnsConfig->setToolTip(QStringLiteral("Show, hide, resize, and freeze table columns"));
  actSetPrintQuantity =
      data.NewAction(QStringLiteral("actSetPrintQuantity"), QStringLiteral("Print quantity"),
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
  actSetPrintQuantity->setToolTip(QStringLiteral("Set print quantity for the selected rows."));
  actSetQuantityToPrint = data.NewAction(QStringLiteral("actSetQuantityToPrint"),
                                         QStringLiteral("Set value in current column"),
                                         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
  actSetQuantityToPrint->setToolTip(
      QStringLiteral("Set the value in the current column for the selected rows"));

  QObject* owner = &data;
  QObject::connect(actAddEmptyRow, &QAction::triggered, owner, [this] { AddEmptyRow(); });
  QObject::connect(actAddCopyRow, &QAction::triggered, owner, [this] { AddCopyRows(); });
  QObject::connect(actAddColumn, &QAction::triggered, owner, [this] { AddColumn(); });
  QObject::connect(actDeleteRow, &QAction::triggered, owner, [this] { DeleteRows(); });
  QObject::connect(actDeleteAllRows, &QAction::triggered, owner, [this] { DeleteAllRows(); });
  QObject::connect(actMoveUp, &QAction::triggered, owner, [this] { MoveSelectedRows(true); });
  QObject::connect(actMoveDown, &QAction::triggered, owner, [this] { MoveSelectedRows(false); });
  QObject::connect(actColumnsConfig, &QAction::triggered, owner, [this] { ColumnsConfig(); });
  QObject::connect(actSetPrintQuantity, &QAction::triggered, owner, [this] { SetPrintQuantity(); });
  QObject::connect(actSetQuantityToPrint, &QAction::triggered, owner,
                   [this] { SetQuantityToPrint(); });

  QToolBar* bar = data.ToolBar();
  auto* menu = new QMenu(bar);
  menu->setObjectName(QStringLiteral("pmenuAddRowOrColumn"));
  menu->addAction(actAddEmptyRow);
  menu->addAction(actAddColumn);
  btnAddRowOrColumn = new QToolButton(bar);
  btnAddRowOrColumn->setObjectName(QStringLiteral("btnAddRowOrColumn"));
  btnAddRowOrColumn->setDefaultAction(actAddRowOrColumn);
  // The button triggers an action instead of owning the menu, so CheckCanChangeData can refuse
  // before anything opens. popup returns at once; the entry chosen later runs through its own
  // connection.
  QObject::connect(actAddRowOrColumn, &QAction::triggered, owner, [this, menu] {
    if (!data_.CheckCanChangeData()) return;
    menu->popup(btnAddRowOrColumn->mapToGlobal(QPoint(0, btnAddRowOrColumn->height())));
  });
  bar->addWidget(btnAddRowOrColumn);
  bar->addAction(actAddCopyRow);
  bar->addAction(actDeleteRow);
  bar->addAction(actDeleteAllRows);
  bar->addAction(actMoveUp);
  bar->addAction(actMoveDown);
  bar->addSeparator();
  bar->addAction(actSetPrintQuantity);
  auto* valueButton = new QToolButton(bar);
  valueButton->setObjectName(QStringLiteral("btnSetQuantityToPrint"));
  valueButton->setDefaultAction(actSetQuantityToPrint);
  bar->addWidget(valueButton);
  bar->addAction(actColumnsConfig);
}

// SelectedRowsOrFocused is asked only when there are records. Adding a row needs an import context
// but no records, since AddEmptyRow creates the list itself; adding a column needs a current
// label, because the new field is stored in the label.
void TPrintDataRowCommands::UpdateCommandStates() {
  const bool hasRecords = data_.HasRecords();
  const bool rowSelected = hasRecords && !data_.SelectedRowsOrFocused().empty();
  for (QAction* action : {actAddCopyRow, actDeleteRow, actMoveUp, actMoveDown, actSetPrintQuantity,
                          actSetQuantityToPrint})
    action->setEnabled(rowSelected);
  actDeleteAllRows->setEnabled(hasRecords);
  const bool context = data_.Context() != nullptr;
  actAddEmptyRow->setEnabled(context);
  actAddColumn->setEnabled(data_.Window().CurrentLabel() != nullptr);
  actAddRowOrColumn->setEnabled(context);
}

// Builds the record with its default quantity and print mark, hands its ownership to
// InitNewPrintDataRow, and then steers the focus to it by editing the saved grid state between
// saving and restoring it.
void TPrintDataRowCommands::AddEmptyRow() {
  if (!data_.CheckCanChangeData()) return;
  TImportContext* context = data_.Context();
  if (!context) return;
  if (!context->PrintData) context->PrintData = std::make_unique<TDataRecords>();
  TKestrelpadGrid& grid = data_.Grid();
  // The search text is cleared without notification so that no delayed quick search filters the
  // table again, and the filter goes too, since an empty row would rarely match it and would stay
  // hidden.
  data_.Marks().ClearQuickSearchText(false);
  grid.ClearFilter();
  auto record = std::make_unique<TDataRec>();
  const TVisualLabel* label = data_.Window().CurrentLabel();
  const TImportSettings* settings = label ? ImportSettingsOf(*label) : nullptr;
  // The label's own default quantity is used where it has print data settings; without a label or
  // settings the new row gets 1.
  const QString quantity = settings && settings->PrintDataSettings
                               ? settings->PrintDataSettings->DefaultPrintQuantity
                               : QStringLiteral("1");
  if (const TAllFieldsMain* catalogue = AllFieldsMain())
    record->SetValue(catalogue->PrintQuantity, quantity);
  record->SelectedForPrint = true;
  InitNewPrintDataRow(std::move(record), *context);
  if (!context->GridState) context->GridState = std::make_unique<TGridState>();
  // The saved state is changed before it is restored: the old selection is dropped and the focused
  // row is set to the record count. Rows start at 1, so with 12 records the focus goes to row 12,
  // the last one. UpdateTable has to run before the restore, or that row would not exist in the
  // grid yet.
  grid.SaveGridState(*context->GridState);
  context->GridState->SelectedRows.clear();
  context->GridState->FocusedRow = context->PrintData->Count();
  context->GridState->KeepFocus = false;
  data_.UpdateTable();
  data_.RefreshAfterPrintDataChange();
  grid.RestoreGridState(*context->GridState);
  grid.SelectRow(grid.FocusedCell().y());
  data_.SetModified();
}

// Appends a copy of each selected row, or of the focused one, at the end of the list. The row
// numbers are taken before the first copy is added, so the copies themselves are not copied again.
void TPrintDataRowCommands::AddCopyRows() {
  if (!data_.CheckCanChangeData()) return;
  TDataRecords* records = data_.Records();
  if (!records) return;
  TWaitCursor wait;
  data_.SaveGridState();
  bool added = false;
  const std::vector<int> rows = data_.SelectedRowsOrFocused();
  for (const int row : rows) {
    TDataRec* source = data_.GetRecordOfRow(row);
    if (!source) {
      data_.RestoreGridState();
      return;
    }
    auto copy = std::make_unique<TDataRec>();
    copy->Assign(source);
    copy->RowState = rsAdded;
    // RowState and RecordIndex are set after Assign so that the source's values cannot replace
    // them. The index continues from the last record, not from the source: with a last index of 7,
    // two copies get 8 and 9, and the first record of an empty list gets 1.
    copy->RecordIndex = records->Items.empty() ? 1 : records->Items.back()->RecordIndex + 1;
    records->Add(std::move(copy));
    added = true;
  }
  if (added) data_.SetModified();
  data_.UpdateTable();
  data_.RestoreGridState();
  data_.RefreshAfterPrintDataChange();
  RegisterUsage(QStringLiteral("copyRow::table=DataToPrint"));
}

// Adds a virtual data field to the label's import settings, which makes it a table column. The
// edit is made on a copy of the label that then replaces the document's content; leaving early
// before that point changes nothing.
void TPrintDataRowCommands::AddColumn() {
  if (!data_.CheckCanChangeData()) return;
  TfrmLabelDesigner& window = data_.Window();
  TVisualLabel* label = window.CurrentLabel();
  if (!label) return;
  QString name;
  if (ShowInputQuestion(actAddColumn->toolTip(), name, QString(), dbYesCancel, 0, 0, dtNoIcon) !=
      mrOk)
    return;
  name = name.trimmed();
  if (name.isEmpty()) return;
  // The label takes its new field as one undo step.
  TVisualLabel content;
  content.Assign(label);
  TImportSettings* settings = ImportSettingsOf(content);
  if (!settings) return;
  // A field has to belong to a data source, so a label without one first gets a source of the
  // office type. Without the type catalogue the source is still added, but with no type or name.
  if (settings->Items.empty()) {
    auto source = std::make_unique<TImportDataSource>(settings);
    if (const TAllImportSettingsTypes* kinds = AllImportSettingsTypesMain()) {
      source->SetImportSettingsType(kinds->edtOffice);
      source->Name = kinds->edtOffice->Caption;
    }
    settings->Items.push_back(std::move(source));
  }
  TImportDataSource& source = *settings->Items.front();
  // Names are compared without regard to case: entering "price" when "Price" exists adds no second
  // field. The remaining steps still run and reload the table with the fields it had.
  const bool exists =
      std::any_of(source.DataFields.begin(), source.DataFields.end(), [&name](const auto& field) {
        return field->TemplateVarName().compare(name, Qt::CaseInsensitive) == 0;
      });
  if (!exists) {
    auto field = std::make_unique<TFieldProps>();
    field->SetTemplateVarName(name);
    field->Caption = name;
    field->TemplateVarType = tvtVirtualDataField;
    source.DataFields.push_back(std::move(field));
  }
  window.Document().ReplaceCurrentLabelContent(content);
  window.Document().ApplyImportSettings();
  // The grid state is saved before ReloadTable rebuilds the columns.
  data_.SaveGridState();
  data_.ReloadTable(true);
  data_.ScheduleRefreshAfterPrintDataChange();
}

// Works in two passes: it first collects the records behind all rows, then removes them together.
// Deleting while walking the rows would shift the later row numbers onto other records. If one row
// has no record, nothing is deleted.
void TPrintDataRowCommands::DeleteRows() {
  if (!data_.CheckCanChangeData()) return;
  TDataRecords* records = data_.Records();
  TKestrelpadGrid& grid = data_.Grid();
  const std::vector<int> rows = data_.SelectedRowsOrFocused();
  if (!records || rows.empty()) return;
  if (ShowQuestion(QString(),
                   FormatLangConst(QStringLiteral("cMsg071"), {QString::number(rows.size())}),
                   LangConst("cMsg007"), dbYesCancel, 0, 0, dtAuto) != mrOk)
    return;
  // Taken before the deletion, because the selection is gone afterwards. It becomes the row that
  // gets the focus next.
  const int firstRow =
      grid.GetFirstVisibleSelectedRow() >= 1 ? grid.GetFirstVisibleSelectedRow() : rows.front();
  const int focusColumn = grid.FocusedCell().x();
  std::set<const TDataRec*> doomed;
  bool complete = true;
  for (const int row : rows) {
    TDataRec* record = data_.GetRecordOfRow(row);
    if (!record) {
      complete = false;
      break;
    }
    doomed.insert(record);
  }
  grid.setUpdatesEnabled(false);
  if (complete && !doomed.empty()) {
    // The RowState mark lets one remove_if pass find the records, with the remaining ones keeping
    // their order. After the erase the pointers in doomed dangle and must not be used.
    for (const TDataRec* record : doomed) const_cast<TDataRec*>(record)->RowState = rsDeleted;
    auto& items = records->Items;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const auto& record) { return record->RowState == rsDeleted; }),
                items.end());
    data_.SetModified();
    grid.selectionModel()->clearSelection();
    data_.UpdateTable();
  }
  records->ResetRecordIndexes();
  grid.setUpdatesEnabled(true);
  data_.Redraw();
  // The row number now belongs to the record that followed the deleted ones: after deleting rows 3
  // and 4, the focus lands on row 3, formerly row 5. When the end of the table was deleted,
  // firstRow is past the last row and the first visible cell is taken instead. Column 0 is avoided
  // by the lower limit of 1.
  if (firstRow >= 1 && firstRow < grid.RowCount()) {
    grid.SetFocusedCell(std::max(1, focusColumn), firstRow);
    grid.SelectRow(firstRow);
  } else if (grid.RowCount() > 1) {
    grid.SetFocusToFirstVisibleCell(true);
    if (TImportContext* context = data_.Context(); context && context->GridState)
      context->GridState->KeepFocus = true;
  }
  data_.RefreshAfterPrintDataChange();
}

// Empties the record list but keeps the TDataRecords object, so pointers to the list stay valid
// while pointers to its records do not.
void TPrintDataRowCommands::DeleteAllRows() {
  if (!data_.CheckCanChangeData()) return;
  TDataRecords* records = data_.Records();
  if (!records) return;
  // The countdown answers with Cancel: the list is cleared only by a person's Yes.
  auto question = std::make_unique<TQRecord>();
  question->Txt = LangConst("cMsg006");
  question->Quest = LangConst("cMsg007");
  question->Btns = dbYesCancel;
  question->WTime = 60;
  question->DefaultBtn = 0;
  question->DlgType = dtAuto;
  question->DefaultAnswerDestroys = true;
  question->WndParent = HandleOfWindow(&data_.Window());
  if (UserInteraction().ExecuteQuestion(question) != mrOk) return;
  TKestrelpadGrid& grid = data_.Grid();
  // Painting is off from before Clear until UpdateTable is done, so that the grid does not draw
  // rows whose records are already gone.
  grid.setUpdatesEnabled(false);
  records->Clear();
  data_.UpdateTable();
  grid.setUpdatesEnabled(true);
  data_.SetModified();
  data_.FillStatistics();
  data_.Window().FillPreviewData();
  data_.Window().UpdateLabelKindLayout();
}

// Works on pointers alone and leaves order untouched when it returns false: nothing selected, a
// selected record missing from order, or the block already at the edge. For A B C D E with B and D
// selected, up gives B D A C E and down gives A C E B D. The block keeps the sequence of selected,
// which must not hold a record twice, or the rewritten range would outgrow its place.
bool TPrintDataRowCommands::MoveRecords(std::vector<TDataRec*>& order,
                                        const std::vector<TDataRec*>& selected, bool up) {
  if (selected.empty()) return false;
  std::vector<int> positions;
  for (const TDataRec* record : selected) {
    const auto found = std::find(order.begin(), order.end(), record);
    if (found == order.end()) return false;
    positions.push_back(static_cast<int>(found - order.begin()));
  }
  const int top = *std::min_element(positions.begin(), positions.end());
  const int bottom = *std::max_element(positions.begin(), positions.end());
  const int count = static_cast<int>(order.size());
  // The target is the neighbour just outside the outermost selected position. With positions 1 and
  // 3, up gives target 0 and rewrites 0 to 3; down gives target 4 and rewrites 1 to 4. Records
  // outside that range stay where they are.
  const int target = up ? top - 1 : bottom + 1;
  if (target < 0 || target >= count) return false;
  const int first = up ? target : top;
  const int last = up ? bottom : target;
  std::vector<TDataRec*> others;
  for (int i = first; i <= last; ++i)
    if (std::find(selected.begin(), selected.end(), order[static_cast<size_t>(i)]) ==
        selected.end())
      others.push_back(order[static_cast<size_t>(i)]);
  std::vector<TDataRec*> range;
  if (up) {
    range = selected;
    range.insert(range.end(), others.begin(), others.end());
  } else {
    range = others;
    range.insert(range.end(), selected.begin(), selected.end());
  }
  std::copy(range.begin(), range.end(), order.begin() + first);
  return true;
}

// MoveRecords works out the new order on raw pointers first, so a move that is not possible
// returns before the list or grid is touched. The owning pointers are then rearranged to match.
void TPrintDataRowCommands::MoveSelectedRows(bool up) {
  if (!data_.CheckCanChangeData()) return;
  TDataRecords* records = data_.Records();
  TKestrelpadGrid& grid = data_.Grid();
  if (!records || records->Count() == 0) return;
  const QPoint focus = grid.FocusedCell();
  const TDataRec* focused = data_.GetRecordOfRow(focus.y());
  if (!focused) return;
  const std::vector<TDataRec*> selected = data_.SelectedRecords();
  std::vector<TDataRec*> order;
  for (const auto& record : records->Items) order.push_back(record.get());
  if (!MoveRecords(order, selected, up)) return;
  grid.setUpdatesEnabled(false);
  std::vector<std::unique_ptr<TDataRec>> moved;
  moved.reserve(order.size());
  // Each record is found again among the owning pointers and moved out. The entries already
  // emptied are null and cannot match a later record. The search succeeds for each record because
  // order is a rearrangement of this same list.
  for (TDataRec* record : order) {
    auto owner = std::find_if(records->Items.begin(), records->Items.end(),
                              [record](const auto& item) { return item.get() == record; });
    moved.push_back(std::move(*owner));
  }
  records->Items = std::move(moved);
  records->ResetRecordIndexes();
  data_.SetModified();
  grid.selectionModel()->clearSelection();
  // The filter and the sort hold row mappings made for the old order. Setting the same filter
  // again and repeating the sort rebuilds them before the rows are looked up below.
  grid.FilterModel()->SetFilter(grid.FilterModel()->Filter());
  if (grid.FilterModel()->SortedColumn() >= 0)
    grid.FilterModel()->sort(grid.FilterModel()->SortedColumn(), grid.FilterModel()->SortOrder());
  grid.DataModel()->RecordsChanged();
  grid.setUpdatesEnabled(true);
  // Turns a record into its present display row: the position in the list plus 1 is the real row,
  // which the grid then translates for filter and sort. A record at index 4 is real row 5.
  const auto rowOf = [&](const TDataRec* record) {
    const auto found = std::find_if(records->Items.begin(), records->Items.end(),
                                    [record](const auto& item) { return item.get() == record; });
    return grid.GetDisplayRowFromRealRow(static_cast<int>(found - records->Items.begin()) + 1);
  };
  grid.SetFocusedCell(focus.x(), rowOf(focused));
  for (const TDataRec* record : selected) grid.SelectRow(rowOf(record));
  data_.Redraw();
  data_.FillStatistics();
}

// The grid state is created beforehand so that the window has one to work with whenever there is a
// context. The result arrives in the callback, so steps that depend on it belong there and not
// after Execute; widths are stored only when the window was accepted.
void TPrintDataRowCommands::ColumnsConfig() {
  TImportContext* context = data_.Context();
  if (context && !context->GridState) context->GridState = std::make_unique<TGridState>();
  const TAllTablesMain* tables = AllTablesMain();
  TfrmGridConfig::Execute(
      &data_.Grid(), tables ? tables->DataToPrint : nullptr,
      context ? context->GridState.get() : nullptr,
      [this](int result) {
        if (result != QDialog::Accepted) return;
        data_.StorePrintDataColumnWidths();
        data_.Window().ActivatePrintDataActions();
      },
      &data_.Window());
}

// Offers the focused record's quantity as the starting value. A pattern takes precedence over a
// single value, even an empty pattern, which then changes nothing. CheckCanChangeData is not asked
// here; SetQuantityToPrint likewise lets the PrintQuantity column through.
void TPrintDataRowCommands::SetPrintQuantity() {
  const TVisualLabel* label = data_.Window().CurrentLabel();
  if (!label) return;
  const TDataRec* focused = data_.GetRecordOfRow(data_.Grid().FocusedCell().y());
  const TAllFieldsMain* catalogue = AllFieldsMain();
  const QString current =
      focused && catalogue ? VariantToText(focused->GetValue(catalogue->PrintQuantity)) : QString();
  QString result;
  std::optional<TPrintQuantityPattern> pattern;
  TfrmPrintQuantity::Execute(label, current, result, pattern);
  if (pattern) {
    if (!pattern->empty()) ApplyQuantityPattern(*pattern);
    return;
  }
  if (!result.isEmpty()) SetValueInSelectedRows(result, true, true);
}

// Deals the pairs out over the selected records: with the pairs ("1", 2) and ("5", 1), five
// records get 1, 1, 5, 1, 1.
void TPrintDataRowCommands::ApplyQuantityPattern(const TPrintQuantityPattern& pattern) {
  const TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue || pattern.empty()) return;
  qint64 total = 0;
  for (const auto& pair : pattern) total += std::max(0, pair.second);
  // At least one positive count is required, otherwise the while loop below would go round the
  // pairs without end.
  if (total == 0) return;
  TKestrelpadGrid& grid = data_.Grid();
  grid.setUpdatesEnabled(false);
  size_t pair = 0;
  qint32 given = 0;
  for (TDataRec* record : data_.SelectedRecords()) {
    // A loop rather than a single step, so that pairs with a count of zero or less are passed
    // over. given counts the records served by the current pair and starts again at 0 with the
    // next one.
    while (given >= pattern[pair].second) {
      pair = (pair + 1) % pattern.size();
      given = 0;
    }
    record->SetValue(catalogue->PrintQuantity, pattern[pair].first);
    ++given;
  }
  data_.SetModified();
  grid.setUpdatesEnabled(true);
  data_.Redraw();
  data_.FillStatistics();
}

// Writes to the records directly and recalculates the formulas of each one after its value has
// changed, so that computed fields follow the new value.
void TPrintDataRowCommands::SetValueInSelectedRows(const QString& value, bool useQuantityField,
                                                   bool toggle) {
  TDataRecords* records = data_.Records();
  const TAllFieldsMain* catalogue = AllFieldsMain();
  if (!records || records->Count() == 0 || !catalogue) return;
  if (!records->Items.front()->IsValueExists(catalogue->PrintQuantity)) return;
  TFieldProps* field = useQuantityField ? catalogue->PrintQuantity
                                        : data_.FieldOfColumn(data_.Grid().FocusedCell().x());
  if (!field) return;
  TWaitCursor wait;
  TKestrelpadGrid& grid = data_.Grid();
  grid.setUpdatesEnabled(false);
  const bool invert = toggle && field->FieldDataType() == ptBoolean;
  for (TDataRec* record : data_.SelectedRecords()) {
    // The print mark is a member of the record and not a stored value, so it is inverted there.
    // Other Boolean fields may hold a bool or a text: a text that TryStrToBool understands is
    // replaced by the opposite bool, and one it does not understand stays as it is.
    if (invert && field == catalogue->IsSelectedForPrint) {
      record->SelectedForPrint = !record->SelectedForPrint;
    } else if (invert) {
      const QVariant old = record->GetValue(field);
      bool flag = false;
      if (old.typeId() == QMetaType::Bool) {
        record->SetValue(field, !old.toBool());
      } else if (TryStrToBool(VariantToText(old), flag)) {
        record->SetValue(field, !flag);
      }
    } else {
      record->SetValue(field, value);
    }
    data_.CalculateFormulas(*record);
  }
  data_.SetModified();
  grid.setUpdatesEnabled(true);
  data_.Redraw();
  data_.FillStatistics();
}

// Acts on the focused column. In the print mark column it sets marks through MarkRecords; in other
// columns it asks for a value, and a cancelled or blank answer changes nothing.
void TPrintDataRowCommands::SetQuantityToPrint() {
  TFieldProps* field = data_.FieldOfColumn(data_.Grid().FocusedCell().x());
  const TAllFieldsMain* catalogue = AllFieldsMain();
  if (!field || !catalogue) return;
  if (field != catalogue->IsSelectedForPrint) {
    QString caption = field->Caption.isEmpty() ? field->TemplateVarName() : field->Caption;
    QString value;
    if (ShowInputQuestion(QString(), value, FormatLangConst(QStringLiteral("cMsg060"), {caption}),
                          dbYesCancel, 0, 0, dtNoIcon) != mrOk ||
        value.trimmed().isEmpty())
      return;
    // The quantity may be set even where the document's data may not be changed. For other fields
    // CheckCanChangeData is called for its effect alone, as its result is not used.
    if (field == catalogue->PrintQuantity || data_.Window().Document().CanChangeData()) {
      SetValueInSelectedRows(value, false, true);
    } else {
      data_.CheckCanChangeData();
    }
    return;
  }
  // With at most one row selected, the user is asked for a record range instead of a yes or no for
  // the whole table.
  if (!data_.Grid().IsMoreThanOneRowSelected()) {
    data_.Marks().MarkRecords(true, false, false, true, QString());
    return;
  }
  const std::vector<TDataRec*> records = data_.GetRecordsInGridOrder();
  const bool allMarked = std::all_of(records.begin(), records.end(), [](const TDataRec* record) {
    return record->SelectedForPrint;
  });
  // Holds the ticked entries both ways: it is filled with 0 beforehand if all records are marked,
  // and read after the answer. Entry 0 ticked marks all records in grid order, unticked clears
  // them, not just the selected rows. The question keeps a pointer to this local list, so it must
  // be answered before the method returns.
  QList<int> chosen;
  if (allMarked) chosen.append(0);
  auto question = std::make_unique<TQRecord>();
  question->Title = ProgramTitle();
  question->DlgInputType = ditSelectMulti;
  question->SelectList = {LangConst("cMsg693")};
  question->SelectResultList = &chosen;
  question->Btns = dbYesCancel;
  question->WTime = 0;
  question->DlgType = dtNoIcon;
  question->WndParent = HandleOfWindow(&data_.Window());
  if (UserInteraction().ExecuteQuestion(question) != mrOk) return;
  data_.Marks().MarkRecords(true, true, chosen.contains(0), false, QString());
}

}  // namespace kp

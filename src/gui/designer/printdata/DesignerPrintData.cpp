/*
 * Connects the label designer's print data grid to the records of the current import context: it
 * formats cell text, takes edits, check box clicks, keys and clipboard text, and remembers column
 * widths. A change is written to the TDataRec first, then SetModified marks the context, and the
 * statistics and label preview follow at once or through single-shot timers. Row, mark, import,
 * file and record detail work lies in helper objects built on this one. The context is looked up
 * on each use, since the window can switch it. Grid rows and field columns count from 1, the
 * record and field lists from 0.
 */
#include "gui/designer/printdata/DesignerPrintData.h"

#include "gui/designer/printdata/PrintDataFileCommands.h"
#include "gui/designer/printdata/PrintDataImportOptions.h"
#include "gui/designer/printdata/PrintDataRowCommands.h"
#include "gui/designer/printdata/PrintMarkCommands.h"
#include "gui/designer/printdata/RecordDetailsPanel.h"
#include "gui/designer/printing/DesignerPrinting.h"
#include "gui/designer/window/frmLabelDesigner.h"

#include "designer/LabelDocument.h"
#include "foundation/Conversions.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/users/AccessRights.h"
#include "printdata/FormulaFields.h"
#include "printdata/ImportContext.h"
#include "render/VisualLabel.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

// WatchGrid scales both heights by logicalDpiY / 96: at 144 dpi, 17 gives 25.5, rounded to 26, and
// 23 gives 34.5, rounded to 35.
constexpr int kMinRowHeight = 17;     // pixels at 96 dpi
constexpr int kMinHeaderHeight = 23;  // pixels at 96 dpi

// Calling start() on a running timer begins its interval again, so a burst of requests runs the
// work once, after the last one. The parent owns the timer and is the connection's context, so the
// function is not run after the parent is gone.
QTimer* NewTimer(QObject* parent, int ms, std::function<void()> run) {
  auto* timer = new QTimer(parent);
  timer->setSingleShot(true);
  timer->setInterval(ms);
  QObject::connect(timer, &QTimer::timeout, parent, std::move(run));
  return timer;
}

// The last test also catches valid values that turn into empty text, such as an empty string.
bool IsBlank(const QVariant& value) {
  return !value.isValid() || value.isNull() || VariantToText(value).isEmpty();
}

// The quantity and the print mark say what to print and are not part of the data proper, so
// changing them skips CheckCanChangeData. Without a catalogue no field counts as a service field.
bool IsServiceField(const TFieldProps* field) {
  const TAllFieldsMain* catalogue = AllFieldsMain();
  return field && catalogue &&
         (field == catalogue->PrintQuantity || field == catalogue->IsSelectedForPrint);
}

}  // namespace

TDesignerPrintData::TDesignerPrintData(TfrmLabelDesigner& window)
    : QObject(&window), window_(window), grid_(window.PrintDataGrid()) {
  // Of() finds this object by exactly this name, as a direct child of the window.
  setObjectName(QStringLiteral("DesignerPrintData"));
  timerAfterPrintDataHasChanged = NewTimer(this, 100, [this] { RefreshAfterPrintDataChange(); });
  timerFillStatistics = NewTimer(this, 300, [this] { FillStatistics(); });
  timerPrintDataColWidthsChanged = NewTimer(this, 300, [this] { StorePrintDataColumnWidths(); });
  // With 0 ms the update runs once control is back in the event loop, so several signals from one
  // change cause one update.
  timerCommandStates_ = NewTimer(this, 0, [this] { UpdateCommandStates(); });
  QString error;
  GridSettings.LoadFromFile(error);
  BuildBars();
  rows_ = std::make_unique<TPrintDataRowCommands>(*this);
  marks_ = std::make_unique<TPrintMarkCommands>(*this);
  imports_ = std::make_unique<TPrintDataImportOptions>(*this);
  files_ = std::make_unique<TPrintDataFileCommands>(*this);
  details_ = std::make_unique<TRecordDetailsPanel>(*this);
  // The helpers must exist by now: the header check box callback uses marks_, and
  // UpdateCommandStates calls four of them without a null check.
  WatchGrid();
  UpdateCommandStates();
}

// These four callbacks capture this and are plain assignments, so they have to be cleared by hand.
// The signal connections use this as their context and end with it.
TDesignerPrintData::~TDesignerPrintData() {
  // The grid outlives this side of the window: it keeps no call into it.
  grid_->DataModel()->CellText = nullptr;
  grid_->DataModel()->StoreValue = nullptr;
  grid_->OnHeaderCheckBoxClicked = nullptr;
  grid_->OnSortOrderRemoved = nullptr;
}

// Returns null when the window has no such child, for example before this object is built.
TDesignerPrintData* TDesignerPrintData::Of(const TfrmLabelDesigner& window) {
  return window.findChild<TDesignerPrintData*>(QStringLiteral("DesignerPrintData"),
                                               Qt::FindDirectChildrenOnly);
}

TImportContext* TDesignerPrintData::Context() const { return window_.CurrentImportContext(); }

// Null without a context or without print data. The context owns the records, so fetch them again
// after a context switch instead of keeping the pointer.
TDataRecords* TDesignerPrintData::Records() const {
  TImportContext* context = Context();
  return context ? context->PrintData.get() : nullptr;
}

bool TDesignerPrintData::HasRecords() const {
  const TDataRecords* records = Records();
  return records && records->Count() > 0;
}

// Adding the action to the window makes its shortcut work even if no menu or bar shows it. Common
// actions stay out of the window's print data action list.
QAction* TDesignerPrintData::NewAction(const QString& name, const QString& caption,
                                       const QKeySequence& shortcut, bool common) {
  auto* action = new QAction(caption, &window_);
  action->setObjectName(name);
  action->setShortcut(shortcut);
  action->setShortcutContext(Qt::WindowShortcut);
  window_.addAction(action);
  if (!common) window_.ActionListPrintData().Add(action);
  return action;
}

// The bar goes into the box layout two parents above the grid, right after tbPrintOnEnter: found
// at index 1, the new bar takes index 2, and -1 puts it first. If there is no such layout, the bar
// gets a parent but no place in a layout.
void TDesignerPrintData::BuildBars() {
  QWidget* panel = grid_->parentWidget() ? grid_->parentWidget()->parentWidget() : nullptr;
  auto* column = panel ? qobject_cast<QBoxLayout*>(panel->layout()) : nullptr;
  tbPrintData_ = new QToolBar(panel ? panel : &window_);
  tbPrintData_->setObjectName(QStringLiteral("tbPrintData"));
  tbPrintData_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bedGridSearch = new QLineEdit(tbPrintData_);
  bedGridSearch->setObjectName(QStringLiteral("bedGridSearch"));
  bedGridSearch->setPlaceholderText(QStringLiteral("Quick search"));
  bedGridSearch->setToolTip(QStringLiteral("Quick search"));
  bedGridSearch->setClearButtonEnabled(true);
  bedGridSearch->setMinimumWidth(150);
  bedGridSearch->setMaximumWidth(220);
  if (column) {
    const int importBar =
        column->indexOf(panel->findChild<QToolBar*>(QStringLiteral("tbPrintOnEnter")));
    column->insertWidget(importBar >= 0 ? importBar + 1 : 0, tbPrintData_);
  }
}

void TDesignerPrintData::WatchGrid() {
  grid_->IsPrintData = true;
  // The grid is given the address of the member, so later counts need no further call to hand them
  // over.
  grid_->RecordStatistics = &RecordStatistics;
  const double scale = grid_->logicalDpiY() / 96.0;
  grid_->verticalHeader()->setMinimumSectionSize(
      static_cast<int>(std::lround(kMinRowHeight * scale)));
  grid_->horizontalHeader()->setMinimumHeight(
      static_cast<int>(std::lround(kMinHeaderHeight * scale)));
  grid_->DataModel()->CellText = [this](const TDataRec& record, const TFieldProps& field) {
    return CellText(record, field);
  };
  grid_->DataModel()->StoreValue = [this](TDataRec& record, TFieldProps& field,
                                          const QVariant& value) {
    return StoreEditedValue(record, field, value);
  };
  grid_->OnHeaderCheckBoxClicked = [this](bool shift) {
    // Taking the focus from an open cell editor ends the edit before the marks change.
    if (grid_->IsEditing()) grid_->setFocus();
    marks_->MarkRecords(true, false, false, shift, QString());
  };
  grid_->OnSortOrderRemoved = [this] { RefreshAfterPrintDataChange(); };
  grid_->installEventFilter(this);
  grid_->viewport()->installEventFilter(this);
  // The handlers just start the timer, so a model change that emits several of these signals still
  // costs one update.
  const auto states = [this] { timerCommandStates_->start(); };
  QAbstractItemModel* model = grid_->model();
  connect(model, &QAbstractItemModel::modelReset, this, states);
  connect(model, &QAbstractItemModel::layoutChanged, this, states);
  connect(model, &QAbstractItemModel::rowsInserted, this, states);
  connect(model, &QAbstractItemModel::rowsRemoved, this, states);
  connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    timerCommandStates_->start();
    ScheduleFillStatistics();
  });
  // A table built anew takes the stored widths once its own layout is done.
  connect(grid_->DataModel(), &QAbstractItemModel::modelReset, this,
          [this] { QTimer::singleShot(0, this, [this] { ApplyColumnSettings(); }); });
  connect(grid_->DataModel(), &QAbstractItemModel::modelReset, this,
          [this] { ScheduleFillStatistics(); });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    // Column 0 belongs to no field, so a column count of 1 means the table has no fields. A resize
    // in that state, with no remembered columns either, has nothing to store.
    if (!GridSettings.Columns.Items.empty() || grid_->ColumnCount() > 1)
      timerPrintDataColWidthsChanged->start();
  });
  // The focused record's change refreshes the counts; the window shows it as the preview.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    const int row = grid_->FocusedCell().y();
    const int real = row >= 1 ? grid_->GetRealRowFromDisplayRow(row) : -1;
    // currentChanged also comes when the focus moves along a row. Comparing real rows skips those
    // moves, and -1 stands for no focused data row.
    if (real != focusedRealRow_) {
      focusedRealRow_ = real;
      ScheduleFillStatistics();
    }
  });
}

// Gives the text the grid shows for a value, by the field's data type and in the user's locale for
// floats and dates. The stored value is not changed.
QString TDesignerPrintData::CellText(const TDataRec& record, const TFieldProps& field) const {
  const QVariant value = record.GetValue(&field);
  if (IsBlank(value)) return {};
  const QString text = VariantToText(value);
  try {
    switch (field.FieldDataType()) {
      case ptFloat: {
        bool ok = false;
        double number = value.toDouble(&ok);
        // Text goes through the lenient parser even if QVariant could convert it, because QVariant
        // ignores the user's locale.
        if (!ok || value.typeId() == QMetaType::QString) number = StrToFloatLenient(text, true);
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is shown as 0.3, not
        // 0.30000000000000004.
        return QLocale().toString(number, 'g', 15);
      }
      case ptDate: {
        // Text without a hyphen is shown as it stands. Text such as 2024-03-05 is parsed and shown
        // in the locale's short format, and a parse result of 0 gives an empty cell.
        if (!text.contains(u'-')) return text;
        const TDateTime date = TextToDateTime(text, false);
        if (date == 0) return {};
        return QLocale().toString(DateTimeToQDateTime(date).date(), QLocale::ShortFormat);
      }
      case ptInteger: {
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        // A value that converts directly is used as it is; the lenient parser takes over when
        // toLongLong fails.
        return QString::number(ok ? number : StrToInt64Lenient(text, true));
      }
      default:
        return text;
    }
  } catch (...) {
    // A conversion that throws leaves the cell empty instead of passing the exception on to the
    // grid's model.
    return {};
  }
}

// A refusal is reported from here, so callers make their silent checks first and call this last,
// just before the change.
bool TDesignerPrintData::CheckCanChangeData() const {
  if (window_.Document().CanChangeData()) return true;
  TResult result;
  ReportInsufficientRights(false, result);
  return false;
}

std::vector<TDataRec*> TDesignerPrintData::GetRecordsInGridOrder() const {
  TDataRecords* records = Records();
  if (!records) return {};
  // The grid may still show another table than the current context's. Its order then says nothing
  // about these records, so they come in stored order.
  if (grid_->DataModel()->Records() != records) {
    std::vector<TDataRec*> all;
    for (const auto& record : records->Items) all.push_back(record.get());
    return all;
  }
  return grid_->RecordsInGridOrder();
}

// Maps a displayed row to its record in two steps: if display row 1 stands for real row 4, the
// record has index 3. Row 0 and negative rows give null.
TDataRec* TDesignerPrintData::GetRecordOfRow(int row) const {
  if (row < 1 || !grid_->DataModel()->Records()) return nullptr;
  return grid_->DataModel()->RecordOfRow(grid_->GetRealRowFromDisplayRow(row) - 1);
}

// Falls back to the focused row, so commands work without a selection. The result is empty if no
// data row has the focus either.
std::vector<int> TDesignerPrintData::SelectedRowsOrFocused() const {
  std::vector<int> rows = grid_->RowsWithSelectedCells();
  const int focused = grid_->FocusedCell().y();
  if (rows.empty() && focused >= 1) rows.push_back(focused);
  return rows;
}

std::vector<TDataRec*> TDesignerPrintData::SelectedRecords() const {
  std::vector<TDataRec*> records;
  for (const int row : SelectedRowsOrFocused()) {
    TDataRec* record = GetRecordOfRow(row);
    // A row without a record ends the collection; the records found so far are kept.
    if (!record) break;
    if (std::find(records.begin(), records.end(), record) == records.end())
      records.push_back(record);
  }
  return records;
}

TFieldProps* TDesignerPrintData::FieldOfColumn(int column) const {
  return grid_->DataModel()->FieldOfColumn(column);
}

// The reverse of FieldOfColumn: the first field is column 1. A null field or one that is not in
// the table gives -1.
int TDesignerPrintData::ColumnOfField(const TFieldProps* field) const {
  if (!field) return -1;
  const std::vector<TFieldProps*>& fields = grid_->DataModel()->Fields();
  const auto found = std::find(fields.begin(), fields.end(), field);
  return found == fields.end() ? -1 : static_cast<int>(found - fields.begin()) + 1;
}

// Changes the record passed in although the method is const, and does nothing without a context.
void TDesignerPrintData::CalculateFormulas(TDataRec& record) const {
  if (TImportContext* context = Context())
    CalculateFormulaFields(*context, &record, nullptr, -1, -1, -1);
}

// Writes one cell and refreshes at once; with toggle set, value is ignored and the cell must be
// boolean. The rights check comes after the silent checks, so a click on a read-only or
// non-boolean cell reports nothing. False means nothing was changed.
bool TDesignerPrintData::SetCellValue(int column, int row, const QVariant& value, bool toggle) {
  if (column < 1 || row < 1 || grid_->DataModel()->IsColumnReadOnly(column)) return false;
  TDataRec* record = GetRecordOfRow(row);
  TFieldProps* field = FieldOfColumn(column);
  if (!record || !field) return false;
  if (toggle && field->FieldDataType() != ptBoolean) return false;
  if (!IsServiceField(field) && !CheckCanChangeData()) return false;
  const TAllFieldsMain* catalogue = AllFieldsMain();
  const bool printFlag = catalogue && field == catalogue->IsSelectedForPrint;
  if (toggle && printFlag) {
    // The print mark is a member of the record, so toggling it bypasses GetValue and SetValue.
    record->SelectedForPrint = !record->SelectedForPrint;
  } else if (toggle) {
    const QVariant old = record->GetValue(field);
    bool flag = false;
    if (old.typeId() == QMetaType::Bool) {
      flag = old.toBool();
    } else {
      // A boolean field may hold text. It is read leniently and written back as a real bool, so
      // the next toggle takes the branch above.
      flag = StrToBoolLenient(VariantToText(old));
    }
    record->SetValue(field, !flag);
  } else {
    record->SetValue(field, value);
  }
  // A row already in another state keeps it; just the unchanged state turns into updated.
  if (record->RowState == rsNotChanged) record->RowState = rsUpdated;
  // Must follow the write, so that formulas see the new value.
  CalculateFormulas(*record);
  // A print mark changes the counts, so the statistics are filled right away. Other values need
  // just a repaint here.
  if (printFlag) {
    FillStatistics();
  } else {
    Redraw();
  }
  SetModified();
  window_.FillPreviewData();
  window_.RefreshLabelView();
  return true;
}

// The grid model's way to store a finished edit; false refuses it. Unlike SetCellValue, the
// statistics and preview wait for the 100 ms timer, so quick successive edits refresh once.
bool TDesignerPrintData::StoreEditedValue(TDataRec& record, TFieldProps& field,
                                          const QVariant& value) {
  if (!IsServiceField(&field) && !CheckCanChangeData()) return false;
  record.SetValue(&field, value);
  CalculateFormulas(record);
  SetModified();
  ScheduleRefreshAfterPrintDataChange();
  return true;
}

// The changed flag belongs to the import context and not to the window, so it stays with its data
// when the window switches contexts.
void TDesignerPrintData::SetModified() {
  if (TImportContext* context = Context()) context->PrintDataChanged = true;
  window_.RefreshAfterChange();
  timerCommandStates_->start();
}

void TDesignerPrintData::RefreshAfterPrintDataChange() {
  // A direct call also covers any pending request, so the timer is stopped to avoid doing the same
  // work twice.
  timerAfterPrintDataHasChanged->stop();
  if (!Context()) return;
  FillStatistics();
  window_.FillPreviewData();
  window_.RefreshLabelView();
}

void TDesignerPrintData::ScheduleRefreshAfterPrintDataChange() {
  timerAfterPrintDataHasChanged->start();
}

void TDesignerPrintData::UpdateTable() {
  grid_->UpdatePrintDataTable();
  timerCommandStates_->start();
}

void TDesignerPrintData::ReloadTable(bool alignValues) {
  Q_UNUSED(alignValues);  // the window's rebuild gives every record the table's fields
  window_.ReloadPrintDataTable();
  if (TImportContext* context = Context(); context && context->GridState) {
    // Has to be cleared before the state is handed to RestoreGridState, which is to apply the rest
    // of it without the old focus.
    context->GridState->KeepFocus = false;
    grid_->RestoreGridState(*context->GridState);
  }
  FillStatistics();
}

void TDesignerPrintData::SaveGridState() {
  TImportContext* context = Context();
  // Until activation is complete the grid may not yet show this context's layout, and saving it
  // would overwrite the remembered state.
  if (!context || !window_.ActivationCompleted) return;
  if (!context->GridState) context->GridState = std::make_unique<TGridState>();
  grid_->SaveGridState(*context->GridState);
}

void TDesignerPrintData::RestoreGridState() {
  TImportContext* context = Context();
  if (context && context->GridState) grid_->RestoreGridState(*context->GridState);
}

// Stops its own timer first, as a direct call makes a waiting one needless. The command states
// follow, since they are updated after the counts.
void TDesignerPrintData::FillStatistics() {
  timerFillStatistics->stop();
  marks_->FillStatistics();
  timerCommandStates_->start();
}

void TDesignerPrintData::ScheduleFillStatistics() { timerFillStatistics->start(); }

void TDesignerPrintData::Redraw() {
  grid_->viewport()->update();
  // Frozen columns have a view and viewport of their own, which the grid's update does not reach.
  // There may be none.
  if (grid_->FrozenView()) grid_->FrozenView()->viewport()->update();
  grid_->horizontalHeader()->viewport()->update();
}

void TDesignerPrintData::UpdateCommandStates() {
  timerCommandStates_->stop();
  rows_->UpdateCommandStates();
  marks_->UpdateCommandStates();
  imports_->UpdateCommandStates();
  files_->UpdateCommandStates();
  // Called last, so a listener finds the states of all four helpers already up to date.
  if (OnCommandStatesChanged) OnCommandStatesChanged();
}

void TDesignerPrintData::ApplyColumnSettings() {
  // Setting widths makes the header emit sectionResized, which would start the store timer and
  // write the settings back just because they were applied.
  QSignalBlocker block(grid_->horizontalHeader());
  const std::vector<TFieldProps*>& fields = grid_->DataModel()->Fields();
  const TAllFieldsMain* catalogue = AllFieldsMain();
  for (size_t i = 0; i < fields.size(); ++i) {
    const TFieldProps* field = fields[i];
    const int column = static_cast<int>(i) + 1;
    if (!field || (catalogue && field == catalogue->IsSelectedForPrint)) continue;
    // Settings are looked up by the field's variable name and not by position, so they still fit
    // when a table has its columns in another order.
    const TGridColumnProps* props = GridSettings.Columns.GetProp(field->TemplateVarName());
    if (!props) continue;
    // A width of 0 counts as not stored and leaves the current width alone.
    if (props->Width > 0) grid_->setColumnWidth(column, props->Width);
    // The quantity column is shown even if its stored Visible is false.
    const bool alwaysShown = catalogue && field == catalogue->PrintQuantity;
    grid_->setColumnHidden(column, !props->Visible && !alwaysShown);
  }
  if (GridSettings.FrozenCols >= 0) grid_->SetFrozenColumnCount(GridSettings.FrozenCols);
}

// Copies the grid's widths and visibility into GridSettings and saves them. Entries for fields
// that are not in the current table are left as they are, so their widths survive.
void TDesignerPrintData::StorePrintDataColumnWidths() {
  timerPrintDataColWidthsChanged->stop();
  const std::vector<TFieldProps*>& fields = grid_->DataModel()->Fields();
  const TAllFieldsMain* catalogue = AllFieldsMain();
  const double scale = grid_->logicalDpiY() / 96.0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const TFieldProps* field = fields[i];
    const int column = static_cast<int>(i) + 1;
    if (!field) continue;
    if (catalogue && field == catalogue->IsSelectedForPrint) {
      // The print mark column is not stored but held to a least width: a DefColWidth of 20 gives
      // 30 pixels at 144 dpi. Widening it emits sectionResized and starts the timer once more; the
      // next run finds the column wide enough.
      const int least = static_cast<int>(std::lround(field->DefColWidth * scale));
      if (grid_->columnWidth(column) < least) grid_->setColumnWidth(column, least);
      continue;
    }
    const QString name = field->TemplateVarName();
    if (name.isEmpty()) continue;
    TGridColumnProps* props = GridSettings.Columns.GetProp(name);
    if (!props) {
      auto added = std::make_unique<TGridColumnProps>();
      added->Name = name;
      // Taken before the move below. The object stays at its address when the vector takes over
      // the pointer or grows.
      props = added.get();
      GridSettings.Columns.Items.push_back(std::move(added));
    }
    // Qt reports a hidden column's width as 0, which ApplyColumnSettings then skips.
    props->Width = grid_->columnWidth(column);
    props->Visible = !grid_->isColumnHidden(column);
  }
  GridSettings.FrozenCols = grid_->FrozenColumnCount();
  QString error;
  GridSettings.SaveToFile(error);
}

bool TDesignerPrintData::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress)
    return KeyPressed(static_cast<QKeyEvent*>(event));
  if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      const QPoint cell =
          grid_->GetCellCoordInWhichTheCheckboxIsClicked(mouse->position().toPoint());
      if (cell.x() >= 1 && cell.y() >= 1) {
        SetCellValue(cell.x(), cell.y(), QVariant(), true);
        // The press is passed on after the toggle, so the grid still moves focus and selection to
        // the clicked cell.
        return false;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

// Returning true consumes the key, while false leaves it to the grid's own handling.
bool TDesignerPrintData::KeyPressed(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopyToClipboard();
    return true;
  }
  if (event->matches(QKeySequence::Paste)) {
    PasteFromClipboard();
    return true;
  }
  // From here on, keys pressed during an edit belong to the editor.
  if (grid_->IsEditing()) return false;
  const QPoint focus = grid_->FocusedCell();
  const TFieldProps* field = FieldOfColumn(focus.x());
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && event->modifiers() == Qt::NoModifier && field) {
    if (field->FieldDataType() == ptBoolean) {
      // With print on Enter the printing side toggles the cell (through the same rules) and
      // prints.
      const TDesignerPrinting* printing = TDesignerPrinting::Of(window_);
      if (printing && printing->btnPrintOnEnter && printing->btnPrintOnEnter->isChecked())
        return false;
      SetCellValue(focus.x(), focus.y(), QVariant(), true);
      return true;
    }
    const TAllFieldsMain* catalogue = AllFieldsMain();
    const TVisualLabel* label = window_.CurrentLabel();
    // With two or more printable designs, Enter hands over to the row command for quantities. With
    // one design the key goes on to the grid.
    if (catalogue && field == catalogue->PrintQuantity && label &&
        label->GetPrintableDesignCount() > 1) {
      rows_->SetPrintQuantity();
      return true;
    }
    return false;
  }
  // Space is consumed even where SetCellValue refuses, for example on a text cell.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    SetCellValue(focus.x(), focus.y(), QVariant(), true);
    return true;
  }
  // The full stop opens the cell's editor and empties it, so typing replaces the old value. The
  // character itself is swallowed and does not end up in the cell.
  if (event->text() == u"." && focus.y() >= 1 && field && field->FieldDataType() != ptBoolean &&
      !grid_->DataModel()->IsColumnReadOnly(focus.x())) {
    const QModelIndex index = grid_->currentIndex();
    if (index.isValid()) grid_->edit(index);
    // The open editor is found through the keyboard focus. The ancestor test keeps a line edit
    // outside the grid from being cleared.
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        editor && grid_->isAncestorOf(editor))
      editor->clear();
    return true;
  }
  return false;
}

void TDesignerPrintData::CopyToClipboard() {
  // Several cells selected within one row do not count here: the focused cell alone is copied
  // then.
  if (grid_->IsMoreThanOneRowSelected()) {
    UserInteraction().SetClipboardText(grid_->SelectedCellsText());
    return;
  }
  const QPoint focus = grid_->FocusedCell();
  const TDataRec* record = GetRecordOfRow(focus.y());
  const TFieldProps* field = FieldOfColumn(focus.x());
  // Column 0 has no field, so the record's index is copied in its place.
  if (focus.x() == 0 && record) {
    UserInteraction().SetClipboardText(QString::number(record->RecordIndex));
  } else if (record && field) {
    UserInteraction().SetClipboardText(VariantToText(record->GetValue(field)));
  }
}

// Puts the same clipboard text into the focused column of every selected row, or of the focused
// row if none is selected. Rights are checked once, before the clipboard is read.
void TDesignerPrintData::PasteFromClipboard() {
  const QPoint focus = grid_->FocusedCell();
  TFieldProps* field = FieldOfColumn(focus.x());
  if (!field || grid_->DataModel()->IsColumnReadOnly(focus.x())) return;
  if (!IsServiceField(field) && !CheckCanChangeData()) return;
  const QString text = UserInteraction().GetClipboardText();
  bool changed = false;
  for (const int row : SelectedRowsOrFocused()) {
    TDataRec* record = GetRecordOfRow(row);
    if (!record) break;
    const QVariant typed = TPrintDataModel::ConvertText(text, field->FieldDataType());
    // Text that does not fit the column's type leaves the cell as it was. If no row takes it, the
    // data is not marked as changed.
    if (!typed.isValid()) continue;
    record->SetValue(field, typed);
    changed = true;
  }
  if (!changed) return;
  // Runs once after the loop, so pasting into many rows costs one refresh.
  SetModified();
  Redraw();
  RefreshAfterPrintDataChange();
}

}  // namespace kp

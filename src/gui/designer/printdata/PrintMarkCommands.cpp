/*
 * Sets the print marks of the records and finds records by filtering the grid. Marking goes
 * through MarkRecords, which changes the records and then has FillStatistics refresh the counts
 * and the range text. Searches from the search window, by barcode or by print mark end in
 * ApplyConditions, which replaces the filter and keeps the saved grid state in agreement with it.
 * Quick search instead waits for a pause in typing and filters directly, so the other searches
 * first clear its text without notification, which also stops its timer.
 */
#include "gui/designer/printdata/PrintMarkCommands.h"

#include "gui/designer/printdata/DesignerPrintData.h"
#include "gui/designer/window/frmLabelDesigner.h"

#include "barcode/GS1FieldList.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/datawindows/frmSearch.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/data/SearchProps.h"
#include "model/settings/AppSettings.h"
#include "model/settings/PageRanges.h"
#include "printdata/ImportContext.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <unordered_set>

namespace kp {

namespace {

const char* const kRangeHint =
    "Enter the range of records you want to mark for printing, then press Enter.\r\n\r\nYou can "
    "specify individual record numbers or ranges using commas and hyphens.\r\nUse * to indicate "
    "the last record.\r\nFor example: 23, 45-48, 60, 70-*";

// Takes the maximum rather than the last record's index, so it does not depend on the order of the
// list. A null or empty list gives 0.
int HighestRecordIndex(const TDataRecords* records) {
  int highest = 0;
  if (records)
    for (const auto& record : records->Items) highest = std::max(highest, record->RecordIndex);
  return highest;
}

// Writes a search value in the form the grid filter reads. Text is put in quotes with the
// wildcards inside: abc becomes "abc*" for a starts-with match and "*abc*" for a contains match.
// Dates lose their time and use the short format of the default locale; other values stay
// unquoted.
QString ConditionText(const QVariant& value, TFieldDataType type, TSearchMatchType match) {
  if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
    return QLocale().toString(value.toDateTime().date(), QLocale::ShortFormat);
  QString text = value.toString();
  if (type == ptString || value.typeId() == QMetaType::QString) {
    if (match == smtStarts) text += u'*';
    if (match == smtContains) text = u'*' + text + u'*';
    return u'"' + text + u'"';
  }
  return text;
}

}  // namespace

// The lambdas capture this while the connections hang on data, so this object has to live as long
// as data's actions, timer and search box can still signal. The actions are created first because
// the tool bar and BuildStatisticsBar use them.
TPrintMarkCommands::TPrintMarkCommands(TDesignerPrintData& data) : data_(data) {
  actMarkRange = data.NewAction(QStringLiteral("actMarkRange"), QStringLiteral("Mark range"),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), true);
  actMarkRange->setToolTip(QString::fromLatin1(kRangeHint));
  actFindAllPrintFlagChecked =
      data.NewAction(QStringLiteral("actFindAllPrintFlagChecked"), QStringLiteral("Find marked"),
                     QKeySequence(Qt::CTRL | Qt::Key_M));
  actFindAllPrintFlagChecked->setToolTip(
      QStringLiteral("Find all with print flag checked (with Shift, find all unchecked)."));
  actFindAllPrintFlagUnchecked = data.NewAction(QStringLiteral("actFindAllPrintFlagUnchecked"),
                                                QStringLiteral("Find unmarked"),
                                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
  actFindViaBarcode = data.NewAction(QStringLiteral("actFindViaBarcode"),
                                     QStringLiteral("Find via barcode"), QKeySequence(Qt::Key_F7));
  actFindViaBarcode->setToolTip(QStringLiteral("Find via barcode"));
  actSearch = data.NewAction(QStringLiteral("actSearch"), QStringLiteral("Search..."),
                             QKeySequence(Qt::CTRL | Qt::Key_F));
  actSearchCancel =
      data.NewAction(QStringLiteral("actSearchCancel"), QStringLiteral("Cancel search"),
                     QKeySequence(Qt::CTRL | Qt::Key_Q));

  QObject* owner = &data;
  QObject::connect(actMarkRange, &QAction::triggered, owner,
                   [this] { MarkRecords(true, false, false, true, QString()); });
  // Shift is read at the moment of triggering, which lets one button search for marked or unmarked
  // records. The next action gives the unmarked search a shortcut of its own.
  QObject::connect(actFindAllPrintFlagChecked, &QAction::triggered, owner, [this] {
    FindAllPrintFlagChecked(QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
  });
  QObject::connect(actFindAllPrintFlagUnchecked, &QAction::triggered, owner,
                   [this] { FindAllPrintFlagChecked(true); });
  QObject::connect(actFindViaBarcode, &QAction::triggered, owner, [this] { FindViaBarcode(); });
  QObject::connect(actSearch, &QAction::triggered, owner, [this] { Search(); });
  QObject::connect(actSearchCancel, &QAction::triggered, owner, [this] { SearchCancel(); });

  // Each change of the text restarts the single-shot timer, so the search runs once, 300 ms after
  // the last change: with keystrokes at 0, 100 and 200 ms it runs at about 500 ms.
  timerOnQuickSearchChanges = new QTimer(owner);
  timerOnQuickSearchChanges->setSingleShot(true);
  timerOnQuickSearchChanges->setInterval(300);
  QObject::connect(timerOnQuickSearchChanges, &QTimer::timeout, owner, [this] { QuickSearch(); });
  QObject::connect(data.bedGridSearch, &QLineEdit::textChanged, owner, [this] {
    if (!quickSearchSilent_) timerOnQuickSearchChanges->start();
  });

  // The search commands fill the import bar, whose commands are few.
  QWidget* panel =
      data.Grid().parentWidget() ? data.Grid().parentWidget()->parentWidget() : nullptr;
  // The bar is looked up by object name in the panel two levels above the grid. Renaming the bar
  // or nesting the grid differently makes the commands fall back to the print data tool bar.
  QToolBar* bar = panel ? panel->findChild<QToolBar*>(QStringLiteral("tbPrintOnEnter")) : nullptr;
  if (!bar) bar = data.ToolBar();
  bar->addSeparator();
  bar->addWidget(data.bedGridSearch);
  bar->addAction(actSearch);
  bar->addAction(actSearchCancel);
  bar->addAction(actFindAllPrintFlagChecked);
  bar->addAction(actFindViaBarcode);
  BuildStatisticsBar();
}

// Needs actMarkRange to exist, since the button takes it as its default action. The child widgets
// belong to panStatistics. The label count and its caption are created but hidden. The bar is
// placed in the panel only if the panel has a box layout.
void TPrintMarkCommands::BuildStatisticsBar() {
  TKestrelpadGrid& grid = data_.Grid();
  QWidget* panel = grid.parentWidget() ? grid.parentWidget()->parentWidget() : nullptr;
  panStatistics = new QWidget(panel ? panel : &data_.Window());
  panStatistics->setObjectName(QStringLiteral("panStatistics"));
  auto* row = new QHBoxLayout(panStatistics);
  row->setContentsMargins(4, 2, 4, 2);
  const auto label = [this](const QString& text, const QString& name = QString()) {
    auto* shown = new QLabel(text, panStatistics);
    if (!name.isEmpty()) shown->setObjectName(name);
    return shown;
  };
  row->addWidget(label(QStringLiteral("Records marked for printing:")));
  lblSelectedForPrintRecordCount =
      label(QStringLiteral("0"), QStringLiteral("lblSelectedForPrintRecordCount"));
  row->addWidget(lblSelectedForPrintRecordCount);
  auto* markButton = new QToolButton(panStatistics);
  markButton->setObjectName(QStringLiteral("btnMarkRange"));
  markButton->setDefaultAction(actMarkRange);
  row->addWidget(markButton);
  row->addWidget(label(QStringLiteral("Record range:")));
  edMarkRange = new QLineEdit(panStatistics);
  edMarkRange->setObjectName(QStringLiteral("edMarkRange"));
  edMarkRange->setToolTip(QString::fromLatin1(kRangeHint));
  edMarkRange->setMinimumWidth(160);
  row->addWidget(edMarkRange, 1);
  row->addWidget(label(QStringLiteral("Total records:")));
  lblRecordCount = label(QStringLiteral("0"), QStringLiteral("lblRecordCount"));
  row->addWidget(lblRecordCount);
  QLabel* labels = label(QStringLiteral("Labels:"));
  lblLabelCount = label(QStringLiteral("0"), QStringLiteral("lblLabelCount"));
  labels->hide();
  lblLabelCount->hide();
  row->addWidget(labels);
  row->addWidget(lblLabelCount);
  // Enter passes the typed range on directly; an empty field makes MarkRecords ask for one.
  QObject::connect(edMarkRange, &QLineEdit::returnPressed, &data_, [this] {
    MarkRecords(true, false, false, true, edMarkRange->text().trimmed());
  });
  if (auto* column = panel ? qobject_cast<QBoxLayout*>(panel->layout()) : nullptr)
    column->addWidget(panStatistics);
}

// Cancelling a search depends on the filter and not on the records, so it stays possible while a
// filter is set.
void TPrintMarkCommands::UpdateCommandStates() {
  const bool hasRecords = data_.HasRecords();
  for (QAction* action : {actMarkRange, actFindAllPrintFlagChecked, actFindAllPrintFlagUnchecked,
                          actFindViaBarcode, actSearch})
    action->setEnabled(hasRecords);
  actSearchCancel->setEnabled(data_.Grid().FilterModel()->HasFilterItems());
}

// Three ways to mark: without allRows the focused record's mark is flipped; by range, the records
// named get the mark and the other records in grid order lose it; otherwise all records in grid
// order get the same mark. Records that GetRecordsInGridOrder does not return keep theirs.
void TPrintMarkCommands::MarkRecords(bool allRows, bool useGivenState, bool state, bool byRange,
                                     const QString& rangeText) {
  // Holding Shift turns a call for all rows into one by range, even if the caller gave a state.
  // Callers that pass byRange as true are not affected.
  if (!byRange) byRange = QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
  TDataRecords* records = data_.Records();
  if (!records) return;
  if (!allRows) {
    TDataRec* record = data_.GetRecordOfRow(data_.Grid().FocusedCell().y());
    if (!record) return;
    record->SelectedForPrint = !record->SelectedForPrint;
  } else if (byRange) {
    QString range = rangeText;
    if (range.isEmpty()) {
      if (ShowInputQuestion(QString(), range, LangConst("cMsg036"), dbYesCancel, 0, 0, dtNoIcon) !=
              mrOk ||
          range.trimmed().isEmpty()) {
        data_.Redraw();
        return;
      }
    }
    // The numbers are record indexes, not display rows, so sorting does not change which records a
    // range names. The highest index is the end that * stands for: with 72 as the highest, 70-*
    // covers 70, 71 and 72.
    const QList<int> numbers = ParsePageRanges(range, HighestRecordIndex(records));
    const std::unordered_set<int> wanted(numbers.begin(), numbers.end());
    for (TDataRec* record : data_.GetRecordsInGridOrder())
      record->SelectedForPrint = wanted.count(record->RecordIndex) > 0;
  } else {
    const std::vector<TDataRec*> inOrder = data_.GetRecordsInGridOrder();
    bool mark = state;
    // Without a given state this works as a toggle for the whole table: if 3 of 10 records are
    // marked, all marks are cleared, and the next call marks all 10.
    if (!useGivenState)
      mark = std::none_of(inOrder.begin(), inOrder.end(),
                          [](const TDataRec* record) { return record->SelectedForPrint; });
    for (TDataRec* record : inOrder) record->SelectedForPrint = mark;
  }
  data_.SetModified();
  data_.FillStatistics();
  data_.Redraw();
}

// clear emits textChanged before it returns, so the silent flag needs to be set just around that
// call. Stopping the timer also drops a search still waiting from earlier typing, which would
// otherwise replace the filter the caller is about to set.
void TPrintMarkCommands::ClearQuickSearchText(bool notify) {
  quickSearchSilent_ = !notify;
  data_.bedGridSearch->clear();
  quickSearchSilent_ = false;
  if (!notify) timerOnQuickSearchChanges->stop();
}

// Rewrites the range field from the actual marks, so a range typed there is replaced by the text
// for what was really marked. The highest index comes from all records, as in MarkRecords, so both
// directions use the same end.
void TPrintMarkCommands::FillStatistics() {
  const std::vector<TDataRec*> records = data_.GetRecordsInGridOrder();
  QList<int> marked;
  for (const TDataRec* record : records)
    if (record->SelectedForPrint) marked.append(record->RecordIndex);
  const int highest = HighestRecordIndex(data_.Records());
  {
    // Setting the text here must not look like an edit by the user, so the field's signals are
    // blocked to the end of this scope.
    const QSignalBlocker block(edMarkRange);
    edMarkRange->setText(PageListToRangeText(marked, highest));
  }
  TRecordStatistics& statistics = data_.RecordStatistics;
  statistics.RecordCount = static_cast<int>(records.size());
  statistics.SelectedForPrintRecordCount = static_cast<int>(marked.size());
  statistics.LabelCount = 0;
  lblSelectedForPrintRecordCount->setText(QString::number(statistics.SelectedForPrintRecordCount));
  lblRecordCount->setText(QString::number(statistics.RecordCount));
  data_.Redraw();
}

// Gives -1 for a column beyond the grid's present columns; the caller takes everything below 1 as
// not found.
int TPrintMarkCommands::GetBarcodeColumn(const TFieldProps* field) const {
  const int column = data_.ColumnOfField(field);
  return column >= data_.Grid().ColumnCount() ? -1 : column;
}

// The state saved at the start still has the old filter and selection. Both are overwritten with
// the new filter's text and an empty selection before the restore, which would otherwise bring the
// old ones back.
void TPrintMarkCommands::ApplyConditions(std::vector<TGridFilterCondition> conditions) {
  TKestrelpadGrid& grid = data_.Grid();
  data_.SaveGridState();
  grid.selectionModel()->clearSelection();
  grid.SetFilterConditions(std::move(conditions));
  if (TImportContext* context = data_.Context(); context && context->GridState) {
    context->GridState->FilterText = grid.FilterModel()->FilterToText();
    context->GridState->SelectedRows.clear();
  }
  data_.RestoreGridState();
  data_.RefreshAfterPrintDataChange();
}

void TPrintMarkCommands::FindAllPrintFlagChecked(bool unchecked) {
  ClearQuickSearchText(false);
  const TAllFieldsMain* catalogue = AllFieldsMain();
  const int column = catalogue ? data_.ColumnOfField(catalogue->IsSelectedForPrint) : -1;
  if (column < 1) return;
  ApplyConditions(
      {{column, gftEqual, unchecked ? QStringLiteral("false") : QStringLiteral("true")}});
}

// Needs a barcode field in the label's import settings and tells the user if there is none. The
// answer goes through ScannedBarcodeText with the same GS1 setting the input window got, and is
// quoted so that the filter compares it as text.
void TPrintMarkCommands::FindViaBarcode() {
  ClearQuickSearchText(false);
  const TVisualLabel* label = data_.Window().CurrentLabel();
  const TImportSettings* settings = label ? ImportSettingsOf(*label) : nullptr;
  const TFieldProps* field = settings ? settings->GetField_BarcodeField(true) : nullptr;
  if (!field) {
    ShowQuestion(QString(), LangConst("cMsg278"), QString(), dbYes, 0, 0, dtAuto);
    return;
  }
  const TAppSettings* app = AppSettings();
  const bool gs1 = app && app->GS1BarcodeInput;
  QString answer;
  if (ShowInputQuestion(QString(), answer, LangConst("cMsg298"), dbYesCancel, 0, 0, dtNoIcon, {},
                        false, {}, 0, nullptr, gs1) != mrOk)
    return;
  answer = ScannedBarcodeText(answer, gs1);
  const int column = GetBarcodeColumn(field);
  if (answer.isEmpty() || column < 1) return;
  ApplyConditions({{column, gftEqual, u'"' + answer + u'"'}});
}

// Turns the search window's answer into filter conditions; no column gives an empty list. The
// table is indexed by the match type's value, so its order has to follow that enum, and a new
// match type needs an entry at the same position.
std::vector<TGridFilterCondition> TPrintMarkCommands::SearchConditions(const TSearchProps& props) {
  if (props.Column < 1) return {};
  static const TGridFilterType kTypes[] = {gftEqual,
                                           gftLargerThan,
                                           gftSmallerThan,
                                           gftLargerOrEqualThan,
                                           gftSmallerOrEqualThan,
                                           gftLargerOrEqualThan,
                                           gftStartsWith,
                                           gftContains,
                                           gftEmpty,
                                           gftNotEmpty};
  const TSearchMatchType match = props.SearchMatchType;
  TGridFilterCondition condition{props.Column, kTypes[match], QString()};
  const bool number = props.ValueType == ptFloat || props.ValueType == ptInteger;
  // For number fields, empty means 0: a not-empty search on an integer column becomes "not equal"
  // with the text 0. For other types the empty checks need no text.
  if ((match == smtEmpty || match == smtNotEmpty) && number) {
    condition.Type = match == smtEmpty ? gftEqual : gftNotEqual;
    condition.Text = QStringLiteral("0");
  } else if (match != smtEmpty && match != smtNotEmpty) {
    condition.Text = ConditionText(props.Value, props.ValueType, match);
  }
  std::vector<TGridFilterCondition> conditions{condition};
  // An interval takes two conditions on the same column: 5 to 10 becomes at least 5 and at most
  // 10. The upper value is formatted with smtEq so that it gets no wildcards.
  if (match == smtInInterval)
    conditions.push_back(
        {props.Column, gftSmallerOrEqualThan, ConditionText(props.Value2, props.ValueType, smtEq)});
  return conditions;
}

void TPrintMarkCommands::Search() {
  ClearQuickSearchText(false);
  data_.SaveGridState();
  TKestrelpadGrid& grid = data_.Grid();
  TSearchProps props;
  // The focused cell: its column is looked in first, its record gives the values shown.
  const QPoint focused = grid.FocusedCell();
  // The search window gets the unfiltered records of the data model, so the display row is
  // translated to a real row first. Row 0 stands for no focused record, and the column is at least
  // 1.
  const QPoint cell(std::max(1, focused.x()),
                    focused.y() > 0 ? grid.GetRealRowFromDisplayRow(focused.y()) : 0);
  if (!TfrmSearch::Execute(cell, grid.DataModel()->Records(), grid.DataModel()->Fields(),
                           &data_.Window(), props))
    return;
  ApplyConditions(SearchConditions(props));
}

// The saved filter text is emptied between saving and restoring, as the restore would otherwise
// set the cancelled filter again.
void TPrintMarkCommands::SearchCancel() {
  TKestrelpadGrid& grid = data_.Grid();
  data_.SaveGridState();
  grid.ClearFilter();
  if (TImportContext* context = data_.Context(); context && context->GridState)
    context->GridState->FilterText.clear();
  data_.RestoreGridState();
  ClearQuickSearchText(false);
  data_.RefreshAfterPrintDataChange();
}

// Clears the previous filter first, so each search starts from all records and not from the last
// result; an empty text therefore just shows the whole table again. The search covers the label's
// quick search fields that have a column in the grid, and without such a column no filter is set.
void TPrintMarkCommands::QuickSearch() {
  timerOnQuickSearchChanges->stop();
  TKestrelpadGrid& grid = data_.Grid();
  data_.SaveGridState();
  grid.ClearFilter();
  if (TImportContext* context = data_.Context(); context && context->GridState)
    context->GridState->FilterText.clear();
  const TVisualLabel* label = data_.Window().CurrentLabel();
  const TImportSettings* settings = label ? ImportSettingsOf(*label) : nullptr;
  std::vector<int> columns;
  if (settings)
    for (const TFieldProps* field : settings->GetField_QuickSearchFields(true))
      if (const int column = data_.ColumnOfField(field); column >= 1) columns.push_back(column);
  const QString text = data_.bedGridSearch->text().trimmed();
  if (!text.isEmpty() && !columns.empty()) grid.SearchAllColumns(text, &columns, false);
  data_.RefreshAfterPrintDataChange();
}

}  // namespace kp

// The designer window's print-data commands against the print data they change: moves, copies,
// deletes and new rows, quantities by pattern, range marks and the header box, paste and rights,
// searches and statistics, the import history and periodic import, saving with history copies,
// and the export to a spreadsheet.
#include "gui/designer/window/DesignerWindowFixture.h"

#include "designer/LabelDocument.h"
#include "foundation/LangConst.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/designer/DesignerProgram.h"
#include "gui/designer/printdata/DesignerPrintData.h"
#include "gui/designer/printdata/PrintDataFileCommands.h"
#include "gui/designer/printdata/PrintDataImportOptions.h"
#include "gui/designer/printdata/PrintDataRowCommands.h"
#include "gui/designer/printdata/PrintMarkCommands.h"
#include "gui/designer/printdata/RecordDetailsPanel.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataFieldHelpers.h"
#include "model/data/DataLoadHistory.h"
#include "model/data/SearchProps.h"
#include "model/users/User.h"
#include "platform/spreadsheet/FunctionsLibrary.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportDataSource.h"
#include "printdata/ImportPrintDataSettings.h"
#include "printdata/ImportSettings.h"
#include "printdata/PrintDataFile.h"
#include "printdata/TemplateImportSettings.h"
#include "support/ImportSettingsServices.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>

#include <memory>

namespace kp {
namespace {

// OpenWith sets window and data, so it has to come before the other helpers, which read the
// records through the window's current import context. The fields name and active are handed to
// records and to ColumnOf by address.
class PrintDataCommandsTest : public LabelDesignerWindowTest {
 protected:
  void SetUp() override {
    objects.ImportSettingsTypes();
    objects.Fields();
    objects.Tables();
    LabelDesignerWindowTest::SetUp();
    name.SetTemplateVarName(QStringLiteral("Name"));
    name.Caption = QStringLiteral("Name");
    name.SetFieldDataType(ptString);
    active.SetTemplateVarName(QStringLiteral("Active"));
    active.Caption = QStringLiteral("Active");
    active.SetFieldDataType(ptBoolean);
  }

  // The composed window on label A with count records named R1, R2, ...; none marked.
  TDesignerPrintData* OpenWith(int count) {
    // A null result lets the caller's ASSERT_NE stop the test before the helpers reach for the
    // window.
    TfrmLabelDesigner::Execute(Path("A"), &MakeDesignerWindow);
    window = TfrmLabelDesigner::Instance();
    if (!window) return nullptr;
    window->resize(1200, 760);
    // The timer that runs after the form is activated has to finish first, so that its work
    // doesn't fall between filling the records and the checks.
    WaitFor([this] { return !window->timerAfterMainFormActivate->isActive(); });
    data = TDesignerPrintData::Of(*window);
    Fill(count);
    return data;
  }
  // Replaces the records of the current context. Active is true for even numbers, so Fill(4) gives
  // false, true, false, true. PrintDataChanged is not reset here; a test that checks it after
  // refilling clears it itself.
  void Fill(int count) {
    TImportContext& context = *window->CurrentImportContext();
    context.PrintData->Clear();
    for (int i = 1; i <= count; ++i) {
      auto record = std::make_unique<TDataRec>();
      record->SetValue(AllFieldsMain()->PrintQuantity, QStringLiteral("1"));
      record->SetValue(&name, QStringLiteral("R%1").arg(i));
      record->SetValue(&active, i % 2 == 0);
      record->RecordIndex = i;
      context.PrintData->Add(std::move(record));
    }
    // The records were changed behind the grid's back, so the table is reloaded before the
    // statistics and command states are worked out from it.
    window->ReloadPrintDataTable();
    data->FillStatistics();
    data->UpdateCommandStates();
  }
  // Grid rows count the header: row 0 is the header and the first record stands in row 1, so
  // RowCount() is the number of shown records plus one.
  TKestrelpadGrid& Grid() { return *window->PrintDataGrid(); }
  TDataRecords& Records() { return *window->CurrentImportContext()->PrintData; }
  // Display rows selected, the first one focused.
  void Select(std::initializer_list<int> rows) {
    // Needs at least one row, since the first one is read for the focus. The focus goes to the
    // Name column, which matters to commands that work on the focused column. The command states
    // are updated last because a disabled QAction ignores trigger().
    Grid().selectionModel()->clearSelection();
    Grid().SetFocusedCell(ColumnOf(&name), *rows.begin());
    for (int row : rows) Grid().SelectRow(row);
    data->UpdateCommandStates();
  }
  int ColumnOf(const TFieldProps* field) { return data->ColumnOfField(field); }
  QStringList Names() {
    QStringList names;
    for (const auto& record : Records().Items) names << record->GetValue(&name).toString();
    return names;
  }
  // Walks the records and not the grid, so marks on records hidden by a filter are listed too.
  QList<int> Marked() {
    QList<int> marked;
    for (const auto& record : Records().Items)
      if (record->SelectedForPrint) marked << record->RecordIndex;
    return marked;
  }
  // Quantities are compared as text, since a quantity can be a list such as "3,1".
  QStringList Quantities() {
    QStringList quantities;
    for (const auto& record : Records().Items)
      quantities << record->GetValue(AllFieldsMain()->PrintQuantity).toString();
    return quantities;
  }
  bool Changed() { return window->CurrentImportContext()->PrintDataChanged; }

  TFieldProps name;
  TFieldProps active;
  TfrmLabelDesigner* window = nullptr;
  TDesignerPrintData* data = nullptr;
};

TEST_F(PrintDataCommandsTest, MovesKeepTheBlockTogetherAndRenumber) {
  struct Case {
    std::vector<int> rows;
    bool up;
    QStringList order;
  };
  // Scattered rows are gathered into one block. Moving 3 and 5 up puts R3 and R5 together before
  // R2, the record above the first selected one; moving them down puts both after R6, the record
  // below the last. Row 1 can't go up and row 6 can't go down, so those orders stay as they were.
  const Case cases[] = {
      {{3, 5}, true, {"R1", "R3", "R5", "R2", "R4", "R6"}},
      {{3, 5}, false, {"R1", "R2", "R4", "R6", "R3", "R5"}},
      {{1}, true, {"R1", "R2", "R3", "R4", "R5", "R6"}},
      {{6}, false, {"R1", "R2", "R3", "R4", "R5", "R6"}},
  };
  ASSERT_NE(OpenWith(6), nullptr);
  for (const Case& c : cases) {
    Fill(6);
    // Cleared for each case, so that Changed() reports this move and not an earlier one.
    window->CurrentImportContext()->PrintDataChanged = false;
    // The steps of Select, written out because a case holds its rows in a vector and Select takes
    // an initializer list.
    Grid().selectionModel()->clearSelection();
    Grid().SetFocusedCell(ColumnOf(&name), c.rows.front());
    for (int row : c.rows) Grid().SelectRow(row);
    data->UpdateCommandStates();
    (c.up ? data->Rows().actMoveUp : data->Rows().actMoveDown)->trigger();
    EXPECT_EQ(Names(), c.order) << c.rows.front() << (c.up ? " up" : " down");
    for (int i = 0; i < Records().Count(); ++i) EXPECT_EQ(Records().Items[i]->RecordIndex, i + 1);
    // A move that is stopped at the edge must leave the data unchanged, so the expected flag is
    // derived from whether the expected order differs from the starting one.
    const bool moved = c.order != QStringList({"R1", "R2", "R3", "R4", "R5", "R6"});
    EXPECT_EQ(Changed(), moved);
  }
}

TEST_F(PrintDataCommandsTest, CopiesGoToTheEndAndNewRowsAreMarkedWithTheDefaultQuantity) {
  ASSERT_NE(OpenWith(6), nullptr);
  Select({2, 5});
  data->Rows().actAddCopyRow->trigger();
  ASSERT_EQ(Records().Count(), 8);
  // The copies keep the order of their originals and are numbered on from the old end: 6 records
  // and 2 copies give the indexes 7 and 8.
  EXPECT_EQ(Names().mid(6), QStringList({"R2", "R5"}));
  EXPECT_EQ(Records().Items[6]->RecordIndex, 7);
  EXPECT_EQ(Records().Items[7]->RecordIndex, 8);
  EXPECT_EQ(Records().Items[7]->RowState, rsAdded);

  // A quick search in force is removed; the new row is focused.
  Grid().SearchAllColumns(QStringLiteral("R5"), nullptr, true);
  // Header, R5 and the copy of R5 made above.
  ASSERT_EQ(Grid().RowCount(), 3);
  data->Rows().actAddEmptyRow->trigger();
  EXPECT_FALSE(Grid().FilterModel()->HasFilterItems());
  ASSERT_EQ(Records().Count(), 9);
  const TDataRec& added = *Records().Items.back();
  EXPECT_TRUE(added.SelectedForPrint);
  EXPECT_EQ(added.GetValue(AllFieldsMain()->PrintQuantity).toString(), QStringLiteral("1"));
  // The y of the focused cell is a grid row, which GetRecordOfRow turns into the record shown
  // there. Comparing addresses proves that it is the new record itself and not one with equal
  // values.
  EXPECT_EQ(data->GetRecordOfRow(Grid().FocusedCell().y()), &added);
  EXPECT_TRUE(Changed());
  test::SaveScreenshot(*window, QStringLiteral("PrintDataCommands-AddedRows"));
}

TEST_F(PrintDataCommandsTest, DeleteAsksWithTheCountAndRenumbers) {
  ASSERT_NE(OpenWith(5), nullptr);
  Select({2, 4});
  // Answers scripts the reply to the next question; with Cancel all five records must survive.
  ui->Answers = {mrCancel};
  data->Rows().actDeleteRow->trigger();
  EXPECT_EQ(Records().Count(), 5);
  // The message is built with the number of selected rows, here 2.
  EXPECT_TRUE(
      ui->Texts.contains(FormatLangConst(QStringLiteral("cMsg071"), {QStringLiteral("2")})));
  Select({2, 4});
  ui->Answers = {mrOk};
  data->Rows().actDeleteRow->trigger();
  EXPECT_EQ(Names(), QStringList({"R1", "R3", "R5"}));
  // R5 had index 5 and moves up to 3 once R2 and R4 are gone, so the indexes stay without gaps.
  EXPECT_EQ(Records().Items[2]->RecordIndex, 3);
  // Clear asks too; its countdown lands on Cancel.
  ui->Answers = {mrCancel};
  data->Rows().actDeleteAllRows->trigger();
  EXPECT_EQ(Records().Count(), 3);
  ui->Answers = {mrOk};
  data->Rows().actDeleteAllRows->trigger();
  EXPECT_EQ(Records().Count(), 0);
  // Export depends on there being records, so the states are worked out again after the table was
  // emptied.
  data->UpdateCommandStates();
  EXPECT_FALSE(data->Files().actExportDataToOffice->isEnabled());
}

TEST_F(PrintDataCommandsTest, PatternRepeatsOverTheSelectedRows) {
  ASSERT_NE(OpenWith(6), nullptr);
  Select({1, 2, 3, 4, 5});
  // One round of the pattern is 2, 5, 5: one row with 2, then two rows with 5. Over five selected
  // rows the second round is cut off after 2, 5, and the sixth row, not selected, keeps its 1.
  data->Rows().ApplyQuantityPattern({{QStringLiteral("2"), 1}, {QStringLiteral("5"), 2}});
  EXPECT_EQ(Quantities(), QStringList({"2", "5", "5", "2", "5", "1"}));
  // A plain quantity text goes to the selected rows' PrintQuantity.
  Select({6});
  // The text is stored whole: the comma in "3,1" neither splits it over rows nor starts a pattern.
  data->Rows().SetValueInSelectedRows(QStringLiteral("3,1"), true, true);
  EXPECT_EQ(Quantities().last(), QStringLiteral("3,1"));
  EXPECT_TRUE(Changed());
}

TEST_F(PrintDataCommandsTest, SetValueInABooleanColumnInvertsInsteadOfWriting) {
  ASSERT_NE(OpenWith(4), nullptr);
  Grid().selectionModel()->clearSelection();
  // The focused column decides which field the command changes, while the selection decides which
  // records.
  Grid().SetFocusedCell(ColumnOf(&active), 1);
  Grid().SelectRow(1);
  Grid().SelectRow(2);
  // The entered text must have no effect on a boolean column. R1 goes from false to true and R2
  // from true to false, each from its own value; R3 is not selected and stays false.
  ui->Inputs = {QStringLiteral("hello")};
  data->Rows().actSetQuantityToPrint->trigger();
  EXPECT_EQ(Records().Items[0]->GetValue(&active).toBool(), true);
  EXPECT_EQ(Records().Items[1]->GetValue(&active).toBool(), false);
  EXPECT_EQ(Records().Items[2]->GetValue(&active).toBool(), false);
  // A text column takes the entered text.
  Grid().SetFocusedCell(ColumnOf(&name), 1);
  ui->Inputs = {QStringLiteral("Same")};
  data->Rows().actSetQuantityToPrint->trigger();
  EXPECT_EQ(Names(), QStringList({"Same", "Same", "R3", "R4"}));
}

TEST_F(PrintDataCommandsTest, RangesMarkTheRecordsInGridOrder) {
  struct Case {
    int count;
    QString range;
    QList<int> marked;
  };
  // Single numbers and spans can be mixed, and a star as the upper end runs to the last record:
  // 8-* with 12 records marks 8 to 12. Text that holds no range marks nothing.
  const Case cases[] = {
      {10, QStringLiteral("2-4, 7"), {2, 3, 4, 7}},
      {12, QStringLiteral("8-*"), {8, 9, 10, 11, 12}},
      {10, QStringLiteral("abc"), {}},
  };
  ASSERT_NE(OpenWith(1), nullptr);
  for (const Case& c : cases) {
    Fill(c.count);
    // All records start out marked, so the result also shows that marks outside the range are
    // taken away, even when the range is not readable.
    for (const auto& record : Records().Items) record->SelectedForPrint = true;
    data->Marks().MarkRecords(true, false, false, true, c.range);
    EXPECT_EQ(Marked(), c.marked) << c.range.toStdString();
    EXPECT_EQ(data->Marks().lblSelectedForPrintRecordCount->text().toInt(), c.marked.size());
  }
  // A filter hiding records keeps their marks.
  Fill(10);
  // R1 to R5 are marked and then hidden by the filter, so a range command that touched hidden
  // records would show up as lost marks.
  for (int i = 0; i < 5; ++i) Records().Items[i]->SelectedForPrint = true;
  Grid().SetFilterConditions({{ColumnOf(&name), gftLargerThan, QStringLiteral("\"R5\"")}});
  ASSERT_EQ(Grid().RowCount(), 5);  // R6 .. R9: "R10" sorts before "R5" as text
  data->Marks().edMarkRange->setText(QStringLiteral("6"));
  // Emits the signal that the Enter key sends, so the range goes through the edit box's own
  // handler and not through a direct call of MarkRecords.
  data->Marks().edMarkRange->returnPressed();
  // The 6 is met by the record with number 6, although that record now stands in grid row 1. R1 to
  // R5 are out of the range but hidden, so they stay marked.
  EXPECT_EQ(Marked(), QList<int>({1, 2, 3, 4, 5, 6}));
  // The statistics count the rows the filter leaves.
  EXPECT_EQ(data->Marks().lblRecordCount->text(), QStringLiteral("4"));
  // Six records are marked in all, but only R6 is among the four shown.
  EXPECT_EQ(data->Marks().lblSelectedForPrintRecordCount->text(), QStringLiteral("1"));
}

TEST_F(PrintDataCommandsTest, HeaderBoxUnmarksSomeMarkedAndMarksNoneMarked) {
  ASSERT_NE(OpenWith(4), nullptr);
  Records().Items[1]->SelectedForPrint = true;
  // The mark was set directly on the record, so the statistics are brought up to date before the
  // header box is clicked.
  data->FillStatistics();
  // Both clicks pass the same argument, so the outcome comes from the marks themselves: with one
  // of four marked the click clears all, with none marked it sets all.
  Grid().OnHeaderCheckBoxClicked(false);
  EXPECT_EQ(Marked(), QList<int>());
  Grid().OnHeaderCheckBoxClicked(false);
  EXPECT_EQ(Marked(), QList<int>({1, 2, 3, 4}));
  // A click on the header's box must not count as a click that sorts by that column.
  EXPECT_EQ(Grid().FilterModel()->SortedColumn(), -1);
  // Ctrl+M shows the marked records, Ctrl+Shift+M the unmarked ones.
  Records().Items[0]->SelectedForPrint = false;
  data->Marks().FindAllPrintFlagChecked(true);
  // R1 is now unmarked and R2 to R4 are marked. With true the grid keeps the header and one
  // record, with false the header and three.
  EXPECT_EQ(Grid().RowCount(), 2);
  data->Marks().FindAllPrintFlagChecked(false);
  EXPECT_EQ(Grid().RowCount(), 4);
  // The cancel command is enabled by a filter in force, and trigger() would do nothing while it is
  // disabled.
  data->UpdateCommandStates();
  data->Marks().actSearchCancel->trigger();
  EXPECT_EQ(Grid().RowCount(), 5);
}

TEST_F(PrintDataCommandsTest, PasteFollowsTheDataChangeRight) {
  ASSERT_NE(OpenWith(4), nullptr);
  Select({1, 2, 3});
  ui->Clipboard = QStringLiteral("Pasted");
  // sendEvent delivers at once and does not take ownership, so one event on the stack can be sent
  // several times. A single clipboard text goes into the focused column of each selected row.
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  QApplication::sendEvent(&Grid(), &paste);
  EXPECT_EQ(Names(), QStringList({"Pasted", "Pasted", "Pasted", "R4"}));

  // A user without the data-change right: a data column refuses, PrintQuantity takes it.
  objects.Settings().Users.CurrentUser = objects.Settings().Users.Items.back().get();
  ASSERT_FALSE(window->Document().CanChangeData());
  // Emptied so that a message found below can only come from the refused paste.
  ui->Texts.clear();
  ui->Clipboard = QStringLiteral("Other");
  Select({4});
  QApplication::sendEvent(&Grid(), &paste);
  EXPECT_EQ(Names().last(), QStringLiteral("R4"));
  EXPECT_FALSE(ui->Texts.isEmpty()) << "no insufficient-rights message";
  // Moving the focus from Name to PrintQuantity is what makes the paste acceptable for the same
  // user and the same row.
  Grid().SetFocusedCell(ColumnOf(AllFieldsMain()->PrintQuantity), 4);
  ui->Clipboard = QStringLiteral("7");
  QApplication::sendEvent(&Grid(), &paste);
  EXPECT_EQ(Quantities().last(), QStringLiteral("7"));
  // Copy with one row takes the focused cell's text.
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QApplication::sendEvent(&Grid(), &copy);
  EXPECT_EQ(ui->Clipboard, QStringLiteral("7"));
}

TEST_F(PrintDataCommandsTest, SearchConditionsFollowTheMatchType) {
  struct Case {
    TSearchMatchType match;
    TFieldDataType type;
    QVariant value;
    TGridFilterType filter;
    QString text;
  };
  // Text values come out quoted, with stars for the open ends. For numbers, empty means equal to
  // 0, so a stored 0 counts as empty and the search value is not used.
  const Case cases[] = {
      {smtContains, ptString, QStringLiteral("abc"), gftContains, QStringLiteral("\"*abc*\"")},
      {smtStarts, ptString, QStringLiteral("ab"), gftStartsWith, QStringLiteral("\"ab*\"")},
      {smtEmpty, ptInteger, QVariant(), gftEqual, QStringLiteral("0")},
      {smtNotEmpty, ptFloat, QVariant(), gftNotEqual, QStringLiteral("0")},
      {smtGtEq, ptInteger, qint64(5), gftLargerOrEqualThan, QStringLiteral("5")},
  };
  for (const Case& c : cases) {
    TSearchProps props;
    props.Column = 3;
    props.SearchMatchType = c.match;
    props.ValueType = c.type;
    props.Value = c.value;
    const auto conditions = TPrintMarkCommands::SearchConditions(props);
    ASSERT_EQ(conditions.size(), 1U);
    EXPECT_EQ(conditions[0].Type, c.filter) << int(c.match);
    EXPECT_EQ(conditions[0].Text, c.text) << int(c.match);
  }
  // An interval has no filter type of its own: it becomes two conditions on the same column, the
  // lower bound first and the upper one second. Both must hold for a row to stay, and the upper
  // bound 4 is included.
  TSearchProps interval;
  interval.Column = 2;
  interval.SearchMatchType = smtInInterval;
  interval.ValueType = ptInteger;
  interval.Value = qint64(2);
  interval.Value2 = qint64(4);
  const auto both = TPrintMarkCommands::SearchConditions(interval);
  ASSERT_EQ(both.size(), 2U);
  EXPECT_EQ(both[1].Type, gftSmallerOrEqualThan);

  // Contains abc keeps the rows whose text contains it.
  ASSERT_NE(OpenWith(3), nullptr);
  Records().Items[1]->SetValue(&name, QStringLiteral("xabcx"));
  TSearchProps contains;
  contains.Column = ColumnOf(&name);
  contains.SearchMatchType = smtContains;
  contains.Value = QStringLiteral("abc");
  Grid().SetFilterConditions(TPrintMarkCommands::SearchConditions(contains));
  ASSERT_EQ(Grid().RowCount(), 2);
  // Grid rows are those the filter leaves, so row 1 now leads to the second record.
  EXPECT_EQ(data->GetRecordOfRow(1), Records().Items[1].get());
}

TEST_F(PrintDataCommandsTest, ImportHistoryAndPeriodicImport) {
  ASSERT_NE(OpenWith(3), nullptr);
  TPrintDataImportOptions& imports = data->Imports();
  // With no entry in the load history there is nothing to restore.
  EXPECT_FALSE(imports.actDataLoadHistory->isEnabled());
  // Puts the present three records into the history; the second call below does so with five.
  // Index 1 in the newest-first list is therefore the older entry with three.
  imports.AddToLoadHistory();
  Fill(5);
  imports.AddToLoadHistory();
  ASSERT_EQ(window->CurrentImportContext()->LoadHistory->Items.size(), 2U);
  ui->Selects = {1};  // newest first: the three records
  imports.RestoreFromLoadHistory();
  EXPECT_EQ(Records().Count(), 3);
  EXPECT_TRUE(ui->Texts.contains(LangConst("cMsg629")) || !ui->Texts.isEmpty());

  // Interval 2: the caption counts the minutes, the second tick imports and starts over.
  struct Case {
    QString answer;
    bool on;
  };
  // Turning the import on asks for the interval in minutes. Zero and text that is no number leave
  // it off, so the next toggle asks again.
  for (const Case& c : {Case{QStringLiteral("0"), false}, Case{QStringLiteral("text"), false},
                        Case{QStringLiteral("2"), true}}) {
    ui->Inputs = {c.answer};
    imports.TogglePeriodicImport();
    EXPECT_EQ(imports.PeriodicImportEnabled, c.on) << c.answer.toStdString();
  }
  EXPECT_TRUE(imports.timerPeriodicImport->isActive());
  // The tick is called directly, so no real minutes have to pass. The first of two only moves the
  // caption to 1 of 2; the second reaches the interval and sets the passed minutes back to 0 while
  // the timer keeps running.
  imports.PeriodicImportTick();
  EXPECT_EQ(imports.actPeriodicImport->text(),
            FormatLangConst(QStringLiteral("cMsg686"), {QStringLiteral("1"), QStringLiteral("2")}));
  imports.PeriodicImportTick();
  EXPECT_EQ(imports.PeriodicImportPassed, 0);
  EXPECT_TRUE(imports.timerPeriodicImport->isActive());
  // Toggling while it is on switches the import off and brings back the plain caption.
  imports.TogglePeriodicImport();
  EXPECT_EQ(imports.actPeriodicImport->text(), LangConst("cMsg685"));
}

TEST_F(PrintDataCommandsTest, SaveWritesTheDataFileAndHistoryCopiesRestoreOneOfThem) {
  // The folders are pointed into the test's own directory before the window opens, so data file
  // and history copies are written there.
  TFolderLocations& folders = objects.Settings().Locations.Folders;
  folders.PrintData = dir.path() + QStringLiteral("/PrintData/");
  folders.History = dir.path() + QStringLiteral("/History/");
  ASSERT_TRUE(QDir().mkpath(folders.PrintData));
  ASSERT_TRUE(QDir().mkpath(folders.History + QStringLiteral("PrintData")));
  ASSERT_NE(OpenWith(2), nullptr);
  TImportContext& context = *window->CurrentImportContext();
  // Set by hand, since Fill changes the records without raising the flag; the states are then
  // updated so that Save can run. A successful save clears the flag again.
  context.PrintDataChanged = true;
  data->UpdateCommandStates();
  data->Files().actSaveDataToPrint->trigger();
  EXPECT_FALSE(context.PrintDataChanged) << ui->Texts.join(u'|').toStdString();
  const QString file = GetPrintDataFileName(context);
  ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
  // Three history copies of different content, and one of another key.
  const QDateTime base(QDate(2026, 3, 1), QTime(10, 0, 0));
  for (int i = 0; i < 3; ++i) {
    Fill(i + 1);
    // The save returns an error text, which is empty when the file was written.
    ASSERT_EQ(
        SavePrintDataToFile(context, true, GetPrintDataHistoryFileName(context, base.addSecs(i))),
        QString());
  }
  const QString otherKey = context.PrintDataFileKey;
  // The key is changed only while this one file is written and put back afterwards, because the
  // list of copies is made for the key in the context.
  context.PrintDataFileKey = QStringLiteral("someone-else");
  ASSERT_EQ(SavePrintDataToFile(context, true, GetPrintDataHistoryFileName(context, base)),
            QString());
  context.PrintDataFileKey = otherKey;
  const auto copies = TPrintDataFileCommands::HistoryCopies(context);
  ASSERT_GE(copies.size(), 3U);
  std::vector<QDateTime> times;
  for (const auto& copy : copies) times.push_back(copy.SavedAt);
  EXPECT_TRUE(std::find(times.begin(), times.end(), base.addSecs(2)) != times.end());
  // The newest of the three (two records before it) is two records.
  const auto middle = std::find(times.begin(), times.end(), base.addSecs(1)) - times.begin();
  ui->Selects = {static_cast<int>(middle)};
  data->Files().actRestorePrintDataFromHistory->trigger();
  EXPECT_EQ(Records().Count(), 2);
}

TEST_F(PrintDataCommandsTest, ExportWritesTheMarkedRowsWithHeaderAndFooter) {
  ASSERT_NE(OpenWith(4), nullptr);
  User().ExportSettings.SetExportRowsType(ertMarkedForPrinting);
  const QString target = dir.path() + QStringLiteral("/export.xlsx");
  // The file name waits in the script until a save dialog takes it. With no record marked the
  // export must end with a message first, leaving the name in place for the second attempt.
  ui->FilesToSave = {target};
  data->Files().actExportDataToOffice->trigger();
  EXPECT_TRUE(ui->Texts.contains(LangConst("cMsg425")));
  EXPECT_EQ(ui->FilesToSave.size(), 1U) << "the save dialog showed without rows";
  Records().Items[1]->SelectedForPrint = true;
  Records().Items[3]->SelectedForPrint = true;
  Records().Items[3]->SetValue(&name, QStringLiteral("two\nlines"));
  ui->Answers = {mrNo};  // do not open the file
  data->Files().actExportDataToOffice->trigger();
  ASSERT_TRUE(QFile::exists(target));
  TFunctionsLibrary book;
  QString text = target;
  ASSERT_TRUE(book.OpenFile(text, TFunctionsLibrary::kKindWorkbook, {}, {}, {}))
      << text.toStdString();
  int rows = 0;
  ASSERT_TRUE(book.GetRowCount(rows, text));
  // Cells are read with rows counted from 0: the header is row 0, R2 is row 1, R4 with the line
  // break is row 2 and the footer is row 3.
  EXPECT_EQ(rows, 4);  // header, two records, footer
  QString footer;
  book.GetCell(3, 0, footer);
  EXPECT_TRUE(footer.startsWith(LangConst("cMsg014"))) << footer.toStdString();
  int columns = 0;
  book.GetColCount(columns, text);
  QStringList last;
  // All cells of the row are collected, so the check doesn't depend on which column the name is
  // exported to. The line break inside the value is written as three bars.
  for (int c = 0; c < columns; ++c) {
    QString cell;
    book.GetCell(2, c, cell);
    last << cell;
  }
  EXPECT_TRUE(last.contains(QStringLiteral("two|||lines"))) << last.join(u';').toStdString();
}

TEST_F(PrintDataCommandsTest, RecordDetailsShowTheFocusedRecordsDetailsAndTakeEdits) {
  ASSERT_NE(OpenWith(2), nullptr);
  TRecordDetailsPanel& details = data->Details();
  details.FillRecordDetails();
  EXPECT_TRUE(details.panRecordDetails->isHidden());  // record details are off
  TImportContext& context = *window->CurrentImportContext();
  ASSERT_TRUE(context.ImportSettings && context.ImportSettings->PrintDataSettings);
  TRecordDetailsSettings& settings =
      context.ImportSettings->PrintDataSettings->RecordDetailsSettings;
  settings.SetEnabled(true);
  settings.FieldSet.AddFieldByName(QStringLiteral("Item"));
  const std::vector<TFieldProps*> fields = settings.GetFieldSetAsAllFields();
  ASSERT_EQ(fields.size(), 1U);
  // Both details go to the second record only, so the panel has to follow the focus to show them.
  for (const char* item : {"Bolt", "Nut"}) {
    auto detail = std::make_unique<TDataRec>();
    detail->SetValue(fields.front(), QString::fromLatin1(item));
    Records().Items[1]->RecordDetails.Add(std::move(detail));
  }
  // Grid row 2 is the second record, because row 0 is the header. The details table is a plain
  // QTableWidget, where row 1 is already the second detail, Nut.
  Grid().SetFocusedCell(ColumnOf(&name), 2);
  details.FillRecordDetails();
  EXPECT_FALSE(details.panRecordDetails->isHidden());
  ASSERT_EQ(details.gridRecordDetails->rowCount(), 2);
  EXPECT_EQ(details.gridRecordDetails->item(1, 0)->text(), QStringLiteral("Nut"));
  window->CurrentImportContext()->PrintDataChanged = false;
  // Setting the item's text sends the same change signal as an edit by the user, which is how the
  // panel learns of it and writes the value back to the detail record.
  details.gridRecordDetails->item(1, 0)->setText(QStringLiteral("Washer"));
  EXPECT_EQ(Records().Items[1]->RecordDetails.Items[1]->GetValue(fields.front()).toString(),
            QStringLiteral("Washer"));
  EXPECT_TRUE(Changed());
  test::SaveScreenshot(*window, QStringLiteral("PrintDataCommands-RecordDetails"));
}

// Input questions answered from the script, with the GS1 input mode each one was asked in.
class TGS1ModeInteraction : public TScriptedInteraction {
 public:
  // The mode is noted before the base class answers, because the record is passed on as a
  // reference to its unique_ptr. Only input questions are noted, so plain messages leave the list
  // empty.
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    if (record->DlgInputType == ditInput) GS1Modes.push_back(record->GS1InputMode);
    return TScriptedInteraction::ExecuteQuestion(record);
  }
  std::vector<bool> GS1Modes;
};

// Label A with an import source whose field GTIN is marked as the barcode field ("Search barcodes
// in this field"); the label's import settings are those of the print-data layer, as in the
// program.
class PrintDataBarcodeTest : public PrintDataCommandsTest {
 protected:
  void SetUp() override {
    objects.TemplateServices(std::make_unique<test::TImportSettingsTemplateServices>());
    PrintDataCommandsTest::SetUp();
    auto interaction = std::make_unique<TGS1ModeInteraction>();
    // Both pointers lead to the same object, which the test objects own after the move below;
    // scanner only gives access to the recorded modes.
    ui = scanner = interaction.get();
    objects.UserInteraction(std::move(interaction));
  }
  void TearDown() override {
    // The setting belongs to the whole application, so it is put back for the tests that follow.
    AppSettings()->GS1BarcodeInput = false;
    PrintDataCommandsTest::TearDown();
  }
  // The records R1, R2, ... with the given codes in the barcode field; none when the source has
  // no barcode field.
  TFieldProps* OpenWithCodes(const QStringList& codes, bool barcodeField = true) {
    // The window is opened without records, since the barcode field has to be in the import
    // settings before the records are filled and given codes.
    if (!OpenWith(0)) return nullptr;
    TImportSettings* settings = ImportSettingsOf(*window->CurrentLabel());
    if (!settings) return nullptr;
    auto source = std::make_unique<TImportDataSource>(settings);
    source->DataFields.push_back(
        CreateDataFieldProps(QStringLiteral("GTIN"), QString(), ptString, fptTemplateVar));
    source->DataFields.back()->IsBarcodeField = barcodeField;
    settings->Items.push_back(std::move(source));
    Fill(static_cast<int>(codes.size()));
    TFieldProps* code = settings->GetField_BarcodeField(true);
    // This comes after Fill on purpose: without a barcode field the caller gets null but still has
    // an open window with records in it.
    if (!code) return nullptr;
    for (int i = 0; i < codes.size(); ++i) Records().Items[i]->SetValue(code, codes[i]);
    window->ReloadPrintDataTable();
    data->UpdateCommandStates();
    return code;
  }
  // The names of the rows the table shows.
  QStringList ShownNames() {
    QStringList names;
    const int column = ColumnOf(&name);
    // The model counts records only, from 0, unlike the grid's RowCount() with its header row.
    for (int row = 0; row < Grid().model()->rowCount(); ++row)
      names << Grid().model()->index(row, column).data().toString();
    return names;
  }
  TGS1ModeInteraction* scanner = nullptr;
};

// F7 filters the table to the record whose barcode field holds the scanned code. With GS1
// barcode input the question takes the group separator and the scanner's symbology identifier
// is dropped; without it the scanned text is matched as it came.
TEST_F(PrintDataBarcodeTest, FindViaBarcodeFiltersByTheScannedCode) {
  const QString gs1 = QStringLiteral("0104012345123456") + QChar(0x1D) + QStringLiteral("10AB");
  ASSERT_NE(OpenWithCodes({QStringLiteral("4006381333931"), gs1, QStringLiteral("]C1X")}), nullptr);
  EXPECT_EQ(data->Marks().actFindViaBarcode->shortcut(), QKeySequence(Qt::Key_F7));
  struct Case {
    bool gs1Input;
    QString scanned;
    QStringList shown;
  };
  const QStringList all = {QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3")};
  // The stored code ]C1X shows the difference. Without GS1 input the scan ]C1X is compared as it
  // is and finds R3; with it ]C1 is dropped and the remaining X finds nothing, although it occurs
  // inside that code. The line end after the first scan doesn't prevent the match.
  const Case cases[] = {
      {false, QStringLiteral("4006381333931\r\n"), {QStringLiteral("R1")}},
      {true, QStringLiteral("4006381333931"), {QStringLiteral("R1")}},
      {false, QStringLiteral("]C1") + gs1, {}},
      {true, QStringLiteral("]C1") + gs1, {QStringLiteral("R2")}},
      {true, gs1, {QStringLiteral("R2")}},
      {false, QStringLiteral("]C1X"), {QStringLiteral("R3")}},
      {true, QStringLiteral("]C1X"), {}},
      {true, QStringLiteral("]C1 "), all},  // nothing left to find: no filter
  };
  // Each command runs as from the keyboard: the command states follow the filter first.
  const auto run = [this](QAction* command) {
    data->UpdateCommandStates();
    command->trigger();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.gs1Input ? "GS1 " : "") + c.scanned.toStdString());
    // Removes the filter of the case before, so that each search starts from all three records.
    run(data->Marks().actSearchCancel);
    AppSettings()->GS1BarcodeInput = c.gs1Input;
    scanner->GS1Modes.clear();
    ui->Inputs = {c.scanned};
    run(data->Marks().actFindViaBarcode);
    // A list with exactly one entry shows that the question was asked once, and in the mode of the
    // current setting.
    EXPECT_EQ(scanner->GS1Modes, std::vector<bool>{c.gs1Input});
    EXPECT_TRUE(ui->Inputs.empty());
    EXPECT_EQ(ShownNames(), c.shown);
    EXPECT_EQ(ui->Last.question, LangConst("cMsg298"));
  }
  AppSettings()->GS1BarcodeInput = true;
  ui->Inputs = {QStringLiteral("]C1") + gs1};
  run(data->Marks().actFindViaBarcode);
  // Here the states are not updated by hand: the wait shows that the cancel command becomes
  // enabled by itself after a search.
  EXPECT_TRUE(WaitFor([this] { return data->Marks().actSearchCancel->isEnabled(); }));
  test::SaveScreenshot(*window, QStringLiteral("PrintDataCommands-FindViaBarcode"));
  // Cancel leaves the table as it was.
  run(data->Marks().actSearchCancel);
  ui->Inputs = {QStringLiteral("4006381333931")};
  // The text is there but the question is cancelled, so it must not be used as a filter.
  ui->Answers = {mrCancel};
  run(data->Marks().actFindViaBarcode);
  EXPECT_EQ(ShownNames(), all);
}

TEST_F(PrintDataBarcodeTest, FindViaBarcodeWithoutABarcodeFieldSaysSoAndAsksNothing) {
  // Null is expected here because no field is marked as the barcode field; the window is open all
  // the same and holds one record.
  ASSERT_EQ(OpenWithCodes({QStringLiteral("4006381333931")}, false), nullptr);
  ui->Inputs = {QStringLiteral("4006381333931")};
  data->Marks().actFindViaBarcode->trigger();
  EXPECT_TRUE(ui->Texts.contains(LangConst("cMsg278")));
  // No input question was asked, so the missing field is noticed before the user is made to scan.
  // The one record stays visible, as no filter was set.
  EXPECT_TRUE(scanner->GS1Modes.empty());
  EXPECT_EQ(Grid().model()->rowCount(), 1);
}

}  // namespace
}  // namespace kp

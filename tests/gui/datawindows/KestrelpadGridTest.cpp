// The print-data grid: columns from field definitions, the header box, editing and the
// clipboard text, frozen columns, keys and Tab, focus upkeep, the quick search and the saved
// view state.
#include "gui/datawindows/KestrelpadGrid.h"

#include "foundation/LangConst.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/settings/GridSettings.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kp {
namespace {

// FieldName and the template variable name get the same text, so a test can look a column up by
// the name it passed here. The caller owns the field. The fixture and the grid work with raw
// pointers to it.
std::unique_ptr<TFieldProps> MakeField(const QString& name, TFieldDataType type) {
  auto field = std::make_unique<TFieldProps>();
  field->FieldName = name;
  field->SetTemplateVarName(name);
  field->SetFieldDataType(type);
  return field;
}

// A grid over records with a print-selection column, a name, a number, a price and the print
// quantity: column 1 IsSelectedForPrint, 2 Name, 3 Qty, 4 Price, 5 PrintQuantity.
class GridTest : public ::testing::Test {
 protected:
  // The context is copied and only AllFields is replaced, so whatever else was installed stays
  // usable. fields_ fixes the numbering the tests rely on: column c shows fields_[c - 1], because
  // column 0 is the record number. Column 3, for example, is fields_[2], the Qty field.
  void SetUp() override {
    saved_ = ModelContext();
    TModelContext context = saved_;
    context.AllFields = &allFields_;
    InstallModelContext(context);
    name_ = MakeField("Name", ptString);
    qty_ = MakeField("Qty", ptInteger);
    price_ = MakeField("Price", ptFloat);
    fields_ = {allFields_.IsSelectedForPrint, name_.get(), qty_.get(), price_.get(),
               allFields_.PrintQuantity};
  }
  // The grid goes first because it was built on pointers to records_ and the fields. The saved
  // context is put back while allFields_ still exists, so the installed context is not left
  // pointing into a finished fixture.
  void TearDown() override {
    grid_.reset();
    InstallModelContext(saved_);
  }

  // Names "alpha", "beta", "gamma", ... with Qty = 10 * record number.
  void Build(const QStringList& names) {
    // Build may run several times in one test. Emptying the records first makes each run start at
    // record 1, and the new grid then replaces the old one.
    records_.Clear();
    for (int i = 0; i < names.size(); ++i) {
      auto record = std::make_unique<TDataRec>();
      record->SetValue(name_.get(), names[i]);
      record->SetValue(qty_.get(), qint64(10 * (i + 1)));
      record->SetValue(price_.get(), 1.5 * (i + 1));
      record->SetValue(allFields_.PrintQuantity, QString::number(i + 1));
      // Records 1, 3 and 5 start selected for print, 2 and 4 do not. Tests that toggle a box use
      // record 2, which starts unchecked.
      record->SelectedForPrint = i % 2 == 0;
      records_.Add(std::move(record));
    }
    grid_ = std::make_unique<TKestrelpadGrid>();
    grid_->resize(640, 260);
    grid_->CreatePrintDataTable(&records_, fields_, false, false);
  }
  // The usual data: alpha 10, beta 20, gamma 30, delta 40, epsilon 50 in Qty, with prices 1.5 to
  // 7.5 and print quantities "1" to "5".
  void Build5() { Build({"alpha", "beta", "gamma", "delta", "epsilon"}); }

  // These are display rows: the header is row 0 and the first record shown is row 1. Under a
  // filter or a sorting they differ from record numbers, which GetRealRowFromDisplayRow gives.
  std::vector<int> Selected() const { return grid_->SelectedRows(); }
  // The old selection is cleared first because SelectRow adds to what is selected. The focus is
  // not set here, so tests that need one set it themselves.
  void Select(std::initializer_list<int> rows) {
    grid_->selectionModel()->clearSelection();
    for (int row : rows) grid_->SelectRow(row);
  }

  TModelContext saved_;
  TAllFieldsMain allFields_;
  std::unique_ptr<TFieldProps> name_, qty_, price_;
  // The pointers do not own the fields: three belong to the unique pointers above and two to
  // allFields_. Tests append their own fields before they call Build5.
  std::vector<TFieldProps*> fields_;
  TDataRecords records_;
  std::unique_ptr<TKestrelpadGrid> grid_;
};

TEST(GridHeaderBox, StateFollowsTheRecordStatistics) {
  struct Case {
    int records, selected;
    Qt::CheckState expected;
  };
  // The first case matters most: with no records both counts are equal at 0, yet the box must be
  // unchecked and not checked. Otherwise equal counts give checked, and a count between none and
  // all gives the partial state.
  const Case cases[] = {{0, 0, Qt::Unchecked},
                        {5, 0, Qt::Unchecked},
                        {5, 5, Qt::Checked},
                        {5, 2, Qt::PartiallyChecked},
                        {1, 1, Qt::Checked}};
  for (const auto& c : cases) {
    TRecordStatistics statistics;
    statistics.RecordCount = c.records;
    statistics.SelectedForPrintRecordCount = c.selected;
    EXPECT_EQ(TKestrelpadGrid::HeaderCheckState(&statistics), c.expected)
        << c.selected << " of " << c.records;
  }
  // A grid without statistics has no counts to compare and shows an unchecked box.
  EXPECT_EQ(TKestrelpadGrid::HeaderCheckState(nullptr), Qt::Unchecked);
}

// One saved entry per kind of column, all invisible and 33 wide, shows which parts of the settings
// are obeyed. The print selection ignores both, the print quantity takes the width only, and Name
// is hidden as saved.
TEST_F(GridTest, ColumnsFollowSavedSettingsExceptForTheAlwaysShownOnes) {
  TGridSettings settings;
  for (const char* name : {"IsSelectedForPrint", "PrintQuantity", "Name"}) {
    auto props = std::make_unique<TGridColumnProps>();
    props->Name = QString::fromLatin1(name);
    props->Width = 33;
    props->Visible = false;
    settings.Columns.Items.push_back(std::move(props));
  }
  // The three extra fields become columns 6, 7 and 8. They differ in whether a cell may be edited:
  // a real formula, the formula marker with nothing behind it, and a BLOB.
  auto formula = MakeField("Total", ptString);
  formula->FormulaToGetFieldValue = QStringLiteral("#formula#[Qty]*2");
  auto markerOnly = MakeField("Note", ptString);
  markerOnly->FormulaToGetFieldValue = QStringLiteral("#formula#");
  auto blob = MakeField("Picture", ptBLOB);
  fields_.insert(fields_.end(), {formula.get(), markerOnly.get(), blob.get()});
  Build5();
  // Build5 has already made the table without settings. This second call on the same grid applies
  // them and adds entries for the fields the settings do not know.
  grid_->CreatePrintDataTable(&records_, fields_, false, false, &settings);

  // IsSelectedForPrint: its default width, shown; PrintQuantity shown with the saved width.
  EXPECT_FALSE(grid_->isColumnHidden(1));
  // Default widths are given for 96 dpi and scaled in whole numbers: 74 stays 74 at 96 dpi and
  // becomes 92 at 120 dpi. The saved width 33 of column 5 is used unscaled.
  EXPECT_EQ(grid_->columnWidth(1), 74 * grid_->logicalDpiX() / 96);
  EXPECT_TRUE(grid_->isColumnHidden(2));
  EXPECT_FALSE(grid_->isColumnHidden(5));
  EXPECT_EQ(grid_->columnWidth(5), 33);
  // Fields without an entry get one with their defaults.
  ASSERT_NE(settings.Columns.GetProp("Qty"), nullptr);
  // An entry made for an unknown field starts invisible, so Qty is hidden although nobody hid it.
  EXPECT_FALSE(settings.Columns.GetProp("Qty")->Visible);
  EXPECT_TRUE(grid_->isColumnHidden(3));

  TPrintDataModel* model = grid_->DataModel();
  EXPECT_FALSE(model->IsColumnReadOnly(2));
  EXPECT_TRUE(model->IsColumnReadOnly(6)) << "formula";
  EXPECT_FALSE(model->IsColumnReadOnly(7)) << "a bare marker is no formula";
  EXPECT_TRUE(model->IsColumnReadOnly(8)) << "BLOB";
  // The print-selection column has an empty caption, since its header shows the check box instead.
  EXPECT_TRUE(model->headerData(1, Qt::Horizontal).toString().isEmpty());
  EXPECT_TRUE(model->headerData(5, Qt::Horizontal, Qt::ToolTipRole)
                  .toString()
                  .contains(QStringLiteral("Simple quantity")));

  // The record-details table keys its settings by table name and has a narrow number column.
  grid_->CreatePrintDataTable(&records_, fields_, true, false, &settings);
  // The prefix keeps the two tables apart: widths and visibility of the record details do not
  // overwrite those stored under the plain field name.
  EXPECT_NE(settings.Columns.GetProp("RecordDetails.Name"), nullptr);
  EXPECT_EQ(grid_->columnWidth(0), 30 * grid_->logicalDpiX() / 96);
}

TEST_F(GridTest, CellsReadTheRecordsAndEditsWriteThem) {
  Build5();
  QAbstractItemModel* model = grid_->model();
  // Model indexes count records from 0 while the grid's own rows count from 1 below the header.
  // Model row 1 is therefore grid row 2, the record "beta".
  EXPECT_EQ(model->index(1, 2).data().toString(), "beta");
  EXPECT_EQ(model->index(1, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(model->index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  // Changed records show at once: the model holds no copies.
  records_.Items[1]->SetValue(name_.get(), QStringLiteral("changed"));
  // The value was written straight into the record without telling the model, so a model that
  // cached cell texts would still answer "beta".
  EXPECT_EQ(model->index(1, 2).data().toString(), "changed");

  struct Case {
    int column;
    const char* text;
    bool accepted;
    QVariant stored;
  };
  // The cases run in order on the same record, and each refused text expects the value the case
  // before it stored. " 42 " is trimmed and stored as the number 42; "4x" is refused and 42 stays.
  const Case cases[] = {{3, " 42 ", true, qint64(42)},
                        {3, "4x", false, qint64(42)},
                        {4, "2.25", true, 2.25},
                        {4, "abc", false, 2.25},
                        {2, "new name", true, QStringLiteral("new name")}};
  for (const auto& c : cases) {
    EXPECT_EQ(model->setData(model->index(1, c.column), QString::fromLatin1(c.text)), c.accepted)
        << c.text;
    // The value is read from the record and compared with its type: Qty must come back as an
    // integer and Price as a floating-point number, not as the typed text.
    EXPECT_EQ(records_.Items[1]->GetValue(fields_[c.column - 1]), c.stored) << c.text;
  }
  // Column 0 belongs to no field, so there is nothing an edit could write to.
  EXPECT_FALSE(model->setData(model->index(1, 0), QStringLiteral("9"))) << "number column";
}

TEST_F(GridTest, InPlaceEditorsFollowTheFieldType) {
  // The date field is appended after the fixture's five, which makes it column 6.
  auto date = MakeField("Made", ptDate);
  fields_.push_back(date.get());
  Build5();
  grid_->show();
  struct Case {
    int column;
    const char* editorClass;  // none: no editor opens
  };
  // The print-selection column must open no editor at all, because its check box is toggled in
  // place.
  const Case cases[] = {{1, nullptr},  // check box
                        {2, "QLineEdit"},
                        {3, "QSpinBox"},
                        {4, "QDoubleSpinBox"},
                        {6, "QDateTimeEdit"}};
  for (const auto& c : cases) {
    const QModelIndex index = grid_->model()->index(0, c.column);
    grid_->setCurrentIndex(index);
    grid_->edit(index);
    // A view creates its editors as children of its viewport, so an open editor shows up there as
    // a direct child.
    const QList<QWidget*> editors =
        grid_->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QWidget* editor = editors.isEmpty() ? nullptr : editors.front();
    EXPECT_EQ(grid_->IsEditing(), c.editorClass != nullptr) << c.column;
    // The check box column ends here; the remaining steps need an open editor.
    if (!grid_->IsEditing()) continue;
    ASSERT_NE(editor, nullptr);
    // The test asks for the base class, so a delegate may return a subclass, such as QDateEdit for
    // the date column.
    EXPECT_TRUE(editor->inherits(c.editorClass)) << editor->metaObject()->className();
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
      spin->setValue(77);
      // Setting the spin box does not touch the record. The delegate's commitData signal makes the
      // view write the editor's value to the model, here 77 into the first record's Qty.
      Q_EMIT grid_->itemDelegate()->commitData(spin);
      EXPECT_EQ(records_.Items[0]->GetValue(qty_.get()).toLongLong(), 77);
    }
    Q_EMIT grid_->itemDelegate()->closeEditor(editor);
    EXPECT_FALSE(grid_->IsEditing());
    // Closed editors are deleted later through the event loop. Without this flush the next case
    // could find the old editor as the first child of the viewport and check the wrong class.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(GridTest, CopyAndPasteCellsAsTabSeparatedText) {
  Build5();
  // Selecting by cells lets the test mark two columns of two rows. With whole-row selection the
  // copied text would hold further columns.
  grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
  QItemSelectionModel* selection = grid_->selectionModel();
  selection->clearSelection();
  selection->select(QItemSelection(grid_->model()->index(0, 2), grid_->model()->index(1, 3)),
                    QItemSelectionModel::Select);
  // Tabs separate columns and line breaks separate rows, with no break after the last row.
  EXPECT_EQ(grid_->SelectedCellsText(), "alpha\t10\nbeta\t20");

  // From the focused cell on; a text the integer column refuses and cells past the grid are
  // skipped.
  grid_->SetFocusedCell(2, 4);
  // The paste starts at column 2 of row 4. "one", 7 and "two" are written, "x" is refused by Qty,
  // and the third line would land in row 6 of a grid that ends at row 5. That leaves 3 cells,
  // which is the result. Both kinds of line break are accepted.
  EXPECT_EQ(grid_->PasteCellsText("one\t7\r\ntwo\tx\nthree\t9\n"), 3);
  EXPECT_EQ(records_.Items[3]->GetValue(name_.get()).toString(), "one");
  EXPECT_EQ(records_.Items[3]->GetValue(qty_.get()).toLongLong(), 7);
  EXPECT_EQ(records_.Items[4]->GetValue(name_.get()).toString(), "two");
  // The refused "x" leaves the old value, 10 * 5 = 50, and does not stop the rest of its line from
  // being pasted.
  EXPECT_EQ(records_.Items[4]->GetValue(qty_.get()).toLongLong(), 50);
}

TEST_F(GridTest, SpaceTogglesTheCheckBoxOfTheFocusedCell) {
  Build5();
  // Row 2 starts unchecked, so Space must turn it on. Return then toggles the same box back off.
  grid_->SetFocusedCell(1, 2);
  QTest::keyClick(grid_.get(), Qt::Key_Space);
  EXPECT_TRUE(records_.Items[1]->SelectedForPrint);
  QTest::keyClick(grid_.get(), Qt::Key_Return);
  EXPECT_FALSE(records_.Items[1]->SelectedForPrint);
}

TEST_F(GridTest, CheckBoxesNeedRoomAndAreHitInTheirBox) {
  Build5();
  grid_->show();
  // The box size is asked from the grid, so the limits below hold for whatever size the running
  // style draws.
  const int boxWidth = grid_->CheckBoxSize().width();
  // The column is set to the given width and the cell of a checked record is searched for dark
  // pixels. Nothing dark means the box was left out. The width stays changed afterwards.
  const auto drawnBox = [this](int width) {
    grid_->setColumnWidth(1, width);
    const QRect cell = grid_->visualRect(grid_->model()->index(0, 1));  // a checked record
    const QImage image = grid_->viewport()->grab(cell).toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 100) return true;
    return false;
  };
  // A box needs 6 pixels beyond its own width. With 5 it is left out rather than drawn cut off.
  EXPECT_FALSE(drawnBox(boxWidth + 5));
  EXPECT_TRUE(drawnBox(boxWidth + 6));

  grid_->setColumnWidth(1, 74);
  const QRect cell = grid_->visualRect(grid_->model()->index(1, 1));
  // The result holds the column in x and the display row in y, so model row 1 comes back as 2. The
  // point is 2 pixels off the cell's centre and must still count as inside the box.
  EXPECT_EQ(grid_->GetCellCoordInWhichTheCheckboxIsClicked(cell.center() - QPoint(2, 0)),
            QPoint(1, 2));
  // A point in the cell but beside the box gives (-1, -1), so a click in the corner of the cell
  // does not toggle anything.
  EXPECT_EQ(grid_->GetCellCoordInWhichTheCheckboxIsClicked(cell.topLeft() + QPoint(1, 1)),
            QPoint(-1, -1));
  // A click in the box toggles the record in grids that are no print-data grids.
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, Qt::NoModifier,
                    cell.center() - QPoint(2, 0));
  // Record 2 started unselected, so the first click must turn it on. After IsPrintData is set the
  // same click leaves it on, which shows that the grid itself no longer toggles.
  EXPECT_TRUE(records_.Items[1]->SelectedForPrint);
  grid_->IsPrintData = true;
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, Qt::NoModifier,
                    cell.center() - QPoint(2, 0));
  EXPECT_TRUE(records_.Items[1]->SelectedForPrint) << "the window handles print-data clicks";
}

TEST_F(GridTest, ShiftWheelScrollsSidewaysWithinTheRange) {
  Build5();
  // The grid is made narrower than its columns so that there is a sideways range. Events are
  // processed before the scroll bar is read because the range follows from the layout.
  grid_->resize(200, 200);
  grid_->show();
  QApplication::processEvents();
  QScrollBar* bar = grid_->horizontalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // The movement is given as a vertical angle with Shift held, as an ordinary mouse wheel sends
  // it. 120 is one notch, and a negative value scrolls to the right.
  const auto wheel = [this](int delta) {
    QWheelEvent event(QPointF(50, 50), grid_->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid_->viewport(), &event);
  };
  // One notch moves by the range divided by the column count in whole numbers. With 6 columns, a
  // range of 300 would give steps of 50.
  const int step = bar->maximum() / grid_->ColumnCount();
  wheel(-120);
  EXPECT_EQ(bar->value(), std::min(step, bar->maximum()));
  // Twenty notches go well past the end in either direction, so the value must stop at the maximum
  // and later at 0.
  for (int i = 0; i < 20; ++i) wheel(-120);
  EXPECT_EQ(bar->value(), bar->maximum());
  for (int i = 0; i < 20; ++i) wheel(120);
  EXPECT_EQ(bar->value(), 0);
  // The Shift wheel must not also move the rows.
  EXPECT_EQ(grid_->verticalScrollBar()->value(), 0);
}

TEST_F(GridTest, UpdateClampsTheFocusToTheDataCells) {
  struct Case {
    int column, row, records;
    QPoint expected;
  };
  // Each case gives the focus before the records are cut to the given count. Focus (2, 5) with 3
  // records left moves to (2, 3); column 0 moves to column 1, and a missing row to row 1.
  const Case cases[] = {{2, 5, 3, {2, 3}},   // past the last row
                        {0, 2, 5, {1, 2}},   // the number column
                        {3, -1, 5, {3, 1}},  // no focused row
                        {4, 4, 5, {4, 4}}};
  for (const auto& c : cases) {
    // The loop shortens the records, so each case needs a full set and a new grid.
    Build5();
    grid_->SetFocusedCell(c.column, c.row);
    // The selection is emptied before the update, so the row selected afterwards can only come
    // from the update itself.
    grid_->selectionModel()->clearSelection();
    records_.Items.resize(c.records);
    grid_->UpdatePrintDataTable();
    EXPECT_EQ(grid_->FocusedCell(), c.expected) << c.column << "," << c.row;
    EXPECT_EQ(Selected(), std::vector<int>{c.expected.y()}) << "the focused row is selected";
  }
}

TEST_F(GridTest, UpdateReappliesOrClearsTheFilter) {
  Build5();
  // The letter "a" is in alpha, beta, gamma and delta but not in epsilon, so four records are
  // shown before the new one is added.
  grid_->SearchAllColumns("a", nullptr, false);
  auto record = std::make_unique<TDataRec>();
  record->SetValue(name_.get(), QStringLiteral("zeta"));
  records_.Add(std::move(record));
  grid_->UpdatePrintDataTable();
  EXPECT_TRUE(grid_->FilterModel()->HasFilterItems());
  EXPECT_EQ(grid_->RowCount(), 1 + 5) << "epsilon is filtered, the new zeta is not";
  // Four old records come first, so zeta is display row 5, while its record number is 6 because
  // the hidden epsilon still counts.
  EXPECT_EQ(grid_->GetRealRowFromDisplayRow(5), 6);
  records_.Clear();
  // With no records left the filter is dropped. Otherwise it would go on hiding records that are
  // added later. The one remaining row is the header.
  grid_->UpdatePrintDataTable();
  EXPECT_FALSE(grid_->FilterModel()->HasFilterItems());
  EXPECT_EQ(grid_->RowCount(), 1);
}

TEST_F(GridTest, QuickSearch) {
  // Twelve text columns: 2 .. 13 (column 13 is past the searched ones).
  std::vector<std::unique_ptr<TFieldProps>> wide;
  for (int i = 0; i < 12; ++i) wide.push_back(MakeField(QStringLiteral("F%1").arg(i), ptString));
  fields_ = {allFields_.IsSelectedForPrint};
  for (auto& field : wide) fields_.push_back(field.get());
  records_.Clear();
  // Each record has text in a single column, so the records found tell which columns were
  // searched. Record 2, for instance, has its text in column 10.
  const std::vector<std::pair<int, QString>> values = {
      {2, "xabcx"}, {10, "ABC"}, {13, "abc"}, {3, "none"}};
  for (const auto& [column, text] : values) {
    auto record = std::make_unique<TDataRec>();
    record->SetValue(fields_[column - 1], text);
    records_.Add(std::move(record));
  }
  // The grid is built by hand because Build fills the Name, Qty and Price fields, which this table
  // does not show.
  grid_ = std::make_unique<TKestrelpadGrid>();
  grid_->CreatePrintDataTable(&records_, fields_, false, false);

  const std::vector<int> column13 = {13};
  struct Case {
    const char* text;
    const std::vector<int>* columns;
    bool filtered;
    std::vector<int> realRows;
  };
  // A null column list means the default range, which reaches column 10 but not 13, so record 3 is
  // found only when column 13 is named. Spaces, tabs and line breaks around the text are cut and
  // letter case is ignored. A text that is blank after cutting removes the filter.
  const Case cases[] = {{"  abc  ", nullptr, true, {1, 2}},    {"ABC", nullptr, true, {1, 2}},
                        {"abc", &column13, true, {3}},         {"\tabc\n", nullptr, true, {1, 2}},
                        {"   ", nullptr, false, {1, 2, 3, 4}}, {"", nullptr, false, {1, 2, 3, 4}}};
  for (const auto& c : cases) {
    grid_->SearchAllColumns(QString::fromLatin1(c.text), c.columns, false);
    EXPECT_EQ(grid_->FilterModel()->HasFilterItems(), c.filtered) << c.text;
    std::vector<int> shown;
    for (int row = 1; row < grid_->RowCount(); ++row)
      shown.push_back(grid_->GetRealRowFromDisplayRow(row));
    EXPECT_EQ(shown, c.realRows) << c.text;
  }
}

TEST_F(GridTest, SortingOrdersByTextIgnoringCaseAndByNumber) {
  // Texts that differ only after eight characters, in letter case, or in length.
  Build({"Item-0000-b", "item-0000-A", "Item-000", "beta", "Alpha", "item-0000-a"});
  struct Case {
    int column;
    Qt::SortOrder order;
    std::vector<int> realRows;
  };
  // Records 2 and 6 differ only in letter case and therefore count as equal. They stay in the
  // order 2, 6 in both directions, so the descending list is not the ascending one reversed.
  // Sorting by column 0 brings back the record order.
  const Case cases[] = {
      {2, Qt::AscendingOrder, {5, 4, 3, 2, 6, 1}},  // equal keys keep record order
      {2, Qt::DescendingOrder, {1, 2, 6, 3, 4, 5}},
      {3, Qt::DescendingOrder, {6, 5, 4, 3, 2, 1}},
      {0, Qt::AscendingOrder, {1, 2, 3, 4, 5, 6}}};
  for (const auto& c : cases) {
    grid_->FilterModel()->sort(c.column, c.order);
    std::vector<int> shown;
    for (int row = 1; row < grid_->RowCount(); ++row)
      shown.push_back(grid_->GetRealRowFromDisplayRow(row));
    EXPECT_EQ(shown, c.realRows) << c.column << " " << c.order;
  }
  // The focus and the selection stay on their records.
  grid_->FilterModel()->sort(2, Qt::AscendingOrder);
  // Sorted by name, record 4 ("beta") is display row 2. Sorting by Qty moves it to row 4, and both
  // the focus and the selection must move along.
  grid_->SetFocusToRow(grid_->GetDisplayRowFromRealRow(4));
  grid_->FilterModel()->sort(3, Qt::AscendingOrder);
  EXPECT_EQ(grid_->FocusedCell().y(), 4);
  EXPECT_EQ(Selected(), std::vector<int>{4});
}

TEST_F(GridTest, HeaderClicksCycleAscendingDescendingUnsorted) {
  Build5();
  QHeaderView* header = grid_->horizontalHeader();
  const auto order = [this] {
    std::vector<int> shown;
    for (int row = 1; row < grid_->RowCount(); ++row)
      shown.push_back(grid_->GetRealRowFromDisplayRow(row));
    return shown;
  };
  // The same header is clicked three times: ascending by name, descending, then back to record
  // order. The sorted column is then -1, which stands for no sorting.
  const std::vector<std::vector<int>> expected = {
      {1, 2, 4, 5, 3}, {3, 5, 4, 2, 1}, {1, 2, 3, 4, 5}};  // alpha beta delta epsilon gamma
  for (const auto& shown : expected) {
    Q_EMIT header->sectionClicked(2);
    EXPECT_EQ(order(), shown);
  }
  EXPECT_EQ(grid_->FilterModel()->SortedColumn(), -1);
  // Column 0 never sorts; the records in grid order follow the sorting and the filter.
  Q_EMIT header->sectionClicked(0);
  EXPECT_EQ(grid_->FilterModel()->SortedColumn(), -1);
  EXPECT_EQ(grid_->RecordsInGridOrder().size(), 5U);
  Q_EMIT header->sectionClicked(2);
  // Qty above 20 leaves gamma, delta and epsilon. Read in grid order they come sorted by name, so
  // both the filter and the sorting show in the list.
  grid_->SetFilterConditions({{3, gftLargerThan, QStringLiteral("20")}});
  std::vector<QString> names;
  for (const TDataRec* record : grid_->RecordsInGridOrder())
    names.push_back(record->GetValue(name_.get()).toString());
  EXPECT_EQ(names, (std::vector<QString>{"delta", "epsilon", "gamma"}));
}

TEST_F(GridTest, FilterConditionsCompareAsNumbersTextsOrPatterns) {
  Build5();
  struct Case {
    std::vector<TGridFilterCondition> conditions;
    std::vector<int> realRows;
  };
  // Several conditions must all hold: at least 20 and at most 40 leaves records 2, 3 and 4. Text
  // patterns stand in quotes, with * for any run of characters, and ignore case, so "*PSI*" finds
  // epsilon. Compared as texts, "10" would be smaller than "9"; as numbers no Qty is.
  const Case cases[] = {
      {{{3, gftEqual, "30"}}, {3}},
      {{{3, gftLargerOrEqualThan, "20"}, {3, gftSmallerOrEqualThan, "40"}}, {2, 3, 4}},
      {{{3, gftSmallerThan, "9"}}, {}},  // as numbers, not as texts
      {{{2, gftEqual, "\"*ta\""}}, {2, 4}},
      {{{2, gftStartsWith, "\"ga*\""}}, {3}},
      {{{2, gftContains, "\"*PSI*\""}}, {5}},
      {{{2, gftNotEqual, "\"beta\""}}, {1, 3, 4, 5}},
      {{{1, gftEqual, "true"}}, {1, 3, 5}},
      {{{2, gftEmpty, ""}}, {}},
  };
  for (const Case& c : cases) {
    grid_->SetFilterConditions(c.conditions);
    // Row 0 is the header, so collecting starts at row 1, and a filter that hides everything gives
    // an empty list.
    std::vector<int> shown;
    for (int row = 1; row < grid_->RowCount(); ++row)
      shown.push_back(grid_->GetRealRowFromDisplayRow(row));
    EXPECT_EQ(shown, c.realRows) << c.conditions.front().Text.toStdString();
  }
  // The stored form brings the conditions back.
  grid_->SetFilterConditions(cases[1].conditions);
  const QString stored = grid_->FilterModel()->FilterToText();
  // The filter is cleared between writing and reading, so the row count below can only come from
  // the stored text. Records 2, 3 and 4 plus the header make 4 rows.
  grid_->ClearFilter();
  ASSERT_TRUE(grid_->FilterModel()->FilterFromText(stored));
  EXPECT_EQ(grid_->RowCount(), 4);
}

TEST_F(GridTest, HeaderBoxClickGoesToTheWindow) {
  Build5();
  grid_->IsPrintData = true;
  std::vector<bool> clicks;
  // The callback's argument is the state of the Shift key. The grid reports the click and leaves
  // it to the callback to act on the records.
  grid_->OnHeaderCheckBoxClicked = [&clicks](bool shift) { clicks.push_back(shift); };
  grid_->show();
  QHeaderView* header = grid_->horizontalHeader();
  // The middle of the section is taken because the check box lies there. The position comes from
  // the header, so it holds whatever widths are in use.
  const QPoint box(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                   header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, box);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::ShiftModifier, box);
  EXPECT_EQ(clicks, (std::vector<bool>{false, true}));
  EXPECT_EQ(grid_->FilterModel()->SortedColumn(), -1) << "the box column does not sort";
  // Other headers sort, a second click the other way round.
  const QPoint name(header->sectionViewportPosition(2) + 5, header->height() / 2);
  // These are real mouse clicks on the header's viewport, so the whole path from the click to the
  // sorting is run, not just the signal.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, name);
  EXPECT_EQ(grid_->FilterModel()->SortedColumn(), 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, name);
  EXPECT_EQ(grid_->FilterModel()->SortOrder(), Qt::DescendingOrder);
}

TEST_F(GridTest, FocusOperations) {
  Build5();
  Select({2, 3});
  // Row -1 means no focus, and it also empties the selection of rows 2 and 3.
  grid_->SetFocusToRow(-1);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(grid_->FocusedCell().y(), -1);

  grid_->SetFocusedCell(0, 3);
  Select({3});
  // The selection is dropped, but the focus stays on column 0 of row 3 although other cells are
  // visible.
  grid_->SetFocusToFirstVisibleCell(true);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(grid_->FocusedCell(), QPoint(0, 3)) << "no new focus";

  // With column 1 hidden, column 2 is the first data column that can take the focus. Together with
  // the last row this gives (2, 5), and that row is selected as well.
  grid_->setColumnHidden(1, true);
  grid_->SetFocusToLastVisibleCell(false);
  EXPECT_EQ(grid_->FocusedCell(), QPoint(2, 5));
  EXPECT_EQ(Selected(), std::vector<int>{5});

  // No record holds "zzz", so no row can take the focus and the call below must end with an empty
  // selection.
  grid_->SearchAllColumns("zzz", nullptr, true);
  EXPECT_FALSE(grid_->IsGridShowAnyRow());
  grid_->StayFocusOnCurrentOrSetFocusToFirstVisibleCell();
  EXPECT_TRUE(Selected().empty());
}

TEST_F(GridTest, UpkeepMovesAFilteredFocusToTheVisibleSelectedRow) {
  Build5();
  // Without a filter nothing needs doing.
  Select({1, 2});
  EXPECT_FALSE(grid_->NeedToActualizeSelectedRows());
  // The focus is put on alpha in column 3 while gamma and delta are selected too. The search then
  // hides alpha, which leaves the grid with no focused row and calls for upkeep.
  grid_->SetFocusedCell(3, 1);
  Select({1, 3, 4});  // alpha, gamma, delta
  grid_->SearchAllColumns("gam", nullptr, true);
  EXPECT_EQ(grid_->FocusedCell().y(), -1);
  EXPECT_TRUE(grid_->NeedToActualizeSelectedRows());
  grid_->ActualizeSelectedRows();
  // Gamma is the one selected record still shown and is now display row 1. The focus goes there
  // and keeps its column 3.
  EXPECT_EQ(grid_->FocusedCell(), QPoint(3, 1));
  EXPECT_EQ(grid_->GetRealRowFromDisplayRow(1), 3);
  EXPECT_EQ(Selected(), std::vector<int>{1});
}

TEST_F(GridTest, SaveAndRestoreTheView) {
  Build5();
  // Sort by Qty descending, focus and select delta and beta.
  grid_->FilterModel()->sort(3, Qt::DescendingOrder);
  // The test sorts through the filter model instead of a header click, so it sets the header's
  // arrow itself to keep the two in step.
  grid_->horizontalHeader()->setSortIndicator(3, Qt::DescendingOrder);
  grid_->SetFocusedCell(2, grid_->GetDisplayRowFromRealRow(4));
  // Sorted by Qty descending, delta is in display row 2 and beta in row 4. SelectRow leaves the
  // focus on delta.
  Select({grid_->GetDisplayRowFromRealRow(4), grid_->GetDisplayRowFromRealRow(2)});
  TGridState state;
  state.Clear();
  grid_->SaveGridState(state);
  // The state holds record numbers: delta is stored as 4 although it is shown in row 2. The stored
  // focus therefore survives a different sorting.
  EXPECT_EQ(state.FocusedRow, 4);
  EXPECT_EQ(state.FocusedColumn, 2);
  ASSERT_EQ(state.SortOrder.size(), 1u);
  EXPECT_TRUE(state.SortOrder[0].Desc);

  // The table is built anew, so the sorting, focus and selection checked next have to come from
  // the state.
  grid_->CreatePrintDataTable(&records_, fields_, false, false);
  grid_->RestoreGridState(state);
  EXPECT_EQ(grid_->GetRealRowFromDisplayRow(1), 5) << "sorted again";
  EXPECT_EQ(grid_->GetRealRowFromDisplayRow(grid_->FocusedCell().y()), 4);
  std::vector<int> selectedReal;
  for (int row : Selected()) selectedReal.push_back(grid_->GetRealRowFromDisplayRow(row));
  // The selected rows are collected in display order, here 4 and then 2, so they are sorted before
  // the comparison.
  std::sort(selectedReal.begin(), selectedReal.end());
  EXPECT_EQ(selectedReal, (std::vector<int>{2, 4}));
  // The stored row could be focused, so there is no reason to hold on to it for later.
  EXPECT_FALSE(state.KeepFocus);
}

TEST_F(GridTest, RestoreClampsRowsPastTheEnd) {
  Build5();
  TGridState state;
  state.Clear();
  // Row 9 does not exist among five records, and neither does the selected row 8. The first falls
  // back to the grid's current row 3 and the second is dropped, while the valid row 2 is still
  // selected.
  state.FocusedRow = 9;
  state.SelectedRows = {2, 8};
  grid_->SetFocusedCell(2, 3);
  grid_->RestoreGridState(state);
  EXPECT_EQ(grid_->FocusedCell(), QPoint(1, 3)) << "the grid's own row stays";
  EXPECT_EQ(Selected(), std::vector<int>{2});

  records_.Items.resize(2);
  // The records were shortened directly, so the model has to be told before the grid is used
  // again.
  grid_->DataModel()->RecordsChanged();
  grid_->SetFocusedCell(2, -1);
  state.FocusedRow = 9;
  grid_->RestoreGridState(state);
  // Neither the stored row 9 nor the grid, which has no focused row, gives a usable row, so the
  // first one is taken.
  EXPECT_EQ(grid_->FocusedCell().y(), 1);
}

TEST_F(GridTest, RestoreUnderAFilterKeepsTheStoredFocus) {
  Build5();
  TGridState state;
  state.Clear();
  state.FocusedColumn = 3;
  state.FocusedRow = 2;  // beta
  state.SelectedRows = {2, 4};
  state.FilterText = grid_->FilterModel()->FilterToText();  // none yet
  // The state's filter shows gamma and delta only.
  {
    // A separate filter model turns the filter into its stored text without touching the grid's
    // own filter.
    TPrintDataFilterModel probe;
    probe.SetFilter({{2}, QStringLiteral("ta")});
    state.FilterText = probe.FilterToText();
  }
  grid_->RestoreGridState(state);
  ASSERT_TRUE(grid_->FilterModel()->HasFilterItems());
  EXPECT_EQ(grid_->RowCount(), 1 + 2);  // beta, delta
  // beta is shown ("beta" holds "ta"); a filter on "del" hides it.
  grid_->FilterModel()->ClearFilter();
  {
    TPrintDataFilterModel probe;
    probe.SetFilter({{2}, QStringLiteral("del")});
    state.FilterText = probe.FilterToText();
  }
  grid_->RestoreGridState(state);
  EXPECT_TRUE(state.KeepFocus);
  EXPECT_EQ(grid_->FocusedCell(), QPoint(3, 1));
  EXPECT_EQ(grid_->GetRealRowFromDisplayRow(1), 4);
  EXPECT_EQ(Selected(), std::vector<int>{1}) << "only delta of the stored rows is shown";

  // While the latch is set, saving keeps the stored focus and selection.
  grid_->SetFocusedCell(2, 1);
  grid_->SaveGridState(state);
  EXPECT_EQ(state.FocusedRow, 2);
  EXPECT_EQ(state.FocusedColumn, 3);
  EXPECT_EQ(state.SelectedRows, (std::vector<int>{2, 4}));
  EXPECT_FALSE(state.FilterText.isEmpty());

  // A filter that leaves no row: the latch is set and no focus is given.
  grid_->FilterModel()->ClearFilter();
  // The latch is still set from the restore above. It is reset so that the check below proves that
  // this restore sets it.
  state.KeepFocus = false;
  {
    TPrintDataFilterModel probe;
    probe.SetFilter({{2}, QStringLiteral("nothing")});
    state.FilterText = probe.FilterToText();
  }
  grid_->RestoreGridState(state);
  EXPECT_TRUE(state.KeepFocus);
  EXPECT_EQ(grid_->FocusedCell().y(), -1);
  EXPECT_TRUE(Selected().empty());
}

TEST_F(GridTest, RestoreKeepsTheGridsOwnSortAndFilter) {
  Build5();
  grid_->FilterModel()->sort(2, Qt::AscendingOrder);
  grid_->SearchAllColumns("e", nullptr, true);
  TGridState state;
  state.Clear();
  // The state asks for a descending sort on column 3 and a filter on "gamma". The grid already has
  // its own sorting and filter, and both must win.
  state.SortOrder = {{3, true}};
  state.FilterText = QStringLiteral("2\tgamma");
  grid_->RestoreGridState(state);
  EXPECT_EQ(grid_->FilterModel()->SortedColumn(), 2);
  EXPECT_EQ(grid_->FilterModel()->Filter().Text, "e");
}

TEST_F(GridTest, SaveUnderAFilterKeepsStoredRowsTheFilterHides) {
  Build5();
  TGridState state;
  state.Clear();
  // The stored records 1 and 3 are hidden by the filter on "ta". Display row 2 is then delta,
  // record 4. Saving keeps the hidden records and adds the selected one, which gives 1, 3 and 4,
  // since the user could not have deselected rows that were out of sight.
  state.SelectedRows = {1, 3};                   // alpha, gamma
  grid_->SearchAllColumns("ta", nullptr, true);  // beta, delta
  grid_->SetFocusedCell(2, 2);
  Select({2});
  grid_->SaveGridState(state);
  EXPECT_EQ(state.SelectedRows, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(state.FocusedRow, 4);

  // Without a filter the stored rows are replaced.
  grid_->FilterModel()->ClearFilter();
  // With every record in view the selection is complete, so the stored rows are replaced instead
  // of merged.
  Select({5});
  grid_->SaveGridState(state);
  EXPECT_EQ(state.SelectedRows, std::vector<int>{5});
}

TEST_F(GridTest, ScreenshotsOfAFilledAndAnEmptyTable) {
  Build5();
  // The figures match Build5: five records, three of them selected, so the header box is drawn in
  // its partial state.
  TRecordStatistics statistics{5, 3, 0};
  grid_->IsPrintData = true;
  grid_->IsExcelStyle = true;
  grid_->IsEntireRowSelection = false;
  grid_->RecordStatistics = &statistics;
  records_.Items[2]->SetError(price_.get(), QStringLiteral("Not a number"));
  grid_->SetFocusedCell(2, 2);
  Select({2, 3});
  grid_->show();
  grid_->setFocus();
  QApplication::processEvents();
  test::SaveScreenshot(*grid_, "datawindows-grid-5-records");

  records_.Clear();
  // The grid was given a pointer to this object, so assigning to it changes what the header shows
  // without setting the pointer again.
  statistics = {0, 0, 0};
  grid_->NoDataNote = LangConst("cMsg691");
  grid_->UpdatePrintDataTable();
  QApplication::processEvents();
  const QImage empty = grid_->grab().toImage();
  test::SaveScreenshot(*grid_, "datawindows-grid-no-data");
  // The note is drawn in the middle of the data area.
  bool dark = false;
  // Two heights 10 pixels apart are searched across the whole width, so that a gap between letters
  // or a slightly shifted text line does not hide the note from the test.
  for (int x = 0; x < empty.width() && !dark; ++x) {
    dark = qGray(empty.pixel(x, empty.height() / 2 + 10)) < 100 ||
           qGray(empty.pixel(x, empty.height() / 2)) < 100;
  }
  EXPECT_TRUE(dark);
}

TEST_F(GridTest, FrozenColumnCountComesFromTheSettingsOfThePrintDataTable) {
  Build5();
  TGridSettings settings;
  settings.FrozenCols = 2;
  struct Case {
    bool withSettings, recordDetails, testLoad;
    int expected;
  };
  // Without settings the count stays as it was.
  const Case cases[] = {{true, false, false, 2},
                        {false, false, false, 2},
                        {true, true, false, 0},
                        {true, false, true, 0}};
  for (const auto& c : cases) {
    grid_->CreatePrintDataTable(&records_, fields_, c.recordDetails, c.testLoad,
                                c.withSettings ? &settings : nullptr);
    EXPECT_EQ(grid_->FrozenColumnCount(), c.expected)
        << c.withSettings << c.recordDetails << c.testLoad;
    // The view for the frozen part exists only while columns are frozen, so callers have to expect
    // a null pointer.
    EXPECT_EQ(grid_->FrozenView() != nullptr, c.expected > 0);
  }
}

// A column scrolled partly beneath the frozen part shows its caption and its cells' text beside
// it, each above the other, and a line marks where the frozen part ends.
TEST_F(GridTest, AColumnPartlyBeneathTheFrozenPartShowsItsCaptionAndTextBesideIt) {
  QStringList names;
  for (int i = 1; i <= 40; ++i) names << QStringLiteral("name %1").arg(i);
  Build(names);
  grid_->resize(360, 260);
  // The count leaves out the number column: 2 freezes columns 0, 1 and 2.
  grid_->SetFrozenColumnCount(2);
  grid_->setColumnWidth(5, 300);  // the print quantity, left-aligned text
  grid_->show();
  QApplication::processEvents();
  QTableView* frozen = grid_->FrozenView();
  ASSERT_NE(frozen, nullptr);
  const int edge = frozen->width();
  // The print quantity column starts 40 pixels left of the frozen part's edge.
  grid_->horizontalScrollBar()->setValue(grid_->horizontalScrollBar()->value() +
                                         grid_->columnViewportPosition(5) - (edge - 40));
  // The scroll value is raised by the distance between the column and its target. A column at 500
  // with the edge at 200 needs 500 - 160 = 340 more and ends at 160. If the range were too short,
  // the pixel checks below would look in the wrong place, so the test stops here.
  ASSERT_EQ(grid_->columnViewportPosition(5), edge - 40);
  const QImage picture = grid_->grab().toImage();
  const QPoint viewport = grid_->viewport()->pos();
  const QHeaderView* header = grid_->horizontalHeader();
  // Counts the dark pixels in a rectangle whose borders are included, in coordinates of the whole
  // grid picture.
  const auto ink = [&picture](int left, int right, int top, int bottom) {
    int dark = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) dark += qGray(picture.pixel(x, y)) < 110;
    return dark;
  };
  // This strip starts 41 pixels into the column. The first quantity is just "1" and left-aligned,
  // so at its usual place it would lie under the frozen part. Ink found here shows that the text
  // was moved beside it.
  const int besideLeft = viewport.x() + edge + 1;
  const int besideRight = besideLeft + 40;
  // A few pixels at the top and bottom are left out so that the header's border lines do not count
  // as caption.
  EXPECT_GT(ink(besideLeft, besideRight, header->y() + 4, header->y() + header->height() - 5), 0)
      << "the caption";
  const QRect firstRow = grid_->visualRect(grid_->model()->index(0, 5)).translated(viewport);
  EXPECT_GT(ink(besideLeft, besideRight, firstRow.top() + 2, firstRow.bottom() - 2), 0)
      << "the first record's quantity";
  // The divider runs down the header and the rows.
  const int divider = viewport.x() + edge - 1;
  for (int y : {header->y() + header->height() / 2, firstRow.center().y(), viewport.y() + 150})
    EXPECT_LT(qGray(picture.pixel(divider, y)), 200) << y;
  test::SaveScreenshot(*grid_, "datawindows-grid-frozen-partly-beneath");
}

TEST_F(GridTest, FrozenColumnsStayWhileTheOthersScrollAndFollowTheRows) {
  QStringList names;
  for (int i = 1; i <= 40; ++i) names << QStringLiteral("name %1").arg(i);
  Build(names);
  grid_->IsExcelStyle = true;
  grid_->IsEntireRowSelection = false;
  grid_->resize(360, 260);
  grid_->SetFrozenColumnCount(2);  // column 0, the print selection and Name
  grid_->show();
  QApplication::processEvents();
  QTableView* frozen = grid_->FrozenView();
  ASSERT_NE(frozen, nullptr);
  ASSERT_TRUE(frozen->isVisible());
  for (int column = 0; column < grid_->ColumnCount(); ++column)
    EXPECT_EQ(frozen->isColumnHidden(column), column > 2) << column;
  EXPECT_EQ(frozen->width(), grid_->columnWidth(0) + grid_->columnWidth(1) + grid_->columnWidth(2));
  // Widths, hidden columns and hidden rows are changed on the grid alone. The frozen view must
  // follow each change, or its cells would no longer line up with the rows beside it.
  grid_->setColumnWidth(2, 90);
  EXPECT_EQ(frozen->columnWidth(2), 90);
  EXPECT_EQ(frozen->width(), grid_->columnWidth(0) + grid_->columnWidth(1) + 90);
  grid_->setColumnHidden(1, true);
  EXPECT_TRUE(frozen->isColumnHidden(1));
  EXPECT_EQ(frozen->width(), grid_->columnWidth(0) + 90);
  grid_->setColumnHidden(1, false);
  EXPECT_FALSE(frozen->isColumnHidden(1));
  EXPECT_EQ(frozen->columnWidth(1), grid_->columnWidth(1));
  grid_->setRowHidden(1, true);
  EXPECT_TRUE(frozen->isRowHidden(1));
  EXPECT_EQ(frozen->rowViewportPosition(2), grid_->rowViewportPosition(2));
  grid_->setRowHidden(1, false);
  EXPECT_FALSE(frozen->isRowHidden(1));

  const QAbstractItemModel* model = grid_->model();
  // The cell's place is noted before scrolling. Afterwards the frozen view must show it unchanged,
  // while the grid's own copy of the column has moved to the left.
  const QRect nameCell = frozen->visualRect(model->index(0, 2));
  QScrollBar* bar = grid_->horizontalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  EXPECT_EQ(frozen->visualRect(model->index(0, 2)), nameCell);
  EXPECT_LT(grid_->columnViewportPosition(2), nameCell.left());

  grid_->verticalScrollBar()->setValue(10);
  // The two views scroll down together, otherwise the frozen names would stand beside the values
  // of other records.
  EXPECT_EQ(frozen->verticalScrollBar()->value(), 10);
  EXPECT_EQ(frozen->rowAt(0), grid_->rowAt(0));

  // A click in the frozen part focuses and selects in the grid.
  QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {},
                    frozen->visualRect(model->index(12, 2)).center());
  // Model row 12 is display row 13. The focus and the selection belong to the grid, even though
  // the click went to the frozen view.
  EXPECT_EQ(grid_->FocusedCell(), QPoint(2, 13));
  EXPECT_EQ(Selected(), std::vector<int>{13});
  EXPECT_EQ(bar->value(), bar->maximum()) << "a frozen cell needs no sideways scrolling";

  // The check box hit test over the frozen part finds the frozen cell, not the one beneath.
  const QRect box = frozen->visualRect(model->index(12, 1));
  // The point is carried over into the grid's viewport coordinates. After the sideways scroll
  // another column lies beneath that spot, so a test that asked the grid alone would miss the box.
  const QPoint point = grid_->viewport()->mapFromGlobal(
      frozen->viewport()->mapToGlobal(box.center() - QPoint(2, 0)));
  EXPECT_EQ(grid_->GetCellCoordInWhichTheCheckboxIsClicked(point), QPoint(1, 13));
  grid_->setFocus();
  QApplication::processEvents();
  test::SaveScreenshot(*grid_, "datawindows-grid-frozen-scrolled");

  // A scrolling cell brought into view ends beside the frozen part, not beneath it.
  grid_->SetFocusedCell(3, 13);
  // Ordinary scrolling would count the column as visible once it is inside the viewport, even if
  // the frozen part covered it. It has to start exactly at the frozen width.
  EXPECT_EQ(grid_->columnViewportPosition(3), frozen->width());

  // A frozen cell is edited in the frozen view.
  grid_->SetFocusedCell(2, 13);
  QTest::keyClick(grid_.get(), Qt::Key_F2);
  EXPECT_TRUE(grid_->IsEditing());
  // The grid's copy of a frozen cell may be scrolled out of sight, so an editor opened there could
  // not be seen.
  EXPECT_NE(frozen->viewport()->findChild<QLineEdit*>(), nullptr);
  EXPECT_EQ(grid_->viewport()->findChild<QLineEdit*>(), nullptr);
  // Escape goes to the widget with the focus, which is the open editor, and closes it so that the
  // records can be cleared below.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(grid_->IsEditing());

  // Over an empty table the no-data note shows through the frozen part.
  records_.Clear();
  // The note is long so that, centred in a grid 360 pixels wide, it reaches into the frozen part,
  // where the dark pixels are counted.
  grid_->NoDataNote = QStringLiteral("No data at all, none whatsoever");
  grid_->UpdatePrintDataTable();
  QApplication::processEvents();
  const QImage empty = grid_->grab().toImage();
  const QPoint origin = frozen->viewport()->mapTo(grid_.get(), QPoint(0, 0));
  int darkPixels = 0;
  for (int y = origin.y(); y < origin.y() + frozen->viewport()->height(); ++y) {
    for (int x = origin.x(); x < origin.x() + frozen->width(); ++x)
      darkPixels += qGray(empty.pixel(x, y)) < 100 ? 1 : 0;
  }
  EXPECT_GT(darkPixels, 20);
}

TEST_F(GridTest, UpAndDownInTheHeaderRowJumpToTheFirstAndLastVisibleRow) {
  Build5();
  // Hiding model row 0 makes display row 2 the first visible one, and hiding column 1 makes column
  // 2 the first visible data column. A jump that ignored hidden cells would end on row 1 or column
  // 1.
  grid_->setRowHidden(0, true);
  grid_->setColumnHidden(1, true);
  struct Case {
    int row;  // 0: the header row
    Qt::Key key;
    QPoint expected;
  };
  // From the header the first visible data column is taken; in data rows the column stays.
  const Case cases[] = {{0, Qt::Key_Down, {2, 2}},
                        {0, Qt::Key_Up, {2, 5}},
                        {3, Qt::Key_Down, {4, 4}},
                        {3, Qt::Key_Up, {4, 2}}};
  for (const auto& c : cases) {
    // Each case starts from column 4 of row 3 before the row is changed. The header cases
    // therefore show that the column is given up for column 2, while in data rows it is kept.
    grid_->SetFocusedCell(4, 3);
    grid_->SetFocusToRow(c.row);
    QTest::keyClick(grid_.get(), c.key);
    EXPECT_EQ(grid_->FocusedCell(), c.expected) << c.row << " " << c.key;
    EXPECT_EQ(Selected(), std::vector<int>{c.expected.y()}) << c.row << " " << c.key;
  }
}

// The grid and a line edit after it in one active window.
class GridFocusTest : public GridTest {
 protected:
  // The layout makes the grid a child of the window although grid_ still owns it; TearDown undoes
  // this. The window has to be active before the tests go on, because focus changes depend on it.
  void Show() {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    layout->addWidget(grid_.get());
    other_ = new QLineEdit(window_.get());
    layout->addWidget(other_);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }
  void TearDown() override {
    // The grid is taken out of the window first. Otherwise the window would delete it as its child
    // and grid_ would delete it a second time.
    if (grid_) grid_->setParent(nullptr);
    window_.reset();
    GridTest::TearDown();
  }
  // Opens the Name editor of a display row and types into it without committing, so the record
  // still holds its old name. The result is null if no line edit got the focus.
  QLineEdit* OpenNameEditor(int row) {
    grid_->setFocus();
    grid_->SetFocusedCell(2, row);
    grid_->edit(grid_->model()->index(row - 1, 2));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (editor) editor->setText(QStringLiteral("typed"));
    return editor;
  }
  // Reads the record itself, so the tests see whether a typed text was really stored and not just
  // displayed.
  QString Name(int row) const { return records_.Items[row - 1]->GetValue(name_.get()).toString(); }

  std::unique_ptr<QWidget> window_;
  QLineEdit* other_ = nullptr;
};

TEST_F(GridFocusTest, LeavingTheGridDropsAnOpenEditWhileMovingInItCommits) {
  Build5();
  Show();
  ASSERT_NE(OpenNameEditor(1), nullptr);
  // The focus goes to another widget of the same window with the editor still open. The typed text
  // is dropped and the record keeps "alpha".
  other_->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(grid_->IsEditing());
  EXPECT_EQ(Name(1), "alpha");

  ASSERT_NE(OpenNameEditor(1), nullptr);
  // This click stays inside the grid, so the same typed text is stored, and the focus moves to Qty
  // in row 3.
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {},
                    grid_->visualRect(grid_->model()->index(2, 3)).center());
  QApplication::processEvents();
  EXPECT_FALSE(grid_->IsEditing());
  EXPECT_EQ(Name(1), "typed");
  EXPECT_EQ(grid_->FocusedCell(), QPoint(3, 3));
}

TEST_F(GridFocusTest, TabMovesBetweenCellsOnlyWithTheTableSetting) {
  Build5();
  Show();
  struct Case {
    bool useTab, editing;
  };
  // Both settings are tried with and without an open editor, because with an editor open the Tab
  // key reaches the editor first and not the grid.
  const Case cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  for (const auto& c : cases) {
    grid_->UseTabInTables = c.useTab;
    // The grid is hidden and shown again after the setting changes, so that the focus policy
    // checked next is the one for the new setting.
    grid_->hide();
    grid_->show();
    EXPECT_EQ(grid_->focusPolicy() == Qt::StrongFocus, !c.useTab) << "tab stop " << c.useTab;
    if (c.editing) {
      ASSERT_NE(OpenNameEditor(2), nullptr);
    } else {
      grid_->setFocus();
      grid_->SetFocusedCell(2, 2);
    }
    // The key goes to whatever has the focus: the editor in the editing cases, the grid otherwise.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    if (c.useTab) {
      // From column 2 of row 2, Tab goes to column 3 of the same row. If a cell was being edited,
      // the next one opens for editing.
      EXPECT_EQ(grid_->FocusedCell(), QPoint(3, 2)) << c.editing;
      EXPECT_FALSE(other_->hasFocus());
      EXPECT_EQ(grid_->IsEditing(), c.editing) << "the next cell is edited";
    } else {
      EXPECT_TRUE(other_->hasFocus()) << c.editing;
      EXPECT_FALSE(grid_->IsEditing());
    }
    if (c.editing) {
      // Tab stores the typed text with either setting, even when it leaves the grid. That differs
      // from moving the focus straight to another widget, which drops it.
      EXPECT_EQ(Name(2), "typed") << c.useTab;
    }
    // Tab may have opened an editor in the next cell. It is closed and the name is set back to
    // "beta", so that the following case starts from the same state.
    if (grid_->IsEditing()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    records_.Items[1]->SetValue(name_.get(), QStringLiteral("beta"));
  }
}

}  // namespace
}  // namespace kp

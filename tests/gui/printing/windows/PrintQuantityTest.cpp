// The print quantity window: the Regular page's print quantity text and the pattern pairs,
// bad quantities with their error text, the rows it starts with, the pattern grid's new rows,
// and what Execute hands back after OK and Cancel.
#include "PrintWindowsTestFixture.h"

#include "support/Screenshot.h"

#include "gui/printing/windows/frmPrintQuantity.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace kp {

namespace {

using test::PrintWindowsTest;

// The ASSERT leaves this helper only: a missing cell is reported and not written to, and the
// calling test goes on.
void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
  ASSERT_NE(grid->item(row, column), nullptr) << row << "," << column;
  grid->item(row, column)->setText(text);
}

// Reads the item of every row without a null check, so use it only on columns where each row has
// an item.
QStringList Column(QTableWidget* grid, int column) {
  QStringList texts;
  for (int row = 0; row < grid->rowCount(); ++row) texts << grid->item(row, column)->text();
  return texts;
}

TEST_F(PrintWindowsTest, RegularPageGivesThePrintQuantityText) {
  struct Case {
    const char* name;
    std::vector<TDesignType> designs;
    const char* opening;
    // The index is the grid row, not the design number: forms have no row, so the second text can
    // belong to D3.
    QStringList typed;  // one per row; none keeps the cells as opened
    bool alternating;
    const char* result;
    const char* error;
  };
  // A comma joins grouped quantities and a slash alternating ones. Equal grouped values shrink to
  // one, so 3 and 3 give "3", while the alternating form keeps both as "3/3". An opening text with
  // too few values is filled up with 0: "2,7" for three labels gives "2,7,0".
  const Case cases[] = {
      {"grouped", {dtLabel, dtLabel}, "1", {"2", "3"}, false, "2,3", ""},
      {"alternating", {dtLabel, dtLabel}, "1", {"2", "3"}, true, "2/3", ""},
      {"equal values", {dtLabel, dtLabel}, "1", {"3", "3"}, false, "3", ""},
      {"equal, alternating", {dtLabel, dtLabel}, "1", {"3", "3"}, true, "3/3", ""},
      {"negative counts as 0", {dtLabel, dtLabel}, "1", {"-4", "2"}, false, "0,2", ""},
      {"opened alternating, forms left out",
       {dtLabel, dtForm, dtLabel},
       "4/5",
       {},
       true,
       "4/5",
       ""},
      {"opened grouped, missing value is 0",
       {dtLabel, dtLabel, dtLabel},
       "2,7",
       {},
       false,
       "2,7,0",
       ""},
      {"no label design", {dtForm}, "5", {}, false, "", ""},
      {"emptied cell",
       {dtLabel, dtLabel},
       "1",
       {"2", " "},
       false,
       "",
       "The print quantity of the design “D2” is not a whole number."},
      {"not a number",
       {dtLabel},
       "1",
       {"1x"},
       false,
       "",
       "The print quantity of the design “D1” is not a whole number."},
      {"beyond 32 bits",
       {dtLabel},
       "1",
       {"99999999999"},
       false,
       "",
       "The print quantity of the design “D1” is not a whole number."},
  };
  for (const Case& c : cases) {
    auto label = LabelWithDesigns(c.designs);
    TfrmPrintQuantity window(*label, QString::fromLatin1(c.opening));
    QTableWidget* grid = window.RegularGrid();
    for (int row = 0; row < c.typed.size(); ++row) SetCell(grid, row, 1, c.typed[row]);
    // Opened untouched, the box shows the opening text's form.
    if (c.typed.isEmpty()) {
      EXPECT_EQ(window.AlternatingBox()->isChecked(), c.alternating) << c.name;
    }
    // Comes after the check of the opened state, which would otherwise see the value set here. For
    // the untouched cases it changes nothing.
    window.AlternatingBox()->setChecked(c.alternating);
    window.btnOKClick();
    // An empty Result alone does not mean an error. The label with only a form gives it with no
    // error text and an accepted window; a bad quantity gives it with an error text and a window
    // still open.
    EXPECT_EQ(window.Result, QString::fromUtf8(c.result)) << c.name;
    EXPECT_FALSE(window.Pattern.has_value()) << c.name;
    // The messages hold curly quotes, which Latin-1 lacks, so the expected text is read as UTF-8.
    EXPECT_EQ(window.ErrorText, QString::fromUtf8(c.error)) << c.name;
    // A bad quantity keeps the window open for a correction.
    EXPECT_EQ(window.result(), *c.error ? 0 : int(QDialog::Accepted)) << c.name;
  }
}

TEST_F(PrintWindowsTest, RegularRowsAndTheAlternatingBox) {
  auto label = LabelWithDesigns({dtLabel, dtForm, dtLabel});
  TfrmPrintQuantity window(*label, QStringLiteral("2/3"));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Print quantity"));
  EXPECT_EQ(window.Pages()->currentIndex(), TfrmPrintQuantity::pgRegular);
  // D2 is a form and gets no row. The opening values go to the rows in turn, so the 3 of "2/3"
  // belongs to D3.
  EXPECT_EQ(Column(window.RegularGrid(), 0), QStringList({"D1", "D3"}));
  EXPECT_EQ(Column(window.RegularGrid(), 1), QStringList({"2", "3"}));
  EXPECT_FALSE(window.RegularGrid()->item(0, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(window.AlternatingBox()->isEnabled());
  // The caller's label is not touched: the window works on its copy.
  EXPECT_EQ(label->IsAlternatingPrint, false);
  // The slash in the opening text sets the flag on the window's copy; the label passed in had it
  // off.
  EXPECT_TRUE(window.VisualLabel().IsAlternatingPrint);
  window.show();
  test::SaveScreenshot(window, QStringLiteral("print-quantity-regular"));

  auto single = LabelWithDesigns({dtLabel, dtForm});
  TfrmPrintQuantity one(*single, QStringLiteral("4"));
  EXPECT_EQ(one.RegularGrid()->rowCount(), 1);
  // With one label design there is nothing to alternate with, so the box is disabled.
  EXPECT_FALSE(one.AlternatingBox()->isEnabled());
}

TEST_F(PrintWindowsTest, PatternPageGivesThePairs) {
  struct Row {
    const char* quantity;
    const char* count;
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;
    // The quantity stays text exactly as typed, so " 3 " keeps its blanks, while the count becomes
    // a number. A row is left out if its quantity is blank or its count is 0 or unreadable.
    TPrintQuantityPattern expected;
  };
  const Case cases[] = {
      {"as typed, in grid order",
       {{"1,0", "6"}, {"0,1", "1"}, {" 3 ", "2"}},
       {{"1,0", 6}, {"0,1", 1}, {" 3 ", 2}}},
      {"empty or blank quantity, count 0, unreadable count dropped",
       {{"", "5"}, {"  ", "5"}, {"2", "0"}, {"7", "x"}, {"4", ""}},
       {}},
      {"untouched rows", {}, {}},
  };
  // One label serves all cases, because each window works on its own copy.
  auto label = LabelWithDesigns({dtLabel, dtLabel});
  for (const Case& c : cases) {
    TfrmPrintQuantity window(*label, QStringLiteral("1"));
    QTableWidget* grid = window.PatternGrid();
    // The grid opens with four rows whose count is 0. That is why the untouched case ends with an
    // empty pattern.
    EXPECT_EQ(Column(grid, 1), QStringList({"0", "0", "0", "0"})) << c.name;
    // Only the case with five rows needs this. Down adds a row when the current cell is in the
    // last one, so the last row is made current first.
    while (grid->rowCount() < static_cast<int>(c.rows.size())) {
      grid->setCurrentCell(grid->rowCount() - 1, 0);
      QTest::keyClick(grid, Qt::Key_Down);
    }
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      SetCell(grid, int(row), 0, QString::fromUtf8(c.rows[row].quantity));
      SetCell(grid, int(row), 1, QString::fromUtf8(c.rows[row].count));
    }
    // The page shown at OK decides which result is filled, so it has to be set before the click
    // handler runs.
    window.SetPage(TfrmPrintQuantity::pgPattern);
    window.btnOKClick();
    // The pattern must be present even when it holds no pairs: an empty pattern comes from this
    // page, no pattern at all from the Regular page.
    ASSERT_TRUE(window.Pattern.has_value()) << c.name;
    EXPECT_EQ(*window.Pattern, c.expected) << c.name;
    EXPECT_TRUE(window.Result.isEmpty()) << c.name;
  }
}

TEST_F(PrintWindowsTest, PatternGridGrowsPastItsLastRow) {
  auto label = LabelWithDesigns({dtLabel});
  TfrmPrintQuantity window(*label, QStringLiteral("1"));
  window.SetPage(TfrmPrintQuantity::pgPattern);
  window.show();
  QTableWidget* grid = window.PatternGrid();
  // Row 2 of rows 0 to 3. The first Down moves to row 3, the last one, and the second adds row 4.
  grid->setCurrentCell(2, 1);
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->rowCount(), 4);  // not the last row: only moves
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->rowCount(), 5);
  EXPECT_EQ(grid->currentRow(), 4);
  EXPECT_EQ(grid->item(4, 1)->text(), QStringLiteral("0"));
  // Enter moves on through the cells; past the last cell a row is added.
  grid->setCurrentCell(4, 0);
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(grid->currentColumn(), 1);
  // The current cell is now (4, 1), the last of five rows, so this Enter adds row 5 and goes to
  // its first column.
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_EQ(grid->rowCount(), 6);
  EXPECT_EQ(grid->currentRow(), 5);
  EXPECT_EQ(grid->currentColumn(), 0);
  grid->item(0, 0)->setText(QStringLiteral("1,0"));
  grid->item(0, 1)->setText(QStringLiteral("6"));
  test::SaveScreenshot(window, QStringLiteral("print-quantity-pattern"));
}

TEST_F(PrintWindowsTest, ExecuteHandsBackOnlyWhatOkGives) {
  auto label = LabelWithDesigns({dtLabel, dtLabel});
  QString result = QStringLiteral("stale");
  // Leftover values, so that the checks below can tell an output that was cleared from one that
  // was never touched.
  std::optional<TPrintQuantityPattern> pattern = TPrintQuantityPattern{{"9", 9}};
  // Without a label no window opens and the result text stays as it was. This differs from Cancel,
  // which empties the outputs.
  EXPECT_EQ(TfrmPrintQuantity::Execute(nullptr, QStringLiteral("1"), result, pattern), mrNone);
  EXPECT_EQ(result, QStringLiteral("stale"));

  // Typing in a cell and pressing Ctrl+Enter: the edit counts, then OK.
  test::WhenModal<TfrmPrintQuantity>([](TfrmPrintQuantity& w) {
    QTableWidget* grid = w.RegularGrid();
    grid->setCurrentCell(1, 1);
    grid->edit(grid->currentIndex());
    QWidget* editor = grid->indexWidget(grid->currentIndex());
    // A failure here leaves the lambda only. WhenModal then rejects the open window, so Execute
    // still returns.
    ASSERT_NE(editor, nullptr);
    // Selects the cell's text, so that the 5 replaces the opening value and is not added to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("5"));
    // Sent to the window while the editor is still open, so OK has to take over the unfinished
    // edit first. Row 0 keeps the opening 2 and row 1 gets 5, hence "2,5".
    QTest::keyClick(&w, Qt::Key_Return, Qt::ControlModifier);
  });
  EXPECT_EQ(TfrmPrintQuantity::Execute(label.get(), QStringLiteral("2"), result, pattern), mrOk);
  EXPECT_EQ(result, QStringLiteral("2,5"));
  EXPECT_FALSE(pattern.has_value());

  test::WhenModal<TfrmPrintQuantity>([](TfrmPrintQuantity& w) {
    w.SetPage(TfrmPrintQuantity::pgPattern);
    w.PatternGrid()->item(0, 0)->setText(QStringLiteral("3"));
    w.PatternGrid()->item(0, 1)->setText(QStringLiteral("2"));
    w.btnOKClick();
  });
  EXPECT_EQ(TfrmPrintQuantity::Execute(label.get(), QStringLiteral("2"), result, pattern), mrOk);
  // The result still held "2,5" from the call before, so OK on the Pattern page has to empty it.
  EXPECT_TRUE(result.isEmpty());
  ASSERT_TRUE(pattern.has_value());
  EXPECT_EQ(*pattern, (TPrintQuantityPattern{{"3", 2}}));

  // Escape: nothing, and the application's event filters are as before (the click filter is
  // gone: a press outside the window no longer ends edits).
  test::WhenModal<TfrmPrintQuantity>([](TfrmPrintQuantity& w) {
    w.RegularGrid()->item(0, 1)->setText(QStringLiteral("8"));
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  EXPECT_EQ(TfrmPrintQuantity::Execute(label.get(), QStringLiteral("2"), result, pattern),
            mrCancel);
  EXPECT_TRUE(result.isEmpty());
  // The pattern held the pair from the previous call, so Cancel must clear it and not just leave
  // it alone.
  EXPECT_FALSE(pattern.has_value());
}

TEST_F(PrintWindowsTest, ClickOutsideTheActiveGridEndsTheEdit) {
  auto label = LabelWithDesigns({dtLabel, dtLabel});
  TfrmPrintQuantity window(*label, QStringLiteral("1"));
  window.show();
  QTableWidget* grid = window.RegularGrid();
  grid->setCurrentCell(0, 1);
  grid->edit(grid->currentIndex());
  QWidget* editor = grid->indexWidget(grid->currentIndex());
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, QStringLiteral("7"));
  QTest::mouseClick(window.AlternatingBox(), Qt::LeftButton);
  // No widget at the index means that the editor has closed; the next check shows that its text
  // was kept and not dropped.
  EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);
  EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("7"));
  EXPECT_TRUE(window.AlternatingBox()->isChecked());  // the click still went through
}

}  // namespace

}  // namespace kp

/*
 * Checks the reading mode that hands cells to callbacks one at a time. startReading receives the
 * sheet names and returns the index of the sheet to read, or -1 for none; cellRead then receives
 * each cell and returns whether to go on. The first test compares the cells handed over with those
 * of a normally opened workbook. The others cover stopping early, exceptions thrown in callbacks,
 * and formatting a value while reading.
 */
#include "platform/spreadsheet/Workbook.h"

#include "TestSupport.h"
#include "foundation/Exceptions.h"

#include <gtest/gtest.h>

#include <tuple>

namespace kp {
namespace {

using TCellKey = std::tuple<int, int, int, QString>;  // row, col, type, plain text

// Lists the stored cells row by row and, within a row, by ascending column. Positions without a
// stored cell are skipped, as FindCell gives null for them. The order matters, because the lists
// are compared element by element.
std::vector<TCellKey> KeptCells(const TWorkbook& book, int sheet) {
  std::vector<TCellKey> cells;
  const TSheet& s = book.Sheet(sheet);
  for (int row = 0; row < s.RowCount(); ++row)
    for (int col = 0; col < s.ColCount(); ++col)
      if (const TCell* cell = s.FindCell(row, col))
        cells.emplace_back(row, col, static_cast<int>(cell->value.type), cell->value.PlainText());
  return cells;
}

class VirtualModeBookTest : public ::testing::TestWithParam<const char*> {
 protected:
  // PlainText writes numbers with the regional decimal separator, so it is fixed for the whole
  // test.
  test::TScopedFormatSettings separators;
};

TEST_P(VirtualModeBookTest, HandsOverTheCellsAKeptWorkbookHolds) {
  const QString path = test::DataPath(GetParam());
  TWorkbook kept;
  ASSERT_TRUE(kept.Open(path).IsOk());
  // At most two sheets are compared, and fewer when the workbook has fewer.
  for (int sheet = 0; sheet < std::min(2, kept.SheetCount()); ++sheet) {
    QStringList names;
    std::vector<TCellKey> handed;
    TVirtualModeHandler handler;
    handler.startReading = [&](const QStringList& sheetNames) {
      names = sheetNames;
      return sheet;
    };
    // The callback fills lists local to this pass of the loop, so every sheet starts with none.
    // Returning true asks for the next cell.
    handler.cellRead = [&](const TWorkbook&, const TVirtualCell& cell) {
      EXPECT_EQ(cell.sheet, sheet);
      handed.emplace_back(cell.row, cell.col, static_cast<int>(cell.value.type),
                          cell.value.PlainText());
      return true;
    };
    ASSERT_TRUE(TWorkbook::ReadVirtual(path, {}, handler).IsOk());
    EXPECT_EQ(names, kept.SheetNames());
    // Equal vectors mean the same cells, types and texts in the same order, with none missing or
    // handed over twice.
    EXPECT_EQ(handed, KeptCells(kept, sheet)) << "sheet " << sheet;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, VirtualModeBookTest,
                         ::testing::Values("book.xlsx", "book.ods", "book.xls", "inline.xlsx"));

TEST(VirtualModeTest, StopsWhenAskedAndReadsNothingWithoutASheet) {
  int calls = 0;
  TVirtualModeHandler stopAtThree;
  stopAtThree.startReading = [](const QStringList&) { return 0; };
  // Returns true for calls 1 and 2 and false for call 3, so exactly three calls are expected.
  // Stopping this way is a success, not an error.
  stopAtThree.cellRead = [&](const TWorkbook&, const TVirtualCell&) { return ++calls < 3; };
  for (const char* name : {"book.xlsx", "book.ods", "book.xls"}) {
    calls = 0;
    EXPECT_TRUE(TWorkbook::ReadVirtual(test::DataPath(name), {}, stopAtThree).IsOk());
    EXPECT_EQ(calls, 3) << name;
  }

  TVirtualModeHandler none;
  none.startReading = [](const QStringList&) { return -1; };
  // Would accept every cell, so a count of 0 can only mean that no cell was handed over.
  none.cellRead = [&](const TWorkbook&, const TVirtualCell&) { return ++calls > 0; };
  calls = 0;
  EXPECT_TRUE(TWorkbook::ReadVirtual(test::DataPath("book.ods"), {}, none).IsOk());
  EXPECT_EQ(calls, 0);
}

TEST(VirtualModeTest, ACallbackThatRaisesEndsTheReadWithItsMessage) {
  TVirtualModeHandler missingSheet;
  // The body only throws, so without the explicit int the lambda would return void and not fit the
  // callback.
  missingSheet.startReading = [](const QStringList&) -> int {
    throw TException(QStringLiteral("The sheet \"X\" was not found."));
  };
  EXPECT_EQ(TWorkbook::ReadVirtual(test::DataPath("book.xlsx"), {}, missingSheet).ErrS,
            "The sheet \"X\" was not found.");

  TVirtualModeHandler failingCell;
  failingCell.startReading = [](const QStringList&) { return 0; };
  failingCell.cellRead = [](const TWorkbook&, const TVirtualCell& cell) -> bool {
    // Row 0 passes, so the exception comes in the middle of the read. Its text must arrive
    // unchanged as the result's error.
    if (cell.row == 1) throw TException(QStringLiteral("bad row"));
    return true;
  };
  for (const char* name : {"book.xlsx", "book.ods"})
    EXPECT_EQ(TWorkbook::ReadVirtual(test::DataPath(name), {}, failingCell).ErrS, "bad row");
}

TEST(VirtualModeTest, GivesTheShownTextOfAStyleOnRequest) {
  test::TScopedFormatSettings separators;
  QString shown;
  TVirtualModeHandler handler;
  handler.startReading = [](const QStringList&) { return 0; };
  handler.cellRead = [&](const TWorkbook& book, const TVirtualCell& cell) {
    // A cell arrives with its raw value and a style index. The workbook passed to the callback
    // turns the two into the shown text.
    if (cell.row == 1 && cell.col == 1) shown = book.FormatValue(cell.value, cell.styleIndex);
    return true;
  };
  ASSERT_TRUE(TWorkbook::ReadVirtual(test::DataPath("book.xlsx"), {}, handler).IsOk());
  EXPECT_EQ(shown, "1,234.50");
}

}  // namespace
}  // namespace kp

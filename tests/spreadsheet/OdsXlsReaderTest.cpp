/*
 * Reads the same workbook content from an .ods and an .xls fixture and checks sheet names, sizes,
 * raw values and displayed texts. The .ods tests also cover merged ranges, repeated cells and
 * pictures, and the last test opens a damaged .xls. Sheet, row and column indexes count from 0.
 * CellValue gives the stored value, while DisplayText applies the cell's number format under the
 * separators fixed at the start of a test.
 */
#include "platform/spreadsheet/Workbook.h"

#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kp {
namespace {

// book.ods and book.xls were written by LibreOffice from book.fods (data/make_fixtures.py).
TEST(OdsReaderTest, ReadsValuesRepeatsAndShownTexts) {
  test::TScopedFormatSettings separators;
  TWorkbook book;
  ASSERT_TRUE(book.Open(test::DataPath("book.ods")).IsOk());
  EXPECT_EQ(book.SheetNames(), QStringList({"Products", "Prices", "Notes"}));
  const TSheet& sheet = book.Sheet(0);
  // The last row with content is row 7, so the empty row 5 before it is counted too.
  EXPECT_EQ(sheet.RowCount(), 8);
  EXPECT_EQ(sheet.ColCount(), 8);

  EXPECT_EQ(book.CellValue(0, 1, 1).number, 1234.5);
  EXPECT_EQ(book.DisplayText(0, 1, 1), "1,234.50");
  // A date is stored as a number with a flag: 45322 is the day number of 2024-01-31.
  const TCellValue date = book.CellValue(0, 1, 2);
  EXPECT_TRUE(date.isDate);
  EXPECT_EQ(date.number, 45322);
  EXPECT_EQ(book.DisplayText(0, 1, 2), "31.01.2024");
  // 13.75 / 24 is 13:45 as a fraction of a day. It has no exact binary form, hence the tolerance.
  EXPECT_NEAR(book.CellValue(0, 2, 2).number, 45351 + 13.75 / 24, 1e-9);
  EXPECT_EQ(book.CellValue(0, 1, 3).type, TCellType::ctBoolean);
  EXPECT_TRUE(book.CellValue(0, 1, 3).AsBoolean());
  EXPECT_EQ(book.DisplayText(0, 1, 3), "TRUE");
  // The percent format changes only what is shown: the stored value stays 0.25.
  EXPECT_EQ(book.CellValue(0, 1, 6).number, 0.25);
  EXPECT_EQ(book.DisplayText(0, 1, 6), "25%");
  EXPECT_EQ(book.CellValue(0, 2, 0).text, "Pear & Co");  // the annotation is left out
  EXPECT_EQ(book.CellValue(0, 4, 0).text, "Two\nlines");
  EXPECT_EQ(book.CellValue(0, 1, 7).text, "Red and italic");

  // The same text fills columns 2 to 4 and column 5 must be empty, so a repeat run one cell too
  // far would be noticed.
  for (int col = 2; col <= 4; ++col) EXPECT_EQ(book.CellValue(0, 3, col).text, "x") << col;
  EXPECT_TRUE(book.CellValue(0, 3, 5).IsEmpty());
  EXPECT_TRUE(book.CellValue(0, 5, 0).IsEmpty());
  EXPECT_EQ(book.CellValue(0, 7, 0).text, "After gap");
  ASSERT_EQ(sheet.MergedRanges().size(), 1u);
  // Row 3, columns 0 to 1, with both ends included.
  EXPECT_EQ(sheet.MergedRanges()[0], (TCellRange{3, 0, 3, 1}));

  // A repeated row with values is there as often as it is repeated.
  EXPECT_EQ(book.Sheet(1).RowCount(), 3);
  EXPECT_EQ(book.CellValue(1, 2, 0).text, "X1");
  EXPECT_EQ(book.CellValue(1, 2, 1).number, 10);
}

TEST(OdsReaderTest, FindsCellAnchoredImages) {
  TWorkbook book;
  ASSERT_TRUE(book.Open(test::DataPath("book.ods")).IsOk());
  // A reference into the book, which must stay alive while the images are checked.
  const std::vector<TSheetImage>& images = book.Sheet(0).Images();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].anchor.fromRow, 2);
  EXPECT_EQ(images[0].anchor.fromCol, 4);
  // One millimetre is 36000 EMU; the tolerance of 100 allows for rounding when lengths are
  // converted.
  EXPECT_NEAR(images[0].anchor.fromRowOffsetEmu, 36000, 100);  // 1 mm
  EXPECT_EQ(images[0].name, "Red");
  // Decoding the bytes shows that a complete picture was stored, not just its name and place.
  EXPECT_EQ(QImage::fromData(images[0].data).size(), QSize(4, 4));
  EXPECT_EQ(images[1].anchor.fromRow, 4);
  EXPECT_EQ(QImage::fromData(images[1].data).size(), QSize(6, 3));
}

TEST(XlsReaderTest, ReadsValues) {
  test::TScopedFormatSettings separators;
  TWorkbook book;
  ASSERT_TRUE(book.Open(test::DataPath("book.xls")).IsOk());
  // The names and values match those expected from book.ods, so a change to the shared source of
  // the fixtures affects both tests.
  EXPECT_EQ(book.SheetNames(), QStringList({"Products", "Prices", "Notes"}));
  EXPECT_EQ(book.Sheet(0).RowCount(), 8);
  EXPECT_EQ(book.CellValue(0, 0, 0).text, "Name");
  EXPECT_EQ(book.CellValue(0, 1, 1).number, 1234.5);
  const TCellValue date = book.CellValue(0, 1, 2);
  EXPECT_TRUE(date.isDate);
  EXPECT_EQ(date.number, 45322);
  // Display texts by the cells' number formats, as the spreadsheet that wrote the file shows
  // them ("DD.MM.YYYY", "YYYY-MM-DD HH:MM", "#,##0.00").
  EXPECT_EQ(book.DisplayText(0, 1, 2), "31.01.2024");
  EXPECT_EQ(book.DisplayText(0, 2, 2), "2024-02-29 13:45");
  EXPECT_EQ(book.DisplayText(0, 1, 1), "1,234.50");
  EXPECT_NEAR(book.CellValue(0, 2, 2).number, 45351 + 13.75 / 24, 1e-9);
  // The whole number is stored, and only its display switches to an exponent.
  EXPECT_EQ(book.CellValue(0, 1, 5).number, 1.23e15);
  EXPECT_EQ(book.DisplayText(0, 1, 5), "1.23E+15");
  EXPECT_EQ(book.CellValue(0, 4, 0).text, "Two\nlines");
  EXPECT_EQ(book.CellValue(0, 7, 0).text, "After gap");
  EXPECT_EQ(book.CellValue(1, 2, 1).number, 10);
}

// damaged.xls is book.xls with one byte changed: libfreexl reads past a buffer while opening
// it and crashes.
TEST(XlsReaderTest, DamagedFileGivesAnErrorNotACrash) {
  TWorkbook book;
  const TResult result = book.Open(test::DataPath("damaged.xls"));
  // The failure must come back as an ordinary result while the test process lives on. The message
  // has a fixed beginning, and no partly read sheet may stay in the book.
  EXPECT_TRUE(result.ErrS.startsWith("Cannot read the Excel 97-2003 workbook"))
      << result.ErrS.toStdString();
  EXPECT_EQ(book.SheetCount(), 0);
}

}  // namespace
}  // namespace kp

/*
 * Checks what TWorkbook makes of .xlsx files: sheets, typed values, display texts, rich text as
 * HTML, merged cells and pictures. Tests on XlsxBookTest share one fixture file, opened afresh for
 * each of them, while the others open their own file or broken data. Expected values are tied to
 * the exact content of the fixture files, so a change to those files needs a matching change here.
 * Sheets, rows and columns count from 0.
 */
#include "platform/spreadsheet/Workbook.h"

#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kp {
namespace {

// book.xlsx was written by LibreOffice from book.fods (data/make_fixtures.py).
class XlsxBookTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs on a book that
  // did not open.
  void SetUp() override { ASSERT_TRUE(book.Open(test::DataPath("book.xlsx")).IsOk()); }
  // Declared before the book, so it is in force before the file is opened and until after the book
  // is gone; texts such as "1,234.50" depend on the separators.
  test::TScopedFormatSettings separators;
  TWorkbook book;
};

TEST_F(XlsxBookTest, ReadsSheetsAndTheirSizes) {
  EXPECT_EQ(book.SheetNames(), QStringList({"Products", "Prices", "Notes"}));
  EXPECT_EQ(book.ActiveSheet(), 0);
  // Names are found without regard to case, and -1 means that there is no such sheet.
  EXPECT_EQ(book.SheetIndexByName("prices"), 1);
  EXPECT_EQ(book.SheetIndexByName("Missing"), -1);
  EXPECT_EQ(book.Sheet(0).RowCount(), 8);  // the last value is in row 8, after empty rows
  EXPECT_EQ(book.Sheet(0).ColCount(), 8);
  EXPECT_EQ(book.Sheet(1).RowCount(), 3);
  EXPECT_EQ(book.DisplayText(2, 0, 0), "Hello");
}

TEST_F(XlsxBookTest, ReadsValuesTypesAndDisplayTexts) {
  struct Case {
    int row, col;
    TCellType type;
    double number;
    bool isDate;
    const char* display;
  };
  // Booleans carry 1 or 0 in number, and dates are numbers with isDate set. In 45351.5729166667
  // the whole part is 29 February 2024 and the fraction times 24 is 13.75 hours, shown as 13:45.
  const Case cases[] = {
      {1, 1, TCellType::ctNumber, 1234.5, false, "1,234.50"},
      {1, 2, TCellType::ctNumber, 45322, true, "31.01.2024"},
      {1, 3, TCellType::ctBoolean, 1, false, "TRUE"},
      {1, 4, TCellType::ctNumber, 3, false, "3"},
      {1, 5, TCellType::ctNumber, 1.23e15, false, "1.23E+15"},
      {1, 6, TCellType::ctNumber, 0.25, false, "25%"},
      {2, 1, TCellType::ctNumber, -0.5, false, "-0.50"},
      {2, 2, TCellType::ctNumber, 45351.5729166667, true, "2024-02-29 13:45"},
      {2, 3, TCellType::ctBoolean, 0, false, "FALSE"},
  };
  for (const Case& c : cases) {
    const TCellValue value = book.CellValue(0, c.row, c.col);
    EXPECT_EQ(value.type, c.type) << c.row << "," << c.col;
    EXPECT_DOUBLE_EQ(value.number, c.number) << c.row << "," << c.col;
    EXPECT_EQ(value.isDate, c.isDate) << c.row << "," << c.col;
    EXPECT_EQ(book.DisplayText(0, c.row, c.col), c.display) << c.row << "," << c.col;
  }
  EXPECT_EQ(book.CellValue(0, 1, 0).text, "Apple");
  EXPECT_EQ(book.CellValue(0, 2, 0).text, "Pear & Co");
  EXPECT_EQ(book.CellValue(0, 4, 0).text, "Two\nlines");
  // PlainText() leaves the number format out; the same cell displays as "1,234.50".
  EXPECT_EQ(book.CellValue(0, 1, 1).PlainText(), "1234.5");
  // An empty cell, a place beyond the used area and a sheet that does not exist all give an empty
  // value, so callers need no range check.
  EXPECT_TRUE(book.CellValue(0, 5, 0).IsEmpty());
  EXPECT_TRUE(book.CellValue(0, 100, 100).IsEmpty());
  EXPECT_TRUE(book.CellValue(7, 0, 0).IsEmpty());  // no such sheet
}

TEST_F(XlsxBookTest, GivesRichTextAsHtml) {
  const TRichText* rich = book.RichText(0, 1, 7);
  ASSERT_NE(rich, nullptr);
  EXPECT_TRUE(rich->HasFormattingRuns());
  EXPECT_EQ(rich->Text(), "Red and italic");
  EXPECT_EQ(book.HorizontalAlignment(0, 1, 7), THorizontalAlignment::haCenter);
  // The simple form marks only colour, bold and italic and leaves plain stretches bare; the full
  // form wraps every run in a span with its font and size.
  EXPECT_EQ(book.HtmlSimple(0, 1, 7),
            "<font color=\"#FF0000\"><b>Red</b></font> and <i>italic</i>");
  EXPECT_EQ(book.HtmlFull(0, 1, 7),
            "<span style=\"font-family:'DejaVu Sans'; font-size:10pt; color:#FF0000; "
            "font-weight:bold;\">Red</span>"
            "<span style=\"font-family:'DejaVu Sans'; font-size:10pt;\"> and </span>"
            "<span style=\"font-family:'DejaVu Sans'; font-size:10pt; font-style:italic;\">"
            "italic</span>");
  // A cell with plain text has no rich text object, so the pointer must be checked. HtmlSimple()
  // works for it all the same and escapes the "&".
  EXPECT_EQ(book.RichText(0, 1, 0), nullptr);
  EXPECT_EQ(book.HtmlSimple(0, 2, 0), "Pear &amp; Co");
}

TEST_F(XlsxBookTest, FindsMergedCellsAndImagesWithTheirAnchors) {
  const TSheet& sheet = book.Sheet(0);
  ASSERT_EQ(sheet.MergedRanges().size(), 1u);
  // First row, first column, last row, last column: columns 0 and 1 of row 3. Any cell inside
  // finds the range, not just its first one.
  EXPECT_EQ(sheet.MergedRanges()[0], (TCellRange{3, 0, 3, 1}));
  ASSERT_NE(sheet.MergedRangeAt(3, 1), nullptr);
  EXPECT_EQ(sheet.MergedRangeAt(3, 2), nullptr);

  ASSERT_EQ(sheet.Images().size(), 2u);
  struct Expected {
    int row, col, width, height;
    QRgb color;
  };
  // Matched to Images() by position, so the order counts: a red picture of 4 by 4 pixels, then a
  // blue one of 6 by 3.
  const Expected expected[] = {{2, 4, 4, 4, qRgb(255, 0, 0)}, {4, 4, 6, 3, qRgb(0, 0, 255)}};
  for (int i = 0; i < 2; ++i) {
    const TSheetImage& image = sheet.Images()[i];
    EXPECT_EQ(image.anchor.fromRow, expected[i].row);
    EXPECT_EQ(image.anchor.fromCol, expected[i].col);
    // 36000 EMU are one millimetre.
    EXPECT_EQ(image.anchor.fromRowOffsetEmu, 36000);
    const QImage picture = QImage::fromData(image.data);
    ASSERT_FALSE(picture.isNull()) << image.fileName.toStdString();
    EXPECT_EQ(picture.size(), QSize(expected[i].width, expected[i].height));
    EXPECT_EQ(picture.pixel(0, 0), expected[i].color);
  }
  EXPECT_TRUE(book.Sheet(1).Images().empty());
}

// inline.xlsx holds what Excel writes and LibreOffice does not: inline strings, theme colours
// with tints, phonetic runs, formula results, error cells, escapes and the 1904 date system.
TEST(XlsxReaderTest, ReadsExcelForms) {
  test::TScopedFormatSettings separators;
  TWorkbook book;
  ASSERT_TRUE(book.Open(test::DataPath("inline.xlsx")).IsOk());
  EXPECT_EQ(book.SheetNames(), QStringList({"Data"}));
  EXPECT_TRUE(book.Date1904());

  EXPECT_EQ(book.CellValue(0, 0, 0).text, " padded ");
  const TRichText* rich = book.RichText(0, 0, 1);
  ASSERT_NE(rich, nullptr);
  EXPECT_EQ(rich->Text(), "Theme accent");  // the phonetic run is no part of the text
  EXPECT_EQ(book.HorizontalAlignment(0, 0, 1), THorizontalAlignment::haRight);
  // Theme colour 4 (accent 1, 4472C4) darkened by half, as Excel shows it.
  EXPECT_EQ(book.HtmlSimple(0, 0, 1), "Theme <font color=\"#203864\"><b>accent</b></font>");
  // Halving each channel of 4472C4 would give 223962, so 203864 holds the tint to Excel's own
  // result. The full form also states the black that the simple one leaves out.
  EXPECT_EQ(book.HtmlFull(0, 0, 1),
            "<span style=\"font-family:'Calibri'; font-size:11pt; color:#000000;\">Theme </span>"
            "<span style=\"font-family:'Arial'; font-size:14pt; color:#203864; "
            "font-weight:bold;\">accent</span>");

  // The number comes already moved to the 1900 count. The shift of 1462 is four years of 365 days,
  // one day because 1 January 1900 is day 1, and one for the 29 February 1900 that Excel counts.
  const TCellValue day = book.CellValue(0, 1, 0);
  EXPECT_TRUE(day.isDate);
  EXPECT_DOUBLE_EQ(day.number, 1462);  // day 0 of 1904 in the 1900 day count
  EXPECT_EQ(book.DisplayText(0, 1, 0), "1-Jan-1904");

  const TCellValue formula = book.CellValue(0, 1, 1);
  // The type is that of the formula's stored result; isFormula alone tells that it was computed.
  EXPECT_EQ(formula.type, TCellType::ctText);
  EXPECT_TRUE(formula.isFormula);
  EXPECT_EQ(formula.text, "abcd");
  EXPECT_EQ(book.CellValue(0, 1, 2).type, TCellType::ctError);
  EXPECT_EQ(book.DisplayText(0, 1, 2), "#DIV/0!");
  EXPECT_EQ(book.CellValue(0, 1, 3).type, TCellType::ctBoolean);

  // In workbook XML _x0041_ means the letter A, and a literal one has its first underscore
  // escaped. Decoding must run once only: a second pass would turn this text into "break A".
  EXPECT_EQ(book.CellValue(0, 3, 0).text, "Line\r\nbreak _x0041_");
  EXPECT_EQ(book.DisplayText(0, 3, 2), "1.23E+04");
  EXPECT_EQ(book.Sheet(0).RowCount(), 4);
}

TEST(XlsxReaderTest, ReportsFilesItCannotRead) {
  TWorkbook book;
  EXPECT_FALSE(book.Open(test::DataPath("missing.xlsx")).IsOk());
  const TResult notABook = book.Open(test::DataPath("make_fixtures.py"));
  EXPECT_FALSE(notABook.IsOk());
  EXPECT_TRUE(notABook.ErrS.contains("no workbook")) << notABook.ErrS.toStdString();
  // After the failed attempts the book holds no sheets, and it can be used for another try.
  EXPECT_EQ(book.SheetCount(), 0);
  // The data starts with the signature of a zip entry but has no archive behind it. The space
  // after \x04 matters: a hex escape takes every hex digit that follows, so it would swallow the
  // "b".
  EXPECT_FALSE(book.OpenData(QByteArray("PK\x03\x04 broken", 11)).IsOk());
}

}  // namespace
}  // namespace kp

// Excel 97-2003 workbooks written by the BIFF8 writer, read back by the .xls reader (libfreexl in
// kp-xls-reader) and, where it is installed, converted by LibreOffice: sheets, cells of each
// kind with their formats, texts past one record, files past the compound file's first FAT
// table, pictures.
#include "TestSupport.h"
#include "foundation/ZipReader.h"
#include "platform/spreadsheet/ReadContext.h"
#include "platform/spreadsheet/Workbook.h"
#include "platform/spreadsheet/XlsReader.h"
#include "print/outputs/Biff8Writer.h"
#include "support/TestImages.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace kp {

namespace {

// Leaves the helper program and its limits to the defaults of Read(), so the tests below go
// through the real reader. ErrS is empty on success.
TResult ReadXls(const QString& path, TWorkbook& book) {
  TReadContext context(book, nullptr);
  return TXlsReader::Read(path, context);
}

TEST(XlsWorkbookTest, CellsOfEachKindReadBackWithTheirFormats) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cells.xls"));
  TBiff8Writer writer;
  const int first = writer.AddSheet(QStringLiteral("Data"));
  const int second = writer.AddSheet(QStringLiteral("data"));  // taken in another case
  const int third = writer.AddSheet(QStringLiteral("a/b:c"));
  // The closing "end" shows that the tail of the text survives being split.
  const QString longText = QString(5000, u'ä') + QStringLiteral("end");  // past one record
  ASSERT_TRUE(writer.SetText(first, 0, 0, QStringLiteral("Name")));
  ASSERT_TRUE(writer.SetText(first, 1, 0, QStringLiteral("Grüße €")));
  ASSERT_TRUE(writer.SetNumber(first, 1, 1, 12.5, QStringLiteral("0.00")));
  ASSERT_TRUE(writer.SetNumber(first, 1, 2, 42, QStringLiteral("0")));
  ASSERT_TRUE(
      writer.SetNumber(first, 1, 3, DateTimeFromParts(2024, 2, 29), QStringLiteral("yyyy-mm-dd")));
  ASSERT_TRUE(writer.SetNumber(first, 1, 4, DateTimeFromParts(2024, 2, 29, 13, 5, 7),
                               QStringLiteral("yyyy-mm-dd hh:mm:ss")));
  ASSERT_TRUE(writer.SetNumber(first, 1, 5, 12.5, QStringLiteral("0.0 \"kg\"")));
  ASSERT_TRUE(writer.SetText(first, 2, 0, longText));
  ASSERT_TRUE(writer.SetText(first, 3, 1, QStringLiteral("Name")));  // one shared string
  ASSERT_TRUE(writer.SetNumber(second, 0, 0, -0.125));
  writer.SetColumnWidth(first, 0, 30);
  // Rows and columns count from 0, so kMaxRows and kMaxColumns are the first positions outside the
  // sheet. The setters answer false for them and for a number that is not finite, here NaN.
  EXPECT_FALSE(writer.SetText(first, TBiff8Writer::kMaxRows, 0, QStringLiteral("x")));
  EXPECT_FALSE(writer.SetNumber(first, 0, TBiff8Writer::kMaxColumns, 1));
  EXPECT_FALSE(writer.SetNumber(third, 0, 0, std::nan("")));
  // Save() returns the error text itself, so an empty string means that the file was written.
  ASSERT_EQ(writer.Save(path), QString());

  TWorkbook book;
  ASSERT_EQ(ReadXls(path, book).ErrS, QString());
  // Excel compares sheet names without regard to case and forbids "/" and ":" in them. The writer
  // therefore numbers the second "data" and puts underscores into "a/b:c" rather than failing; the
  // index from AddSheet() stays valid whatever the name becomes.
  EXPECT_EQ(book.SheetNames(), (QStringList{QStringLiteral("Data"), QStringLiteral("data_2"),
                                            QStringLiteral("a_b_c")}));
  const TSheet& sheet = book.Sheet(0);
  // A cell that was lost gives an empty value, so the comparison fails with a message instead of
  // the test following a null pointer.
  const auto value = [&](int row, int col) {
    const TCell* cell = sheet.FindCell(row, col);
    return cell ? cell->value : TCellValue();
  };
  EXPECT_EQ(value(0, 0).text, QStringLiteral("Name"));
  EXPECT_EQ(value(1, 0).text, QStringLiteral("Grüße €"));
  EXPECT_EQ(value(3, 1).text, QStringLiteral("Name"));
  EXPECT_EQ(value(2, 0).text, longText);
  EXPECT_DOUBLE_EQ(value(1, 1).number, 12.5);
  EXPECT_FALSE(value(1, 1).isDate);
  EXPECT_DOUBLE_EQ(value(1, 2).number, 42);
  // The reader knows dates by their format: the format records reach it.
  EXPECT_TRUE(value(1, 3).isDate);
  EXPECT_DOUBLE_EQ(value(1, 3).number, DateTimeFromParts(2024, 2, 29));
  EXPECT_TRUE(value(1, 4).isDate);
  // 13:05:07 is 47107 of 86400 seconds, a fraction no double holds exactly. The tolerance of 1e-6
  // days is about 0.09 seconds, so a time wrong by one second still fails.
  EXPECT_NEAR(value(1, 4).number, DateTimeFromParts(2024, 2, 29, 13, 5, 7), 1e-6);
  // Display texts by the cells' number formats, built-in and custom, as .xlsx cells show them.
  struct Shown {
    // Column in row 1 of the first sheet, where the formatted numbers were written.
    int col;
    const char* text;
  };
  for (const Shown& c : {Shown{1, "12.50"},
                         {2, "42"},
                         {3, "2024-02-29"},
                         {4, "2024-02-29 13:05:07"},
                         {5, "12.5 kg"}})
    EXPECT_EQ(book.DisplayText(0, 1, c.col), QString::fromUtf8(c.text)) << c.col;
  EXPECT_EQ(book.DisplayText(0, 1, 0), QStringLiteral("Grüße €"));
  // This number was set without a format, which makes it General.
  EXPECT_EQ(book.DisplayText(1, 0, 0), QStringLiteral("-0.125"));  // General
  EXPECT_DOUBLE_EQ(book.Sheet(1).FindCell(0, 0)->value.number, -0.125);
  // The one value offered to the third sheet was the refused NaN, so the sheet must exist but hold
  // no cell.
  EXPECT_EQ(book.Sheet(2).CellCount(), 0);
}

TEST(XlsWorkbookTest, LargeWorkbookNeedsMoreThanTheHeadersFatTable) {
  // Past 109 FAT sectors (about 7 MB) the compound file chains further ones.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("large.xls"));
  TBiff8Writer writer;
  const int sheet = writer.AddSheet(QStringLiteral("Large"));
  // Each value spells out its place: row 1000, column 128 holds 1000128.5. A sector chained in the
  // wrong order would thus bring up a number that belongs elsewhere.
  for (int row = 0; row < 2100; ++row)
    for (int col = 0; col < TBiff8Writer::kMaxColumns; ++col)
      ASSERT_TRUE(writer.SetNumber(sheet, row, col, row * 1000.0 + col + 0.5));
  // Written after all the numbers, in a row of its own, so it lies at the far end of the sheet's
  // data.
  ASSERT_TRUE(writer.SetText(sheet, 2100, 0, QStringLiteral("last")));
  ASSERT_EQ(writer.Save(path), QString());
  // A FAT sector of 512 bytes has 128 entries, each for one sector of 512 bytes, so it covers
  // 65536 bytes. The header lists 109 of them, enough for 7143424 bytes. The file must be larger
  // than 7208960, otherwise the test would pass without touching the chained tables.
  EXPECT_GT(QFileInfo(path).size(), 110ll * 128 * 512);

  TWorkbook book;
  ASSERT_EQ(ReadXls(path, book).ErrS, QString());
  ASSERT_EQ(book.SheetCount(), 1);
  const TSheet& read = book.Sheet(0);
  // 2100 rows of 256 numbers and the one text make 537601 cells.
  EXPECT_EQ(read.CellCount(), 2100 * TBiff8Writer::kMaxColumns + 1);
  // The first cell, one in the middle and the last of the numbers stand for the rest; the count
  // above covers cells that are missing.
  for (const auto& [row, col] : {std::pair{0, 0}, {1000, 128}, {2099, 255}}) {
    ASSERT_NE(read.FindCell(row, col), nullptr) << row;
    EXPECT_DOUBLE_EQ(read.FindCell(row, col)->value.number, row * 1000.0 + col + 0.5);
  }
  EXPECT_EQ(read.FindCell(2100, 0)->value.text, QStringLiteral("last"));
}

// LibreOffice, where installed, converts the workbook: what it reads of ours is what a user's
// spreadsheet program shows.
TEST(XlsWorkbookTest, LibreOfficeOpensCellsAndPictures) {
  const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("book.xls"));
  TBiff8Writer writer;
  const int sheet = writer.AddSheet(QStringLiteral("Labels"));
  ASSERT_TRUE(writer.SetText(sheet, 0, 0, QStringLiteral("Text")));
  ASSERT_TRUE(writer.SetNumber(sheet, 0, 1, 3.25, QStringLiteral("0.000")));
  writer.SetDefaultRowHeight(sheet, 20);
  // The pictures differ in colour, so their bytes differ and they cannot be stored as one shared
  // image. The offsets come to 20 and 240, which keeps the two apart.
  for (int n = 0; n < 2; ++n)
    ASSERT_EQ(writer.AddPicture(sheet, test::PngBytes(n ? Qt::blue : Qt::red, 40, 20), 0,
                                20 + n * 220, 40, 20),
              QString());
  writer.AddPageBreakBeforeRow(sheet, 11);
  ASSERT_EQ(writer.Save(path), QString());

  QProcess convert;
  // A profile inside the temporary folder keeps the run apart from the user's settings and from a
  // LibreOffice that is already open, which could otherwise take over the request.
  convert.start(office, {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                         QStringLiteral("-env:UserInstallation=file://") + dir.filePath("profile"),
                         QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                         QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")), path});
  // This only tells that the program ended within three minutes. A conversion that failed shows in
  // the next step, when out/book.xlsx cannot be opened.
  ASSERT_TRUE(convert.waitForFinished(180000));
  TZipReader zip;
  ASSERT_EQ(zip.Open(dir.filePath(QStringLiteral("out/book.xlsx"))).ErrS, QString());
  QByteArray sheetXml, strings;
  ASSERT_EQ(zip.ReadAll(QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml).ErrS, QString());
  ASSERT_EQ(zip.ReadAll(QStringLiteral("xl/sharedStrings.xml"), strings).ErrS, QString());
  // In .xlsx a text normally sits in the shared strings and the cell refers to it by index, while
  // a number stands in the sheet itself.
  EXPECT_TRUE(strings.contains("Text"));
  EXPECT_TRUE(sheetXml.contains("<v>3.25</v>"));
  // Two pictures of their own: LibreOffice names them image1 and image2 in either format.
  EXPECT_TRUE(zip.Contains(QStringLiteral("xl/media/image1.png")) ||
              zip.Contains(QStringLiteral("xl/media/image1.jpeg")));
  EXPECT_TRUE(zip.Contains(QStringLiteral("xl/media/image2.png")) ||
              zip.Contains(QStringLiteral("xl/media/image2.jpeg")));
}

}  // namespace
}  // namespace kp

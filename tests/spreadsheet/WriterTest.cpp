/*
 * Checks the writing side: rows added through TFunctionsLibrary or TWorkbookWriter and saved as
 * .xlsx or .ods. WriteExport builds one sample workbook, which is read back with TWorkbook and
 * with a separate Python reader. Further tests cover refused formats and rows, replacing an
 * existing file, and how typed texts become cells. The usual order of calls is OpenFile, AddRow
 * for each row, SaveToFile, CloseFile.
 */
#include "platform/spreadsheet/FunctionsLibrary.h"

#include "TestSupport.h"
#include "support/RequiredInCi.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kp {
namespace {

// Takes the first picture of book.xlsx. It gives no bytes when the fixture cannot be read; the row
// is then added without a picture and the test that counts images fails.
QByteArray FixtureImage() {
  TWorkbook book;
  if (!book.Open(test::DataPath("book.xlsx")).IsOk() || book.Sheet(0).Images().empty()) return {};
  return book.Sheet(0).Images()[0].data;
}

// Writes what the export writes: a header, records with every cell type, and a picture.
bool WriteExport(TFunctionsLibrary& library, const QString& path, int format, QString& error) {
  // No path is given, which starts a new workbook for the rows below. After a failure this string
  // holds the message.
  QString text;
  if (!library.OpenFile(text, TFunctionsLibrary::kKindWorkbook, {}, {}, {})) {
    error = text;
    return false;
  }
  // Both strings are parallel lists whose entries each end with CRLF: entry n of types says how to
  // read entry n of texts. Here 0 is text, 1 a number, 2 a date and 3 an integer.
  struct Row {
    const char* texts;
    const char* types;
    QByteArray image;
  };
  // The last row holds the awkward values: leading and double blanks, a text in a number column, a
  // date without a time, and 9007199254740993, which is 2^53 + 1 and has no exact double.
  const Row rows[] = {
      {"Name\r\nPrice\r\nWhen\r\nQty\r\nNote\r\n", "0\r\n0\r\n0\r\n0\r\n0\r\n", {}},
      {"Apple\r\n1234.5\r\n2024-01-31 13:45:00\r\n42\r\nline|||break\r\n",
       "0\r\n1\r\n2\r\n3\r\n0\r\n",
       {}},
      {"  two  blanks\r\nnot a number\r\n2024-02-29\r\n9007199254740993\r\n\r\n",
       "0\r\n1\r\n2\r\n3\r\n0\r\n", FixtureImage()},
  };
  int row = 0;
  for (const Row& r : rows) {
    // AddRow takes the cells through this string and returns its error message in it, so a fresh
    // copy is needed for every row.
    QString cells = QString::fromUtf8(r.texts);
    if (!library.AddRow(cells, QString::fromUtf8(r.types), row++, r.image)) {
      error = cells;
      return false;
    }
  }
  QString fileName = path;
  const bool saved = library.SaveToFile(fileName, format);
  if (!saved) error = fileName;
  // Closes whether or not the save worked, so the same library can write again. It gets its own
  // string, which leaves the save's message in error untouched.
  library.CloseFile(text);
  return saved;
}

// The parameter is the file format, so every test here runs once for each. The temporary folder is
// new for each test and removed with it.
class WrittenBookTest : public ::testing::TestWithParam<int> {
 protected:
  QString Extension() const { return GetParam() == TFunctionsLibrary::kFormatOds ? "ods" : "xlsx"; }
  test::TScopedFormatSettings separators;
  QTemporaryDir dir;
};

TEST_P(WrittenBookTest, ReadsBackWithTypesAndPicture) {
  const QString path = dir.filePath("export." + Extension());
  TFunctionsLibrary library;
  QString error;
  ASSERT_TRUE(WriteExport(library, path, GetParam(), error)) << error.toStdString();
  // Hidden files are listed too, so a temporary file left behind by the save would fail the check.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({"export." + Extension()}));

  TWorkbook book;
  ASSERT_TRUE(book.Open(path).IsOk());
  ASSERT_EQ(book.SheetCount(), 1);
  EXPECT_EQ(book.Sheet(0).RowCount(), 3);
  EXPECT_EQ(book.CellValue(0, 0, 2).text, "When");
  EXPECT_EQ(book.CellValue(0, 1, 0).text, "Apple");
  EXPECT_EQ(book.CellValue(0, 1, 1).type, TCellType::ctNumber);
  EXPECT_EQ(book.CellValue(0, 1, 1).number, 1234.5);
  const TCellValue when = book.CellValue(0, 1, 2);
  EXPECT_TRUE(when.isDate);
  // 13:45 is a fraction of a day without an exact binary form, so the numbers are compared with a
  // tolerance.
  EXPECT_NEAR(when.number, DateTimeFromParts(2024, 1, 31, 13, 45), 1e-9);
  EXPECT_EQ(book.DisplayText(0, 1, 2), "2024-01-31 13:45:00");
  EXPECT_EQ(book.CellValue(0, 1, 3).number, 42);
  EXPECT_EQ(book.DisplayText(0, 1, 3), "42");
  EXPECT_EQ(book.CellValue(0, 1, 4).text, "line|||break");

  EXPECT_EQ(book.CellValue(0, 2, 0).text, "  two  blanks");
  EXPECT_EQ(book.CellValue(0, 2, 1).text, "not a number");
  // A date given without a time is shown without one, unlike the value in row 1.
  EXPECT_EQ(book.DisplayText(0, 2, 2), "2024-02-29");
  EXPECT_EQ(book.CellValue(0, 2, 3).text, "9007199254740993");  // every digit kept as text
  ASSERT_EQ(book.Sheet(0).Images().size(), 1u);
  EXPECT_EQ(book.Sheet(0).Images()[0].anchor.fromRow, 2);
  // The stored picture must be the same bytes, not merely a similar image, and sit in the row it
  // was added with.
  EXPECT_EQ(book.Sheet(0).Images()[0].data, FixtureImage());
}

// An outside reader (openpyxl for .xlsx, odfpy for .ods) must open what we write and find the
// values in their cells.
TEST_P(WrittenBookTest, AnOutsideReaderReadsIt) {
  const QString path = dir.filePath("export." + Extension());
  TFunctionsLibrary library;
  QString error;
  ASSERT_TRUE(WriteExport(library, path, GetParam(), error)) << error.toStdString();
  // Debian's own Python, where python3-openpyxl and python3-odf install their modules.
  const QString python = QStringLiteral("/usr/bin/python3");
  KP_REQUIRE_IN_CI(QFile::exists(python), "Python 3 is not installed");
  QProcess process;
  process.start(python, {test::DataPath("read_back.py"), path});
  ASSERT_TRUE(process.waitForFinished(60000));
  const QString messages = QString::fromUtf8(process.readAllStandardError());
  // Exit code 3 means that the reader's module is missing. It is handled before the general check,
  // which would otherwise report it as a file that cannot be read.
  KP_REQUIRE_IN_CI(process.exitCode() != 3,
                   "the outside reader is not installed: " + messages.toStdString());
  ASSERT_EQ(process.exitCode(), 0) << messages.toStdString();
  const QStringList rows = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
  // Three rows are expected, but a line break at the end of the output adds an empty element, so
  // the size may be larger.
  ASSERT_GE(rows.size(), 3) << rows.join(u'\n').toStdString();
  EXPECT_EQ(rows[0], "Name,Price,When,Qty,Note");
  // The start and the end of the line are checked separately. The time of day between them is not
  // compared, because readers may write it differently.
  EXPECT_TRUE(rows[1].startsWith("Apple,1234.5,2024-01-31")) << rows[1].toStdString();
  EXPECT_TRUE(rows[1].endsWith(",42,line|||break")) << rows[1].toStdString();
  EXPECT_TRUE(rows[2].startsWith("  two  blanks,not a number,2024-02-29")) << rows[2].toStdString();
  EXPECT_TRUE(rows[2].contains(",9007199254740993")) << rows[2].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Formats, WrittenBookTest,
                         ::testing::Values(TFunctionsLibrary::kFormatXlsx,
                                           TFunctionsLibrary::kFormatOds));

TEST(WriterTest, RefusesTheOldXlsFormatNamingXlsx) {
  QTemporaryDir dir;
  TFunctionsLibrary library;
  QString error;
  EXPECT_FALSE(
      WriteExport(library, dir.filePath("export.xls"), TFunctionsLibrary::kFormatXls, error));
  EXPECT_TRUE(error.contains(".xlsx")) << error.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("export.xls")));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(WriterTest, ReplacesAnOldFileOnlyWhenTheNewOneIsComplete) {
  QTemporaryDir dir;
  const QString path = dir.filePath("export.xlsx");
  {
    // The inner block closes the old file before the export replaces it.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  TFunctionsLibrary library;
  QString error;
  ASSERT_TRUE(WriteExport(library, path, TFunctionsLibrary::kFormatXlsx, error));
  TWorkbook book;
  // The old content "old" is no workbook, so a successful open proves that the file was replaced.
  EXPECT_TRUE(book.Open(path).IsOk());

  // The folder "missing" does not exist, so the save must fail and say so.
  EXPECT_FALSE(WriteExport(library, dir.filePath("missing/export.xlsx"),
                           TFunctionsLibrary::kFormatXlsx, error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(WriterTest, TurnsTypedTextsIntoCells) {
  // The comma is the decimal separator here, so "12,5" is a number and "12.5" stays text.
  test::TScopedFormatSettings separators(',', '.');
  struct Case {
    const char* text;
    int type;
    TWriteCellType expected;
    double number;
  };
  // Integers are accepted up to 2^53 in size, where doubles are still exact: -9007199254740992 is
  // a number, 9007199254740993 becomes text. Anything that does not fit its type falls back to
  // text instead of failing. 06:00 is a quarter of a day, hence 45322.25.
  const Case cases[] = {
      {"12,5", 1, TWriteCellType::wtNumber, 12.5},
      {"12.5", 1, TWriteCellType::wtText, 0},  // not the regional decimal separator
      {"42", 3, TWriteCellType::wtInteger, 42},
      {"-9007199254740992", 3, TWriteCellType::wtInteger, -9007199254740992.0},
      {"9007199254740993", 3, TWriteCellType::wtText, 0},
      {"4.2", 3, TWriteCellType::wtText, 0},
      {"2024-01-31", 2, TWriteCellType::wtDate, 45322},
      {"2024-01-31T06:00:00", 2, TWriteCellType::wtDate, 45322.25},
      {"soon", 2, TWriteCellType::wtText, 0},
      {"7", 4, TWriteCellType::wtText, 0},  // Booleans and other types are written as text
  };
  for (const Case& c : cases) {
    const TWriteCell cell = TWorkbookWriter::CellFromText(c.text, c.type);
    EXPECT_EQ(cell.type, c.expected) << c.text;
    // A fallback to text must keep the input as typed; the number column of the table applies to
    // the other types only.
    if (cell.type == TWriteCellType::wtText) {
      EXPECT_EQ(cell.text, c.text);
    } else {
      EXPECT_DOUBLE_EQ(cell.number, c.number) << c.text;
    }
  }
  const TDateTime moment = DateTimeFromParts(2024, 3, 9, 8, 5, 7);
  TDateTime parsed = 0;
  ASSERT_TRUE(TWorkbookWriter::ParseDateTimeText(TWorkbookWriter::DateTimeText(moment), parsed))
      << TWorkbookWriter::DateTimeText(moment).toStdString();
  // 1e-6 of a day is under a tenth of a second, so losing even one second on the way through text
  // would be noticed.
  EXPECT_NEAR(parsed, moment, 1e-6);
  EXPECT_FALSE(TWorkbookWriter::DateTimeText(45322).contains(':'));  // no time at midnight
}

TEST(WriterTest, RefusesRowsItCannotWrite) {
  TWorkbookWriter writer;
  EXPECT_FALSE(writer.AddRow(-1, {TWriteCell::Text("a")}).IsOk());
  EXPECT_FALSE(writer.AddRow(0, {TWriteCell::Text("a")}, QByteArray("not a picture")).IsOk());
  // A refused row leaves nothing behind, whether its index was negative or its picture unreadable.
  EXPECT_TRUE(writer.Rows().empty());
  // A text that is too long is not refused: 40000 characters are cut to the limit and the row is
  // accepted.
  ASSERT_TRUE(writer.AddRow(0, {TWriteCell::Text(QString(40000, 'x'))}).IsOk());
  EXPECT_EQ(writer.Rows().at(0).cells[0].text.size(), TWorkbookWriter::kMaxCellTextLength);
}

}  // namespace
}  // namespace kp

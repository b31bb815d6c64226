/*
 * Drives TFunctionsLibrary through its sequence of calls: open a file, choose a page, read counts
 * and cells, close. Every call reports success as a bool and shares one in/out string, which
 * carries the path or the result and, after a failure, the error message. That is why the tests
 * set the string again before each OpenFile. Pages, rows and columns count from 0.
 */
#include "platform/spreadsheet/FunctionsLibrary.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kp {
namespace {

TEST(FunctionsLibraryTest, ReadsWorkbooksSheetBySheet) {
  // The expected "1,234.50" depends on the regional separators, so they are fixed for the whole
  // test.
  test::TScopedFormatSettings separators;
  for (const char* name : {"book.xlsx", "book.ods", "book.xls"}) {
    TFunctionsLibrary library;
    QString text = test::DataPath(name);
    ASSERT_TRUE(library.OpenFile(text, TFunctionsLibrary::kKindWorkbook, {}, {}, {})) << name;
    int count = 0;
    ASSERT_TRUE(library.GetPagesCount(count, text));
    EXPECT_EQ(count, 3);
    ASSERT_TRUE(library.GetPageName(1, text));
    EXPECT_EQ(text, "Prices");
    // The row and column counts and GetCell refer to the page set last. Page 1 has 3 rows and 2
    // columns; page 0 is selected again further down before its cell is read.
    ASSERT_TRUE(library.SetPage(1, text));
    int rows = 0, cols = 0;
    ASSERT_TRUE(library.GetRowCount(rows, text));
    ASSERT_TRUE(library.GetColCount(cols, text));
    EXPECT_EQ(rows, 3) << name;
    EXPECT_EQ(cols, 2) << name;
    ASSERT_TRUE(library.GetCell(2, 0, text));
    EXPECT_EQ(text, "X1") << name;
    ASSERT_TRUE(library.SetPage(0, text));
    ASSERT_TRUE(library.GetCell(1, 1, text));
    EXPECT_EQ(text, "1,234.50") << name;
    // A cell far outside the sheet succeeds with an empty text, whereas a page out of range is an
    // error: with three pages the last valid index is 2.
    ASSERT_TRUE(library.GetCell(500, 500, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(library.SetPage(3, text));
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(library.CloseFile(text));
    // After closing, calls fail with a message instead of answering from the old file.
    EXPECT_FALSE(library.GetPagesCount(count, text));
    EXPECT_EQ(text, "No file is open.");
  }
}

TEST(FunctionsLibraryTest, ReadsDelimitedText) {
  QTemporaryDir dir;
  const QString path = dir.filePath("data.txt");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "\xEF\xBB\xBF"
      "Name\t'a\tb'\nZ\xC3\xBC"
      "rich\t1\n");
  file.close();
  TFunctionsLibrary library;
  QString text = path;
  // Quotes protect the tab inside 'a\tb'. Read as 1252, the bytes C3 BC would give two characters;
  // the mark makes them the single letter in the last check.
  ASSERT_TRUE(library.OpenFile(text, TFunctionsLibrary::kKindDelimitedText, "\t", "'", "1252"));
  int rows = 0;
  ASSERT_TRUE(library.GetRowCount(rows, text));
  EXPECT_EQ(rows, 2);
  ASSERT_TRUE(library.GetCell(0, 0, text));
  EXPECT_EQ(text, "Name");  // the UTF-8 mark decides over the code page
  ASSERT_TRUE(library.GetCell(0, 1, text));
  EXPECT_EQ(text, "a\tb");
  ASSERT_TRUE(library.GetCell(1, 0, text));
  EXPECT_EQ(text, QString::fromUtf8("Z\xC3\xBCrich"));
}

TEST(FunctionsLibraryTest, ReportsErrorsInItsText) {
  TFunctionsLibrary library;
  QString text = QStringLiteral("/no/such/book.xlsx");
  EXPECT_FALSE(library.OpenFile(text, TFunctionsLibrary::kKindWorkbook, {}, {}, {}));
  EXPECT_TRUE(text.contains("/no/such/book.xlsx")) << text.toStdString();
  // The failed call has replaced the path with its message, so it is set again. The file exists,
  // so the next two failures come from the unknown kind 3 and from a code page that is not a
  // number.
  text = test::DataPath("book.xlsx");
  EXPECT_FALSE(library.OpenFile(text, 3, {}, {}, {}));
  text = test::DataPath("book.xlsx");
  EXPECT_FALSE(library.OpenFile(text, TFunctionsLibrary::kKindDelimitedText, ",", "\"", "abc"));
  QString cells = QStringLiteral("a");
  // AddRow puts its error message into the string that brought the cells.
  EXPECT_FALSE(library.AddRow(cells, "0", 0, {}));  // no new workbook open
  EXPECT_FALSE(cells.isEmpty());
  int count = 0;
  EXPECT_FALSE(library.GetRowCount(count, text));
}

}  // namespace
}  // namespace kp

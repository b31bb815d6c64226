/*
 * Checks how bytes opened as delimited text become the cells of a single sheet. Each test fills
 * TOpenOptions, opens a workbook from memory or from a file, and compares the cells of sheet 0.
 * The cases cover delimiters and quotes, code pages and byte order marks, and input read in small
 * blocks, where the result must not depend on the block size.
 */
#include "platform/spreadsheet/Workbook.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kp {
namespace {

// Gives one string per row, with "|" between cells. Each row is padded to the sheet's column
// count, so short rows show empty cells: "a,,c\n\n,e" has three columns and gives "a||c", "||" and
// "|e|".
QStringList Rows(const TWorkbook& book) {
  QStringList rows;
  const TSheet& sheet = book.Sheet(0);
  for (int row = 0; row < sheet.RowCount(); ++row) {
    QStringList cells;
    for (int col = 0; col < sheet.ColCount(); ++col) cells << book.CellValue(0, row, col).text;
    rows << cells.join('|');
  }
  return rows;
}

TEST(DelimitedTextTest, SplitsFieldsByDelimiterAndQuote) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QChar delimiter;
    QChar quote;
    QStringList rows;
  };
  // CR, LF and CRLF each end a row, unless they stand inside quotes, and a line break at the very
  // end adds no row. Inside a quoted field a doubled quote means one quote. A null QChar switches
  // the delimiter or the quote off, so its character is read as ordinary text.
  const Case cases[] = {
      {"quoted fields",
       "a,b\r\n\"c,d\",\"e\"\"f\"\n\"multi\nline\",\n",
       ',',
       '"',
       {"a|b", "c,d|e\"f", "multi\nline|"}},
      {"semicolons", "a;b,c\rd;e", ';', '"', {"a|b,c", "d|e"}},
      {"no quote character", "\"a\",b", ',', QChar(), {"\"a\"|b"}},
      {"single quotes", "'x,y',z", ',', '\'', {"x,y|z"}},
      {"no delimiter", "a,b\nc", QChar(), '"', {"a,b", "c"}},
      {"empty fields and rows", "a,,c\n\n,e", ',', '"', {"a||c", "||", "|e|"}},
      {"quote inside a field is text", "ab\"c,d", ',', '"', {"ab\"c|d"}},
  };
  for (const Case& c : cases) {
    TOpenOptions options;
    options.format = TSpreadsheetFormat::sfDelimitedText;
    options.text.delimiter = c.delimiter;
    options.text.quote = c.quote;
    TWorkbook book;
    ASSERT_TRUE(book.OpenData(c.bytes, options).IsOk()) << c.name;
    EXPECT_EQ(Rows(book), c.rows) << c.name;
  }
}

TEST(DelimitedTextTest, DecodesByEncodingAndByteOrderMark) {
  // Six Cyrillic letters, two bytes each in UTF-8. The code page 1251 case spells the same word
  // with one byte per letter.
  const QString privet = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
  // Little-endian UTF-16 behind its mark FF FE: the low byte goes first, so "N" becomes 4E 00.
  QByteArray utf16le("\xFF\xFE", 2);
  for (const QChar c : QStringLiteral("Name,1")) {
    utf16le.append(static_cast<char>(c.unicode() & 0xFF));
    utf16le.append(static_cast<char>(c.unicode() >> 8));
  }
  struct Case {
    const char* name;
    QByteArray bytes;
    int codePage;
    bool detect;
    QString first;
  };
  // The delimiter keeps its default, which splits "Name,1" at the comma. A UTF-8 mark is dropped
  // for code page 65001 even without detection, but under 1252 its three bytes are three
  // characters. With detection on, the UTF-16 mark wins over the given code page 1252.
  const Case cases[] = {
      {"UTF-8 mark skipped without detection", "\xEF\xBB\xBFName,1", 65001, false, "Name"},
      {"UTF-8 by default", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 0, false, privet},
      {"code page 1251", "\xCF\xF0\xE8\xE2\xE5\xF2", 1251, false, privet},
      {"UTF-16 found by its mark", utf16le, 1252, true, "Name"},
      {"a foreign mark is text without detection", "\xEF\xBB\xBFx", 1252, false,
       QString::fromUtf8("\xC3\xAF\xC2\xBB\xC2\xBFx")},
  };
  for (const Case& c : cases) {
    TOpenOptions options;
    options.format = TSpreadsheetFormat::sfDelimitedText;
    options.text.codePage = c.codePage;
    options.text.detectByteOrderMark = c.detect;
    TWorkbook book;
    ASSERT_TRUE(book.OpenData(c.bytes, options).IsOk()) << c.name;
    EXPECT_EQ(book.CellValue(0, 0, 0).text, c.first) << c.name;
  }

  // An unknown code page makes the open fail; there is no silent fallback to another encoding.
  TOpenOptions unknown;
  unknown.format = TSpreadsheetFormat::sfDelimitedText;
  unknown.text.codePage = 99999;
  TWorkbook book;
  EXPECT_FALSE(book.OpenData("a", unknown).IsOk());
}

// Read in pieces of any size, a text gives the cells it gives read whole, though a piece may
// end inside a character, between doubled quotes or between CR and LF.
TEST(DelimitedTextTest, PiecesOfAnySizeReadAsTheWholeText) {
  // Holds the spots where a cut does harm: characters of two, three and four UTF-8 bytes, a
  // doubled quote, and CRLF inside and outside quotes. In "z\r\r\n" the first CR ends the row and
  // the CRLF ends an empty one, so each copy gives four rows. The mark before "z" is not at the
  // start of the text and must stay a character, even when a block begins with it.
  const QString pattern = QString::fromUtf8(
      "\"a\"\"b\",\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n"
      "\"x\r\ny\",\xEF\xBB\xBFz\r\r\n,\"\"\n");
  const QString text = pattern + pattern + pattern;
  QStringList expected;
  for (int i = 0; i < 3; ++i)
    expected << QString::fromUtf8("a\"b|\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")
             << QString::fromUtf8("x\r\ny|\xEF\xBB\xBFz") << "|"
             << "|";
  // Three copies of four rows make 12; the last two hold only empty cells, which leaves 10.
  expected.resize(expected.size() - 2);  // rows without a cell after the last one are no rows

  QByteArray utf16le("\xFF\xFE", 2);
  for (const QChar c : text) {
    utf16le.append(static_cast<char>(c.unicode() & 0xFF));
    utf16le.append(static_cast<char>(c.unicode() >> 8));
  }
  struct Case {
    const char* name;
    QByteArray bytes;
    int codePage;
    bool checkRows;  // the whole read gives the expected rows
  };
  // The last case ends inside a three-byte character and has no fixed expectation. There the whole
  // read is only the reference for the reads in pieces.
  const Case cases[] = {
      {"UTF-8", "\xEF\xBB\xBF" + text.toUtf8(), 65001, true},
      {"UTF-16", utf16le, 1200, true},
      {"bytes that are no UTF-8", text.toUtf8() + "\xFF,x\xE2\x82", 65001, false},
  };
  for (const Case& c : cases) {
    // EXPECT_TRUE is used because ASSERT_TRUE returns without a value and would not compile in a
    // lambda that returns rows.
    const auto rowsRead = [&c](qint64 blockBytes) {
      TOpenOptions options;
      options.format = TSpreadsheetFormat::sfDelimitedText;
      options.text.codePage = c.codePage;
      options.text.blockBytes = blockBytes;
      TWorkbook book;
      EXPECT_TRUE(book.OpenData(c.bytes, options).IsOk()) << c.name;
      return Rows(book);
    };
    // One block of 1 MiB holds the whole text, so this read has no cuts.
    const QStringList whole = rowsRead(1 << 20);
    if (c.checkRows) {
      EXPECT_EQ(whole, expected) << c.name;
    }
    // Even the largest size is smaller than the text, and stepping by one byte moves the cuts
    // across its critical spots.
    for (qint64 blockBytes = 16; blockBytes <= 48; ++blockBytes)
      EXPECT_EQ(rowsRead(blockBytes), whole) << c.name << ", pieces of " << blockBytes;
  }
}

TEST(DelimitedTextTest, ReadsAFileAsOneSheetNamedAfterIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath("prices.csv");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("Code;Price\nX1;10\n");
  // Closing writes out the buffered text, which must be on disk before the workbook opens the
  // path.
  file.close();
  TOpenOptions options;
  options.format = TSpreadsheetFormat::sfDelimitedText;
  options.text.delimiter = ';';
  TWorkbook book;
  ASSERT_TRUE(book.Open(path, options).IsOk());
  EXPECT_EQ(book.SheetNames(), QStringList({"prices"}));
  EXPECT_EQ(book.CellValue(0, 1, 1).type, TCellType::ctText);  // text import: no numbers
  EXPECT_EQ(book.CellValue(0, 1, 1).text, "10");
  EXPECT_EQ(book.Sheet(0).RowCount(), 2);
}

}  // namespace
}  // namespace kp

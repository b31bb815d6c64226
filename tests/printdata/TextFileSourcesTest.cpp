/*
 * Runs small text sources through ImportData and compares the records they leave in the shared
 * context. Each import test sets up one source through the fixture, sets its quote character,
 * delimiter and row limits, calls Import for the error text (empty on success) and reads the
 * records back with Column, which joins a field's values with a bar, or with Text for one record.
 * Loops clear the settings' Items before they add the next source, so a reference from an earlier
 * AddFile must not be used after that. The sheet test calls ChooseSheet directly and imports
 * nothing.
 */
#include "PrintDataTestSupport.h"

#include "foundation/LangConst.h"
#include "model/data/DataFieldHelpers.h"
#include "printdata/CellReader.h"
#include "printdata/ImportData.h"
#include "printdata/TextFileSources.h"

namespace kp {
namespace {

const QString kDoubleQuote = QStringLiteral("\"");
const QString kSingleQuote = QStringLiteral("'");

class TextFileSourcesTest : public PrintDataTest {
 protected:
  // The settings own the source, and the caller changes the rest through the reference. Data
  // starts at row 2, so a test whose file has no headers line must set the rows back to 0.
  TImportDataSource& AddFile(const QString& path, const QString& quote) {
    TImportDataSource& source = AddSource(kinds->edtCSV, path);
    source.FieldsQuoteChar = quote;
    source.DataFirstRow = 2;
    return source;
  }
  QString Import() { return ImportData(context, 0, false); }
};

// With the double quote the spreadsheet reader takes the quoted field with its doubled quote
// as one field; with any other quote character the functions library reads the same file.
TEST_F(TextFileSourcesTest, TheQuoteCharacterChoosesTheReader) {
  fields->GetOrAddField(QStringLiteral("Qty"), QString(), ptInteger, fptTemplateVar);
  AddFile(Fixture("quoted.csv"), kDoubleQuote);
  ASSERT_EQ(Import(), "");
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(Column(QStringLiteral("Note")), "He said \"hi\", ok|plain");
  EXPECT_EQ(Column(QStringLiteral("Qty")), "3|0");
  EXPECT_EQ(Column(QStringLiteral("PrintQuantity")), "1|1");

  // Only the quote character changes between the two imports. The count is still 2 afterwards, so
  // an import replaces the earlier records and does not add to them.
  context.ImportSettings->Items.front()->FieldsQuoteChar = kSingleQuote;
  ASSERT_EQ(Import(), "");
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(Text(0, QStringLiteral("Note")), "\"He said \"\"hi\"\"");
  // The comma inside the double quotes now separates fields, so the text after it lands in Qty,
  // where an integer field turns it into 0.
  EXPECT_EQ(Text(0, QStringLiteral("Qty")), "0");  // the rest of the split quoted field
}

TEST_F(TextFileSourcesTest, RowLimitsAndTheHeadersRowInBothReaders) {
  struct Case {
    int first;
    int last;
    const char* codes;
  };
  // Rows count from 1 with the headers line included, so rows 2 to 3 hold the codes 1 and 2. A
  // last row before the first gives no records and no error, a last row of 0 sets no limit, and a
  // first row of 0 still leaves out the headers.
  const Case cases[] = {{2, 3, "1|2"}, {2, 1, ""}, {3, 0, "2|3|4"}, {0, 0, "1|2|3|4"}};
  for (const QString& quote : {kDoubleQuote, kSingleQuote}) {
    for (const Case& c : cases) {
      context.ImportSettings->Items.clear();
      TImportDataSource& source = AddFile(Fixture("five.csv"), quote);
      source.FieldsDelimiter = QStringLiteral(";");
      source.DataFirstRow = c.first;
      source.DataLastRow = c.last;
      ASSERT_EQ(Import(), "");
      EXPECT_EQ(Column(QStringLiteral("Code")), QLatin1String(c.codes))
          << quote.toStdString() << ' ' << c.first << '-' << c.last;
    }
  }
}

TEST_F(TextFileSourcesTest, ColumnsWithoutHeaderAreNamedAfterTheirPosition) {
  // The first header is blank, so its column is called Field 1, counted from 1, while the second
  // keeps its own name B.
  const QString file = WriteFile(QStringLiteral("blank.csv"), ",B\n1,2\n");
  for (const QString& quote : {kDoubleQuote, kSingleQuote}) {
    context.ImportSettings->Items.clear();
    AddFile(file, quote);
    ASSERT_EQ(Import(), "");
    ASSERT_EQ(Count(), 1) << quote.toStdString();
    EXPECT_EQ(Text(0, QStringLiteral("Field 1")), "1") << quote.toStdString();
    EXPECT_EQ(Text(0, QStringLiteral("B")), "2");
  }

  // No headers row: the configured data fields name the columns, and a column none of them
  // names is left out.
  context.ImportSettings->Items.clear();
  TImportDataSource& source =
      AddFile(WriteFile(QStringLiteral("three.csv"), "a,1,z\n"), kSingleQuote);
  source.HeadersRow = 0;
  // The row 2 set by AddFile would pass over the only line of this file.
  source.DataFirstRow = 0;
  for (const char* name : {"Name", "Price"})
    source.DataFields.push_back(
        CreateDataFieldProps(QString::fromLatin1(name), QString(), ptString, fptTemplateVar));
  ASSERT_EQ(Import(), "");
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(Text(0, QStringLiteral("Name")), "a");
  EXPECT_EQ(Text(0, QStringLiteral("Price")), "1");
  EXPECT_EQ(Text(0, QStringLiteral("Field 3")), "<none>");
  // Skipped columns are counted from 0, so the third column is index 2.
  EXPECT_EQ(source.FieldIndexesToSkip, std::vector<int>{2});
}

TEST_F(TextFileSourcesTest, FixedWidthFieldsCutEachLine) {
  // Characters around a number do not spoil it, and an empty entry between two commas gives no
  // width.
  EXPECT_EQ(ParseFieldWidths(QStringLiteral("5, 3 x,4")), (QList<int>{5, 3, 4}));
  EXPECT_EQ(ParseFieldWidths(QStringLiteral("\"7\",, 2")), (QList<int>{7, 2}));
  // In this mode the quote character's place carries the list of widths, and the delimiter text
  // below switches the mode on.
  TImportDataSource& source = AddFile(Fixture("fixed.txt"), QStringLiteral("5, 3 x,4"));
  source.FieldsDelimiter = QStringLiteral("<FieldLength>");
  source.HeadersRow = 0;
  source.DataFirstRow = 0;
  ASSERT_EQ(Import(), "");
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(Column(QStringLiteral("Field 1")), "ABCDE|AB");
  EXPECT_EQ(Column(QStringLiteral("Field 2")), "123|");
  EXPECT_EQ(Column(QStringLiteral("Field 3")), "WXYZ|");

  source.FieldsQuoteChar.clear();
  EXPECT_EQ(Import(), "");
  EXPECT_EQ(Count(), 0);
  source.ConnStr = TempPath(QStringLiteral("missing.txt"));
  // A width is given again, because without one the import above ended with no error and no
  // records, which would hide the missing file.
  source.FieldsQuoteChar = QStringLiteral("3");
  EXPECT_EQ(Import(), GetLangConst(QStringLiteral("cMsg253")) + QStringLiteral(" \"") +
                          source.ConnStr + QStringLiteral("\"."));
}

TEST_F(TextFileSourcesTest, InlineTextSplitsAtTheFirstCharacterOfTheDelimiter) {
  TImportDataSource& source = AddInlineCSV(QStringLiteral("A;B\n1;2\n"));
  source.FieldsDelimiter = QStringLiteral(";");
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("B")), "2");
  // For inline text ConnStr is the data itself. The fixed-width marker has no special meaning
  // here: its first character, the less-than sign, splits C<D into C and D.
  source.ConnStr = QStringLiteral("C<D\n3<4\n");
  source.FieldsDelimiter = QStringLiteral("<FieldLength>");
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("D")), "4");
}

TEST_F(TextFileSourcesTest, TheClipboardGivesReadyDataOnly) {
  auto clipboard = std::make_unique<FakeImportUserInteraction>();
  // The plain pointer is taken before ownership moves to objects, so the test can still change the
  // clipboard between imports.
  FakeImportUserInteraction* ui = clipboard.get();
  objects.UserInteraction(std::move(clipboard));
  AddSource(kinds->edtClipboard);
  EXPECT_EQ(Import(), GetLangConst(QStringLiteral("cMsg223")));

  // Only a JSON print request is read; the word ready elsewhere makes none.
  for (const char* text : {R"([{"Code":"1"}])", R"([{"Code":"1","Status":"already"}])",
                           "already printed", R"({"printData":"ready"})"}) {
    ui->clipboard = QString::fromUtf8(text);
    EXPECT_EQ(Import(), "") << text;
    EXPECT_EQ(Count(), 0) << text;
  }
  ui->clipboard =
      QStringLiteral(R"({"printData":{"source":"ready","data":[{"Code":"7"},{"Code":"8"}]}})");
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Code")), "7|8");
}

TEST_F(TextFileSourcesTest, TheSheetIsChosenWithoutAQuestionUnlessOneMayBeAsked) {
  const QStringList names = {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")};
  struct Case {
    const char* sheetName;
    int sheetNumber;
    bool mayAsk;
    TSheetChoice choice;
    int index;
  };
  // Expected indexes count from 0 and SelectedSheetNumber from 1, so s3 gives index 2 and number
  // 3. A number beyond the three sheets fails when no question is allowed and ends at the first
  // sheet when one is. An unknown name fails in either case, even beside a valid number.
  const Case cases[] = {
      {"s3", 0, false, TSheetChoice::Chosen, 2},   {"", 2, false, TSheetChoice::Chosen, 1},
      {"", 5, false, TSheetChoice::Failed, -1},    {"", 5, true, TSheetChoice::Chosen, 0},
      {"Nope", 1, true, TSheetChoice::Failed, -1},
  };
  for (const Case& c : cases) {
    TImportDataSource source;
    source.SheetName = QString::fromLatin1(c.sheetName);
    source.SheetNumber = c.sheetNumber;
    int index = -1;
    QString error;
    EXPECT_EQ(ChooseSheet(source, names, c.mayAsk, index, error), c.choice) << c.sheetName;
    EXPECT_EQ(index, c.index) << c.sheetName << c.sheetNumber;
    if (c.choice == TSheetChoice::Chosen) {
      EXPECT_EQ(source.SelectedSheetNumber, c.index + 1);
    }
  }
  TImportDataSource source;
  QString error;
  int index = 0;
  ChooseSheet(source, names, false, index, error);
  EXPECT_EQ(error, "Sheet selection is not supported when enableUI is not TRUE.");
  source.SheetName = QStringLiteral("Nope");
  ChooseSheet(source, names, true, index, error);
  EXPECT_TRUE(error.contains(QLatin1String("\"Nope\""))) << error.toStdString();
}

}  // namespace
}  // namespace kp

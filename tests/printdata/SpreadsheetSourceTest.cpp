// Spreadsheet sources of the office kind: the sheet choice, cell conversion by field type, cell
// addresses, pictures per record, empty-row detection, the readers chosen by the file's ending
// and the errors of damaged files. Workbooks are written by the test (libxlsxwriter and the
// spreadsheet layer's writers); the .xls comes from the spreadsheet tests' LibreOffice fixtures.
#include "PrintDataTestSupport.h"

#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "printdata/ImportData.h"

#include <QBuffer>
#include <QImage>

#include <xlsxwriter.h>

namespace kp {
namespace {

const QString kSpreadsheetFixtures = QStringLiteral(KP_TEST_DATA_DIR "/../../spreadsheet/data/");

QByteArray Png(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Three sheets: Products (formatted numbers, a date, Booleans), Prices and Notes.
bool WriteThreeSheetBook(const QString& path) {
  lxw_workbook* book = workbook_new(path.toUtf8().constData());
  if (!book) return false;
  lxw_format* thousands = workbook_add_format(book);
  format_set_num_format(thousands, "#,##0.00");
  lxw_format* scientific = workbook_add_format(book);
  format_set_num_format(scientific, "0.00E+00");
  lxw_format* date = workbook_add_format(book);
  format_set_num_format(date, "dd.mm.yyyy hh:mm");

  lxw_worksheet* products = workbook_add_worksheet(book, "Products");
  const char* headers[] = {"Name", "Price", "Big", "When", "Qty", "InStock"};
  for (int col = 0; col < 6; ++col) worksheet_write_string(products, 0, col, headers[col], nullptr);
  worksheet_write_string(products, 1, 0, "Apple", nullptr);
  worksheet_write_number(products, 1, 1, 1234.5, thousands);
  worksheet_write_number(products, 1, 2, 1.23e15, scientific);
  worksheet_write_number(products, 1, 3, 45322.5, date);  // 2024-01-31 12:00
  worksheet_write_number(products, 1, 4, 3.7, nullptr);
  worksheet_write_boolean(products, 1, 5, 1, nullptr);
  worksheet_write_string(products, 2, 0, "Pear", nullptr);
  worksheet_write_number(products, 2, 1, -0.5, thousands);
  worksheet_write_number(products, 2, 2, 12, nullptr);
  worksheet_write_number(products, 2, 4, -2.9, nullptr);  // no date: the When cell is empty
  worksheet_write_boolean(products, 2, 5, 0, nullptr);

  lxw_worksheet* prices = workbook_add_worksheet(book, "Prices");
  worksheet_write_string(prices, 0, 0, "Code", nullptr);
  worksheet_write_string(prices, 1, 0, "X1", nullptr);
  worksheet_write_string(prices, 2, 0, "X2", nullptr);
  lxw_worksheet* notes = workbook_add_worksheet(book, "Notes");
  worksheet_write_string(notes, 0, 0, "Note", nullptr);
  worksheet_write_string(notes, 1, 0, "Hello", nullptr);
  return workbook_close(book) == LXW_NO_ERROR;
}

class SpreadsheetSourceTest : public PrintDataTest {
 protected:
  void SetUp() override {
    PrintDataTest::SetUp();
    book = TempPath(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(WriteThreeSheetBook(book));
  }

  TImportDataSource& AddBook(const QString& path) {
    TImportDataSource& source = AddSource(kinds->edtOffice, path);
    source.HeadersRow = 1;
    source.DataFirstRow = 2;
    source.SheetNumber = 1;
    return source;
  }
  QString Import() { return ImportData(context, 0, false); }
  void Type(const char* name, TFieldDataType type) {
    fields->GetOrAddField(QString::fromLatin1(name), QString(), type, fptTemplateVar)
        ->SetFieldDataType(type);
  }
  // A one-sheet workbook of the rows, saved by the spreadsheet layer's writer.
  QString WriteRows(const QString& name, const std::vector<std::vector<TWriteCell>>& rows,
                    TSpreadsheetFormat format = TSpreadsheetFormat::sfXlsx,
                    const std::map<int, QByteArray>& images = {}) {
    TWorkbookWriter writer;
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto image = images.find(static_cast<int>(i));
      EXPECT_TRUE(writer
                      .AddRow(static_cast<int>(i), rows[i],
                              image == images.end() ? QByteArray() : image->second)
                      .IsOk());
    }
    const QString path = TempPath(name);
    EXPECT_TRUE(writer.SaveToFile(path, format).IsOk()) << path.toStdString();
    return path;
  }

  QString book;
};

TEST_F(SpreadsheetSourceTest, TheSheetIsChosenByNumberOrNameOrNotFound) {
  struct Case {
    int number;
    const char* name;
    const char* column;
    const char* values;
    int selected;
  };
  const Case cases[] = {
      {2, "", "Code", "X1|X2", 2},
      {3, "", "Note", "Hello", 3},
      {1, "prices", "Code", "X1|X2", 2},  // a name wins over the number, in any letter case
      {0, "NOTES", "Note", "Hello", 3},
  };
  for (const bool withoutFormats : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.column) + (withoutFormats ? " without formats" : ""));
      context.ImportSettings->Items.clear();
      TImportDataSource& source = AddBook(book);
      source.SheetNumber = c.number;
      source.SheetName = QString::fromLatin1(c.name);
      source.DoNotUseExcelFormatting = withoutFormats;
      ASSERT_EQ(Import(), "");
      EXPECT_EQ(Column(QString::fromLatin1(c.column)), QLatin1String(c.values));
      EXPECT_EQ(source.SelectedSheetNumber, c.selected);
      EXPECT_EQ(source.SheetCount, 3);
      EXPECT_EQ(source.SheetNamesLoadedFromSource,
                QStringList({QStringLiteral("Products"), QStringLiteral("Prices"),
                             QStringLiteral("Notes")}));
    }

    // A name that no sheet has is reported with the name, as the file's reader said nothing.
    context.ImportSettings->Items.clear();
    TImportDataSource& missing = AddBook(book);
    missing.SheetName = QStringLiteral("Stock");
    missing.DoNotUseExcelFormatting = withoutFormats;
    EXPECT_EQ(Import(),
              FormatLangText(GetLangConst(QStringLiteral("cMsg731")), {QStringLiteral("Stock")}));
    EXPECT_EQ(Count(), 0);

    // A number outside the sheets would ask, which an import without windows may not.
    context.ImportSettings->Items.clear();
    AddBook(book).SheetNumber = 5;
    EXPECT_EQ(Import(),
              QStringLiteral("Sheet selection is not supported when enableUI is not TRUE."));
  }
}

// With the formats a text field gets what the sheet shows, a number shown in exponent form
// written out; without them the plain value (in its own short form). Dates become yyyy-mm-dd
// without the time, and an empty date cell an empty text.
TEST_F(SpreadsheetSourceTest, CellsAreConvertedByTheFieldsType) {
  Type("When", ptDate);
  Type("Qty", ptInteger);
  Type("InStock", ptBoolean);
  struct Case {
    const char* field;
    const char* formatted;
    const char* plain;
  };
  const Case cases[] = {
      {"Name", "Apple|Pear", "Apple|Pear"},
      {"Price", "1,234.50|-0.50", "1234.5|-0.5"},
      {"Big", "1230000000000000|12", "1.23E+15|12"},
      {"When", "2024-01-31|", "2024-01-31|"},
      {"Qty", "3|-2", "3|-2"},
      {"InStock", "true|false", "true|false"},
  };
  for (const bool withoutFormats : {false, true}) {
    context.ImportSettings->Items.clear();
    AddBook(book).DoNotUseExcelFormatting = withoutFormats;
    ASSERT_EQ(Import(), "");
    ASSERT_EQ(Count(), 2);
    for (const Case& c : cases)
      EXPECT_EQ(Column(QString::fromLatin1(c.field)),
                QLatin1String(withoutFormats ? c.plain : c.formatted))
          << c.field << (withoutFormats ? " without formats" : "");
  }
}

TEST_F(SpreadsheetSourceTest, ACellAddressFillsEveryRecord) {
  Type("Price", ptFloat);
  TImportDataSource& source = AddBook(book);
  const auto addField = [&source](const char* name, const char* address) {
    auto field = std::make_unique<TFieldProps>();
    field->SetTemplateVarName(QString::fromLatin1(name));
    field->CellAddress = QString::fromLatin1(address);
    source.DataFields.push_back(std::move(field));
  };
  addField("Name", "");
  addField("First", " a2 ");
  addField("Price", "B2");  // a column's own field takes the one cell as well
  addField("Absolute", "$A$2");
  addField("RowZero", "A0");
  addField("Reversed", "2A");
  ASSERT_EQ(Import(), "");
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(Column(QStringLiteral("Name")), "Apple|Pear");
  EXPECT_EQ(Column(QStringLiteral("First")), "Apple|Apple");
  EXPECT_EQ(Column(QStringLiteral("Price")), "1234.5|1234.5");
  for (const char* ignored : {"Absolute", "RowZero", "Reversed"})
    EXPECT_EQ(Column(QString::fromLatin1(ignored)), "<none>|<none>") << ignored;
  EXPECT_EQ(Column(QStringLiteral("Big")), "<none>|<none>");  // no data field names it
}

TEST_F(SpreadsheetSourceTest, PicturesGoToTheRecordsOfTheirRows) {
  const QByteArray red = Png(4, 4, qRgb(255, 0, 0));
  const QByteArray blue = Png(6, 3, qRgb(0, 0, 255));
  std::vector<std::vector<TWriteCell>> rows = {{TWriteCell::Text(QStringLiteral("Code"))}};
  for (int i = 2; i <= 6; ++i) rows.push_back({TWriteCell::Text(QStringLiteral("R%1").arg(i))});
  // Rows 3 and 5 counted from 1.
  const QString path = WriteRows(QStringLiteral("pictures.xlsx"), rows, TSpreadsheetFormat::sfXlsx,
                                 {{2, red}, {4, blue}});
  TImportDataSource& source = AddBook(path);
  ASSERT_EQ(Import(), "");
  ASSERT_EQ(Column(QStringLiteral("Code")), "R2|R3|R4|R5|R6");
  TFieldProps* picture = fields->ExcelEmbeddedImage;
  const QByteArray* expected[] = {nullptr, &red, nullptr, &blue, nullptr};
  for (int i = 0; i < Count(); ++i) {
    const TDataRec& record = *context.PrintData->Items[static_cast<size_t>(i)];
    const QByteArray* binary = record.GetValueBinary(picture);
    ASSERT_NE(binary, nullptr) << "record " << i;  // every record has the field
    EXPECT_EQ(*binary, expected[i] ? *expected[i] : QByteArray()) << "record " << i;
  }
  EXPECT_EQ(std::count(source.DataFieldsLoadedFromSource.begin(),
                       source.DataFieldsLoadedFromSource.end(), picture),
            1);
}

TEST_F(SpreadsheetSourceTest, FourEmptyCellsEndTheData) {
  const auto row = [](std::initializer_list<const char*> texts) {
    std::vector<TWriteCell> cells;
    for (const char* text : texts) cells.push_back(TWriteCell::Text(QString::fromLatin1(text)));
    return cells;
  };
  struct Case {
    const char* name;
    std::vector<TWriteCell> third;
    bool detect;
    const char* codes;
  };
  const Case cases[] = {
      {"fifth cell only", row({"", "", "", "", "late"}), true, "a"},
      {"short blanks", row({"   ", " ", "", "  ", "late"}), true, "a"},
      // The row stays; the import's trimming empties its text afterwards.
      {"four blanks are text", row({"    ", "", "", "", ""}), true, "a||b"},
      {"detection off", row({"", "", "", "", "late"}), false, "a||b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = WriteRows(QStringLiteral("empty.xlsx"),
                                   {row({"Code", "B", "C", "D", "E"}), row({"a", "", "", "", ""}),
                                    c.third, row({"b", "", "", "", ""})});
    context.ImportSettings->Items.clear();
    AddBook(path).AutoDetectLastRowBasedOnEmptyFields = c.detect;
    ASSERT_EQ(Import(), "");
    EXPECT_EQ(Column(QStringLiteral("Code")), QLatin1String(c.codes));
  }
}

// The same rows as .xlsx and .ods, and LibreOffice's .xlsx, .ods and .xls of one workbook,
// give the same records. .ods (and any ending but .xlsx, .xlsm, .xlsb and .xls in lower case)
// is read through the functions library, which hands over the shown texts: a number in
// exponent form stays so and a date keeps its shown form.
TEST_F(SpreadsheetSourceTest, TheFormatsGiveTheSameRecords) {
  Type("Qty", ptInteger);
  Type("Price", ptFloat);
  const std::vector<std::vector<TWriteCell>> rows = {
      {TWriteCell::Text(QStringLiteral("Name")), TWriteCell::Text(QStringLiteral("Qty")),
       TWriteCell::Text(QStringLiteral("Price"))},
      {TWriteCell::Text(QStringLiteral("Apple")), TWriteCell::Integer(3), TWriteCell::Number(2.5)},
      {TWriteCell::Text(QStringLiteral("Pear & Co")), TWriteCell::Integer(-7),
       TWriteCell::Number(0.25)},
  };
  const QString written[] = {
      WriteRows(QStringLiteral("rows.xlsx"), rows),
      WriteRows(QStringLiteral("rows.ods"), rows, TSpreadsheetFormat::sfOds),
  };
  for (const QString& path : written) {
    SCOPED_TRACE(path.toStdString());
    context.ImportSettings->Items.clear();
    AddBook(path);
    ASSERT_EQ(Import(), "");
    EXPECT_EQ(Column(QStringLiteral("Name")), "Apple|Pear & Co");
    EXPECT_EQ(Column(QStringLiteral("Qty")), "3|-7");
    EXPECT_EQ(Column(QStringLiteral("Price")), "2.5|0.25");
  }

  const char* producerFiles[] = {"book.xlsx", "book.ods", "book.xls"};
  QStringList first;
  for (const char* name : producerFiles) {
    SCOPED_TRACE(name);
    context.ImportSettings->Items.clear();
    AddBook(kSpreadsheetFixtures + QLatin1String(name)).SheetName = QStringLiteral("Products");
    ASSERT_EQ(Import(), "");
    const QStringList columns = {Column(QStringLiteral("Name")), Column(QStringLiteral("Qty")),
                                 Column(QStringLiteral("Price"))};
    if (first.isEmpty())
      first = columns;
    else
      EXPECT_EQ(columns, first);
  }
  EXPECT_EQ(first[0], "Apple|Pear & Co|Merged|Two\nlines");

  // The ending decides the reader, in its letter case.
  struct Case {
    const char* name;
    const char* big;
  };
  const Case endings[] = {{"big.xlsx", "1230000000000000|12"}, {"big.XLSX", "1.23E+15|12"}};
  for (const Case& c : endings) {
    SCOPED_TRACE(c.name);
    const QString path = TempPath(QString::fromLatin1(c.name));
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(book, path));
    context.ImportSettings->Items.clear();
    AddBook(path);
    ASSERT_EQ(Import(), "");
    EXPECT_EQ(Column(QStringLiteral("Big")), QLatin1String(c.big));
  }
}

// A damaged file, or one that is not what its name says, is an error that names the file.
TEST_F(SpreadsheetSourceTest, ADamagedFileIsAnErrorNamingIt) {
  QByteArray cut = ReadBytes(book);
  cut.truncate(cut.size() / 2);
  QByteArray spoiled = ReadBytes(book);
  // Overwrite the middle of the package (inside the compressed parts).
  for (qsizetype i = spoiled.size() / 3; i < spoiled.size() / 3 + 200; ++i) spoiled[i] = 'x';
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"cut.xlsx", cut},
      {"spoiled.xlsx", spoiled},
      {"text.xlsx", "Name,Price\nApple,1\n"},
      {"text.xls", "Name,Price\nApple,1\n"},
      {"ole.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0')},
      {"text.ods", "Name,Price\nApple,1\n"},
      {"empty.xlsx", ""},
  };
  for (const bool withoutFormats : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withoutFormats ? " without formats" : ""));
      const QString path = WriteFile(QString::fromLatin1(c.name), c.bytes);
      context.ImportSettings->Items.clear();
      AddBook(path).DoNotUseExcelFormatting = withoutFormats;
      const QString error = Import();
      EXPECT_TRUE(error.contains(u'"' + path + u'"')) << error.toStdString();
      EXPECT_EQ(Count(), 0);
    }
  }
  context.ImportSettings->Items.clear();
  const QString missing = TempPath(QStringLiteral("missing.xlsx"));
  AddBook(missing);
  EXPECT_TRUE(Import().contains(u'"' + missing + u'"')) << Import().toStdString();
}

}  // namespace
}  // namespace kp

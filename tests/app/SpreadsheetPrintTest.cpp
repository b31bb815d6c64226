// The program from the command line printing a label whose import settings read a workbook:
// one PDF page per data row of the sheet; a damaged workbook ends no run abnormally and its
// error, naming the file, is in the log (the print itself goes on without the import's records).
#include "ProgramTestFixture.h"

#include "foundation/JsonHelpers.h"
#include "platform/spreadsheet/WorkbookWriter.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kp {
namespace {

// KP_SAMPLES_DIR has to be a string literal macro, since it is joined to the file name at compile
// time.
const QString kSpreadsheetSampleLabel = QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl");

class SpreadsheetPrintTest : public test::ProgramRunTest {
 protected:
  // A fatal failure inside a called function only leaves that function, so both calls are wrapped
  // to stop SetUp as well. The agreement is accepted after the base fixture has set itself up.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProgramRunTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(AcceptAgreement());
  }

  // The sample label with import settings of one office source reading the workbook.
  QString WriteLabel(const QString& workbook) const {
    QFile sample(kSpreadsheetSampleLabel);
    EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray bytes = sample.readAll();
    // Drops a UTF-8 byte order mark, so that the parser gets text that starts with the JSON
    // itself.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    Json label = Json::parse(bytes.toStdString());
    // Replaces the whole importSettings value of the sample. With the headers in row 1 and data
    // from row 2, a sheet of four rows gives three records.
    label["importSettings"] = {
        {"version", 2634},
        {"loadDataBeforePrinting", true},
        {"dataSources", Json::array({{{"version", 2634},
                                      {"source", "office"},
                                      {"connectionString", workbook.toStdString()},
                                      {"headersRow", 1},
                                      {"dataFirstRow", 2},
                                      {"sheetNumber", 1}}})}};
    const QString path = dir.path() + QStringLiteral("/label.ktpl");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(label.dump()));
    // The file's destructor closes and flushes it on return, so the label is complete on disk
    // before Print starts the program.
    return path;
  }

  test::TRun Print(const QString& label, const QString& pdf) const {
    return RunProgram({QStringLiteral("print"), QStringLiteral("--label"), label,
                       QStringLiteral("--printer"), QStringLiteral("printToPdf"),
                       QStringLiteral("--outputFile"), pdf, QStringLiteral("--dataFolder"), data},
                      RunEnvironment());
  }
};

TEST_F(SpreadsheetPrintTest, PrintsOnePagePerRowOfTheSheet) {
  TWorkbookWriter writer(QStringLiteral("Addresses"));
  const char* rows[][3] = {{"Name", "City", "Code"},
                           {"Ada Lovelace", "London", "KP-0001"},
                           {"Grace Hopper", "New York", "KP-0002"},
                           {"Alan Turing", "Wilmslow", "KP-0003"}};
  int number = 0;
  for (const auto& row : rows) {
    std::vector<TWriteCell> cells;
    for (const char* text : row) cells.push_back(TWriteCell::Text(QString::fromUtf8(text)));
    // Row numbers passed to the writer start at 0, while the label's import settings count from 1:
    // the header written as row 0 is headersRow 1.
    ASSERT_TRUE(writer.AddRow(number++, std::move(cells)).IsOk());
  }
  const QString workbook = dir.path() + QStringLiteral("/addresses.xlsx");
  ASSERT_TRUE(writer.SaveToFile(workbook, TSpreadsheetFormat::sfXlsx).IsOk());

  const QString pdf = dir.path() + QStringLiteral("/out.pdf");
  const test::TRun run = Print(WriteLabel(workbook), pdf);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList pages = PdfPageTexts(pdf);
  // Fatal, because the loop below indexes pages 0 to 2.
  ASSERT_EQ(pages.size(), 3);
  for (int i = 0; i < 3; ++i) {
    // Page i belongs to rows[i + 1], as rows[0] holds the headers: page 0 must show "Ada Lovelace"
    // and "KP-0001". The city column is not checked.
    EXPECT_TRUE(pages[i].contains(QString::fromUtf8(rows[i + 1][0]))) << pages[i].toStdString();
    EXPECT_TRUE(pages[i].contains(QString::fromUtf8(rows[i + 1][2]))) << pages[i].toStdString();
  }
}

TEST_F(SpreadsheetPrintTest, ADamagedWorkbookIsLoggedByName) {
  const QString workbook = dir.path() + QStringLiteral("/damaged.xlsx");
  QFile file(workbook);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The four bytes are the signature that starts a ZIP entry, so the file begins like a real
  // .xlsx, but only filler follows. The explicit length fixes how many bytes are taken.
  file.write(QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x'));
  // The QFile object lives until the end of the test, so without this call the program could find
  // bytes still waiting in its buffer.
  file.close();
  const QString pdf = dir.path() + QStringLiteral("/out.pdf");
  const test::TRun run = Print(WriteLabel(workbook), pdf);
  EXPECT_GE(run.exitCode, 0) << run.err.toStdString();
  // The data folder path is joined without a separator, so it has to end with one.
  QFile log(data + QStringLiteral("Logs/log.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The full path must stand in double quotes; the bare file name would not pass.
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(u'"' + workbook + u'"'));
}

}  // namespace
}  // namespace kp

// The program from the command line printing a label whose import settings read a workbook:
// one PDF page per data row of the sheet; a damaged workbook ends no run abnormally and its
// error, naming the file, is in the log (the print itself goes on without the import's records).
#include "foundation/JsonHelpers.h"
#include "platform/spreadsheet/WorkbookWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <poppler-qt6.h>

#include <gtest/gtest.h>

#include <memory>

namespace kp {
namespace {

const QString kSpreadsheetSampleLabel = QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl");

struct TPrintRun {
  int exitCode = -1;
  QString err;
};

class SpreadsheetPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    data = dir.path() + QStringLiteral("/data/");
    runtime = dir.path() + QStringLiteral("/run");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile config(data + QStringLiteral("config.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"iAgreeToTheEULA": true})");
  }

  // The sample label with import settings of one office source reading the workbook.
  QString WriteLabel(const QString& workbook) const {
    QFile sample(kSpreadsheetSampleLabel);
    EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray bytes = sample.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    Json label = Json::parse(bytes.toStdString());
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
    return path;
  }

  TPrintRun Print(const QString& label, const QString& pdf) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/xdg"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(KP_PROGRAM),
                  {QStringLiteral("print"), QStringLiteral("--label"), label,
                   QStringLiteral("--printer"), QStringLiteral("printToPdf"),
                   QStringLiteral("--outputFile"), pdf, QStringLiteral("--dataFolder"), data});
    TPrintRun run;
    if (!process.waitForFinished(120000)) {
      process.kill();
      process.waitForFinished();
      return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
  }

  static QStringList PrintedPageTexts(const QString& file) {
    QStringList texts;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file);
    if (!document) return texts;
    for (int i = 0; i < document->numPages(); ++i)
      texts << document->page(i)->text(QRectF()).simplified();
    return texts;
  }

  QTemporaryDir dir;
  QString data;
  QString runtime;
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
    ASSERT_TRUE(writer.AddRow(number++, std::move(cells)).IsOk());
  }
  const QString workbook = dir.path() + QStringLiteral("/addresses.xlsx");
  ASSERT_TRUE(writer.SaveToFile(workbook, TSpreadsheetFormat::sfXlsx).IsOk());

  const QString pdf = dir.path() + QStringLiteral("/out.pdf");
  const TPrintRun run = Print(WriteLabel(workbook), pdf);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QStringList pages = PrintedPageTexts(pdf);
  ASSERT_EQ(pages.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(pages[i].contains(QString::fromUtf8(rows[i + 1][0]))) << pages[i].toStdString();
    EXPECT_TRUE(pages[i].contains(QString::fromUtf8(rows[i + 1][2]))) << pages[i].toStdString();
  }
}

TEST_F(SpreadsheetPrintTest, ADamagedWorkbookIsLoggedByName) {
  const QString workbook = dir.path() + QStringLiteral("/damaged.xlsx");
  QFile file(workbook);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray("PK\x03\x04", 4) + QByteArray(100, 'x'));
  file.close();
  const QString pdf = dir.path() + QStringLiteral("/out.pdf");
  const TPrintRun run = Print(WriteLabel(workbook), pdf);
  EXPECT_GE(run.exitCode, 0) << run.err.toStdString();
  QFile log(data + QStringLiteral("Logs/log.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(u'"' + workbook + u'"'));
}

}  // namespace
}  // namespace kp

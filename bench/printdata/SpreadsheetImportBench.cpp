// Importing a workbook of N rows (default 100,000) through the office kind and a CSV file of
// 10 × N rows (default 1,000,000) through the CSV kind: rows per second and the process's peak
// resident memory. The files are made by a process of their own first, and each import runs in
// a process of its own, so that each peak is the import's own.
// Usage: kp_spreadsheet_import_bench [xlsx|csv|both] [workbook rows]
#include "common/ProcessMeasure.h"
#include "model/settings/AppSettings.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportData.h"
#include "support/TestCoreObjects.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kp {
namespace {

// Compares importing a workbook with importing a CSV file of ten times as many rows, both holding
// the same four columns. main queues one run that writes the chosen files and then one import run
// for each, all in child processes that find the files through the shared folder path. Each import
// builds a fresh set of core objects, describes the file as a single data source, and reports time
// and peak memory. It succeeds only if every row written comes back.
const char* const kCities[] = {"Oslo", "Lisbon", "Porto", "Bergen", "Turku", "Gent"};

// Rows count from 0 and the header has the first, so record i is row i + 1. The price repeats
// every 400 rows, running from 1 to 100.75, and the EAN grows by one a row.
bool WriteXlsx(const QString& path, int rows) {
  TWorkbookWriter writer;
  writer.AddRow(
      0, {TWriteCell::Text(QStringLiteral("Code")), TWriteCell::Text(QStringLiteral("City")),
          TWriteCell::Text(QStringLiteral("Price")), TWriteCell::Text(QStringLiteral("EAN"))});
  for (int i = 0; i < rows; ++i)
    writer.AddRow(i + 1, {TWriteCell::Text(u'A' + QString::number(i)),
                          TWriteCell::Text(QString::fromLatin1(kCities[i % 6])),
                          TWriteCell::Number(1 + (i % 400) * 0.25),
                          TWriteCell::Integer(5901234000000LL + i)});
  return writer.SaveToFile(path, TSpreadsheetFormat::sfXlsx).IsOk();
}

// Written a row at a time, so that writing it adds nothing to the peak.
bool WriteCsv(const QString& path, int rows) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write("Code,City,Price,EAN\n");
  for (int i = 0; i < rows; ++i)
    file.write('A' + QByteArray::number(i) + ',' + kCities[i % 6] + ',' +
               QByteArray::number(1 + (i % 400) * 0.25, 'f', 2) + ',' +
               QByteArray::number(5901234000000LL + i) + '\n');
  return true;
}

// Writing and importing happen in different processes, and both get the file's name from here.
QString DataPath(const QString& folder, bool xlsx) {
  return folder + (xlsx ? QStringLiteral("/data.xlsx") : QStringLiteral("/data.csv"));
}

int Write(const QString& folder, bool xlsx, int rows) {
  const QString path = DataPath(folder, xlsx);
  if (xlsx ? WriteXlsx(path, rows) : WriteCsv(path, rows)) return 0;
  std::printf("cannot write %s\n", qPrintable(path));
  return 1;
}

int Run(const QString& folder, bool xlsx, int rows) {
  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TAppSettings& settings = objects.Settings();
  settings.ProgramVersion = 2634;
  settings.Locations.Folders.Data = dir.path() + u'/';
  settings.InitDefaultLocations();
  objects.Fields();
  objects.Tables();
  objects.FormulaFunctions();
  TAllImportSettingsTypesMain& kinds = objects.ImportSettingsTypes();

  const QString path = DataPath(folder, xlsx);
  const qint64 fileSize = QFile(path).size();
  double peakBefore = 0;
  double before = 0;
  // The baseline comes after the core objects are set up, so the figure printed in brackets
  // includes them.
  bench::Memory(peakBefore, before);

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  double peak = 0;
  double after = 0;
  int count = 0;
  QString error;
  {
    // The context lives only in this block, so the row count and the memory have to be read before
    // it closes. The clock is read after it, which puts freeing the rows into the measured time.
    TImportContext context;
    auto& items = context.ImportSettings->Items;
    items.push_back(std::make_unique<TImportDataSource>(context.ImportSettings.get()));
    TImportDataSource& source = *items.back();
    source.SetImportSettingsType(xlsx ? kinds.edtOffice : kinds.edtCSV);
    source.InitEncodingID();
    source.ConnStr = path;
    // Both kinds of file have the column names in row 1, so the data starts at row 2.
    source.HeadersRow = 1;
    source.DataFirstRow = 2;
    if (!xlsx) source.FieldsQuoteChar = QStringLiteral("\"");
    error = ImportData(context, 0, false);
    count = context.PrintData->Count();
    bench::Memory(peak, after);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!error.isEmpty()) std::printf("error: %s\n", qPrintable(error));
  std::printf(
      "%-4s %d rows from %.1f MB: %.2f s, %.0f rows/s, peak memory %.0f MiB (%.0f MiB before)\n",
      xlsx ? "XLSX" : "CSV", count, fileSize / 1e6, seconds, count / seconds, peak, before);
  // rows is the number written for this kind, so a short or long import counts as a failure even
  // without an error text.
  return error.isEmpty() && count == rows ? 0 : 1;
}

}  // namespace
}  // namespace kp

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const char* only = argc > 1 ? argv[1] : "both";
  const int rows = argc > 2 ? std::atoi(argv[2]) : 100000;
  // Each file is left out only when the other is named: csv clears this flag, xlsx clears the
  // next, and both or any other word leaves the two set.
  const bool xlsx = std::strcmp(only, "csv") != 0;
  const bool csv = std::strcmp(only, "xlsx") != 0;
  QTemporaryDir dir;
  const QString folder = dir.path();
  std::vector<std::function<int()>> runs;
  // Adds up the results of the two writes, so either one failing makes the run fail. It has to
  // come before the imports that read the files.
  runs.push_back([&] {
    return (xlsx ? kp::Write(folder, true, rows) : 0) +
           (csv ? kp::Write(folder, false, rows * 10) : 0);
  });
  if (xlsx) runs.push_back([&] { return kp::Run(folder, true, rows); });
  // The factor must match the one used for writing: with the default of 100000, both use 1000000
  // CSV rows.
  if (csv) runs.push_back([&] { return kp::Run(folder, false, rows * 10); });
  return kp::bench::RunEachInChild(runs) == 0 ? 0 : 1;
}

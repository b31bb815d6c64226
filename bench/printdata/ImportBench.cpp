// Importing N records (default 1,000,000) from a CSV file (about 30 bytes a row) and from a JSON
// file of record objects, and N / 10 rows from an .xlsx workbook, through the import of a
// label's data sources: rows per second, the process's peak memory and what the records still
// take afterwards. The files are written by a process of their own first, and each import runs
// in a process of its own, so that each peak is the import's own.
// Usage: kp_import_bench [csv|json|xlsx|all] [N]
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

// Measures how fast generated files are imported and how much memory that takes. main first queues
// a run that writes a file for each chosen kind, then one run per kind that imports its file, and
// has each run carried out in a child process. The runs share only the folder path, the kind and
// the record count, so DataPath and Rows must give the writer and the importer the same answers. A
// run returns 0 on success, and main turns the combined result into its exit code.
enum class TKind { Csv, Json, Xlsx };

// Row i takes entry i % 6 in each writer, so the array's length and that divisor must change
// together.
const char* const kCities[] = {"Oslo", "Lisbon", "Porto", "Bergen", "Turku", "Gent"};

// Text files are written a row at a time.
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

// The separator goes before each object but the first, so the array stays valid JSON for any row
// count, including none. Qty is written unquoted, as a number from 1 to 9.
bool WriteJson(const QString& path, int rows) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write("[\n");
  for (int i = 0; i < rows; ++i)
    file.write((i > 0 ? ",\n" : "") +
               ("{\"Code\":\"A" + QByteArray::number(i) + "\",\"City\":\"" + kCities[i % 6] +
                "\",\"Qty\":" + QByteArray::number(i % 9 + 1) + '}'));
  file.write("\n]\n");
  return true;
}

// The header takes row 0, so record i goes to row i + 1. Prices and EANs are numeric cells, while
// codes and cities are text.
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

const char* Name(TKind kind) {
  return kind == TKind::Csv ? "CSV" : kind == TKind::Json ? "JSON" : "XLSX";
}

QString DataPath(const QString& folder, TKind kind) {
  return folder + (kind == TKind::Csv    ? QStringLiteral("/data.csv")
                   : kind == TKind::Json ? QStringLiteral("/data.json")
                                         : QStringLiteral("/data.xlsx"));
}

// Integer division: 1000000 records give 100000 workbook rows, and 25 give 2. Run checks its count
// against the same figure.
int Rows(TKind kind, int records) { return kind == TKind::Xlsx ? records / 10 : records; }

int Write(const QString& folder, TKind kind, int records) {
  const QString path = DataPath(folder, kind);
  const int rows = Rows(kind, records);
  const bool written = kind == TKind::Csv    ? WriteCsv(path, rows)
                       : kind == TKind::Json ? WriteJson(path, rows)
                                             : WriteXlsx(path, rows);
  if (written) return 0;
  std::printf("cannot write %s\n", qPrintable(path));
  return 1;
}

int Run(const QString& folder, TKind kind, int records) {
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

  const QString path = DataPath(folder, kind);
  const qint64 fileSize = QFile(path).size();
  double peakBefore = 0;
  double before = 0;
  // Taken after the settings and fields are set up, so that the difference to the later reading
  // leaves them out.
  bench::Memory(peakBefore, before);

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  double peak = 0;
  double after = 0;
  int count = 0;
  QString error;
  {
    TImportContext context;
    auto& items = context.ImportSettings->Items;
    // The list owns the source, which is given a plain pointer to the settings that hold it.
    items.push_back(std::make_unique<TImportDataSource>(context.ImportSettings.get()));
    TImportDataSource& source = *items.back();
    source.SetImportSettingsType(kind == TKind::Csv    ? kinds.edtCSV
                                 : kind == TKind::Json ? kinds.edtJSON
                                                       : kinds.edtOffice);
    source.InitEncodingID();
    source.ConnStr = path;
    // The CSV file and the workbook carry the field names in row 1 and data from row 2; the JSON
    // objects name their own fields.
    if (kind != TKind::Json) {
      source.HeadersRow = 1;
      source.DataFirstRow = 2;
    }
    error = ImportData(context, 0, false);
    count = context.PrintData->Count();
    // Read while the context still holds the imported records; after the block they would no
    // longer count as memory in use.
    bench::Memory(peak, after);
  }
  // The block has ended by now, so the time includes destroying the context as well as the import.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!error.isEmpty()) std::printf("error: %s\n", qPrintable(error));
  std::printf(
      "%-4s %d records from %.1f MB: %.2f s, %.0f records/s, peak memory %.0f MiB "
      "(%.0f MiB before), records %.0f MiB\n",
      Name(kind), count, fileSize / 1e6, seconds, count / seconds, peak, before, after - before);
  // An import that reports no error still fails if it yields a different number of records than
  // were written.
  return error.isEmpty() && count == Rows(kind, records) ? 0 : 1;
}

}  // namespace
}  // namespace kp

int main(int argc, char** argv) {
  using kp::TKind;
  // Line buffering sends out each result at its newline, even when the output goes to a pipe or a
  // file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const char* only = argc > 1 ? argv[1] : "all";
  const int records = argc > 2 ? std::atoi(argv[2]) : 1000000;
  std::vector<TKind> kinds;
  if (std::strcmp(only, "csv") == 0)
    kinds = {TKind::Csv};
  else if (std::strcmp(only, "json") == 0)
    kinds = {TKind::Json};
  else if (std::strcmp(only, "xlsx") == 0)
    kinds = {TKind::Xlsx};
  else
    kinds = {TKind::Csv, TKind::Json, TKind::Xlsx};
  QTemporaryDir dir;
  const QString folder = dir.path();
  std::vector<std::function<int()>> runs;
  // Must stay first in the list, since the imports read the files it writes. A file that cannot be
  // written adds 1 to the result, and the remaining kinds are still tried.
  runs.push_back([&] {
    int failures = 0;
    for (TKind kind : kinds) failures += kp::Write(folder, kind, records);
    return failures;
  });
  // kind is copied because the loop variable is gone when the run starts; folder and records live
  // until main ends.
  for (TKind kind : kinds) runs.push_back([&, kind] { return kp::Run(folder, kind, records); });
  return kp::bench::RunEachInChild(runs) == 0 ? 0 : 1;
}

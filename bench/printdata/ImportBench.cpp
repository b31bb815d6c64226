// Importing N records (default 1,000,000) from a CSV file (about 30 bytes a row) and from a JSON
// file of record objects through the import of a label's data sources: rows per second, the
// process's peak memory and what the records still take afterwards. Without a kind named, each
// import runs in a process of its own so that each peak is its own.
// Usage: kp_import_bench [csv|json|both] [N]
#include "common/ProcessMeasure.h"
#include "model/settings/AppSettings.h"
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

const char* const kCities[] = {"Oslo", "Lisbon", "Porto", "Bergen", "Turku", "Gent"};

// The file is written a row at a time, so that writing it adds nothing to the peak.
void WriteCsv(QFile& file, int rows) {
  file.write("Code,City,Price,EAN\n");
  for (int i = 0; i < rows; ++i)
    file.write('A' + QByteArray::number(i) + ',' + kCities[i % 6] + ',' +
               QByteArray::number(1 + (i % 400) * 0.25, 'f', 2) + ',' +
               QByteArray::number(5901234000000LL + i) + '\n');
}

void WriteJson(QFile& file, int rows) {
  file.write("[\n");
  for (int i = 0; i < rows; ++i)
    file.write((i > 0 ? ",\n" : "") +
               ("{\"Code\":\"A" + QByteArray::number(i) + "\",\"City\":\"" + kCities[i % 6] +
                "\",\"Qty\":" + QByteArray::number(i % 9 + 1) + '}'));
  file.write("\n]\n");
}

int Run(bool csv, int rows) {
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

  const QString path =
      dir.path() + (csv ? QStringLiteral("/data.csv") : QStringLiteral("/data.json"));
  qint64 fileSize = 0;
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    if (csv)
      WriteCsv(file, rows);
    else
      WriteJson(file, rows);
    fileSize = file.size();
  }
  double peakBefore = 0;
  double before = 0;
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
    items.push_back(std::make_unique<TImportDataSource>(context.ImportSettings.get()));
    TImportDataSource& source = *items.back();
    source.SetImportSettingsType(csv ? kinds.edtCSV : kinds.edtJSON);
    source.InitEncodingID();
    source.ConnStr = path;
    if (csv) {
      source.HeadersRow = 1;
      source.DataFirstRow = 2;
    }
    error = ImportData(context, 0, false);
    count = context.PrintData->Count();
    bench::Memory(peak, after);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!error.isEmpty()) std::printf("error: %s\n", qPrintable(error));
  std::printf(
      "%-4s %d records from %.1f MB: %.2f s, %.0f records/s, peak memory %.0f MiB "
      "(%.0f MiB before), records %.0f MiB\n",
      csv ? "CSV" : "JSON", count, fileSize / 1e6, seconds, count / seconds, peak, before,
      after - before);

  return error.isEmpty() ? 0 : 1;
}

}  // namespace
}  // namespace kp

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const char* only = argc > 1 ? argv[1] : "";
  const int rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
  // One kind named: run here, so that heaptrack or /usr/bin/time -v see the import.
  if (std::strcmp(only, "csv") == 0 || std::strcmp(only, "json") == 0)
    return kp::Run(std::strcmp(only, "csv") == 0, rows);
  const int failures = kp::bench::RunEachInChild(
      {[rows] { return kp::Run(true, rows); }, [rows] { return kp::Run(false, rows); }});
  return failures == 0 ? 0 : 1;
}

// A print-data grid over N records (default 1,000,000) with F frozen columns (default 2): the
// time to open it (build the table and paint it), to scroll to the last record, to sort by a
// text column and by a number column, to search, to mark every second record, to filter by a
// condition and to export the marked records to .xlsx, and the process's peak memory, with and
// without the records. Usage: kp_grid_bench [N [F]]
#include "common/ProcessMeasure.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/settings/GridSettings.h"
#include "printdata/PrintDataExport.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kp {
namespace {

const char* const kCities[] = {"Oslo", "Lisbon", "Porto", "Bergen", "Turku", "Gent"};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* step, double seconds) {
  double peak = 0, current = 0;
  bench::Memory(peak, current);
  std::printf("%-28s %8.3f s   peak %7.1f MiB   now %7.1f MiB\n", step, seconds, peak, current);
}

void Paint(TKestrelpadGrid& grid) {
  grid.viewport()->repaint();
  QApplication::processEvents();
}

int Run(int count, int frozenColumns) {
  TAllFieldsMain allFields;
  TModelContext context = ModelContext();
  context.AllFields = &allFields;
  InstallModelContext(context);

  TFieldProps code, city, qty;
  code.FieldName = QStringLiteral("Code");
  code.SetTemplateVarName(code.FieldName);
  city.FieldName = QStringLiteral("City");
  city.SetTemplateVarName(city.FieldName);
  qty.FieldName = QStringLiteral("Qty");
  qty.SetTemplateVarName(qty.FieldName);
  qty.SetFieldDataType(ptInteger);
  const std::vector<TFieldProps*> fields = {allFields.IsSelectedForPrint, &code, &city, &qty,
                                            allFields.PrintQuantity};

  auto start = std::chrono::steady_clock::now();
  TDataRecords records;
  records.Items.reserve(count);
  for (int i = 0; i < count; ++i) {
    auto record = std::make_unique<TDataRec>();
    record->FieldsValues.reserve(4);
    // Codes in a scrambled order, so that sorting has work to do.
    const int scrambled = int((qint64(i) * 7919) % count);
    record->SetValue(&code, QStringLiteral("A%1").arg(scrambled, 7, 10, QLatin1Char('0')));
    record->SetValue(&city, QString::fromLatin1(kCities[i % 6]));
    record->SetValue(&qty, qint64(count - i));
    record->SetValue(allFields.PrintQuantity, QStringLiteral("1"));
    record->RecordIndex = i + 1;
    records.Items.push_back(std::move(record));
  }
  Report("records made (not the grid)", Seconds(start));

  TGridSettings settings;
  settings.FrozenCols = frozenColumns;
  TKestrelpadGrid grid;
  grid.resize(1000, 700);
  start = std::chrono::steady_clock::now();
  grid.CreatePrintDataTable(&records, fields, false, false, &settings);
  grid.show();
  Paint(grid);
  Report("open", Seconds(start));

  start = std::chrono::steady_clock::now();
  grid.scrollToBottom();
  grid.SetFocusedCell(2, grid.RowCount() - 1);
  Paint(grid);
  Report("scroll to the end", Seconds(start));

  start = std::chrono::steady_clock::now();
  grid.FilterModel()->sort(2, Qt::AscendingOrder);
  Paint(grid);
  Report("sort by Code (text)", Seconds(start));

  start = std::chrono::steady_clock::now();
  grid.FilterModel()->sort(4, Qt::AscendingOrder);
  Paint(grid);
  Report("sort by Qty (number)", Seconds(start));

  start = std::chrono::steady_clock::now();
  grid.SearchAllColumns(QStringLiteral("A00012"), nullptr, false);
  Paint(grid);
  Report("quick search", Seconds(start));
  std::printf("rows shown by the search: %d\n", grid.RowCount() - 1);
  grid.ClearFilter();

  // Marking every second record as the range command does: the records in grid order.
  start = std::chrono::steady_clock::now();
  const std::vector<TDataRec*> inOrder = grid.RecordsInGridOrder();
  for (TDataRec* record : inOrder) record->SelectedForPrint = record->RecordIndex % 2 == 1;
  int marked = 0;
  for (const TDataRec* record : inOrder) marked += record->SelectedForPrint ? 1 : 0;
  Report("mark and count in grid order", Seconds(start));

  start = std::chrono::steady_clock::now();
  grid.SetFilterConditions({{4, gftLargerThan, QString::number(count / 2)}});
  Paint(grid);
  Report("filter Qty > N/2", Seconds(start));
  grid.ClearFilter();

  start = std::chrono::steady_clock::now();
  TDataRecords exported;
  for (const auto& record : records.Items) {
    if (!record->SelectedForPrint) continue;
    auto copy = std::make_unique<TDataRec>();
    copy->Assign(record.get());
    exported.Items.push_back(std::move(copy));
  }
  const QString file = QDir::tempPath() + QStringLiteral("/kp_grid_bench.xlsx");
  const QString error = ExportToSpreadsheet(exported, file, {});
  Report("export the marked to .xlsx", Seconds(start));
  std::printf("marked %d, exported %s\n", marked, error.isEmpty() ? "fine" : qPrintable(error));
  QFile::remove(file);

  const bool sorted = grid.GetRealRowFromDisplayRow(1) >= 1;
  InstallModelContext(TModelContext());
  return sorted ? 0 : 1;
}

}  // namespace
}  // namespace kp

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int frozenColumns = argc > 2 ? std::atoi(argv[2]) : 2;
  if (count <= 0 || frozenColumns < 0) {
    std::fprintf(stderr, "usage: kp_grid_bench [N [F]]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::printf("print-data grid over %d records, %d frozen columns\n", count, frozenColumns);
  return kp::Run(count, frozenColumns);
}

// A print-data grid over N records (default 1,000,000) with F frozen columns (default 2): the
// time to open it (build the table and paint it), to scroll to the last record and to sort by a
// text column and by a number column, and the process's peak memory, with and without the
// records. Usage: kp_grid_bench [N [F]]
#include "common/ProcessMeasure.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/settings/GridSettings.h"

#include <QApplication>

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

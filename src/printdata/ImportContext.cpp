/*
 * Creates the parts of a load's context as empty objects and finds the data source that
 * DataSourceIndex selects.
 */
#include "printdata/ImportContext.h"

namespace kp {

TImportContext::TImportContext()
    : ImportSettings(std::make_unique<TImportSettings>()),
      PrintData(std::make_unique<TDataRecords>()),
      LoadHistory(std::make_unique<TDataLoadHistory>()),
      GridState(std::make_unique<TGridState>()) {}

TImportDataSource* TImportContext::GetDataSource() const {
  const auto& items = ImportSettings->Items;
  if (DataSourceIndex < 0) return items.empty() ? nullptr : items.front().get();
  // With two sources, index 1 gives the second and index 2 gives null.
  if (DataSourceIndex >= static_cast<int>(items.size())) return nullptr;
  return items[static_cast<size_t>(DataSourceIndex)].get();
}

}  // namespace kp

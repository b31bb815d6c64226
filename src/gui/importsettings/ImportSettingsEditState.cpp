/*
 * Turns the stored index into a data source, treating missing settings or an index outside the
 * list as no source, so callers need only test for -1 or null.
 */
#include "gui/importsettings/ImportSettingsEditState.h"

#include "printdata/ImportSettings.h"

namespace kp {

int TImportSettingsEditState::GetCurrentDataSourceIndex() const {
  if (ImportSettings == nullptr) return -1;
  const int count = static_cast<int>(ImportSettings->Items.size());
  return CurrentImportSettingsIndex >= 0 && CurrentImportSettingsIndex < count
             ? CurrentImportSettingsIndex
             : -1;
}

TImportDataSource* TImportSettingsEditState::GetCurrentDataSource() const {
  const int index = GetCurrentDataSourceIndex();
  return index < 0 ? nullptr : ImportSettings->Items[index].get();
}

}  // namespace kp

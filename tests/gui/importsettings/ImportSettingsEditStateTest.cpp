/*
 * Checks that an edit state with index 0, over settings to which no data source was added, reports
 * index -1 and a null source.
 */
#include "gui/importsettings/ImportSettingsEditState.h"

#include "printdata/ImportSettings.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

TEST(ImportSettingsEditStateTest, TheCurrentSourceIsNoneOutsideTheList) {
  TImportSettings settings;
  TImportSettingsEditState state;
  state.ImportSettings = &settings;
  state.CurrentImportSettingsIndex = 0;
  EXPECT_EQ(state.GetCurrentDataSourceIndex(), -1);
  EXPECT_EQ(state.GetCurrentDataSource(), nullptr);
}

}  // namespace
}  // namespace kp

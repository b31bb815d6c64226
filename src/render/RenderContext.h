// The render layer's seams that the print layer fills in: the print settings a label gets, and
// the fields and the number of data sources of a label's import settings. The program's context
// installs them (a test's helper the ones it needs); the routines of PrintTargetSettings.h and
// VisualLabel.h read them.
#pragma once

#include <functional>
#include <memory>

namespace kp {

class ILabelImportSettings;
class TDataFieldList;
class TPrintTargetSettings;
class TVisualLabel;

using TPrintTargetSettingsFactory =
    std::function<std::unique_ptr<TPrintTargetSettings>(TVisualLabel* owner)>;
// Fills the list with the fields of a label's import settings.
using TImportSettingsFieldsProvider =
    std::function<void(const ILabelImportSettings& settings, TDataFieldList& fields)>;
// The number of data sources of a label's import settings.
using TImportSettingsDataSourceCounter = std::function<int(const ILabelImportSettings& settings)>;

// Each may be empty: labels then get the plain print target settings, no import settings
// fields and no data sources.
struct TRenderContext {
  TPrintTargetSettingsFactory PrintTargetSettingsFactory;
  TImportSettingsFieldsProvider ImportSettingsFieldsProvider;
  TImportSettingsDataSourceCounter ImportSettingsDataSourceCounter;
};

// Installed before other threads start and not replaced while they run (the program at
// start-up and exit, a test in its set-up and tear-down), so it is read without a lock.
const TRenderContext& RenderContext();
void InstallRenderContext(const TRenderContext& context);

}  // namespace kp

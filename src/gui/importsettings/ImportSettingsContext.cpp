/*
 * Holds one process-wide set of hooks, empty until installed; an install replaces the whole set
 * and readers get a reference.
 */
#include "gui/importsettings/ImportSettingsContext.h"

namespace kp {

namespace {

TImportSettingsContext& Installed() {
  static TImportSettingsContext context;
  return context;
}

}  // namespace

const TImportSettingsContext& ImportSettingsContext() { return Installed(); }

void InstallImportSettingsContext(const TImportSettingsContext& context) {
  Installed() = context;
}

}  // namespace kp

// Learning the data fields of the current data source by an import run: the fields read from
// the source take the place of the earlier read ones, virtual fields stay, and a virtual field
// named like a read one hands its settings to it.
#pragma once

#include "foundation/UserInteraction.h"

#include <QString>

namespace kp {

struct TImportSettingsEditState;

struct TReadDataFieldsResult {
  QString error;  // empty on success; the field list is then unchanged
  // The load changed the source's path or sheet (the controls need loading again).
  bool sourceChanged = false;
};

// Imports a copy of the settings in the mode that retrieves data fields and rebuilds the
// current source's DataFields from what it learnt; IsDataFieldsChanged is set on success.
TReadDataFieldsResult ReadDataFieldsFromSource(TImportSettingsEditState& state,
                                               TWindowHandle parentWindow);

}  // namespace kp

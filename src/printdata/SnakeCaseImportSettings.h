// The reader of import settings in the form of versions before 1501: keys in lower case with
// underscores, data sources in "ExtDataList" elements or one source at the root, older kind
// names, merge rules in the first source and scripts calling functions by older names. It
// reads into the current model; that form is never written.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QString>

namespace kp {

class TImportDataSource;
class TImportSettings;

// Appends the sources to the settings; the first that cannot be read is dropped and ends the
// reading. Error text: the source's, or "Error reading file." and the reason.
QString ReadSnakeCaseImportSettingsFromJSON(const Json& obj, TImportSettings& settings);
// Error text: "There is no program version in the data.", "Data type not found.",
// "Unknown data type \"...\"", or "Error reading file." and the reason.
QString ReadSnakeCaseDataSourceFromJSON(const Json& obj, TImportDataSource& source);
// A data source's script of that version in today's function names (and below version 7 as
// Pascal Script).
QString ConvertSnakeCaseScript(const QString& script, int version);

}  // namespace kp

// The unit DB of Pascal scripts: TDataSet with its TField values and TQuery, which reads the
// rows of an SQL query from an SQLite file, an Access file or an ODBC data source through the
// connections the data sources use.
#pragma once

#include "platform/pascal/PascalEngine.h"

#include <QString>

namespace kp {

// Registers TField, TDataSet and TQuery. An error text, empty on success.
QString RegisterPascalDatabase(TPascalEngine& engine);

}  // namespace kp

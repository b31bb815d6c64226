// The connection of an SQLite source: the database file opened read-only through the C API.
#pragma once

#include "printdata/DatabaseConnection.h"

namespace kp {

// None with an error text when the file is missing or is no database.
std::unique_ptr<TDbConnection> OpenSqliteSource(const QString& fileName, QString& error);

// The field data type of a declared column type, by SQLite's affinity rules with Boolean and
// date names added; an empty declaration (an expression) maps by the storage class of the
// first value (an SQLITE_* type code).
TFieldDataType SqliteDeclaredTypeToDataType(const QString& declaredType, int storageClass);

}  // namespace kp

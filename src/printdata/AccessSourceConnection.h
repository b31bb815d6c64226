// The connection of an Access source: the .mdb or .accdb file read through mdbtools (libmdb for
// whole tables, its SQL engine for an SQL text).
#pragma once

#include "printdata/DatabaseConnection.h"

namespace kp {

// The file is opened for reading only, once the password given matches the database password
// kept in its header (a database without one opens with any). None with an error text.
std::unique_ptr<TDbConnection> OpenAccessSource(const QString& fileName, const QString& password,
                                                QString& error);

// The database password kept in the header of an Access file (empty when it has none); false
// with an error text when the header cannot be read.
bool ReadAccessPassword(const QString& fileName, QStringList& candidates, QString& error);

// The field data type of an Access column type (MDB_TEXT, MDB_LONGINT, ...).
TFieldDataType AccessColumnTypeToDataType(int columnType);

}  // namespace kp

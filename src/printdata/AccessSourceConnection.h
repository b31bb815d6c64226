// The connection of an Access source: the .mdb or .accdb file read through mdbtools (libmdb for
// whole tables, its SQL engine for an SQL text).
#pragma once

#include "printdata/DatabaseConnection.h"

namespace kp {

// The file is opened for reading only; a database password does not guard the data in the
// file and is not needed to read it. None with an error text.
std::unique_ptr<TDbConnection> OpenAccessSource(const QString& fileName, QString& error);

// The field data type of an Access column type (MDB_TEXT, MDB_LONGINT, ...).
TFieldDataType AccessColumnTypeToDataType(int columnType);

}  // namespace kp

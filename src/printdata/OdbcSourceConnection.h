// The connection of an ODBC source through the unixODBC driver manager, opened read-only with
// the source's connection string.
#pragma once

#include "printdata/DatabaseConnection.h"

namespace kp {

// A user name and password given with the source (kept protected in its settings) are added
// as UID and PWD unless the connection string names them. None with an error text.
std::unique_ptr<TDbConnection> OpenOdbcSource(const QString& connStr, const QString& userName,
                                              const QString& password, QString& error);

// The field data type of an ODBC SQL data type (SQL_INTEGER, SQL_WVARCHAR, ...).
TFieldDataType OdbcSqlTypeToDataType(int sqlType);

// The drivers and the data source names that the unixODBC driver manager knows, for the
// connection string designer; empty when it knows none.
QStringList OdbcDriverNames();
QStringList OdbcDataSourceNames();

// A connection string value written so that ';', '{' and '}' in it stay part of the value.
QString OdbcConnectionValue(const QString& value);

}  // namespace kp

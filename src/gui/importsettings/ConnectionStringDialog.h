// The connection string designer of an ODBC source: a data source name or a driver of the
// unixODBC driver manager with its server, port and database, written as a connection string.
#pragma once

#include <QString>

class QWidget;

namespace kp {

// The parts of an ODBC connection string the designer writes; empty parts are left out.
struct TOdbcConnectionParts {
  QString dataSourceName;
  QString driver;
  QString server;
  QString port;
  QString database;
};
QString OdbcConnectionStringOf(const TOdbcConnectionParts& parts);
// The parts read back from a connection string (keys in any letter case); others are ignored.
TOdbcConnectionParts OdbcConnectionParts(const QString& connectionString);

// Shows the designer over the parent with the initial text; the new text, or the initial text
// when cancelled.
QString PromptConnectionString(QWidget* parent, const QString& initial);

}  // namespace kp

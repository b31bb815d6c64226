// A read-only connection to the database of an SQLite, Access or ODBC source, and the rows of a
// query on it with their values as the database gives them.
#pragma once

#include "model/data/FieldTypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace kp {

class TImportDataSource;

// A result column: its name, the field data type its database type maps to, and its size in
// characters (0 when the database gives none).
struct TDbColumn {
  QString name;
  TFieldDataType dataType = ptString;
  int size = 0;
  bool isWideMemo = false;
};

// The rows of one query, walked once in order.
class TDbQuery {
 public:
  virtual ~TDbQuery() = default;
  const std::vector<TDbColumn>& Columns() const { return columns_; }
  // Moves to the next row; hasRow false past the last. Error text.
  virtual QString Next(bool& hasRow) = 0;
  // The value in the current row: a null QVariant for NULL, a QByteArray for binary content,
  // otherwise a number, text, date-time or Boolean.
  virtual QVariant Value(int column) const = 0;

 protected:
  std::vector<TDbColumn> columns_;
};

class TDbConnection {
 public:
  virtual ~TDbConnection() = default;
  // The tables a user may pick (no system tables). Error text.
  virtual QString TableNames(QStringList& names) = 0;
  // The SQL text's rows; none with an error text.
  virtual std::unique_ptr<TDbQuery> OpenQuery(const QString& sql, QString& error) = 0;
  // Every row of the table, whatever characters its name holds.
  virtual std::unique_ptr<TDbQuery> OpenTable(const QString& table, QString& error);
  // The name as a quoted identifier of this database (for queries built from picked names);
  // empty with an error text when it cannot be quoted.
  virtual QString QuoteIdentifier(const QString& name, QString& error) const = 0;
};

// Opens the connection of an SQLite, Access or ODBC source on the text (a file path or a
// connection string); none with an error text, and none without error for other kinds.
std::unique_ptr<TDbConnection> GetConnection(const TImportDataSource& source,
                                             const QString& connStr, QString& error);

// The connection string with the values of its password keys (PWD, Password) replaced, for the
// log and for error texts.
QString MaskConnectionStringPassword(const QString& connStr);
// The connection string without its password keys; the value of the last one (braces
// removed) goes to password, which stays as it was when there is none.
QString TakeConnectionStringPassword(const QString& connStr, QString& password);

// "name" with inner quotes doubled, as SQLite and standard SQL write identifiers; quote is the
// identifier quote character of the database.
QString QuoteSqlIdentifier(const QString& name, QChar quote = u'"');

}  // namespace kp

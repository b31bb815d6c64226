/*
 * Opens a database through the ODBC driver manager and serves its tables and query results as the
 * program's own connection and query objects. OpenOdbcSource builds the environment and connection
 * handles and passes them to a TOdbcSourceConnection, which allocates a new statement for each
 * query. A TOdbcQuery takes over that statement, learns its columns once, then copies one row at a
 * time into memory. Results are reported as text throughout: an empty string means success.
 * Handles have to be released from the inside out: statement, connection, environment.
 */
#include "printdata/OdbcSourceConnection.h"

#include <QDateTime>

#include <sql.h>
#include <sqlext.h>

namespace kp {

namespace {

// Joins up to ten diagnostic records of the handle. Records count from 1, and the first number
// without a record ends the loop. Call it right after the failed call, since the next ODBC call on
// the same handle replaces its records. The fallback text keeps the result from being empty, which
// callers would take for success.
QString Diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
  QStringList messages;
  for (SQLSMALLINT record = 1; record <= 10; ++record) {
    SQLCHAR state[8] = {};
    SQLINTEGER nativeError = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &nativeError, message,
                                       sizeof message, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    messages.append(QString::fromUtf8(reinterpret_cast<const char*>(message)));
  }
  return messages.isEmpty() ? QStringLiteral("ODBC error.") : messages.join(u' ');
}

// Compares the trimmed text before the first equals sign of each part, ignoring case, so " uid
// =me" counts as having UID. A part without an equals sign, or starting with one, holds no key.
bool HasKey(const QString& connStr, const char* key) {
  for (const QString& part : connStr.split(u';')) {
    const qsizetype equals = part.indexOf(u'=');
    if (equals > 0 &&
        part.left(equals).trimmed().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

// Sole owner of one ODBC handle; a copy would free it twice. The code that allocates sets the
// handle back to null after a failure, so the destructor has nothing to free then.
struct THandle {
  SQLSMALLINT type;
  SQLHANDLE handle = SQL_NULL_HANDLE;
  explicit THandle(SQLSMALLINT handleType) : type(handleType) {}
  ~THandle() {
    if (handle != SQL_NULL_HANDLE) SQLFreeHandle(type, handle);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
};

// Forward-only result of a statement that has already been executed. Describe has to succeed
// before the first Next, because columns_ decides how many values a row has and how each is read.
class TOdbcQuery : public TDbQuery {
 public:
  explicit TOdbcQuery(std::unique_ptr<THandle> stmt) : stmt_(std::move(stmt)) {}

  // Error text.
  QString Describe() {
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt_->handle, &count))) return Error();
    // ODBC numbers columns from 1. A statement without a result set reports 0 columns, which
    // leaves columns_ empty and is no error.
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
      SQLCHAR name[512] = {};
      SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      if (!SQL_SUCCEEDED(SQLDescribeCol(stmt_->handle, i, name, sizeof name, &nameLength, &sqlType,
                                        &size, &digits, &nullable)))
        return Error();
      TDbColumn column;
      column.name = QString::fromUtf8(reinterpret_cast<const char*>(name));
      column.dataType = OdbcSqlTypeToDataType(sqlType);
      // The reported size is unsigned and may exceed an int: 4294967295 becomes 2147483647 here
      // instead of turning negative.
      column.size = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
      column.isWideMemo = sqlType == SQL_WLONGVARCHAR;
      columns_.push_back(column);
    }
    return {};
  }

  QString Next(bool& hasRow) override {
    // Cleared first, so the end of the data and a failure both leave it false; the returned text
    // tells the two apart. Only a row read completely sets it.
    hasRow = false;
    values_.clear();
    const SQLRETURN rc = SQLFetch(stmt_->handle);
    if (rc == SQL_NO_DATA) return {};
    if (!SQL_SUCCEEDED(rc)) return Error();
    // SQLGetData reads columns in order, once each: the row is read whole here.
    values_.reserve(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
      QVariant value;
      const QString error = ReadValue(static_cast<SQLUSMALLINT>(i + 1), columns_[i], value);
      if (!error.isEmpty()) return error;
      values_.push_back(std::move(value));
    }
    hasRow = true;
    return {};
  }

  // Answers from the row that Next copied, without touching the statement, so columns can be asked
  // for in any order and repeatedly. An index out of range, or a call before the first row or
  // after the last, gives an invalid QVariant.
  QVariant Value(int column) const override {
    return column >= 0 && static_cast<size_t>(column) < values_.size()
               ? values_[static_cast<size_t>(column)]
               : QVariant();
  }

 private:
  QString Error() const { return Diagnostics(SQL_HANDLE_STMT, stmt_->handle); }

  // Lets the driver convert the column to the C type that suits its field type; a DECIMAL column,
  // for example, is ptFloat and arrives as a double. For SQL NULL the value is left as the invalid
  // QVariant that Next passed in.
  QString ReadValue(SQLUSMALLINT number, const TDbColumn& column, QVariant& value) {
    SQLLEN indicator = 0;
    switch (column.dataType) {
      case ptInteger: {
        SQLBIGINT data = 0;
        if (!SQL_SUCCEEDED(SQLGetData(stmt_->handle, number, SQL_C_SBIGINT, &data, 0, &indicator)))
          return Error();
        if (indicator != SQL_NULL_DATA) value = static_cast<qint64>(data);
        return {};
      }
      case ptFloat: {
        double data = 0;
        if (!SQL_SUCCEEDED(SQLGetData(stmt_->handle, number, SQL_C_DOUBLE, &data, 0, &indicator)))
          return Error();
        if (indicator != SQL_NULL_DATA) value = data;
        return {};
      }
      case ptBoolean: {
        unsigned char data = 0;
        if (!SQL_SUCCEEDED(SQLGetData(stmt_->handle, number, SQL_C_BIT, &data, 0, &indicator)))
          return Error();
        if (indicator != SQL_NULL_DATA) value = data != 0;
        return {};
      }
      case ptDate: {
        SQL_TIMESTAMP_STRUCT data = {};
        if (!SQL_SUCCEEDED(
                SQLGetData(stmt_->handle, number, SQL_C_TYPE_TIMESTAMP, &data, 0, &indicator)))
          return Error();
        // ODBC counts the fraction in nanoseconds and QTime wants milliseconds: 250000000 /
        // 1000000 = 250.
        if (indicator != SQL_NULL_DATA)
          value = QDateTime(QDate(data.year, data.month, data.day),
                            QTime(data.hour, data.minute, data.second,
                                  static_cast<int>(data.fraction / 1000000)));
        return {};
      }
      default:
        break;
    }
    const bool binary = column.dataType == ptBLOB;
    // Parts are gathered as bytes and decoded only when complete, so a UTF-8 character split
    // between two parts stays whole.
    QByteArray bytes;
    bool isNull = false;
    const QString error = ReadLong(number, binary ? SQL_C_BINARY : SQL_C_CHAR, bytes, isNull);
    if (!error.isEmpty() || isNull) return error;
    if (binary)
      value = bytes;
    else
      value = QString::fromUtf8(bytes);
    return {};
  }

  // Long data comes in parts; a character part ends with a terminating zero.
  QString ReadLong(SQLUSMALLINT number, SQLSMALLINT cType, QByteArray& bytes, bool& isNull) {
    const SQLLEN terminator = cType == SQL_C_CHAR ? 1 : 0;
    char buffer[8192];
    while (true) {
      SQLLEN indicator = 0;
      const SQLRETURN rc =
          SQLGetData(stmt_->handle, number, cType, buffer, sizeof buffer, &indicator);
      if (rc == SQL_NO_DATA) return {};
      if (!SQL_SUCCEEDED(rc)) return Error();
      if (indicator == SQL_NULL_DATA) {
        isNull = true;
        return {};
      }
      const SQLLEN room = static_cast<SQLLEN>(sizeof buffer) - terminator;
      // The indicator tells the length that was left before this call, not the length copied. Text
      // of 10000 bytes first gives 10000, more than the room of 8191, so 8191 bytes are taken; the
      // second call gives 1809 and ends the loop. The return code alone is not enough, as it may
      // also stand for a mere warning.
      const bool more =
          rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room);
      bytes.append(buffer, static_cast<qsizetype>(more ? room : indicator));
      if (!more) return {};
    }
  }

  std::unique_ptr<THandle> stmt_;
  std::vector<QVariant> values_;
};

// Owns the environment and the open connection. Its queries hold only their statement handle, so
// they have to be destroyed before the connection: disconnecting drops the statements that are
// left.
class TOdbcSourceConnection : public TDbConnection {
 public:
  TOdbcSourceConnection(std::unique_ptr<THandle> env, std::unique_ptr<THandle> dbc)
      : env_(std::move(env)), dbc_(std::move(dbc)) {}
  ~TOdbcSourceConnection() override {
    // A connection handle can be freed only once it is disconnected, and the environment only
    // after its connections are gone.
    SQLDisconnect(dbc_->handle);
    dbc_.reset();
  }

  // Reads the driver's catalogue like an ordinary query. Names come without their schema, so
  // tables of the same name in two schemas are listed twice. After an error the names read so far
  // stay in the list.
  QString TableNames(QStringList& names) override {
    names.clear();
    QString error;
    auto stmt = NewStatement(error);
    if (!stmt) return error;
    SQLCHAR types[] = "TABLE,VIEW";
    if (!SQL_SUCCEEDED(SQLTables(stmt->handle, nullptr, 0, nullptr, 0, nullptr, 0, types, SQL_NTS)))
      return Diagnostics(SQL_HANDLE_STMT, stmt->handle);
    TOdbcQuery query(std::move(stmt));
    error = query.Describe();
    if (!error.isEmpty()) return error;
    bool hasRow = true;
    while (true) {
      error = query.Next(hasRow);
      if (!error.isEmpty() || !hasRow) return error;
      names.append(query.Value(2).toString());  // TABLE_NAME
    }
  }

  // Runs the statement at once and returns it with its columns described and no row fetched yet.
  // On failure the result is null and error holds the text, taken while the statement handle still
  // exists.
  std::unique_ptr<TDbQuery> OpenQuery(const QString& sql, QString& error) override {
    auto stmt = NewStatement(error);
    if (!stmt) return nullptr;
    const QByteArray text = sql.toUtf8();
    const SQLRETURN rc =
        SQLExecDirect(stmt->handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.constData())),
                      static_cast<SQLINTEGER>(text.size()));
    // ODBC 3 returns SQL_NO_DATA for an update or delete that touched no rows; that is no failure.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
      error = Diagnostics(SQL_HANDLE_STMT, stmt->handle);
      return nullptr;
    }
    auto query = std::make_unique<TOdbcQuery>(std::move(stmt));
    error = query->Describe();
    if (!error.isEmpty()) return nullptr;
    return query;
  }

 protected:
  // Asks the driver for its quote character; a space means that it has no quoting. Such a driver
  // accepts Order_1 as it stands, while "Order Lines" gives an error and an empty result.
  QString QuoteIdentifier(const QString& name, QString& error) const override {
    SQLCHAR quote[8] = {};
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(
            SQLGetInfo(dbc_->handle, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length)) &&
        length == 1 && quote[0] != ' ')
      return QuoteSqlIdentifier(name, QChar::fromLatin1(static_cast<char>(quote[0])));
    // Without quoting only a plain name can be used.
    for (const QChar c : name)
      if (!c.isLetterOrNumber() && c != u'_') {
        error = QStringLiteral("The table name \"%1\" cannot be quoted for this ODBC driver.")
                    .arg(name);
        return {};
      }
    return name;
  }

 private:
  std::unique_ptr<THandle> NewStatement(QString& error) {
    auto stmt = std::make_unique<THandle>(SQL_HANDLE_STMT);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_->handle, &stmt->handle))) {
      stmt->handle = SQL_NULL_HANDLE;
      // The failed call left no statement to ask, so the text comes from the connection it was
      // allocated on.
      error = Diagnostics(SQL_HANDLE_DBC, dbc_->handle);
      return nullptr;
    }
    return stmt;
  }

  std::unique_ptr<THandle> env_;
  std::unique_ptr<THandle> dbc_;  // freed before env_
};

}  // namespace

// The result also picks the C type that ReadValue asks for. Dates are listed with both their ODBC
// 2 and ODBC 3 codes. Types not listed become text, a conversion that ODBC defines for every SQL
// type.
TFieldDataType OdbcSqlTypeToDataType(int sqlType) {
  switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      return ptInteger;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return ptFloat;
    case SQL_BIT:
      return ptBoolean;
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
      return ptDate;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return ptBLOB;
    default:
      return ptString;
  }
}

// Wraps the value in braces and doubles each closing brace: a;b}c becomes {a;b}}c}. Leading or
// trailing spaces also call for braces; other values stay as they are.
QString OdbcConnectionValue(const QString& value) {
  if (!value.contains(u';') && !value.contains(u'{') && !value.contains(u'}') &&
      value.trimmed() == value)
    return value;
  QString braced = value;
  braced.replace(u'}', QLatin1String("}}"));
  return u'{' + braced + u'}';
}

std::unique_ptr<TDbConnection> OpenOdbcSource(const QString& connStr, const QString& userName,
                                              const QString& password, QString& error) {
  error.clear();
  auto env = std::make_unique<THandle>(SQL_HANDLE_ENV);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env->handle))) {
    env->handle = SQL_NULL_HANDLE;
    error = QStringLiteral("The ODBC driver manager cannot be used.");
    return nullptr;
  }
  // The version has to be set before a connection handle is allocated, or that allocation fails.
  SQLSetEnvAttr(env->handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  auto dbc = std::make_unique<THandle>(SQL_HANDLE_DBC);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env->handle, &dbc->handle))) {
    dbc->handle = SQL_NULL_HANDLE;
    error = Diagnostics(SQL_HANDLE_ENV, env->handle);
    return nullptr;
  }
  // Both attributes are set before connecting, since the login timeout (in seconds) matters only
  // while the connection is being made.
  SQLSetConnectAttr(dbc->handle, SQL_ATTR_ACCESS_MODE,
                    reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  SQLSetConnectAttr(dbc->handle, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(30), 0);

  QString text = connStr;
  const bool addUser = !userName.isEmpty() && !HasKey(connStr, "UID");
  const bool addPassword = !password.isEmpty() && !HasKey(connStr, "PWD");
  // A separator is added only where it is missing: "DSN=Shop" with the user reader becomes
  // "DSN=Shop;UID=reader;".
  if ((addUser || addPassword) && !text.trimmed().endsWith(u';')) text += u';';
  if (addUser) text += QStringLiteral("UID=") + OdbcConnectionValue(userName) + u';';
  if (addPassword) text += QStringLiteral("PWD=") + OdbcConnectionValue(password) + u';';
  QByteArray bytes = text.toUtf8();
  SQLCHAR out[1024] = {};
  SQLSMALLINT outLength = 0;
  // With SQL_DRIVER_NOPROMPT the driver reports an error when details are missing instead of
  // opening a dialog. The completed string in out is not used.
  const SQLRETURN rc = SQLDriverConnect(
      dbc->handle, nullptr, reinterpret_cast<SQLCHAR*>(bytes.data()),
      static_cast<SQLSMALLINT>(bytes.size()), out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    error = Diagnostics(SQL_HANDLE_DBC, dbc->handle);
    return nullptr;
  }
  // The handles move into the connection object only now, because its destructor disconnects. On
  // the earlier returns the local handles free themselves, dbc before env.
  return std::make_unique<TOdbcSourceConnection>(std::move(env), std::move(dbc));
}

namespace {

// The names listed by SQLDrivers or SQLDataSources, in the driver manager's order.
template <class TList>
QStringList OdbcNames(TList list) {
  QStringList names;
  // A short-lived environment of its own, so the lists need no open connection. If it cannot be
  // allocated, the list is empty.
  THandle env(SQL_HANDLE_ENV);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env.handle))) {
    env.handle = SQL_NULL_HANDLE;
    return names;
  }
  SQLSetEnvAttr(env.handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLCHAR name[512] = {};
    SQLCHAR description[1024] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    // The end of the list and an error both stop the loop, and the names found so far are
    // returned. The position in the list is kept in the environment, hence first once and then
    // next.
    if (!SQL_SUCCEEDED(list(env.handle, direction, name, static_cast<SQLSMALLINT>(sizeof name),
                            &nameLength, description, static_cast<SQLSMALLINT>(sizeof description),
                            &descriptionLength)))
      break;
    names.append(QString::fromUtf8(reinterpret_cast<const char*>(name)));
    direction = SQL_FETCH_NEXT;
  }
  return names;
}

}  // namespace

// SQLDrivers and SQLDataSources take the same arguments in the same order, so one loop serves
// both.
QStringList OdbcDriverNames() { return OdbcNames(SQLDrivers); }

QStringList OdbcDataSourceNames() { return OdbcNames(SQLDataSources); }

}  // namespace kp

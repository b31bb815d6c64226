/*
 * Opens an SQLite file for reading and delivers query results as Qt values. OpenSqliteSource
 * checks the file and passes the handle to a connection, whose OpenQuery prepares a statement and
 * gives it to a query object. Next must have reported a row before Value is called, because the
 * column descriptions Value relies on are made at the first row. Failures come back as texts.
 */
#include "printdata/SqliteSourceConnection.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

namespace kp {

namespace {

// The handle is null when SQLite could not even allocate it, and then there is nothing to ask for
// a message.
QString SqliteError(sqlite3* db) {
  return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

class TSqliteQuery : public TDbQuery {
 public:
  TSqliteQuery(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~TSqliteQuery() override { sqlite3_finalize(stmt_); }

  QString Next(bool& hasRow) override {
    hasRow = false;
    const int rc = sqlite3_step(stmt_);
    // The end of the rows and a failure both leave hasRow false; only the returned text tells them
    // apart.
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) return SqliteError(db_);
    // Runs once, at the first row, so a query without rows leaves the columns undescribed.
    if (!described_) Describe();
    hasRow = true;
    return {};
  }

  // The storage class is asked for each cell, because an SQLite column may mix classes from row to
  // row.
  QVariant Value(int column) const override {
    switch (sqlite3_column_type(stmt_, column)) {
      case SQLITE_NULL:
        return {};
      case SQLITE_INTEGER: {
        const qint64 value = sqlite3_column_int64(stmt_, column);
        // Booleans are stored as integers, so the declared type decides: 1 becomes true in a
        // BOOLEAN column and stays 1 in an INTEGER one.
        if (columns_[static_cast<size_t>(column)].dataType == ptBoolean) return value != 0;
        return value;
      }
      case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, column);
      case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(stmt_, column);
        // The byte count keeps zero bytes inside the data. An empty blob gives a null pointer with
        // length 0, which yields an empty array.
        return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt_, column));
      }
      default: {
        // The text is fetched before its length, since fetching may convert the value to UTF-8 and
        // change the byte count.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
      }
    }
  }

 private:
  // Column types are known once a row is there: an expression has no declared type.
  void Describe() {
    described_ = true;
    const int count = sqlite3_column_count(stmt_);
    // Takes the first number after a bracket: VARCHAR(40) gives 40 and DECIMAL(10,2) gives 10. A
    // type without one leaves the size unset.
    static const QRegularExpression sizePattern(QStringLiteral("\\(\\s*(\\d+)"));
    for (int i = 0; i < count; ++i) {
      TDbColumn column;
      column.name = QString::fromUtf8(sqlite3_column_name(stmt_, i));
      const char* declared = sqlite3_column_decltype(stmt_, i);
      const QString declaredType = declared ? QString::fromUtf8(declared) : QString();
      column.dataType = SqliteDeclaredTypeToDataType(declaredType, sqlite3_column_type(stmt_, i));
      const QRegularExpressionMatch size = sizePattern.match(declaredType);
      if (size.hasMatch()) column.size = size.captured(1).toInt();
      columns_.push_back(column);
    }
  }

  sqlite3* db_;  // owned by the connection
  sqlite3_stmt* stmt_;
  bool described_ = false;
};

class TSqliteSourceConnection : public TDbConnection {
 public:
  explicit TSqliteSourceConnection(sqlite3* db) : db_(db) {}
  // sqlite3_close_v2 puts off the real closing until the remaining statements are finalized, so a
  // query may be destroyed after its connection.
  ~TSqliteSourceConnection() override { sqlite3_close_v2(db_); }

  QString TableNames(QStringList& names) override {
    names.clear();
    QString error;
    auto query = OpenQuery(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
        error);
    if (!query) return error;
    bool hasRow = true;
    while (true) {
      error = query->Next(hasRow);
      // Ends both ways: with an empty text after the last row, or with the error. Names read
      // before an error stay in the list.
      if (!error.isEmpty() || !hasRow) return error;
      names.append(query->Value(0).toString());
    }
  }

  std::unique_ptr<TDbQuery> OpenQuery(const QString& sql, QString& error) override {
    error.clear();
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt, &tail) !=
        SQLITE_OK) {
      error = SqliteError(db_);
      return nullptr;
    }
    // A text of only spaces or comments is prepared without an error but gives no statement.
    if (!stmt) {
      error = QStringLiteral("The SQL text holds no statement.");
      return nullptr;
    }
    return std::make_unique<TSqliteQuery>(db_, stmt);
  }

 protected:
  QString QuoteIdentifier(const QString& name, QString&) const override {
    return QuoteSqlIdentifier(name);
  }

 private:
  sqlite3* db_;
};

}  // namespace

// The first match wins, so the order of the tests counts. The storage class matters only when no
// type is declared, as for an expression like count(*). "BIGINT" gives ptInteger, "DATETIME"
// ptDate, and an unlisted name such as "JSON" ptString.
TFieldDataType SqliteDeclaredTypeToDataType(const QString& declaredType, int storageClass) {
  const QString type = declaredType.toUpper();
  if (type.isEmpty()) {
    switch (storageClass) {
      case SQLITE_INTEGER:
        return ptInteger;
      case SQLITE_FLOAT:
        return ptFloat;
      case SQLITE_BLOB:
        return ptBLOB;
      default:
        return ptString;
    }
  }
  if (type.contains(QLatin1String("BOOL"))) return ptBoolean;
  if (type.contains(QLatin1String("INT"))) return ptInteger;
  if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
      type.contains(QLatin1String("TEXT")))
    return ptString;
  if (type.contains(QLatin1String("BLOB"))) return ptBLOB;
  if (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME"))) return ptDate;
  if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
      type.contains(QLatin1String("DOUB")) || type.contains(QLatin1String("NUM")) ||
      type.contains(QLatin1String("DEC")))
    return ptFloat;
  return ptString;
}

std::unique_ptr<TDbConnection> OpenSqliteSource(const QString& fileName, QString& error) {
  error.clear();
  if (!QFileInfo(fileName).isFile()) {
    error = QStringLiteral("The database file \"%1\" does not exist.").arg(fileName);
    return nullptr;
  }
  sqlite3* db = nullptr;
  // Read-only: a source never changes the database it reads.
  const int rc = sqlite3_open_v2(fileName.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open may still return a handle, which must be closed; the message is read first
    // because it belongs to that handle.
    error = SqliteError(db);
    sqlite3_close_v2(db);
    return nullptr;
  }
  // A query waits up to 5000 milliseconds for a lock held by another program before it fails as
  // busy.
  sqlite3_busy_timeout(db, 5000);
  // A file that is no database fails here rather than at the first query.
  char* message = nullptr;
  if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &message) !=
      SQLITE_OK) {
    // The message is allocated by SQLite, so it is copied before being freed. sqlite3_free accepts
    // null.
    error = message ? QString::fromUtf8(message) : SqliteError(db);
    sqlite3_free(message);
    sqlite3_close_v2(db);
    return nullptr;
  }
  // From here on the connection owns the handle and closes it.
  return std::make_unique<TSqliteSourceConnection>(db);
}

}  // namespace kp

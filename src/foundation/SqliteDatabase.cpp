/*
 * Wraps a SQLite connection and one prepared statement, turning result codes into error texts
 * where empty means success. A statement borrows the connection's handle when prepared, binds
 * values by name, is stepped row by row and reset before the next run. SQLite keeps its last error
 * on the connection, so the text is copied before any cleanup that drops the handle.
 */
#include "foundation/SqliteDatabase.h"

#include <QFile>

#include <sqlite3.h>

namespace kp {

namespace {

QString ErrorOf(sqlite3* db) {
  return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("The database is not open.");
}

}  // namespace

QString TSqliteDatabase::Open(const QString& fileName, int busyTimeoutMs) {
  Close();
  const int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle that holds the message and must be closed;
    // without one only the code can be translated.
    const QString error = db_ ? ErrorOf(db_) : QString::fromUtf8(sqlite3_errstr(rc));
    Close();
    return error;
  }
  sqlite3_busy_timeout(db_, busyTimeoutMs);
  return {};
}

void TSqliteDatabase::Close() {
  if (!db_) return;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

QString TSqliteDatabase::Exec(const QString& sql) {
  if (!db_) return ErrorOf(nullptr);
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
    return {};
  const QString error = message ? QString::fromUtf8(message) : ErrorOf(db_);
  sqlite3_free(message);
  return error;
}

QString TSqliteStatement::Prepare(TSqliteDatabase& db, const QString& sql) {
  Finalize();
  if (!db.IsOpen()) return ErrorOf(nullptr);
  db_ = db.Handle();
  const QByteArray text = sql.toUtf8();
  if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    const QString error = ErrorOf(db_);
    // This clears db_ too, so the error has to be read first.
    Finalize();
    return error;
  }
  return {};
}

void TSqliteStatement::Finalize() {
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  db_ = nullptr;
}

int TSqliteStatement::Index(const char* name, QString& error) const {
  // SQLite numbers parameters from 1, so 0 can stand for an unknown name or no statement.
  const int index = stmt_ ? sqlite3_bind_parameter_index(stmt_, name) : 0;
  if (index == 0) error = QStringLiteral("No parameter %1").arg(QLatin1String(name));
  return index;
}

QString TSqliteStatement::Error() const { return ErrorOf(db_); }

QString TSqliteStatement::Bind(const char* name, const QString& value) {
  QString error;
  const int index = Index(name, error);
  if (index == 0) return error;
  const QByteArray text = value.toUtf8();
  if (sqlite3_bind_text(stmt_, index, text.constData(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK)
    return Error();
  return {};
}

QString TSqliteStatement::Bind(const char* name, qint64 value) {
  QString error;
  const int index = Index(name, error);
  if (index == 0) return error;
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return Error();
  return {};
}

QString TSqliteStatement::Step(bool* hasRow) {
  if (hasRow) *hasRow = false;
  if (!stmt_) return ErrorOf(nullptr);
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    if (hasRow) *hasRow = true;
    return {};
  }
  // The finished statement is not reset here; SQLite refuses new bindings until Reset is called.
  if (rc == SQLITE_DONE) return {};
  const QString error = Error();
  sqlite3_reset(stmt_);
  return error;
}

void TSqliteStatement::Reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  // sqlite3_reset alone keeps the old values; clearing makes parameters not bound again NULL.
  sqlite3_clear_bindings(stmt_);
}

QString TSqliteStatement::ColumnText(int column) const {
  if (!stmt_) return {};
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // The length is asked for after the text, so it counts the UTF-8 bytes just produced and keeps
  // embedded zeros. A NULL column gives a null QString.
  return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column)) : QString();
}

}  // namespace kp

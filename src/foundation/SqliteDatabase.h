// A small RAII layer over the SQLite C API: a database connection and a prepared statement
// with named parameters. Errors come back as texts; nothing raises.
#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace kp {

class TSqliteDatabase {
 public:
  TSqliteDatabase() = default;
  ~TSqliteDatabase() { Close(); }
  TSqliteDatabase(const TSqliteDatabase&) = delete;
  TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;

  // Opens the file for reading and writing, creating it when missing. Error text.
  QString Open(const QString& fileName, int busyTimeoutMs = 5000);
  // Statements prepared on the connection must be finalized first.
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  // Runs one or more statements without results. Error text.
  QString Exec(const QString& sql);
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class TSqliteStatement {
 public:
  TSqliteStatement() = default;
  ~TSqliteStatement() { Finalize(); }
  TSqliteStatement(const TSqliteStatement&) = delete;
  TSqliteStatement& operator=(const TSqliteStatement&) = delete;

  // Error text.
  QString Prepare(TSqliteDatabase& db, const QString& sql);
  void Finalize();
  bool IsPrepared() const { return stmt_ != nullptr; }

  // By parameter name, the leading ":" included. Error text.
  QString Bind(const char* name, const QString& value);
  QString Bind(const char* name, qint64 value);
  // One step: hasRow tells whether a row came back. Error text.
  QString Step(bool* hasRow = nullptr);
  // Ready for the next run, bindings cleared.
  void Reset();

  QString ColumnText(int column) const;

 private:
  int Index(const char* name, QString& error) const;
  QString Error() const;

  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;  // the statement's connection; not owned
};

}  // namespace kp

/*
 * Writes trigger log rows to an SQLite file through one prepared INSERT that is reused for each
 * row. Open creates the file if needed and connects; Execute then binds and steps the statement.
 * The public steps take the program-wide critical section and call one another while holding it,
 * so that lock has to be recursive.
 */
#include "printserver/PrintServerLogDb.h"

#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "model/settings/DataLocations.h"

#include <QFileInfo>

namespace kp {

namespace {

const QString kInsert = QStringLiteral(
    "INSERT INTO Log (Id, Priority, Description, Timestamp, ElementName, ElementId, "
    "ElementType, ParentId, ActionId, HasAnotherLevel) VALUES (:Id, :Priority, :Description, "
    ":Timestamp, :ElementName, :ElementId, :ElementType, :ParentId, :ActionId, "
    ":HasAnotherLevel);");

}  // namespace

TPrintServerLogDb::TPrintServerLogDb(QString fileName, int programVersion)
    : fileName_(std::move(fileName)), programVersion_(programVersion) {}

TPrintServerLogDb::~TPrintServerLogDb() { Close(); }

QString TPrintServerLogDb::FileNameIn(const QString& logFolder) {
  return IncludeTrailingDelimiter(logFolder) + QStringLiteral("printserver_log.db");
}

QString TPrintServerLogDb::Open() {
  const TProgramLock lock(ProgramCriticalSection());
  // Tables are created only for a missing file; an existing one is connected to as it is.
  if (!QFileInfo::exists(fileName_)) {
    const QString error = CreateDatabase();
    if (!error.isEmpty()) return error;
  }
  return Connect();
}

QString TPrintServerLogDb::CreateDatabase() {
  AddToLog(QStringLiteral("Creating log DB \"") + fileName_ + QStringLiteral("\"..."), lmtInfo);
  TSqliteDatabase db;
  QString error = db.Open(fileName_);
  // Set before BEGIN, since SQLite cannot switch to write-ahead logging inside a transaction.
  if (error.isEmpty()) error = db.Exec(QStringLiteral("PRAGMA journal_mode=WAL;"));
  if (error.isEmpty()) {
    AddToLog(QStringLiteral("Creating log DB tables..."), lmtInfo);
    error = db.Exec(
        QStringLiteral("BEGIN; CREATE TABLE Version (Version TEXT); "
                       "INSERT INTO Version (Version) VALUES ('%1'); "
                       "CREATE TABLE Log (Id TEXT, Priority INTEGER, Description TEXT, "
                       "Timestamp TEXT, ElementName TEXT, ElementId TEXT, ElementType TEXT, "
                       "ParentId TEXT, ActionId TEXT, HasAnotherLevel INTEGER); "
                       "CREATE INDEX LogTimestamp ON Log (Timestamp); COMMIT;")
            .arg(programVersion_));
  }
  // This connection serves the creation only; Connect opens the file again.
  db.Close();
  return error;
}

// Leaves the database disconnected, so Execute refuses rows until Connect or Open is called again.
QString TPrintServerLogDb::Commit() {
  const TProgramLock lock(ProgramCriticalSection());
  // Every row was committed by itself; closing folds the write-ahead log into the file.
  insert_.Finalize();
  db_.Close();
  return {};
}

void TPrintServerLogDb::Close() {
  const TProgramLock lock(ProgramCriticalSection());
  Commit();
}

bool TPrintServerLogDb::IsConnected() const {
  const TProgramLock lock(ProgramCriticalSection());
  // An open file without the prepared statement does not count as connected.
  return db_.IsOpen() && insert_.IsPrepared();
}

QString TPrintServerLogDb::Connect() {
  const TProgramLock lock(ProgramCriticalSection());
  if (IsConnected()) return {};
  QString error = db_.IsOpen() ? QString() : db_.Open(fileName_);
  if (error.isEmpty()) error = insert_.Prepare(db_, kInsert);
  if (!error.isEmpty()) {
    // A failed attempt leaves nothing half open, so the next Connect starts afresh. The statement
    // goes first because SQLite does not fully close a connection that still has one.
    insert_.Finalize();
    db_.Close();
  }
  return error;
}

QString TPrintServerLogDb::Execute(const TTriggerLogRow& row) {
  const TProgramLock lock(ProgramCriticalSection());
  if (!IsConnected()) return QStringLiteral("The print server log DB is not connected.");
  QString error;
  auto bind = [&](const char* name, const auto& value) {
    // The first binding error is kept and the remaining bindings are skipped, as is the step.
    if (error.isEmpty()) error = insert_.Bind(name, value);
  };
  bind(":Id", row.Id);
  bind(":Priority", static_cast<qint64>(row.Priority));
  bind(":Description", row.Description);
  bind(":Timestamp", row.Timestamp);
  bind(":ElementName", row.ElementName);
  bind(":ElementId", row.ElementId);
  bind(":ElementType", row.ElementType);
  bind(":ParentId", row.ParentId);
  bind(":ActionId", row.ActionId);
  bind(":HasAnotherLevel", static_cast<qint64>(row.HasAnotherLevel));
  if (error.isEmpty()) error = insert_.Step();
  // Done after a failure too, so that the statement can take the next row.
  insert_.Reset();
  return error;
}

}  // namespace kp

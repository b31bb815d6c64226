/*
 * Keeps the log of triggers and their actions in an SQLite file: creates it, adds rows, answers
 * queries as JSON, deletes old executions and compacts the file. Two states are kept apart: open_
 * says that the log is in use, while db_ and insert_ form a connection that can be dropped and
 * made again in between. Open comes first, and Execute needs a connection, whereas ReadLogDb and
 * ClearLogDb make one when it is missing. The methods that use the database hold the program's
 * critical section and call one another under it, so one thread must be able to enter it
 * repeatedly.
 */
#include "printserver/log/PrintServerLogDb.h"

#include "foundation/Exceptions.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/SystemUtils.h"
#include "model/requests/APIParams.h"
#include "model/settings/DataLocations.h"
#include "model/settings/LogPriorities.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kp {

namespace {

// Connect prepares this once and Execute reuses it for every row; the parameter names must match
// those bound there.
const QString kInsert = QStringLiteral(
    "INSERT INTO Log (Id, Priority, Description, Timestamp, ElementName, ElementId, "
    "ElementType, ParentId, ActionId, HasAnotherLevel) VALUES (:Id, :Priority, :Description, "
    ":Timestamp, :ElementName, :ElementId, :ElementType, :ParentId, :ActionId, "
    ":HasAnotherLevel);");

// The matching rows, the action rows of matching trigger rows, and the trigger row and the other
// action rows of matching action rows; one SELECT, so every row comes once. A priority is the
// bit 1 << Priority of the message types.
const QString kSelectLog = QStringLiteral(
    "WITH Matches AS (SELECT rowid AS RowNo, Id, ParentId FROM Log "
    "WHERE Timestamp >= :beginDate AND Timestamp <= :endDate "
    "AND (:msgTypes = 0 OR (:msgTypes & (1 << Priority)) <> 0) "
    "AND (:triggerName = '' OR ElementName = :triggerName) "
    "AND (:descr = '' OR Description LIKE '%' || :descr || '%' ESCAPE '\\')), "
    "Parents AS (SELECT ParentId FROM Matches "
    "WHERE ParentId <> '00000000-0000-0000-0000-000000000000') "
    "SELECT Id, Priority, Description, Timestamp, ElementName, ElementId, ElementType, ParentId, "
    "ActionId FROM Log "
    "WHERE rowid IN (SELECT RowNo FROM Matches) OR ParentId IN (SELECT Id FROM Matches) "
    "OR Id IN (SELECT ParentId FROM Parents) OR ParentId IN (SELECT ParentId FROM Parents) "
    "ORDER BY Timestamp, rowid;");

// Trigger rows up to the cutoff together with their action rows.
const QString kDeleteOldExecutions = QStringLiteral(
    "WITH OldExecutions AS (SELECT Id FROM Log "
    "WHERE ElementType = 'trigger' AND Timestamp <= :cutoff) "
    "DELETE FROM Log WHERE Id IN (SELECT Id FROM OldExecutions) "
    "OR ParentId IN (SELECT Id FROM OldExecutions);");

// The text as the middle of a LIKE pattern that matches it literally ("\" escapes).
QString LikeLiteral(const QString& text) {
  QString pattern;
  pattern.reserve(text.size());
  for (const QChar c : text) {
    // One pass over the text, so the added backslashes are not escaped again: "50%_a" becomes
    // "50\%\_a". The backslash is the ESCAPE character named in kSelectLog.
    if (c == u'\\' || c == u'%' || c == u'_') pattern += u'\\';
    pattern += c;
  }
  return pattern;
}

// Time stamps are compared as the text the rows carry.
QString LogTimestampText(TDateTime value) { return FormatDateTimeText(false, true, true, value); }

QString DecodedQueryValue(const QString& text) {
  try {
    return TAPIParams::URLDecode(text);
  } catch (const EConvertError&) {
    return text;  // a malformed escape stays as the client wrote it
  }
}

}  // namespace

TLogDbQuery ParseLogQuery(const QString& fullTarget) {
  TLogDbQuery query;
  const qsizetype question = fullTarget.indexOf(u'?');
  // Without a query part the defaults of TLogDbQuery apply, as they do for each parameter that is
  // not given.
  if (question < 0) return query;
  for (const QString& pair : fullTarget.mid(question + 1).split(u'&')) {
    // Split at the first "=", so a value may hold more of them: "descr=a=b" looks for "a=b".
    const qsizetype equals = pair.indexOf(u'=');
    if (equals < 0) continue;
    const QString name = pair.left(equals).trimmed();
    // Trimmed before it is decoded, so that only blanks written as such are cut and encoded ones
    // at the ends remain part of the value.
    const QString value = DecodedQueryValue(pair.mid(equals + 1).trimmed());
    auto is = [&name](const char* known) {
      return name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0;
    };
    // An unreadable date leaves the date as it stood: a period of "" would select nothing.
    auto readDate = [&value](TDateTime& date) {
      if (const TDateTime read = TextToDateTime(value, false); read != 0) date = read;
    };
    if (is("beginDate")) {
      readDate(query.BeginDate);
    } else if (is("endDate")) {
      readDate(query.EndDate);
    } else if (is("triggerName")) {
      query.TriggerName = value;
    } else if (is("descr")) {
      query.Descr = value;
    } else if (is("msgType")) {
      const std::uint8_t types = StrToLogPriorities(value);
      // 0 would switch the filter off in kSelectLog, so a value that names no known type selects
      // the priorities 0, 1 and 2 instead (1 + 2 + 4 = 7).
      query.MsgTypes = types != 0 ? types : 7;
    }
  }
  return query;
}

TPrintServerLogDb::TPrintServerLogDb(QString fileName, int programVersion)
    : fileName_(std::move(fileName)), programVersion_(programVersion) {}

TPrintServerLogDb::~TPrintServerLogDb() { Close(); }

QString TPrintServerLogDb::FileNameIn(const QString& logFolder) {
  return IncludeTrailingDelimiter(logFolder) + QStringLiteral("printserver_log.db");
}

QString TPrintServerLogDb::Open() {
  const TProgramLock lock(ProgramCriticalSection());
  if (!QFileInfo::exists(fileName_)) {
    const QString error = CreateDatabase();
    if (!error.isEmpty()) return error;
  }
  // Readable by the server's account and group only, also a database an older version left
  // readable by everyone (with its journal files).
  for (const QString& name : QStringList{fileName_, fileName_ + QStringLiteral("-wal"),
                                         fileName_ + QStringLiteral("-shm")}) {
    // lstat does not follow a symbolic link, and the check for a regular file then skips it, so
    // the chmod is not applied to a link's target. Journal files that do not exist are passed over
    // too.
    struct stat info {};
    const QByteArray path = QFile::encodeName(name);
    if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
        (info.st_mode & S_IRWXO) != 0)
      ::chmod(path.constData(), info.st_mode & 0770);
  }
  // Set before Connect, because OpenFile refuses to work while it is false; taken back when the
  // connection fails.
  open_ = true;
  const QString error = Connect();
  if (!error.isEmpty()) open_ = false;
  return error;
}

QString TPrintServerLogDb::CreateDatabase() {
  AddToLog(QStringLiteral("Creating log DB \"") + fileName_ + QStringLiteral("\"..."), lmtInfo);
  // Made empty first, readable by the server's account and group only: SQLite makes its journal
  // files with the same bits.
  const int fd = ::open(QFile::encodeName(fileName_).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0640);
  // EEXIST means that the file appeared after the check in Open; the work then goes on with that
  // file. Any other failure ends here.
  if (fd < 0 && errno != EEXIST)
    return QStringLiteral("The log DB \"%1\" cannot be created: %2")
        .arg(fileName_, GetLastErrorText());
  // Only the file itself was wanted: SQLite takes an empty file as a new database.
  if (fd >= 0) ::close(fd);
  TSqliteDatabase db;
  QString error = db.Open(fileName_);
  // The mode is stored in the file, so later connections need not set it. It has to come before
  // the BEGIN below, as SQLite cannot switch to WAL inside a transaction.
  if (error.isEmpty()) error = db.Exec(QStringLiteral("PRAGMA journal_mode=WAL;"));
  if (error.isEmpty()) {
    AddToLog(QStringLiteral("Creating log DB tables..."), lmtInfo);
    // One transaction, so the tables, the version row and the index are committed together.
    error = db.Exec(
        QStringLiteral("BEGIN; CREATE TABLE Version (Version TEXT); "
                       "INSERT INTO Version (Version) VALUES ('%1'); "
                       "CREATE TABLE Log (Id TEXT, Priority INTEGER, Description TEXT, "
                       "Timestamp TEXT, ElementName TEXT, ElementId TEXT, ElementType TEXT, "
                       "ParentId TEXT, ActionId TEXT, HasAnotherLevel INTEGER); "
                       "CREATE INDEX LogTimestamp ON Log (Timestamp); COMMIT;")
            .arg(programVersion_));
  }
  db.Close();
  return error;
}

// Drops the connection but leaves open_ as it is: after this Execute refuses rows until Connect
// has run again. The result is empty in every case.
QString TPrintServerLogDb::Commit() {
  const TProgramLock lock(ProgramCriticalSection());
  // Every row was committed by itself; closing folds the write-ahead log into the file.
  Disconnect();
  return {};
}

void TPrintServerLogDb::Close() {
  const TProgramLock lock(ProgramCriticalSection());
  // Disconnects before open_ is cleared; calling Close again, as the destructor may, finds nothing
  // left to close.
  Commit();
  open_ = false;
}

bool TPrintServerLogDb::IsOpen() const {
  const TProgramLock lock(ProgramCriticalSection());
  return open_;
}

bool TPrintServerLogDb::IsConnected() const {
  const TProgramLock lock(ProgramCriticalSection());
  // An open file alone is not enough: during VacuumLogDb the database is open without the insert
  // statement.
  return db_.IsOpen() && insert_.IsPrepared();
}

QString TPrintServerLogDb::Connect() {
  const TProgramLock lock(ProgramCriticalSection());
  if (IsConnected()) return {};
  QString error = db_.IsOpen() ? QString() : OpenFile();
  if (error.isEmpty()) error = insert_.Prepare(db_, kInsert);
  // A connection is whole or absent: when the statement cannot be prepared, the file is closed
  // again.
  if (!error.isEmpty()) Disconnect();
  return error;
}

QString TPrintServerLogDb::OpenFile() {
  if (!open_) return QStringLiteral("The print server log DB is not open.");
  // Opening would create an empty file, which the next Open would take for the database.
  if (!QFileInfo::exists(fileName_))
    return QStringLiteral("The print server log DB \"%1\" does not exist.").arg(fileName_);
  return db_.Open(fileName_);
}

void TPrintServerLogDb::Disconnect() {
  // The statement goes first, since SQLite expects the statements of a connection to be finalized
  // before it is closed.
  insert_.Finalize();
  db_.Close();
}

QString TPrintServerLogDb::Execute(const TTriggerLogRow& row) {
  const TProgramLock lock(ProgramCriticalSection());
  // No attempt to connect is made here; the row is not stored and the caller gets the reason.
  if (!IsConnected()) return QStringLiteral("The print server log DB is not connected.");
  QString error;
  auto bind = [&](const char* name, const auto& value) {
    // After the first error the remaining binds are skipped, so the caller gets the error that
    // started it.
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
  // No transaction is open, so SQLite commits the row with this step.
  if (error.isEmpty()) error = insert_.Step();
  // Also after a failure: SQLite does not accept new values for a statement that was stepped and
  // not reset, and the next row would fail as well.
  insert_.Reset();
  return error;
}

QString TPrintServerLogDb::ReadLogDb(const TLogDbQuery& query, bool compact, QString& json) {
  const TProgramLock lock(ProgramCriticalSection());
  json.clear();
  // A log that is not open leaves json empty without an error, whereas a failed read gives an
  // empty JSON object and the error.
  if (!open_) return {};
  Json document = Json::object();
  QString error = Connect();
  {
    TSqliteStatement select;
    if (error.isEmpty()) error = select.Prepare(db_, kSelectLog);
    auto bind = [&](const char* name, const auto& value) {
      if (error.isEmpty()) error = select.Bind(name, value);
    };
    bind(":beginDate", LogTimestampText(query.BeginDate));
    bind(":endDate", LogTimestampText(query.EndDate));
    // Bit n lets priority n through: 5 selects the priorities 0 and 2, as 5 & 2 is 0, and 0
    // selects all.
    bind(":msgTypes", static_cast<qint64>(query.MsgTypes));
    bind(":triggerName", query.TriggerName);
    // Escaped, so that "%" and "_" typed by the client are searched for as characters and do not
    // act as wildcards.
    bind(":descr", LikeLiteral(query.Descr));
    Json rows = Json::array();
    while (error.isEmpty()) {
      bool hasRow = false;
      error = select.Step(&hasRow);
      if (!error.isEmpty() || !hasRow) break;
      // The numbers follow the column order of the SELECT in kSelectLog; a change there has to be
      // made here too.
      auto text = [&select](int column) { return select.ColumnText(column).toStdString(); };
      rows.push_back(Json{{"Id", text(0)},
                          {"Priority", select.ColumnText(1).toLongLong()},
                          {"Description", text(2)},
                          {"Timestamp", text(3)},
                          {"ElementName", text(4)},
                          {"ElementId", text(5)},
                          {"ElementType", text(6)},
                          {"ParentId", text(7)},
                          {"ActionId", text(8)}});
    }
    // A failed read answers the empty object.
    if (error.isEmpty()) document["Log"] = std::move(rows);
  }
  // An indent of -1 puts everything on one line. Bytes that are not valid UTF-8 are replaced, as
  // the default handler would throw an exception.
  json = QString::fromStdString(
      document.dump(compact ? -1 : 4, ' ', false, Json::error_handler_t::replace));
  return error;
}

QString TPrintServerLogDb::ClearLogDb(int days) {
  QString error;
  {
    const TProgramLock lock(ProgramCriticalSection());
    if (!open_) return {};
    AddToLog(QStringLiteral("Clearing log DB..."), lmtInfo);
    error = Connect();
    // A negative number empties the table. 0 still goes by the trigger rows: it removes the
    // executions started up to now, but rows that belong to no trigger row stay.
    if (error.isEmpty() && days < 0) {
      error = db_.Exec(QStringLiteral("DELETE FROM Log;"));
    } else if (error.isEmpty()) {
      // An execution goes as a whole, by the time of its trigger row.
      TSqliteStatement remove;
      error = remove.Prepare(db_, kDeleteOldExecutions);
      // A TDateTime counts in days, so 30 puts the cutoff thirty days back. Action rows later than
      // the cutoff go too when their trigger row is not.
      if (error.isEmpty()) error = remove.Bind(":cutoff", LogTimestampText(NowDateTime() - days));
      if (error.isEmpty()) error = remove.Step();
    }
  }
  if (!error.isEmpty())
    AddToLog(QStringLiteral("Error while clearing log DB. Error: ") + error, lmtInfo);
  return error;
}

QString TPrintServerLogDb::VacuumLogDb() {
  QString error;
  {
    const TProgramLock lock(ProgramCriticalSection());
    if (!open_) return {};
    AddToLog(QStringLiteral("Vacuuming log DB..."), lmtInfo);
    // A fresh connection in auto-commit mode, as VACUUM cannot run in a transaction; the next
    // row connects again.
    Disconnect();
    // OpenFile and not Connect, as the insert statement is not needed for this.
    error = OpenFile();
    if (error.isEmpty()) error = db_.Exec(QStringLiteral("VACUUM;"));
    // Runs after a failure too, so no connection without its insert statement is left behind.
    Disconnect();
  }
  if (!error.isEmpty())
    AddToLog(QStringLiteral("Error while vacuuming log DB. Error: ") + error, lmtInfo);
  return error;
}

}  // namespace kp

// The print server's log database, printserver_log.db in the log folder: the rows that the
// triggers write about their executions and actions. The service opens it (creating the file
// with its tables on first use), hands it to every trigger as their log connection and insert,
// commits it now and then (which closes the connection; the next row opens it again) and
// closes it at stop; the control API reads, clears and compacts it. Every call takes the
// program-wide critical section.
#pragma once

#include "foundation/Conversions.h"
#include "foundation/SqliteDatabase.h"
#include "printserver/triggers/TriggerLog.h"

#include <QString>

#include <cstdint>

namespace kp {

// The filters of a /log request.
struct TLogDbQuery {
  TDateTime BeginDate = 36526;  // 2000-01-01 00:00:00
  TDateTime EndDate = 72686;    // 2099-01-01 00:00:00
  QString TriggerName;          // the exact element name; empty: every name
  QString Descr;                // a part of the description; empty: every description
  std::uint8_t MsgTypes = 7;    // priority bits: 1 information, 2 warning, 4 error; 0 as 7
};

// The query of a /log target (the text after "?"). Names are compared ignoring letter case,
// values are trimmed and percent-decoded (one with a malformed escape is taken as it stands),
// the last of a repeated name counts and unknown names are ignored. A date that does not read
// keeps its default; a "msgType" list that names no known type selects all three.
TLogDbQuery ParseLogQuery(const QString& fullTarget);

class TPrintServerLogDb : public ITriggerLogConnection, public ITriggerLogInsert {
 public:
  TPrintServerLogDb(QString fileName, int programVersion);
  ~TPrintServerLogDb() override;
  TPrintServerLogDb(const TPrintServerLogDb&) = delete;
  TPrintServerLogDb& operator=(const TPrintServerLogDb&) = delete;

  // "printserver_log.db" in the folder.
  static QString FileNameIn(const QString& logFolder);

  // Creates the file with its tables when it does not exist, then connects and prepares the
  // insert. Error text.
  QString Open();
  // Makes what was written durable and releases the file until the next row. Error text.
  QString Commit();
  // Commits and releases connection and insert; errors are ignored. Until the next Open, rows
  // are refused and read, clear and vacuum do nothing.
  void Close();
  // Between a successful Open and Close.
  bool IsOpen() const;

  bool IsConnected() const override;
  // Refuses to connect when the database is not open or its file is gone: the file is made again,
  // with its tables, only by the next Open.
  QString Connect() override;
  QString Execute(const TTriggerLogRow& row) override;

  // The matching rows with the trigger row and the other action rows of their executions,
  // ordered by time, as {"Log": [...]}: compact, or indented by 4. `json` stays empty when the
  // database is not open and is "{}" when the read fails; that error text is returned for the
  // program log only, as the control API answers "{}" like any other result.
  QString ReadLogDb(const TLogDbQuery& query, bool compact, QString& json);
  // Deletes the trigger rows of `days` days ago and earlier with their action rows; every row
  // when days is below 0. Nothing when the database is not open. Error text, also logged.
  QString ClearLogDb(int days);
  // Compacts the file. Nothing when the database is not open. Error text, also logged.
  QString VacuumLogDb();

  const QString& FileName() const { return fileName_; }

 private:
  QString CreateDatabase();
  // Opens the connection on the existing file. Error text.
  QString OpenFile();
  void Disconnect();

  const QString fileName_;
  const int programVersion_;
  bool open_ = false;
  TSqliteDatabase db_;
  TSqliteStatement insert_;  // prepared again whenever the connection is opened again
};

}  // namespace kp

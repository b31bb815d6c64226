// The print server's log database, printserver_log.db in the log folder: the rows that the
// triggers write about their executions and actions. The service opens it (creating the file
// with its tables on first use), hands it to every trigger as their log connection and insert,
// commits it now and then (which closes the connection; the next row opens it again) and
// closes it at stop. Every call takes the program-wide critical section.
#pragma once

#include "foundation/SqliteDatabase.h"
#include "printserver/TriggerLog.h"

#include <QString>

namespace kp {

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
  // Commits and releases connection and insert; errors are ignored.
  void Close();

  bool IsConnected() const override;
  QString Connect() override;
  QString Execute(const TTriggerLogRow& row) override;

  const QString& FileName() const { return fileName_; }

 private:
  QString CreateDatabase();

  const QString fileName_;
  const int programVersion_;
  TSqliteDatabase db_;
  TSqliteStatement insert_;  // prepared again whenever the connection is opened again
};

}  // namespace kp

// The print history: the SQLite database printlog.db in the print-history folder, one row per
// printed job, and a print job file of each job beside it.
//
// Rows go through the process's one connection (TPrintLogWriter), committed in groups; the
// creation has a connection of its own. The program-wide critical section is held while a
// routine reads the settings and the job and while the file is created. None raises.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace kp {

class TPrintObject;
struct TPrintResult;

// The print-history folder (folder macros expanded) with its separator and "printlog.db".
QString GetPrintLogDatabaseFileName();

// Creates the database in WAL mode with its tables when the file does not exist. A creation
// that fails part-way removes the file again, so that the next start tries anew. Error text.
QString CreatePrintLogDatabase();

// Records the job when the user settings ask for it and the database exists: writes the job
// copy "<label names>__printlog_<time>.kpjb" beside the database (renamed into place, not synced:
// the row is what must survive) and adds the job's row with its error text (also when the copy
// could not be written). The copy is written with the row, by the caller that commits it.
// Returns once the copy is written and the row is on the disk, unless a TDeferPrintLogRecords
// lives on the thread. Error text: the row's, else the copy's.
QString AddPrintLogRecord(const QString& jobError, const TPrintObject* printObject);

// The rows that AddPrintLogRecord queued under a TDeferPrintLogRecords, not yet known to be on
// the disk. Its end waits for them.
class TDeferredPrintLogRecords {
 public:
  TDeferredPrintLogRecords() = default;
  ~TDeferredPrintLogRecords() { Wait(); }
  TDeferredPrintLogRecords(const TDeferredPrintLogRecords&) = delete;
  TDeferredPrintLogRecords& operator=(const TDeferredPrintLogRecords&) = delete;

  // Returns once every row is committed: the first row's error, else the first job copy's;
  // empty when all are on the disk. The list is empty afterwards.
  QString Wait();

 private:
  friend QString AddPrintLogRecord(const QString& jobError, const TPrintObject* printObject);
  std::vector<std::uint64_t> tickets_;
  QString copyError_;
};

// While it lives, AddPrintLogRecord on this thread queues the row into the list and returns at
// once: a server answers after the wait, while its next print runs.
class TDeferPrintLogRecords {
 public:
  explicit TDeferPrintLogRecords(TDeferredPrintLogRecords& into);
  ~TDeferPrintLogRecords();
  TDeferPrintLogRecords(const TDeferPrintLogRecords&) = delete;
  TDeferPrintLogRecords& operator=(const TDeferPrintLogRecords&) = delete;

 private:
  TDeferredPrintLogRecords* outer_;
};

// Waits for the rows deferred on this thread so far (TDeferredPrintLogRecords::Wait); empty
// without a deferral. A print of several jobs settles before it goes on with the next.
QString SettleDeferredPrintLogRecords();

// A print whose row could not be recorded has not fully succeeded: logs the error and, when the
// result is otherwise OK, makes it the result's error. Nothing for an empty error.
void AddPrintLogError(TPrintResult& result, const QString& historyError);

// Deletes every row and compacts the file; the job copies stay. Error text.
QString PurgePrintLog();

}  // namespace kp

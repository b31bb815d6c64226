// The print history's one connection of the process: rows are queued and committed in groups,
// so that a print does not wait for the disk while the row of the print before it is committed;
// the job copy of a row is written by the committing caller too, just before the row.
#pragma once

#include "foundation/SqliteDatabase.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace kp {

// One row for the database file: the insert statement and its named values (":Name"), and the
// job copy written before it (none when copyFile is empty).
struct TPrintLogRow {
  QString fileName;
  QString insertStatement;
  std::vector<std::pair<QByteArray, QString>> values;
  QString copyFile;
  QByteArray copyBytes;
};

// Group commit without a thread of its own: a caller that waits for its row and finds no commit
// running commits every row queued so far in one transaction; the others wait for that commit
// and take the next group. A row is on the disk (the commit synced) when Wait returns empty.
// The connection stays open for the file until another file is named, the file is replaced, or
// a step fails; the insert is prepared once per connection.
class TPrintLogWriter {
 public:
  // The writer of the process.
  static TPrintLogWriter& Instance();

  TPrintLogWriter() = default;
  ~TPrintLogWriter();
  TPrintLogWriter(const TPrintLogWriter&) = delete;
  TPrintLogWriter& operator=(const TPrintLogWriter&) = delete;

  // Queues the row; its ticket for Wait. Every ticket must be waited for: a queued row is
  // committed only by a waiting caller.
  std::uint64_t Add(TPrintLogRow row);
  // Returns once the ticket's row is committed, or failed: its error text. A file that is gone
  // by then takes no row and gives no error, as one that was missing before the print. The job
  // copy's error (also logged), when asked for, goes to copyError; the row is written without
  // its copy too.
  QString Wait(std::uint64_t ticket, QString* copyError = nullptr);
  // After every queued row, runs the work alone on a connection to the file, which must exist.
  // Its error text.
  QString RunAlone(const QString& fileName, const std::function<QString(TSqliteDatabase&)>& work);
  // Closes the connection (after the queued rows are committed).
  void Close();

 private:
  struct TQueued {
    std::uint64_t ticket;
    TPrintLogRow row;
  };
  // Waits to become the committing caller, and ends being it; hold is locked before and after.
  void BeginCommitting(std::unique_lock<std::mutex>& hold);
  void EndCommitting(std::unique_lock<std::mutex>& hold);
  // The committing caller commits the queue, unlocking hold meanwhile.
  void CommitQueued(std::unique_lock<std::mutex>& hold);
  // Commits the rows; the failed tickets with their errors.
  std::vector<std::pair<std::uint64_t, QString>> Commit(std::deque<TQueued>& rows);
  // Writes the rows' job copies; the failed tickets with their errors.
  static std::vector<std::pair<std::uint64_t, QString>> WriteCopies(std::deque<TQueued>& rows);
  // One row into the open transaction. Error text.
  QString Insert(const TPrintLogRow& row);
  // The connection to the file, reopened when it names another file or the file was replaced.
  // Error text; found is false (and no error) when the file does not exist.
  QString Connect(const QString& fileName, bool& found);
  void Disconnect();

  std::mutex lock_;  // guards queue_, next_, finished_, committing_, failures_, copyFailures_
  std::condition_variable changed_;
  std::deque<TQueued> queue_;
  std::uint64_t next_ = 1;      // the ticket of the next row
  std::uint64_t finished_ = 0;  // every ticket up to this one is committed or failed
  bool committing_ = false;
  std::map<std::uint64_t, QString> failures_;      // failed tickets not yet waited for
  std::map<std::uint64_t, QString> copyFailures_;  // tickets whose job copy failed

  // Only the committing caller touches the connection.
  TSqliteDatabase db_;
  TSqliteStatement insert_;
  QString openFile_;
  QString preparedStatement_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace kp

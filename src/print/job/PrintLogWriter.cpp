#include "print/job/PrintLogWriter.h"

#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kp {

namespace {

QString SystemErrorText(const QString& fileName, int error) {
  return QStringLiteral("The file \"%1\" could not be written: %2")
      .arg(fileName, QString::fromLocal8Bit(std::strerror(error)));
}

// Writes the bytes to the descriptor; 0 or the errno of the write that failed.
int WriteAll(int fd, const QByteArray& bytes) {
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t n =
        ::write(fd, bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return errno != 0 && n < 0 ? errno : EIO;
    written += n;
  }
  return 0;
}

// The job copy, not synced, since nothing of a print waits for the copy to last through a power
// failure: an unnamed file linked under its name where the file system makes one and the name
// is free, otherwise a temporary file beside it renamed into place. Error text.
QString WriteJobCopy(const QString& fileName, const QByteArray& bytes) {
  const QByteArray target = QFile::encodeName(fileName);
  const qsizetype slash = target.lastIndexOf('/');
  const QByteArray folder =
      slash < 0 ? QByteArray(".") : target.left(std::max<qsizetype>(slash, 1));
  errno = 0;
  int fd = OpenUnnamedFile(AT_FDCWD, folder.constData(), 0666);
  if (fd >= 0) {
    int error = WriteAll(fd, bytes);
    if (error == 0 && LinkUnnamedFile(fd, AT_FDCWD, target.constData()) == 0) {
      error = ::close(fd) == 0 ? 0 : errno;
      return error == 0 ? QString() : SystemErrorText(fileName, error);
    }
    if (error == 0) error = errno;
    ::close(fd);
    // A name that is taken is replaced as below; other failures are the copy's.
    if (error != EEXIST) return SystemErrorText(fileName, error);
  }
  QByteArray temporary;
  fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary =
        target + ".tmp" + QByteArray::number(::getpid()) + '_' + QByteArray::number(attempt);
    fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return SystemErrorText(fileName, errno);
  const int writeError = WriteAll(fd, bytes);
  const bool closed = ::close(fd) == 0;
  int error = writeError != 0 ? writeError : (closed ? 0 : errno);
  if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0) error = errno;
  if (error == 0) return {};
  ::unlink(temporary.constData());
  return SystemErrorText(fileName, error);
}

}  // namespace

TPrintLogWriter& TPrintLogWriter::Instance() {
  static TPrintLogWriter writer;
  return writer;
}

TPrintLogWriter::~TPrintLogWriter() { Disconnect(); }

std::uint64_t TPrintLogWriter::Add(TPrintLogRow row) {
  const std::lock_guard<std::mutex> hold(lock_);
  const std::uint64_t ticket = next_++;
  queue_.push_back({ticket, std::move(row)});
  return ticket;
}

void TPrintLogWriter::BeginCommitting(std::unique_lock<std::mutex>& hold) {
  changed_.wait(hold, [this] { return !committing_; });
  committing_ = true;
}

void TPrintLogWriter::EndCommitting(std::unique_lock<std::mutex>& hold) {
  committing_ = false;
  hold.unlock();
  changed_.notify_all();
  hold.lock();
}

void TPrintLogWriter::CommitQueued(std::unique_lock<std::mutex>& hold) {
  std::deque<TQueued> group;
  group.swap(queue_);
  hold.unlock();
  const auto copiesFailed = WriteCopies(group);
  const auto failed = Commit(group);
  hold.lock();
  for (const auto& [ticket, error] : copiesFailed) copyFailures_[ticket] = error;
  for (const auto& [ticket, error] : failed) failures_[ticket] = error;
  if (!group.empty()) finished_ = group.back().ticket;
}

QString TPrintLogWriter::Wait(std::uint64_t ticket, QString* copyError) {
  std::unique_lock<std::mutex> hold(lock_);
  while (finished_ < ticket) {
    if (committing_) {
      changed_.wait(hold);
      continue;
    }
    // No commit runs: this caller commits every row queued so far, its own among them.
    committing_ = true;
    CommitQueued(hold);
    EndCommitting(hold);
  }
  const auto copyFailure = copyFailures_.find(ticket);
  if (copyFailure != copyFailures_.end()) {
    if (copyError) *copyError = copyFailure->second;
    copyFailures_.erase(copyFailure);
  }
  const auto failure = failures_.find(ticket);
  if (failure == failures_.end()) return {};
  QString error = failure->second;
  failures_.erase(failure);
  return error;
}

QString TPrintLogWriter::RunAlone(const QString& fileName,
                                  const std::function<QString(TSqliteDatabase&)>& work) {
  std::unique_lock<std::mutex> hold(lock_);
  BeginCommitting(hold);
  // The rows queued before go first; their errors stay for their waiters.
  CommitQueued(hold);
  hold.unlock();
  bool found = false;
  QString error = Connect(fileName, found);
  if (error.isEmpty() && !found)
    error = QStringLiteral("The print history database does not exist.");
  if (error.isEmpty()) error = work(db_);
  if (!error.isEmpty()) Disconnect();
  hold.lock();
  EndCommitting(hold);
  return error;
}

void TPrintLogWriter::Close() {
  std::unique_lock<std::mutex> hold(lock_);
  BeginCommitting(hold);
  Disconnect();
  EndCommitting(hold);
}

QString TPrintLogWriter::Connect(const QString& fileName, bool& found) {
  struct stat info {};
  found = ::stat(QFile::encodeName(fileName).constData(), &info) == 0;
  if (!found) {
    Disconnect();
    return {};
  }
  if (db_.IsOpen() && openFile_ == fileName && device_ == info.st_dev && inode_ == info.st_ino)
    return {};
  Disconnect();
  QString error = db_.Open(fileName);
  // A commit that returned is on the disk, whatever the library was built to do. Rows are only
  // appended, which touches the last pages of the table: a small page cache does, and the
  // connection that stays open does not grow with the file.
  if (error.isEmpty())
    error = db_.Exec(QStringLiteral("PRAGMA synchronous=FULL; PRAGMA cache_size=-256;"));
  if (!error.isEmpty()) {
    Disconnect();
    return error;
  }
  openFile_ = fileName;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  return {};
}

void TPrintLogWriter::Disconnect() {
  insert_.Finalize();
  db_.Close();
  openFile_.clear();
  preparedStatement_.clear();
}

std::vector<std::pair<std::uint64_t, QString>> TPrintLogWriter::Commit(std::deque<TQueued>& rows) {
  std::vector<std::pair<std::uint64_t, QString>> failed;
  // Consecutive rows of one file share a transaction.
  for (std::size_t begin = 0; begin < rows.size();) {
    const QString& fileName = rows[begin].row.fileName;
    std::size_t end = begin + 1;
    while (end < rows.size() && rows[end].row.fileName == fileName) ++end;
    bool found = false;
    QString error = Connect(fileName, found);
    if (error.isEmpty() && found) error = db_.Exec(QStringLiteral("BEGIN;"));
    std::vector<QString> errors(end - begin);
    if (error.isEmpty() && found) {
      for (std::size_t i = begin; i < end; ++i) errors[i - begin] = Insert(rows[i].row);
      error = db_.Exec(QStringLiteral("COMMIT;"));
      if (!error.isEmpty()) db_.Exec(QStringLiteral("ROLLBACK;"));
    }
    if (!error.isEmpty()) Disconnect();
    // A row that failed keeps its own error; the others fail with the group's.
    for (std::size_t i = begin; i < end; ++i) {
      const QString& own = errors[i - begin];
      if (!own.isEmpty() || !error.isEmpty())
        failed.emplace_back(rows[i].ticket, own.isEmpty() ? error : own);
    }
    begin = end;
  }
  return failed;
}

std::vector<std::pair<std::uint64_t, QString>> TPrintLogWriter::WriteCopies(
    std::deque<TQueued>& rows) {
  std::vector<std::pair<std::uint64_t, QString>> failed;
  for (TQueued& queued : rows) {
    TPrintLogRow& row = queued.row;
    if (row.copyFile.isEmpty()) continue;
    const QString error = WriteJobCopy(row.copyFile, row.copyBytes);
    row.copyBytes = QByteArray();  // not kept while the group commits
    if (error.isEmpty()) continue;
    AddToLog(error, lmtError);
    failed.emplace_back(queued.ticket, error);
  }
  return failed;
}

QString TPrintLogWriter::Insert(const TPrintLogRow& row) {
  QString error;
  if (preparedStatement_ != row.insertStatement) {
    preparedStatement_.clear();
    error = insert_.Prepare(db_, row.insertStatement);
    if (!error.isEmpty()) return error;
    preparedStatement_ = row.insertStatement;
  }
  for (const auto& [name, value] : row.values) {
    error = insert_.Bind(name.constData(), value);
    if (!error.isEmpty()) break;
  }
  if (error.isEmpty()) error = insert_.Step();
  insert_.Reset();
  return error;
}

}  // namespace kp

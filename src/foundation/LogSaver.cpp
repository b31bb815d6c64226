/*
 * Collects log lines in memory and appends them to a file in blocks. A line gets its level tag,
 * repeats within a time window are counted instead of queued, and the queue is written either by a
 * background thread or, without one, by the logging call that finds a block due. stringSection_
 * guards the queue and the settings, and writing_ keeps the blocks in order. Once Stop has
 * finished, further lines are refused.
 */
#include "foundation/LogSaver.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/Conversions.h"
#include "foundation/Crypto.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace kp {

namespace {

// The count wraps at 32 bits, about every 49.7 days. Intervals are unsigned differences and stay
// right across the wrap: 0x100 - 0xFFFFFF00 is 0x200, or 512 ms.
quint32 SystemTickCount() {
  using namespace std::chrono;
  return static_cast<quint32>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QString AddTimestamp(const QString& line) {
  return FormatDateTimeText(false, true, false, NowDateTime()) % ' ' % line;
}

}  // namespace

TLogSaver::TLogSaver(Timing timing, std::function<quint32()> tickCount)
    : timing_(timing), tickCount_(tickCount ? std::move(tickCount) : SystemTickCount) {
  if (timing_.writerThread)
    saveLogThread_ = std::thread([this] { WriterLoop(); });
  else
    lastBlockTickCount_ = lastSizeCheckTickCount_ = tickCount_();
}

TLogSaver::~TLogSaver() { Stop(); }

QString TLogSaver::LevelTag(int msgType) {
  switch (msgType) {
    case lmtInfo:
      return QStringLiteral("INFO  ");
    case lmtWarn:
      return QStringLiteral("WARN  ");
    case lmtError:
      return QStringLiteral("ERROR  ");
    default:
      return {};
  }
}

void TLogSaver::SetEncryptKey(const QString& key) {
  std::lock_guard lock(stringSection_);
  encryptKey_ = key;
}

QString TLogSaver::LogFileName() const {
  std::lock_guard lock(stringSection_);
  return logFileName_;
}

void TLogSaver::SetLogFileName(const QString& fileName) {
  std::lock_guard lock(stringSection_);
  logFileName_ = fileName;
}

TResult TLogSaver::SaveLog(const QString& txt, int msgType) {
  TResult result;
  const bool write = logDetails_ == ldAll || msgType == lmtError;
  const QString line = LevelTag(msgType) + txt;

  std::unique_lock lock(stringSection_);
  if (writerEnded_) {
    result.ErrS = QStringLiteral("Save to log thread is ended.");
    return result;
  }
  result.Val = line;
  if (!write) return result;

  const quint32 now = tickCount_();
  if (line == lastMsg_ && now - lastMsgTickCount_ < timing_.repeatWindowMs) {
    ++lastMsgCount_;
    return result;
  }
  QueueLine(line, now);
  if (timing_.writerThread) return result;
  // WriteDueBlock takes stringSection_ itself, so the lock must be released first.
  lock.unlock();
  WriteDueBlock(now);
  return result;
}

// The caller holds stringSection_. Three equal lines within the window and then a different one
// queue the first, "<line> (2 duplicates)" and the new one, as the count starts at 1 with the
// first.
void TLogSaver::QueueLine(const QString& line, quint32 now) {
  // A repeat summary goes out when a different text comes, or the same one after the window;
  // in the second case the count is kept, so later summaries count every repeat.
  if (lastMsgCount_ > 1)
    logStr_.append(
        AddTimestamp(lastMsg_ % QStringLiteral(" (") % QString::number(lastMsgCount_ - 1) %
                     QStringLiteral(" duplicates)")));
  lastMsgTickCount_ = now;
  if (line != lastMsg_) {
    lastMsgCount_ = 1;
    lastMsg_ = line;
    logStr_.append(AddTimestamp(line));
  }
}

void TLogSaver::WriteDueBlock(quint32 now) {
  bool blockDue = false;
  bool sizeCheckDue = false;
  {
    std::lock_guard lock(stringSection_);
    // The times are moved on under the lock, so of several threads logging at once only one finds
    // the same block due.
    if (now - lastBlockTickCount_ >= static_cast<quint32>(timing_.waitMs)) {
      blockDue = true;
      lastBlockTickCount_ = now;
    }
    if (now - lastSizeCheckTickCount_ > static_cast<quint32>(timing_.sizeCheckAfterMs)) {
      sizeCheckDue = true;
      lastSizeCheckTickCount_ = now;
    }
  }
  if (blockDue) SaveLogToFile();
  if (sizeCheckDue) RotateIfTooLarge();
}

// `sum` adds up the waits, not the time spent writing: with waits of 400 ms and a limit of 1000,
// the size is checked after the third. The predicate ends the wait at once when a stop was
// requested before it began.
void TLogSaver::WriterLoop() {
  int sum = 0;
  for (;;) {
    SaveLogToFile();
    {
      std::unique_lock lock(stopLock_);
      if (eventStopLogging_.wait_for(lock, std::chrono::milliseconds(timing_.waitMs),
                                     [this] { return stopRequested_; }))
        break;
    }
    sum += timing_.waitMs;
    if (sum > timing_.sizeCheckAfterMs) {
      RotateIfTooLarge();
      sum = 0;
    }
  }
  // The last block: whatever is queued now is written; later callers find no writer.
  SaveLogToFile();
}

void TLogSaver::RotateIfTooLarge() {
  const QString fileName = LogFileName();
  if (fileName.isEmpty()) return;
  const QFileInfo info(fileName);
  if (!info.exists() || info.size() <= maxLogSize_) return;
  // The suffix is repeated after the time, so "app.log" becomes "app.log_<time>.log". The next
  // block creates the file anew, since each one opens it by name.
  const QString suffix = info.suffix().isEmpty() ? QString() : '.' + info.suffix();
  const QString target = fileName % '_' %
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) %
                         suffix;
  QFile::rename(fileName, target);  // a failed move leaves the file growing until a later check
}

void TLogSaver::SaveLogToFile() {
  // Held until the block is written, so two callers cannot append their blocks in the wrong order.
  // Locks are taken in the order writing_, stringSection_, stopLock_; reversing it elsewhere could
  // deadlock.
  std::lock_guard order(writing_);
  QString fileName;
  QString key;
  QString text;
  {
    std::lock_guard lock(stringSection_);
    bool stopping = false;
    {
      std::lock_guard stop(stopLock_);
      stopping = stopRequested_;
    }
    fileName = logFileName_;
    key = encryptKey_;
    // Without a file name the lines stay queued for a later call.
    if (!fileName.isEmpty()) {
      text = logStr_.join(QStringLiteral("\r\n"));
      logStr_.clear();
    }
    // Set under the lock that guards the queue, so no line can slip in after the last block:
    // SaveLog takes the same lock and refuses it.
    if (stopping) writerEnded_ = true;
  }
  if (text.isEmpty()) return;

  // The log is readable by the program's account and group only: it may quote requests. One
  // that an older version left readable by everyone loses those bits.
  const int fd = ::open(QFile::encodeName(fileName).constData(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) return;
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  const bool isNew = known && info.st_size == 0;
  if (known && (info.st_mode & S_IRWXO) != 0) ::fchmod(fd, info.st_mode & 0770);
  QFile file;
  if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return;
  }
  if (!key.isEmpty()) text = AESCryptText(text, key, false, 64, true, false);
  QByteArray bytes;
  if (isNew) bytes = Utf8ByteOrderMark();
  bytes += text.toUtf8();
  bytes += "\r\n";
  file.write(bytes);  // a failed write loses this block only
}

// The flag is set under stopLock_, so the writer cannot miss the wake-up between testing it and
// going to sleep. With a thread, joining waits for its last block; without one the rest is written
// here.
void TLogSaver::Stop() {
  {
    std::lock_guard lock(stopLock_);
    stopRequested_ = true;
  }
  eventStopLogging_.notify_all();
  if (saveLogThread_.joinable())
    saveLogThread_.join();
  else if (!timing_.writerThread)
    SaveLogToFile();
  std::lock_guard lock(stringSection_);
  writerEnded_ = true;
}

namespace {
std::atomic<bool> logToConsole{false};
}  // namespace

void SetLogToConsole(bool on) { logToConsole = on; }

// The console copy is made before SaveLog, so it shows lines that the detail level or the repeat
// check keeps out of the file. The answer is false on each path and says nothing about success.
bool AddToLog(const QString& text, int msgType) {
  try {
    if (logToConsole) {
      const QByteArray line = (TLogSaver::LevelTag(msgType) + text).toLocal8Bit();
      std::fprintf(stderr, "%s\n", line.constData());
    }
    if (auto saver = GlobalLogSaver()) saver->SaveLog(text, msgType);
  } catch (const std::exception& e) {
    // The log itself failed, so there is no log to tell; stderr needs no allocation and keeps
    // the promise that logging never raises.
    std::fprintf(stderr, "Kestrelpad: a line could not be logged: %s\n", e.what());
  } catch (...) {
    std::fputs("Kestrelpad: a line could not be logged.\n", stderr);
  }
  return false;
}

}  // namespace kp

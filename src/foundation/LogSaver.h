// The process-wide log file: callers queue stamped lines, a writer thread appends them in blocks
// (or, in a short run, the callers themselves).
#pragma once

#include "foundation/Result.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kp {

enum TLogMsgType { lmtInfo = 0, lmtWarn = 1, lmtError = 2 };
enum TLogDetails { ldImportant = 0, ldAll = 1 };

class TLogSaver {
 public:
  // Intervals of the writer; tests shorten them.
  struct Timing {
    int waitMs = 10000;              // between two blocks
    int sizeCheckAfterMs = 600000;   // waited time after which the file size is checked
    quint32 repeatWindowMs = 60000;  // identical lines within this time are only counted
    // Without the thread, the caller whose line finds a block due writes it (and checks the
    // size when that is due), and Stop writes the last: a run that ends soon after it starts
    // neither starts a thread nor waits at its end for one to wake.
    bool writerThread = true;
  };
  static constexpr qint64 kDefaultMaxLogSize = 5242880;

  explicit TLogSaver(Timing timing, std::function<quint32()> tickCount = {});
  ~TLogSaver();
  TLogSaver(const TLogSaver&) = delete;
  TLogSaver& operator=(const TLogSaver&) = delete;

  TResult SaveLog(const QString& txt, int msgType);

  TLogDetails LogDetails() const { return logDetails_; }
  void SetLogDetails(TLogDetails value) { logDetails_ = value; }
  void SetEncryptKey(const QString& key);
  QString LogFileName() const;
  void SetLogFileName(const QString& fileName);
  qint64 MaxLogSize() const { return maxLogSize_; }
  void SetMaxLogSize(qint64 bytes) { maxLogSize_ = bytes; }

  // Stops the writer after its last block; SaveLog then answers "Save to log thread is ended.".
  void Stop();

  static QString LevelTag(int msgType);

 private:
  void WriterLoop();
  void SaveLogToFile();
  void RotateIfTooLarge();
  // Queues the line, after the summary of the repeats before it; stringSection_ is locked.
  void QueueLine(const QString& line, quint32 now);
  // Without the thread: the block and the size check that are due at now.
  void WriteDueBlock(quint32 now);

  const Timing timing_;
  std::function<quint32()> tickCount_;
  TLogDetails logDetails_ = ldAll;
  qint64 maxLogSize_ = kDefaultMaxLogSize;

  mutable std::mutex stringSection_;  // guards everything below up to the thread
  QString logFileName_;
  QString encryptKey_;
  QStringList logStr_;
  QString lastMsg_;
  quint32 lastMsgTickCount_ = 0;
  int lastMsgCount_ = 0;
  bool writerEnded_ = false;
  quint32 lastBlockTickCount_ = 0;  // without the thread: when the last block was due
  quint32 lastSizeCheckTickCount_ = 0;

  std::mutex writing_;  // one block at a time, in the order the blocks were taken

  std::mutex stopLock_;  // guards stopRequested_ for eventStopLogging_
  std::condition_variable eventStopLogging_;
  bool stopRequested_ = false;
  std::thread saveLogThread_;
};

// The log writer of the foundation's context (FoundationContext.h); none outside a run.
std::shared_ptr<TLogSaver> GlobalLogSaver();

// The entry point for the whole system; never fails, always returns false.
bool AddToLog(const QString& text, int msgType = lmtInfo);
// Every line logged also goes to standard error (a program run in the foreground).
void SetLogToConsole(bool on);

}  // namespace kp

// The file trigger's thread: it watches a path (a file, or a wildcard mask in a folder) through
// inotify or by polling, and prints every new or changed file that matches it.
#pragma once

#include "foundation/Conversions.h"
#include "printserver/config/PrintServerTriggerKinds.h"
#include "printserver/triggers/PrintServerTriggerDaemon.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <mutex>

namespace kp {

class ITriggerLogConnection;
class ITriggerLogInsert;
class TAPIParams;
class TImportDataSource;

class TFileModificationTimeInfo {
 public:
  void Assign(const TFileModificationTimeInfo& source) { *this = source; }

  QString Path;
  // The last write as the file system stores it (UTC), not converted to local time.
  TDateTime ModificationDateTime = 0;
  qint64 Size = 0;
  // The file was held by another program's lock when it was last tried: any change of its time
  // or size (or, watched by notification, its writer closing it) makes it modified.
  bool WasBusy = false;
};

// The files a trigger has seen, by full path (compared exactly).
class TFilesModificationTimeList {
 public:
  const TFileModificationTimeInfo* Find(const QString& path) const;
  // Adds the path when it is not listed and sets its time; the size is set only on adding.
  // Returns an empty text.
  QString Add(const QString& path, TDateTime modificationDateTime, qint64 size);
  // Listed entries are replaced.
  void Put(const TFileModificationTimeInfo& info) { items.insert(info.Path, info); }
  void Remove(const QString& path) { items.remove(path); }
  // Not listed, or its time differs by more than one second, or (with checkFileSize) its size
  // differs. A file that was empty and has content now is always modified: it was seen before
  // its writer got to write. One that was busy is modified by any change of time or size.
  bool IsFileModifiedOrNew(const QString& path, TDateTime modificationDateTime, qint64 size,
                           bool checkFileSize) const;
  void Clear() { items.clear(); }
  void Assign(const TFilesModificationTimeList& source) { items = source.items; }
  qsizetype Count() const { return items.size(); }

  QHash<QString, TFileModificationTimeInfo> items;
};

// Guards the known-file lists of every file trigger and serialises their prints. It lives as
// long as the process.
std::mutex& FileTriggerPrintLock();

class TFileTriggerDaemon : public TPrintServerTriggerDaemon {
 public:
  TFileTriggerDaemon();
  ~TFileTriggerDaemon() override;

  TPrintServerTrigger_File& Trigger() { return static_cast<TPrintServerTrigger_File&>(*Server); }
  const TPrintServerTrigger_File& Trigger() const {
    return static_cast<const TPrintServerTrigger_File&>(*Server);
  }

  // One execution for one file: read it, print, delete or empty it, run the actions, count and
  // log. The error text of the execution.
  QString ProcessTriggerFile(const QString& file, TAPIParams& request);
  // The file the data source reads, or the folder mask its batch printing tracks, with the
  // folder macros expanded; empty for another tracking.
  static QString GetDataSourceLocation(const TImportDataSource& source);

  // The trigger log; not owned, they outlive the thread.
  ITriggerLogConnection* LogConnection = nullptr;
  ITriggerLogInsert* LogQuery = nullptr;
  void SetTriggerLog(ITriggerLogConnection* connection, ITriggerLogInsert* insert) override {
    LogConnection = connection;
    LogQuery = insert;
  }

  // Guarded by FileTriggerPrintLock; read by the thread only while it runs.
  TFilesModificationTimeList KnownFiles;

 protected:
  void Execute() override;

 private:
  // The path whose matches the trigger prints, by its print data source; error text when the
  // label or import settings that name it cannot be used.
  QString GetWatchedPath(QString& path);
  // The matching files that are not passed over. Error text when the folder cannot be read.
  QString ListFiles(TFilesModificationTimeList& list) const;
  QString ScanInitialFiles();
  // closedAfterWrite: names whose writer closed them since the last scan (notification only).
  QString ScanChangedFiles(TFilesModificationTimeList& scan,
                           const QSet<QString>& closedAfterWrite = {});
  void WatchByNotification();
  void WatchByPolling();
  // seen: the listed state of the file, which the execution updates to what it has read (or
  // clears when the file is gone, so that a new one of its name counts as new). A file that is
  // still busy after the retry keeps its listed state, marked busy: it is not tried again
  // until it changes.
  QString ProcessTriggerFile(const QString& file, TAPIParams& request,
                             TFileModificationTimeInfo* seen);
  void LogMessage(const QString& text, int messageType) const;
  // A trigger log row of the trigger itself.
  void WriteLogEntry(const QString& text, int priority);

  QString watchedPath_;
};

}  // namespace kp

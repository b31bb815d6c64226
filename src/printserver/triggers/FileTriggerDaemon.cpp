/*
 * Watches a file or a folder mask and prints each file that is new or changed. Execute finds the
 * watched path, records the files already there as known, and then scans either on inotify events
 * or at a polling interval. ScanChangedFiles compares a fresh listing with KnownFiles and hands
 * changed files, oldest first, to ProcessTriggerFile, which opens, locks, reads and prints one
 * file and then deletes or empties it if configured. It writes the file's state back into the scan
 * entry, so that the trigger's own changes are not printed again. One process-wide mutex guards
 * both the known lists and the prints.
 */
#include "printserver/triggers/FileTriggerDaemon.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/FileLockProbe.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/SystemUtils.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/users/AccessRights.h"
#include "model/users/Users.h"
#include "print/job/PrintHelper.h"
#include "print/job/PrintResult.h"
#include "printdata/ImportSettings.h"
#include "printdata/TemplateImportSettings.h"
#include "printdata/XMLPrintDataReader.h"
#include "printserver/triggers/TriggerFile.h"
#include "printserver/triggers/TriggerRunner.h"
#include "render/VisualLabel.h"
#include "template/LabelTemplate.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

namespace kp {

namespace {

// One second, written in days as the date values are; IsFileModifiedOrNew takes smaller
// differences for the same time.
constexpr TDateTime kModifiedTolerance = 1.0 / 86400;
// The day number of 1 January 1970, from which the file system counts its seconds.
constexpr TDateTime kUnixEpochAsDateTime = 25569;
// How often the waits look at the terminated flag.
constexpr int kTerminateCheckMs = 250;
// The most that one write call is given, 1 MiB.
constexpr qint64 kBackupBlockSize = 1024 * 1024;

const char* const kFilesFindingError = "Error start files finding. Error=";

// Seconds become days: 129600 seconds are 1.5 days, so the result is 25570.5, noon UTC on 2
// January 1970.
TDateTime LastWriteTimeOf(const struct stat& info) {
  return kUnixEpochAsDateTime + (static_cast<double>(info.st_mtim.tv_sec) +
                                 static_cast<double>(info.st_mtim.tv_nsec) / 1e9) /
                                    86400;
}

TFileModificationTimeInfo ModificationInfoOf(const QString& path, const struct stat& info) {
  TFileModificationTimeInfo entry;
  entry.Path = path;
  entry.ModificationDateTime = LastWriteTimeOf(info);
  entry.Size = static_cast<qint64>(info.st_size);
  return entry;
}

void SleepMilliseconds(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A mask as the trigger's users write it: '*' any run of characters, '?' one, letter case
// ignored, and "*.*" every name (also one without a dot).
bool MatchesFileMask(QStringView name, QStringView mask) {
  // Without this a name that has no dot, such as README, would fail on the mask's dot.
  if (mask == u"*.*") mask = u"*";
  qsizetype n = 0;
  qsizetype m = 0;
  qsizetype starMask = -1;
  qsizetype starName = 0;
  while (n < name.size()) {
    // Tested before the literal comparison, so a star in the mask stays a wildcard even if the
    // name contains a star too. It first stands for no characters, and its place is remembered for
    // a later retry.
    if (m < mask.size() && mask[m] == u'*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() &&
               (mask[m] == u'?' || mask[m].toCaseFolded() == name[n].toCaseFolded())) {
      ++n;
      ++m;
    } else if (starMask >= 0) {
      // On a mismatch the last star takes one more character and matching resumes behind it. For
      // "a.b.txt" and "*.txt" the dot at index 1 matches but "b" is not "t", so the star grows to
      // "a.b" and the rest fits.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  // What is left of the mask must have been stars: "a" does not match "a?".
  return m == mask.size();
}

bool HasFileMaskWildcards(const QString& mask) {
  return mask.contains(u'*') || mask.contains(u'?');
}

// The folder part of the watched path ("." for a bare name) and the prefix of full names.
struct TWatchedParts {
  QString folder;
  // Ends with the slash, or is empty for a bare name, so that prefix plus file name is the key
  // used in the lists of files.
  QString prefix;
  QString mask;
};

TWatchedParts SplitWatchedPath(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0) return {QStringLiteral("."), QString(), path};
  return {slash == 0 ? QStringLiteral("/") : path.left(slash), path.left(slash + 1),
          path.mid(slash + 1)};
}

// Busy and failed are kept apart because a busy file is tried again when its writer closes it,
// while a failed one waits for a change.
enum TTriggerFileOpenOutcome { tfoOpened, tfoBusy, tfoFailed };

// POSIX lets fcntl report a conflict as either EACCES or EAGAIN. Other codes, such as a file
// system without locks, are no conflict.
bool IsLockConflict(int code) { return code == EWOULDBLOCK || code == EAGAIN || code == EACCES; }

// Opens the file in the trigger's mode (a regular file of the watched folder only, without
// blocking) and takes both kinds of advisory lock (flock and a POSIX record lock), since a
// writer may use either: an exclusive lock sharing nothing, a shared one sharing reading. A
// writer holding its lock makes the file busy. Where a file system cannot lock, the file is
// read unlocked.
TTriggerFileOpenOutcome OpenTriggerFile(const QString& path, const TTriggerFileOpenMode& mode,
                                        TTriggerFile& file, QString& message) {
  const bool readWrite = mode.Access == tfaReadWrite;
  message = file.Open(path, readWrite, TTriggerFile::tlStayInFolder);
  if (!message.isEmpty()) return tfoFailed;
  const bool exclusive = mode.Sharing == tfsNone;
  auto busy = [&] {
    message = QStringLiteral("The file is in use by another program.");
    // Closing also gives back the flock if that one succeeded and the record lock did not.
    file.Close();
    return tfoBusy;
  };
  if (::flock(file.Fd(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    return busy();
  struct flock range {};
  // A write lock needs a descriptor opened for writing, so a read-only open takes a read lock even
  // when nothing is to be shared; flock has no such condition and is exclusive in that case.
  range.l_type = exclusive && readWrite ? F_WRLCK : F_RDLCK;
  // Start and length stay 0, which covers the whole file, including what is appended later.
  range.l_whence = SEEK_SET;
  if (::fcntl(file.Fd(), F_SETLK, &range) != 0 && IsLockConflict(errno)) return busy();
  return tfoOpened;
}

// Whether another program still holds a lock that keeps the trigger out, looked at through a
// read-only descriptor that takes no record lock, so that the look itself is no change event.
bool IsHeldByAnotherProgram(const QString& path, const TTriggerFileOpenMode& mode) {
  TTriggerFile probe;
  // A file that cannot be opened counts as not held, so it goes to ProcessTriggerFile, which
  // reports the reason.
  if (!probe.Open(path, false, TTriggerFile::tlStayInFolder).isEmpty()) return false;
  return IsDescriptorHeldByAnotherProgram(probe.Fd(), mode.Sharing == tfsNone,
                                          mode.Access == tfaReadWrite);
}

// A new file in the system's temporary folder holding the bytes; empty when it could not be
// written (it is then removed).
QString WriteBackupFile(const QByteArray& bytes) {
  QByteArray name =
      QFile::encodeName(QDir::tempPath() + QStringLiteral("/kestrelpad-trigger-XXXXXX"));
  // Fills in the X characters in name itself, so name must be a writable buffer; it is the real
  // file name from here on.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return {};
  bool written = true;
  // A write may take fewer bytes than offered, so the loop goes on from what was done; 2.5 MiB
  // need at least three calls. An empty input leaves an empty file.
  for (qsizetype done = 0; written && done < bytes.size();) {
    const ssize_t n =
        ::write(fd, bytes.constData() + done,
                static_cast<size_t>(std::min<qsizetype>(kBackupBlockSize, bytes.size() - done)));
    // Interrupted by a signal before writing anything: the same block is tried again.
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += n;
  }
  // The close stands first so that it also runs after a failed write; its own error counts too, as
  // some file systems report a write problem only then.
  written = ::close(fd) == 0 && written;
  if (!written) {
    ::unlink(name.constData());
    return {};
  }
  return QFile::decodeName(name);
}

QString WithLineBreaksAfterBraces(QString text) {
  return text.replace(u'}', QStringLiteral("}\r\n"));
}

// Just the first data source is watched. Without one the path is empty, which ListFiles turns into
// an error.
QString WatchedLocationOfFirstSource(const TImportSettings& settings) {
  return settings.Items.empty() || !settings.Items.front()
             ? QString()
             : TFileTriggerDaemon::GetDataSourceLocation(*settings.Items.front());
}

}  // namespace

// The pointer leads into the list, so it must not be used after the list has changed.
const TFileModificationTimeInfo* TFilesModificationTimeList::Find(const QString& path) const {
  const auto found = items.constFind(path);
  return found == items.constEnd() ? nullptr : &*found;
}

// For a path already in the list just the time is renewed; its size and busy mark stay.
QString TFilesModificationTimeList::Add(const QString& path, TDateTime modificationDateTime,
                                        qint64 size) {
  auto found = items.find(path);
  if (found == items.end()) {
    TFileModificationTimeInfo entry;
    entry.Path = path;
    entry.Size = size;
    found = items.insert(path, entry);
  }
  found->ModificationDateTime = modificationDateTime;
  return {};
}

// Decides whether a listed file is to be processed, given what was recorded when it was last seen.
bool TFilesModificationTimeList::IsFileModifiedOrNew(const QString& path,
                                                     TDateTime modificationDateTime, qint64 size,
                                                     bool checkFileSize) const {
  const TFileModificationTimeInfo* known = Find(path);
  if (!known) return true;
  // A file that was busy has not been printed yet, so the smallest difference in time or size
  // counts, without the one-second tolerance.
  if (known->WasBusy)
    return known->ModificationDateTime != modificationDateTime || known->Size != size;
  // A time that went back counts as well: a file replaced by an older copy is modified, one that
  // differs by half a second is not.
  if (std::abs(known->ModificationDateTime - modificationDateTime) > kModifiedTolerance)
    return true;
  // A file seen right after its creation may be filled within the same second, which the time
  // would not show; this applies even when sizes are not checked otherwise.
  if (known->Size == 0 && size != 0) return true;
  return checkFileSize && known->Size != size;
}

// The tracking type selects the connection string (0) or the batch folder (1). Another type has no
// place to watch and gives an empty text.
QString TFileTriggerDaemon::GetDataSourceLocation(const TImportDataSource& source) {
  const TBatchPrintingSettings& batch = source.BatchPrintingSettings;
  if (batch.TrackingType == 0) return ExpandFolderMacros(source.ConnStr);
  if (batch.TrackingType == 1) return ExpandFolderMacros(batch.FolderPath);
  return {};
}

// Also protects the KnownFiles list of the daemons. It is not recursive, so a caller must release
// it before ProcessTriggerFile, which takes it for the print.
std::mutex& FileTriggerPrintLock() {
  static std::mutex lock;
  return lock;
}

TFileTriggerDaemon::TFileTriggerDaemon() {
  // Creates the lock before the daemon is complete. Static objects are destroyed in reverse order,
  // so even a static daemon, whose destructor waits for its thread, goes before the lock does.
  FileTriggerPrintLock();
  Server = std::make_unique<TPrintServerTrigger_File>();
}

// The thread uses members of this class, so it has to end before they are destroyed; the base
// destructor would come too late.
TFileTriggerDaemon::~TFileTriggerDaemon() {
  Terminate();
  WaitFor();
}

void TFileTriggerDaemon::LogMessage(const QString& text, int messageType) const {
  Server->Log(text, messageType);
}

void TFileTriggerDaemon::WriteLogEntry(const QString& text, int priority) {
  TTriggerRunner runner(*Server);
  runner.LogConnection = LogConnection;
  runner.LogQuery = LogQuery;
  runner.WriteLogEntry(nullptr, text, false, 0, priority);
}

// The path comes back through the parameter and the result is an error text. An empty path without
// an error is possible here, and ListFiles then reports it.
QString TFileTriggerDaemon::GetWatchedPath(QString& path) {
  const TPrintServerTrigger_File& trigger = Trigger();
  path.clear();
  switch (trigger.PrintDataSource) {
    case pdsImport: {
      const std::unique_ptr<TLabelTemplate> label =
          TLabelTemplate::CreateFromLocation(trigger.Path);
      if (!label) return {};
      if (label->IsLabelMissing())
        return QStringLiteral("The label \"%1\" could not be loaded.").arg(trigger.Path);
      const TImportSettings* own = ImportSettingsOf(*label);
      const QString linked = own ? own->LinkedImportSettingsLocation.trimmed() : QString();
      // A link to shared import settings takes precedence over the label's own.
      if (!linked.isEmpty()) {
        TImportSettings shared;
        shared.LoadFromFile(ExpandFolderMacros(linked));
        path = WatchedLocationOfFirstSource(shared);
      } else if (own) {
        path = WatchedLocationOfFirstSource(*own);
      }
      return {};
    }
    case pdsImportLocation: {
      TImportSettings settings;
      settings.LoadFromFile(ExpandFolderMacros(trigger.Path));
      path = WatchedLocationOfFirstSource(settings);
      return {};
    }
    default:
      path = trigger.Path;
      return {};
  }
}

// An error result means the folder could not be listed, which ends the watch; files that are left
// out give no error.
QString TFileTriggerDaemon::ListFiles(TFilesModificationTimeList& list) const {
  const TPrintServerTrigger_File& trigger = Trigger();
  list.Clear();
  if (watchedPath_.isEmpty()) return QStringLiteral("The watched path is empty.");
  const TWatchedParts parts = SplitWatchedPath(watchedPath_);
  auto take = [&](const QString& full) {
    // Folders, special files and links that lead out of the folder are passed over.
    const QString read = TTriggerFile::PathInFolder(full);
    struct stat info {};
    // lstat does not follow a link, so what is measured is the entry at the resolved path itself.
    if (read.isEmpty() || ::lstat(QFile::encodeName(read).constData(), &info) != 0 ||
        !S_ISREG(info.st_mode))
      return;
    if (trigger.IgnoreEmpty && info.st_size == 0) return;
    // Stored under the name as watched, not the resolved one, so that it matches the names built
    // from inotify events.
    list.Put(ModificationInfoOf(full, info));
  };
  if (!HasFileMaskWildcards(parts.mask)) {
    // A file that is not there is an empty list, as a mask that matches nothing.
    if (!parts.mask.isEmpty()) take(watchedPath_);
    return {};
  }
  DIR* folder = ::opendir(QFile::encodeName(parts.folder).constData());
  if (!folder) return GetLastErrorText();
  while (const dirent* entry = ::readdir(folder)) {
    const QString name = QFile::decodeName(entry->d_name);
    if (name == u"." || name == u"..") continue;
    if (MatchesFileMask(name, parts.mask)) take(parts.prefix + name);
  }
  ::closedir(folder);
  return {};
}

// Files already present count as known, so they are not printed at the start but when they change
// later.
QString TFileTriggerDaemon::ScanInitialFiles() {
  TFilesModificationTimeList found;
  const QString error = ListFiles(found);
  const std::lock_guard<std::mutex> hold(FileTriggerPrintLock());
  KnownFiles.Assign(found);
  return error.isEmpty() ? QString() : QLatin1String(kFilesFindingError) + error;
}

QString TFileTriggerDaemon::ScanChangedFiles(TFilesModificationTimeList& scan,
                                             const QSet<QString>& closedAfterWrite) {
  const TPrintServerTrigger_File& trigger = Trigger();
  const QString error = ListFiles(scan);
  if (!error.isEmpty()) return QLatin1String(kFilesFindingError) + error;
  // Oldest first, so that files print in the order they were dropped.
  std::vector<TFileModificationTimeInfo> listed(scan.items.cbegin(), scan.items.cend());
  std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
    return a.ModificationDateTime != b.ModificationDateTime
               ? a.ModificationDateTime < b.ModificationDateTime
               : a.Path < b.Path;
  });
  // Declared outside the loop: after a stop it marks the first file that was not looked at.
  std::size_t done = 0;
  for (; done < listed.size() && !Terminated(); ++done) {
    TFileModificationTimeInfo& file = listed[done];
    bool modified = false;
    {
      // Released again before the file is processed, since printing takes the same mutex and would
      // otherwise wait for itself.
      const std::lock_guard<std::mutex> hold(FileTriggerPrintLock());
      modified = KnownFiles.IsFileModifiedOrNew(file.Path, file.ModificationDateTime, file.Size,
                                                trigger.CheckFileSize);
      // Its writer closed it: worth another try once nobody holds it any longer.
      if (!modified && closedAfterWrite.contains(file.Path)) {
        const TFileModificationTimeInfo* known = KnownFiles.Find(file.Path);
        modified = known && known->WasBusy &&
                   !IsHeldByAnotherProgram(file.Path, TriggerFileOpenMode(trigger));
      }
    }
    if (!modified) continue;
    // Kept apart, because processing clears file.Path when it deletes the file and the entry must
    // still be found.
    const QString path = file.Path;
    TAPIParams request;
    // Its error result needs no handling here, as the runner has received it; a failed file does
    // not stop the others.
    ProcessTriggerFile(path, request, &file);
    if (file.Path.isEmpty())
      scan.Remove(path);
    else
      scan.Put(file);
  }
  // Files not looked at before the stop stay as they were known.
  const std::lock_guard<std::mutex> hold(FileTriggerPrintLock());
  for (; done < listed.size(); ++done)
    if (const TFileModificationTimeInfo* known = KnownFiles.Find(listed[done].Path))
      scan.Put(*known);
    else
      scan.Remove(listed[done].Path);
  // Replaces the whole list, so files that left the folder are forgotten and count as new if they
  // return.
  KnownFiles.Assign(scan);
  return {};
}

void TFileTriggerDaemon::Execute() {
  QString error = GetWatchedPath(watchedPath_);
  if (error.isEmpty()) error = ScanInitialFiles();
  if (!error.isEmpty()) {
    LogMessage(error, lmtError);
    return;
  }
  // PollingInterval is in milliseconds here, unlike the data-change trigger, which multiplies it
  // by 1000.
  if (Trigger().PollingInterval < 1)
    WatchByNotification();
  else
    WatchByPolling();
}

void TFileTriggerDaemon::WatchByNotification() {
  const TPrintServerTrigger_File& trigger = Trigger();
  const TWatchedParts parts = SplitWatchedPath(watchedPath_);
  const QByteArray folder = QFile::encodeName(parts.folder);
  const QString& prefix = parts.prefix;
  // Names and last writes; a closed write too, so that a file whose writer held its lock is
  // looked at again once the writer is done.
  std::uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                       IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  // Events for single writes matter just when a change of size alone counts; otherwise a growing
  // file would cause needless scans.
  if (trigger.CheckFileSize) mask |= IN_MODIFY;
  // Takes the text of the last system error, so it must be called directly after the failed call,
  // before a close can overwrite it.
  auto fail = [this](const char* logText, const char* key) {
    const QString reason = GetLastErrorText();
    LogMessage(QString::fromLatin1(logText).arg(reason), lmtError);
    WriteLogEntry(FormatLangText(GetLangConst(QLatin1String(key)), {reason}), lmtError);
  };
  // Non-blocking, because the reading loop below empties the queue until a read has nothing more
  // to give.
  const int notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify < 0 || ::inotify_add_watch(notify, folder.constData(), mask) < 0) {
    fail("Error start detect changes. Error: %1", "cPrintServer_msg009");
    if (notify >= 0) ::close(notify);
    return;
  }
  TFilesModificationTimeList scan;
  while (!Terminated()) {
    pollfd wait{notify, POLLIN, 0};
    const int ready = ::poll(&wait, 1, kTerminateCheckMs);
    // A timeout or a signal leads back to the test for termination, without a scan.
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    if (ready < 0) {
      fail("Error while detect changes. Error: %1", "cPrintServer_msg008");
      break;
    }
    // The events are taken before the scan: one that comes during the scan (a file dropped while
    // a print runs) stays queued and brings another scan.
    bool watchGone = false;
    QSet<QString> closedAfterWrite;
    // Aligned, because the bytes are read in place as inotify_event structures.
    alignas(inotify_event) char events[16384];
    for (;;) {
      const ssize_t n = ::read(notify, events, sizeof events);
      if (n <= 0) break;
      // Records vary in length: a 16-byte header is followed by len bytes of padded name, so with
      // len 16 the next one starts 32 bytes on.
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) watchGone = true;
        // An event without a name concerns the folder itself and is no file to look at.
        if ((event->mask & IN_CLOSE_WRITE) && event->len > 0)
          closedAfterWrite.insert(prefix + QFile::decodeName(event->name));
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    // The folder is listed afresh, so several events at once bring a single scan, and a file is
    // found whichever event announced it.
    const QString scanError = ScanChangedFiles(scan, closedAfterWrite);
    if (!scanError.isEmpty()) {
      LogMessage(scanError, lmtError);
      break;
    }
    // Re-arming: a watched folder that was removed or moved is watched anew by its name.
    if (watchGone && ::inotify_add_watch(notify, folder.constData(), mask) < 0) {
      fail("Error while detect changes. Error: %1", "cPrintServer_msg008");
      break;
    }
  }
  ::close(notify);
}

void TFileTriggerDaemon::WatchByPolling() {
  const int interval = Trigger().PollingInterval;
  auto sleepUnlessTerminated = [this](qint64 ms) {
    // 600 ms are slept as 250, 250 and 100, with a look at the flag before each part. Zero or a
    // negative time returns at once.
    for (qint64 left = ms; left > 0 && !Terminated(); left -= kTerminateCheckMs)
      SleepMilliseconds(static_cast<int>(std::min<qint64>(left, kTerminateCheckMs)));
  };
  // The files were listed a moment ago by ScanInitialFiles, so the first scan waits one interval.
  sleepUnlessTerminated(interval);
  TFilesModificationTimeList scan;
  while (!Terminated()) {
    const auto start = std::chrono::steady_clock::now();
    const QString error = ScanChangedFiles(scan);
    if (!error.isEmpty()) {
      LogMessage(error, lmtError);
      return;
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    // Counts from start to start: with 5000 ms and a scan of 1200 ms the pause is 3800 ms, and a
    // scan longer than the interval is followed by the next at once.
    sleepUnlessTerminated(interval - spent);
  }
}

QString TFileTriggerDaemon::ProcessTriggerFile(const QString& file, TAPIParams& request) {
  return ProcessTriggerFile(file, request, nullptr);
}

// Handles one file from opening to clean-up. If seen is given, it leaves the file's state there
// for the next comparison: busy, as opened, as emptied, or with an empty path after deletion.
// Without it the file is processed the same way, but nothing is recorded.
QString TFileTriggerDaemon::ProcessTriggerFile(const QString& file, TAPIParams& request,
                                               TFileModificationTimeInfo* seen) {
  TPrintServerTrigger_File& trigger = Trigger();
  TTriggerRunner runner(trigger);
  runner.LogConnection = LogConnection;
  runner.LogQuery = LogQuery;
  QString description;
  if (TAllFieldsMain* fields = AllFieldsMain())
    trigger.Variables.SetValue(fields->printserver_FilePath, file);
  // Begun before the file is opened, so that a file that cannot be opened or parsed also ends as
  // an execution with an error.
  runner.BeginExecution();

  // Lives outside the try block: the file stays open and locked through the print and is closed
  // after success, error or exception alike.
  TTriggerFile handle;
  QString backup;
  QString error;
  try {
    TAppSettings* settings = AppSettings();
    TUser* admin = settings ? settings->Users.GetAdministrator() : nullptr;
    const TRequestUserScope user(admin);
    // The lambda lets a step leave with its error text while the closing steps after the try block
    // still run.
    error = [&]() -> QString {
      const TTriggerFileOpenMode mode = TriggerFileOpenMode(trigger);
      QString message;
      TTriggerFileOpenOutcome opened = OpenTriggerFile(file, mode, handle, message);
      // One more attempt after the configured pause, in milliseconds, gives a writer time to
      // finish; a period below 1 means no second try.
      if (opened != tfoOpened && trigger.OpenRetryPeriod >= 1) {
        SleepMilliseconds(trigger.OpenRetryPeriod);
        opened = OpenTriggerFile(file, mode, handle, message);
      }
      if (opened != tfoOpened) {
        // A file another program still holds is known as it was listed and looked at again
        // only when it changes (or its writer closes it); one that cannot be opened at all
        // waits for its next change.
        if (opened == tfoBusy && seen) seen->WasBusy = true;
        return QStringLiteral("Error reading trigger file \"%1\". Error: %2").arg(file, message);
      }
      struct stat info {};
      // The file may have grown between listing and opening. Recording the state as opened keeps
      // that growth from counting as a new change; a write after this point still does.
      if (seen && ::fstat(handle.Fd(), &info) == 0) *seen = ModificationInfoOf(file, info);

      const TPrintDataSource kind = trigger.PrintDataSource;
      // The kinds not named here hold a request as JSON text.
      const bool ready = kind != pdsImport && kind != pdsImportLocation && kind != pdsLoftwareXml;
      QString text;
      // For the two import kinds the content is not read here; the request below names the label
      // or settings whose import fetches it.
      if (ready || kind == pdsLoftwareXml) {
        // A file past the limit is refused unread, and like any failed file it stays known
        // until it changes.
        QByteArray bytes;
        message = handle.ReadAll(trigger.MaxRequestBodySize, bytes);
        if (!message.isEmpty())
          return QStringLiteral("Error reading trigger file \"%1\". Error: %2").arg(file, message);
        // Made before decoding, so the actions get the file's exact bytes. If it fails, the print
        // goes on without a backup.
        backup = WriteBackupFile(bytes);
        if (!backup.isEmpty()) {
          trigger.SetBackupFilePath(backup);
          LogMessage(QStringLiteral("Backup file: \"%1\"").arg(backup), lmtInfo);
        }
        text = WithoutByteOrderMark(CodePageToUnicode(bytes, trigger.Encoding));
        if (trigger.LogInputData)
          LogMessage(
              QStringLiteral("Input data: ") + (ready ? WithLineBreaksAfterBraces(text) : text),
              lmtInfo);
      }

      if (kind == pdsImport) {
        request.PrintDataSource = pdsImport;
        // The trigger's path is the label here, while the file that changed is its data.
        request.LabelName = trigger.Path;
        request.LabelUsage = dsuDeny;
        request.ImportUsage = dsuForce;
      } else if (kind == pdsImportLocation) {
        request.PrintDataSource = pdsImportLocation;
        request.Data = trigger.Path;
        request.LabelUsage = dsuDeny;
        request.ImportUsage = dsuForce;
      } else if (kind == pdsLoftwareXml) {
        auto records = std::make_unique<TDataRecords>();
        const QString readError = ReadLoftwareXMLText(*records, nullptr, text);
        if (!readError.isEmpty()) return readError;
        request.PrintDataSource = pdsLoftwareXml;
        request.PrintData = std::move(records);
      } else {
        if (trigger.LogInputData)
          LogMessage(QStringLiteral("FileTrigger::inputData:") + WithLineBreaksAfterBraces(text),
                     lmtInfo);
        const QString readError = request.FromJSONText(text);
        if (!readError.isEmpty()) return readError;
      }

      // Checked after the input was parsed, so a malformed file reports its own error first.
      if (!admin || !(admin->HasRole(urAllRights) || admin->HasRole(urPrint)))
        return GetInsufficientRightsText(admin);
      TPrintResult result;
      {
        const std::lock_guard<std::mutex> hold(FileTriggerPrintLock());
        result = TPrintHelper::RunPrintOperation(
            TPrintHelper::TPrintConfig::Init().WithAPIParams(&request));
      }
      if (IsDebugLogLevel() && request.ReturnPrintResult)
        LogMessage(QStringLiteral("printResult: \r\n") + result.GetReport_JSON(), lmtInfo);
      if (!result.IsOK()) return result.ErrS();

      // Only a printed file is deleted or emptied; a failed one stays for another try.
      if (trigger.DeleteFile) {
        // Possible while the file is open: on Linux unlink removes the name and the descriptor
        // stays valid.
        bool deleted = ::unlink(QFile::encodeName(file).constData()) == 0;
        if (!deleted) {
          // A second try after two seconds; if that fails too, it is logged, but the print still
          // counts as successful.
          SleepMilliseconds(2000);
          deleted = ::unlink(QFile::encodeName(file).constData()) == 0;
        }
        if (!deleted)
          LogMessage(QStringLiteral("Can not delete file \"%1\"").arg(file), lmtInfo);
        else if (seen)
          seen->Path.clear();  // a new file of the same name is new
      } else if (trigger.EmptyFile && mode.Access == tfaReadWrite) {
        // Our own emptying is no change to print.
        if (::ftruncate(handle.Fd(), 0) == 0 && seen && ::fstat(handle.Fd(), &info) == 0)
          *seen = ModificationInfoOf(file, info);
      }
      return {};
    }();
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  // Closed before EndExecution, so the trigger's actions find the file without our locks on it.
  handle.Close();
  if (description.isEmpty())
    description = QStringLiteral("Started printing. File: \"%1\".").arg(file);
  const QString result = runner.EndExecution(error, description);
  // The actions have had the backup; it is not left behind.
  if (!backup.isEmpty()) ::unlink(QFile::encodeName(backup).constData());
  return result;
}

}  // namespace kp

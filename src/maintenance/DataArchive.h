// The archives of all program data: the backup and the support archive (one ZIP builder), and
// the restore of a backup into the data folder.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace kp {

struct TFolderLocations;
class TSystemUser;

// The folders an archive reads; each may be empty (then skipped).
struct TArchiveFolders {
  QString Data;
  QString Log;
  QString LocalUserSettings;
  QString UserSettings;
  QString Users;
  QString PrintSettings;
  QString Labels;
  QString SharedImportSettings;
  QString Tasks;
  QString History;
  QString PrintData;
  QString PrintHistory;
  QString Counters;
  QString Application;
};
TArchiveFolders ArchiveFoldersOf(const TFolderLocations& folders);

inline constexpr char kArchiveLogName[] = "_backupOfAllData_Log.log";
inline constexpr char kArchiveListName[] = "_backupOfAllData_ListOfAllFiles.txt";
inline constexpr char kPreRestorationFolder[] = "_preRestorationFiles_";
// The rotated logs of a support archive are added only while the archive stays below this.
inline constexpr qint64 kSupportRotatedLogsLimit = 188743680;

// "<data folder>Kestrelpad_<version>_SupportInfo_<yyyyMMdd_hhmmss>.zip".
QString SupportArchiveName(const QString& dataFolder, const QString& versionYear,
                           const QDateTime& time);
// "Kestrelpad_<version>_BackupOfAllData_<yyyyMMdd_hhmmss>.zip" (a bare name).
QString BackupArchiveName(const QString& versionYear, const QDateTime& time);

// Progress of a long operation: the number of steps (once), then one call per step.
struct TArchiveProgress {
  std::function<void(int steps)> Begin;
  std::function<void()> Step;
};

// The log line that names the computer, the session and the account.
QString ComputerInfoLine(const TSystemUser& user);

// Builds the archive at `archiveName`: written beside it under a temporary name and renamed
// into place once complete, so that a failure leaves no half-written archive. In a support
// archive, passwords, keys and connection secrets in the settings are replaced by "***".
// Error text, empty on success.
QString CollectAllData(const TArchiveFolders& folders, bool forSupport, const QString& archiveName,
                       const QString& computerInfo, const TArchiveProgress& progress = {});

// Restores a backup into the data folder. Every entry is checked first (no absolute path, no
// "..", no link) and extracted into a temporary folder beside the data folder; only when all
// of them were read is the current content moved to "<data>_preRestorationFiles_<time>" and
// the extracted content moved in. On failure the data folder is as it was. Error text (the
// plain reason; the caller words the message), empty on success.
QString RestoreAllData(const QString& dataFolder, const QString& archiveName,
                       const TArchiveProgress& progress = {}, QString* keptFolder = nullptr);

// The file's bytes with secrets replaced by "***": in JSON, the values of keys that name a
// password, key, token or secret; in any text, "Password=...;"-style parts of connection
// strings; in ini-style lines, such keys' values.
QByteArray RemoveSecrets(const QString& fileName, const QByteArray& content);

}  // namespace kp

/*
 * Packs the program's folders into a zip archive, either as a full backup or as a support package
 * with secrets masked, and puts a backup back in place. Collecting gathers the file list first,
 * feeds each file through one builder that also keeps the log, and adds that log as the last
 * entry. Restoring accepts only archives that hold this log, extracts beside the data folder and
 * then swaps the contents by renaming. The functions that can fail return an error text, and an
 * empty string means success.
 */
#include "maintenance/DataArchive.h"

#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/SafeFile.h"
#include "model/settings/DataLocations.h"
#include "model/users/SystemUser.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <zip.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace kp {

namespace {

// Qt writes no offset for a plain local time in ISO format. Converting to an explicit offset first
// makes it appear, as in 2031-03-05T07:08:09+02:00.
QString IsoLocal(const QDateTime& time) {
  return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

// Sorts by time as plain text and has no colons, so it fits file names: 5 March 2031, 07:08:09
// gives 20310305_070809.
QString Stamp(const QDateTime& time) { return time.toString(QStringLiteral("yyyyMMdd_hhmmss")); }

// An empty folder stays empty, so callers can still tell that none is configured. Others get one
// clean form with a closing slash, which the prefix test in EntryName and the plain joining of
// folder and name rely on.
QString Slashed(const QString& folder) {
  return folder.isEmpty() ? folder : IncludeTrailingDelimiter(QDir::cleanPath(folder));
}

// The files of a folder matching the masks, in the folder only or with all subfolders; links
// are not followed, so an archive holds no file from outside the folders it names.
QStringList FilesIn(const QString& folder, const QStringList& masks, bool subfolders) {
  QStringList files;
  // A folder that is not configured or does not exist counts as empty and is no error.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return files;
  QDirIterator it(folder, masks, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                  subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
  while (it.hasNext()) files << it.next();
  // The directory iterator promises no order; sorting gives the same order for the same files.
  files.sort();
  return files;
}

// Drops an archive without writing its changes, which is what every early return needs while the
// archive is still open.
struct TZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Holds the open archive, its log and the running size estimate for one collection. Open must
// succeed before files or bytes are added, and Close must follow, since libzip writes the contents
// only then. The folders and the progress object are kept by reference and pointer, so both must
// outlive the builder.
class TArchiveBuilder {
 public:
  TArchiveBuilder(const TArchiveFolders& folders, bool forSupport)
      : folders_(folders), forSupport_(forSupport), data_(Slashed(folders.Data)) {}

  void Log(const QString& text) {
    log_ += QStringLiteral("[") + IsoLocal(QDateTime::currentDateTime()) + QStringLiteral("] ") +
            text + QStringLiteral("\r\n");
  }
  const QString& LogText() const { return log_; }

  QString Open(const QString& fileName) {
    int error = 0;
    zip_.reset(
        zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    // Empty means the archive is open. On failure there is no archive to ask, so the text is made
    // from the bare error code.
    if (zip_) return {};
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, error);
    const QString text = QString::fromUtf8(zip_error_strerror(&zipError));
    zip_error_fini(&zipError);
    return text;
  }

  // A support archive keeps the full path without its first slash, so files from different folders
  // stay apart: "/srv/kp/a.json" becomes "srv/kp/a.json". In a backup, with "/srv/kp/" as the data
  // folder, the same file becomes "a.json", relative to the folder it is restored into; a file
  // outside the data folder keeps only its name.
  QString EntryName(const QString& file) const {
    const QString path = QDir::cleanPath(file);
    if (forSupport_) return path.startsWith(u'/') ? path.mid(1) : path;
    if (!data_.isEmpty() && path.startsWith(data_)) return path.mid(data_.size());
    return QFileInfo(path).fileName();
  }

  // Adds one file; a failure leaves an "ERROR" line and the archive goes on.
  void AddFile(const QString& file, qint64* compressedTally = nullptr) {
    Log(QStringLiteral("Archiving ") + file);
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
      Log(QStringLiteral("ERROR ") + source.errorString());
      return;
    }
    QByteArray bytes = source.readAll();
    // An empty result can also come from an empty file, so only the error state tells whether
    // reading failed.
    if (source.error() != QFileDevice::NoError) {
      Log(QStringLiteral("ERROR ") + source.errorString());
      return;
    }
    // Only support archives are masked; a backup must give back the same bytes on restoring.
    if (forSupport_) bytes = RemoveSecrets(file, bytes);
    if (compressedTally) *compressedTally += qCompress(bytes).size();
    const QString error = AddBytes(EntryName(file), bytes);
    if (!error.isEmpty()) Log(QStringLiteral("ERROR ") + error);
    if (progress_ && progress_->Step) progress_->Step();
  }

  QString AddBytes(const QString& entryName, const QByteArray& bytes) {
    // libzip reads the buffer only when the archive is closed, long after the caller's bytes may
    // be gone, so it gets a copy of its own. At least one byte is requested because malloc may
    // return null for zero, which would look like lack of memory for an empty file.
    void* copy = std::malloc(static_cast<std::size_t>(std::max<qsizetype>(bytes.size(), 1)));
    if (!copy) return QStringLiteral("Out of memory");
    std::memcpy(copy, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The final 1 hands the copy to libzip, which frees it together with the source.
    zip_source_t* source = zip_source_buffer(zip_.get(), copy, bytes.size(), 1);
    if (!source) {
      // No source was made, so the copy still belongs to this method.
      std::free(copy);
      return QString::fromUtf8(zip_strerror(zip_.get()));
    }
    const zip_int64_t index = zip_file_add(zip_.get(), entryName.toUtf8().constData(), source,
                                           ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    // A source that was not added remains the caller's; freeing it frees the copy as well.
    if (index < 0) {
      zip_source_free(source);
      return QString::fromUtf8(zip_strerror(zip_.get()));
    }
    zip_set_file_compression(zip_.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
    // The real compressed size is unknown until the archive is closed, so compressing the bytes
    // once more here gives the estimate that limits the rotated logs.
    compressedSoFar_ += qCompress(bytes).size();
    return {};
  }

  QString Close() {
    // After a failed close the archive still exists: its error text can be read and the deleter
    // discards it later. After a successful close libzip has freed it, so the pointer is released
    // without running the deleter.
    if (zip_close(zip_.get()) != 0) return QString::fromUtf8(zip_strerror(zip_.get()));
    (void)zip_.release();
    return {};
  }

  qint64 CompressedSoFar() const { return compressedSoFar_; }
  void SetProgress(const TArchiveProgress* progress) { progress_ = progress; }

 private:
  const TArchiveFolders& folders_;
  bool forSupport_;
  QString data_;
  QString log_;
  std::unique_ptr<zip_t, TZipDiscard> zip_;
  qint64 compressedSoFar_ = 0;
  const TArchiveProgress* progress_ = nullptr;
};

// The files of the contents table, in its order, without the rotated logs.
QStringList ArchiveFiles(const TArchiveFolders& f, bool forSupport) {
  QStringList files;
  const QStringList all{QStringLiteral("*")};
  // Only the top level of the data folder is searched here. The open end of "*.ini*" also takes in
  // names such as "a.ini.bak".
  files << FilesIn(f.Data, {QStringLiteral("*.json")}, false)
        << FilesIn(f.Data, {QStringLiteral("*.ini*")}, false);
  // The mask "*.log*" also matches rotated names such as "a.log_1". They are dropped here because
  // CollectAllData adds them after everything else and under a size limit.
  if (forSupport)
    for (const QString& log : FilesIn(f.Log, {QStringLiteral("*.log*")}, true))
      if (!QFileInfo(log).fileName().contains(QLatin1String(".log_"))) files << log;
  for (const QString* folder : {&f.LocalUserSettings, &f.UserSettings, &f.Users, &f.PrintSettings,
                                &f.Labels, &f.SharedImportSettings, &f.Tasks})
    files << FilesIn(*folder, all, true);
  // History, print data and counters go into backups only.
  if (!forSupport)
    for (const QString* folder : {&f.History, &f.PrintData, &f.PrintHistory, &f.Counters})
      files << FilesIn(*folder, all, true);
  if (forSupport && !f.Application.isEmpty()) {
    files << FilesIn(f.Application, {QStringLiteral("installLog.txt")}, false)
          << FilesIn(f.Application, {QStringLiteral("installLog.txt_previous_*")}, false);
  }
  // A folder configured inside another is listed once.
  files.removeDuplicates();
  return files;
}

// Lists every file under the data folder, archived or not, one per line as entry name, tab and
// time in brackets. The names come from the same EntryName as the archive's entries, so the two
// can be compared.
QString ListOfAllFiles(const TArchiveBuilder& builder, const QString& dataFolder,
                       TArchiveBuilder& log) {
  QString list;
  QDirIterator it(dataFolder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QFileInfo info(file);
    const QDateTime written = info.lastModified();
    // A file may vanish between being listed and being examined; it is logged and left out, and
    // the listing goes on.
    if (!written.isValid()) {
      log.Log(QStringLiteral("ERROR ") + file + QStringLiteral(": the time cannot be read"));
      continue;
    }
    list += builder.EntryName(file) + QStringLiteral("\t[") + IsoLocal(written) +
            QStringLiteral("]\r\n");
  }
  return list;
}

}  // namespace

// The values are matched by position, so their order must follow the fields of TArchiveFolders;
// two swapped folders would still compile.
TArchiveFolders ArchiveFoldersOf(const TFolderLocations& f) {
  return {f.Data,
          f.Log,
          f.LocalUserSettings,
          f.UserSettings,
          f.Users,
          f.PrintSettings,
          f.Labels,
          f.SharedImportSettings,
          f.Tasks,
          f.History,
          f.PrintData,
          f.PrintHistory,
          f.Counters,
          f.Application};
}

// The year "2031" and the time 5 March 2031, 07:08:09 give
// "Kestrelpad_2031_SupportInfo_20310305_070809.zip" inside the data folder.
QString SupportArchiveName(const QString& dataFolder, const QString& versionYear,
                           const QDateTime& time) {
  return IncludeTrailingDelimiter(dataFolder) + QStringLiteral("Kestrelpad_") + versionYear +
         QStringLiteral("_SupportInfo_") + Stamp(time) + QStringLiteral(".zip");
}

// Returns a bare file name; the folder is left to the caller.
QString BackupArchiveName(const QString& versionYear, const QDateTime& time) {
  return QStringLiteral("Kestrelpad_") + versionYear + QStringLiteral("_BackupOfAllData_") +
         Stamp(time) + QStringLiteral(".zip");
}

// The sign is written apart from the digits so that hours and minutes can be padded from absolute
// values. An offset of -12600 seconds gives 3 hours and 1800 / 60 = 30 minutes, written
// "-03:30:00"; offsets from zero up carry no sign.
QString ComputerInfoLine(const TSystemUser& user) {
  const int offset = QDateTime::currentDateTime().offsetFromUtc();
  const QString span = QStringLiteral("%1%2:%3:00")
                           .arg(offset < 0 ? QStringLiteral("-") : QString())
                           .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                           .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("Computer info: timeOffsetFromUTC ") + span + QStringLiteral(";  local ") +
         (user.IsSystemSessionRemote ? u'0' : u'1') + QStringLiteral(";  session ") +
         QString::number(user.SystemSessionID) + QStringLiteral(";  SID ") + user.SID +
         QStringLiteral(";  user \"") + user.NameInSystem + QStringLiteral("\";  comp \"") +
         user.CompName + QStringLiteral("\" ");
}

// Single files that cannot be read or added only leave a line in the log. The collection as a
// whole fails when the data folder is missing, or when the archive cannot be opened, given its log
// or closed.
QString CollectAllData(const TArchiveFolders& folders, bool forSupport, const QString& archiveName,
                       const QString& computerInfo, const TArchiveProgress& progress) {
  const QString data = Slashed(folders.Data);
  if (data.isEmpty() || !QFileInfo(data).isDir())
    return QStringLiteral("The data folder \"%1\" does not exist.").arg(folders.Data);
  TArchiveBuilder builder(folders, forSupport);
  builder.SetProgress(&progress);
  builder.Log(computerInfo);
  builder.Log(QStringLiteral("begin::isForSupport=") + (forSupport ? u'1' : u'0') +
              QStringLiteral("::archiveName=") + archiveName);
  const QStringList files = ArchiveFiles(folders, forSupport);
  // Kept apart from the other files so that they come last and cannot use up the size limit before
  // the current files are in.
  const QStringList rotated =
      forSupport ? FilesIn(folders.Log, {QStringLiteral("*.log_*")}, true) : QStringList();
  if (progress.Begin) progress.Begin(static_cast<int>(files.size() + rotated.size()));

  const QString listFile = data + QLatin1String(kArchiveListName);
  const QString logFile = data + QLatin1String(kArchiveLogName);
  // The callback fills the temporary path it is given, and a text it returns reports the failure.
  // Each early return leaves the builder's archive open, to be discarded with the builder.
  const QString error = WriteFileSafely(archiveName, [&](const QString& temporary) -> QString {
    if (QString e = builder.Open(temporary); !e.isEmpty()) return e;
    for (const QString& file : files) builder.AddFile(file);
    // The estimate covers all files added so far, not just rotated logs. It is compared before
    // each file, so the last one may take the total past the limit, after which no more are added.
    for (const QString& file : rotated)
      if (builder.CompressedSoFar() < kSupportRotatedLogsLimit) builder.AddFile(file);
    builder.Log(QStringLiteral("Collecting a list of all files..."));
    const QByteArray list = ListOfAllFiles(builder, data, builder).toUtf8();
    if (WriteFileSafely(listFile, list).isEmpty()) builder.AddFile(listFile);
    builder.Log(QStringLiteral("done"));
    if (QString e = WriteFileSafely(logFile, builder.LogText().toUtf8()); !e.isEmpty()) return e;
    builder.Log(QStringLiteral("Archiving ") + logFile);
    // Added from memory as the last entry, so it holds the lines of every file before it.
    // RestoreAllData refuses an archive without this entry, so a failure here fails the whole
    // archive.
    if (QString e = builder.AddBytes(QLatin1String(kArchiveLogName), builder.LogText().toUtf8());
        !e.isEmpty())
      return e;
    // The contents are compressed and written here, so a full disk may show up only at this point.
    return builder.Close();
  });
  // Both files are working copies in the data folder and are removed after success and failure
  // alike.
  QFile::remove(listFile);
  QFile::remove(logFile);
  return error;
}

namespace {

// Why an entry of a backup must not be extracted; empty when it is a plain relative file or
// folder.
QString EntryRefusal(zip_t* archive, zip_uint64_t index, const QString& name) {
  if (name.isEmpty()) return QStringLiteral("an entry without a name");
  // Covers "/a", "\a" and drive forms such as "C:/a", where the second character is a colon.
  if (name.startsWith(u'/') || name.startsWith(u'\\') || (name.size() > 1 && name.at(1) == u':'))
    return QStringLiteral("the entry \"%1\" has an absolute path").arg(name);
  // Both kinds of slash separate parts, and only a whole part of two dots counts: "a/../b" is
  // refused, "a..b/c" is not.
  for (const QString& part : name.split(QRegularExpression(QStringLiteral("[/\\\\]"))))
    if (part == QLatin1String(".."))
      return QStringLiteral("the entry \"%1\" leaves the folder").arg(name);
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
      system == ZIP_OPSYS_UNIX) {
    // Entries made on Unix carry the file mode in the upper 16 bits: attributes 0xA1FF0000 give
    // mode 0xA1FF, octal 120777, a symbolic link. A mode of 0 says nothing about the type and is
    // accepted.
    const mode_t mode = static_cast<mode_t>(attributes >> 16);
    if (S_ISLNK(mode)) return QStringLiteral("the entry \"%1\" is a link").arg(name);
    if (mode != 0 && !S_ISREG(mode) && !S_ISDIR(mode))
      return QStringLiteral("the entry \"%1\" is no file").arg(name);
  }
  return {};
}

// Writes one entry to the target path, making missing parent folders and replacing an existing
// file. It does not check the name itself; the caller must have passed it through EntryRefusal. A
// failure may leave a partial file, which goes away with the caller's temporary folder.
QString ExtractEntry(zip_t* archive, zip_uint64_t index, const QString& target) {
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entry(zip_fopen_index(archive, index, 0),
                                                          zip_fclose);
  if (!entry) return QString::fromUtf8(zip_strerror(archive));
  if (QString e = ForceFolder(QFileInfo(target).absolutePath()); !e.isEmpty()) return e;
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return out.errorString();
  char buffer[65536];
  for (;;) {
    const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
    if (n < 0) return QString::fromUtf8(zip_file_strerror(entry.get()));
    if (n == 0) break;
    if (out.write(buffer, n) != n) return out.errorString();
  }
  // QFile buffers its writes, so an accepted write may still fail on its way to the disk; flushing
  // and the check after closing bring that out.
  if (!out.flush()) return out.errorString();
  out.close();
  if (out.error() != QFileDevice::NoError) return out.errorString();
  zip_stat_t stat;
  if (zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_MTIME))
    out.setFileTime(QDateTime::fromSecsSinceEpoch(stat.mtime), QFileDevice::FileModificationTime);
  return {};
}

// Moves the names from one folder into another; on failure moves back what it moved.
QString MoveAll(const QString& from, const QString& to, const QStringList& names) {
  // Kept in order of moving, so that a failure undoes exactly the names already moved. Both
  // folders must end with a slash, as names are simply appended.
  QStringList moved;
  for (const QString& name : names) {
    if (::rename(QFile::encodeName(from + name).constData(),
                 QFile::encodeName(to + name).constData()) == 0) {
      moved << name;
      continue;
    }
    // Built before moving back, because those renames may overwrite errno.
    const QString error =
        QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": \"%1\"").arg(from + name);
    for (const QString& back : moved)
      ::rename(QFile::encodeName(to + back).constData(),
               QFile::encodeName(from + back).constData());
    return error;
  }
  return {};
}

// Top-level names only, since renaming a folder takes its contents along. Hidden and system
// entries are included so that nothing is left behind in the swap.
QStringList NamesIn(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// Works in three stages: check every entry, extract into a temporary folder, then swap. The
// current data stays where it is until the swap, so an unsuitable or damaged archive fails without
// touching it. In the swap the old contents move into a kept folder inside the data folder, and a
// failure moves them back.
QString RestoreAllData(const QString& dataFolder, const QString& archiveName,
                       const TArchiveProgress& progress, QString* keptFolder) {
  const QString data = Slashed(dataFolder);
  if (data.isEmpty() || !QFileInfo(data).isDir())
    return QStringLiteral("The data folder \"%1\" does not exist.").arg(dataFolder);
  int code = 0;
  std::unique_ptr<zip_t, TZipDiscard> archive(
      zip_open(QFile::encodeName(archiveName).constData(), ZIP_RDONLY, &code));
  if (!archive) {
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&zipError));
    zip_error_fini(&zipError);
    return text;
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  bool hasLog = false;
  // All names are checked before anything is extracted, so one refused entry stops the restoration
  // with nothing written.
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    // A name that cannot be read becomes empty, which EntryRefusal turns down.
    const QString name = raw ? QString::fromUtf8(raw) : QString();
    if (QString refusal = EntryRefusal(archive.get(), static_cast<zip_uint64_t>(i), name);
        !refusal.isEmpty())
      return QStringLiteral("This archive cannot be restored: ") + refusal + u'.';
    if (name.contains(QLatin1String(kArchiveLogName))) hasLog = true;
  }
  if (!hasLog)
    return FormatLangText(GetLangConst(QStringLiteral("cMsg097")),
                          {QLatin1String(kArchiveLogName)});

  // Extracted beside the data folder, on the same file system, so that it can be renamed in.
  const QString parent = QFileInfo(ExcludeTrailingDelimiter(data)).absolutePath();
  // For a data folder "/srv/kp/" this makes "/srv/.kp_restoring_" plus six characters chosen by
  // Qt. The object removes the folder and whatever is still in it on every way out.
  QTemporaryDir extracted(parent + QStringLiteral("/.") +
                          QFileInfo(ExcludeTrailingDelimiter(data)).fileName() +
                          QStringLiteral("_restoring_XXXXXX"));
  if (!extracted.isValid())
    return QStringLiteral("No temporary folder can be made in \"%1\": %2")
        .arg(parent, extracted.errorString());
  const QString temp = Slashed(extracted.path());
  if (progress.Begin) progress.Begin(static_cast<int>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const QString name = QString::fromUtf8(zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS));
    QString error;
    // Folder entries end with a slash and are made explicitly, so empty folders come back too.
    if (name.endsWith(u'/'))
      error = ForceFolder(temp + name);
    else if (name.contains(QLatin1String(kArchiveLogName)) ||
             name.contains(QLatin1String(kArchiveListName)))
      ;  // the operation's own files are not program data
    else
      error = ExtractEntry(archive.get(), index, temp + name);
    if (!error.isEmpty()) return error;
    if (progress.Step) progress.Step();
  }
  archive.reset();

  // A folder of its own, also for a second restore within the same second.
  const QString stamp =
      data + QLatin1String(kPreRestorationFolder) + Stamp(QDateTime::currentDateTime());
  QString kept = stamp + u'/';
  // mkdir also fails for an existing folder, and only that case leads to another name: after the
  // plain stamp come "_2", "_3" and so on up to "_1000". With any other cause a new name would not
  // help, so the loop ends.
  for (int n = 2; !QDir().mkdir(kept); ++n) {
    if (!QFileInfo::exists(kept) || n > 1000)
      return QStringLiteral("The folder \"%1\" cannot be made.").arg(kept);
    kept = stamp + u'_' + QString::number(n) + u'/';
  }
  // Folders kept by earlier restorations stay in place. The one just made must be left out as
  // well, as a folder cannot be moved into itself.
  QStringList current;
  for (const QString& name : NamesIn(data))
    if (!name.contains(QLatin1String(kPreRestorationFolder))) current << name;
  if (QString e = MoveAll(data, kept, current); !e.isEmpty()) {
    // rmdir removes only an empty folder, so if something could not be moved back, the kept folder
    // remains with it.
    QDir().rmdir(kept);
    return e;
  }
  if (QString e = MoveAll(temp, data, NamesIn(temp)); !e.isEmpty()) {
    // The failed MoveAll has already tried to take the restored names out again, which clears the
    // way for the old ones to return.
    MoveAll(kept, data, current);
    QDir().rmdir(kept);
    return e;
  }
  // Set only on success; the caller may pass null when the folder is of no interest.
  if (keptFolder) *keptFolder = kept;
  return {};
}

namespace {

// Case and the separators "_", "-" and space are ignored, so "Api_Key" is compared as "apikey".
// The longer words match anywhere in the key, while "pwd", "pass" and "key" must be the whole key,
// otherwise harmless names such as "hotkey" would be masked too.
bool IsSecretKey(const std::string& key) {
  QString k = QString::fromStdString(key).toLower();
  k.remove(u'_').remove(u'-').remove(u' ');
  static const char* const words[] = {"password", "passwd",    "secret",     "token",
                                      "apikey",   "accesskey", "privatekey", "credential"};
  for (const char* word : words)
    if (k.contains(QLatin1String(word))) return true;
  return k == QLatin1String("pwd") || k == QLatin1String("pass") || k == QLatin1String("key");
}

QString ScrubText(QString text) {
  // Connection strings: Password=...; Pwd=...; and the same in URLs' user:password@.
  static const QRegularExpression pairs(QStringLiteral(
      "(?i)\\b(password|pwd|passwd|secret|api[_-]?key|token)(\\s*[=:]\\s*)[^;\"'\\s&]*"));
  // The name and its separator are kept and the value up to the next semicolon, quote, space or
  // "&" is replaced: "Server=db;Pwd=abc;User=x" becomes "Server=db;Pwd=***;User=x".
  text.replace(pairs, QStringLiteral("\\1\\2***"));
  // The first group takes the user name with its colon, so that only the part up to the "@" is
  // masked.
  static const QRegularExpression userInfo(QStringLiteral("(://[^/:@\\s\"]+:)[^/@\\s\"]+@"));
  text.replace(userInfo, QStringLiteral("\\1***@"));
  return text;
}

// Walks the document in place, so its structure and key order stay as they were.
void ScrubJson(nlohmann::ordered_json& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      // A masked number becomes a string. True, false and null stay readable under such a key, as
      // in "hasPassword": true.
      if (IsSecretKey(it.key()) && (it->is_string() || it->is_number()))
        *it = "***";
      else
        ScrubJson(*it);
    }
  } else if (value.is_array()) {
    for (auto& item : value) ScrubJson(item);
  } else if (value.is_string()) {
    // A string under a harmless key may still hold a connection string, so its text is searched as
    // well.
    const std::string text = value.get<std::string>();
    const std::string scrubbed = ScrubText(QString::fromStdString(text)).toStdString();
    if (scrubbed != text) value = scrubbed;
  }
}

}  // namespace

// Decides by content first: a zero byte in the first 8192 bytes marks a binary file. Text that
// parses as JSON is masked by key and value, and other text by pattern alone.
QByteArray RemoveSecrets(const QString& fileName, const QByteArray& content) {
  // Binary files (a database, an image) are kept as they are.
  if (content.left(8192).contains('\0')) return content;
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  const QByteArray trimmed = content.trimmed();
  if (suffix == QLatin1String("json") || trimmed.startsWith('{') || trimmed.startsWith('[')) {
    // The last argument turns exceptions off, so text that is not JSON gives a discarded value. An
    // ini file that starts with "[section]" gets this far, fails to parse and is then handled as
    // plain text.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(
        content.constData(), content.constData() + content.size(), nullptr, false);
    if (!json.is_discarded()) {
      ScrubJson(json);
      // The document is written anew with an indent of 2, so its layout may differ from the source
      // even when nothing was masked.
      return QByteArray::fromStdString(json.dump(2));
    }
  }
  return ScrubText(QString::fromUtf8(content)).toUtf8();
}

}  // namespace kp

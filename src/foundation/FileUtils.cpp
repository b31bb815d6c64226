/*
 * Answers Windows-style questions about names, files, folders and volumes with Qt, POSIX calls and
 * /proc. Name cleaning rests on one set of forbidden characters with two filters over it, one for
 * a single name and one for a whole path, and the test for a bad name cleans it and compares. The
 * lookups tell of failure by an empty text, 0, -1 or a status of 1. The functions share no
 * changing state, but asking for a special folder can create it on disk.
 */
#include "foundation/FileUtils.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>

#include "foundation/TextUtils.h"

namespace kp {

namespace {

bool IsFolderDelimiter(QChar c) { return c == u'/' || c == u'\\' || c == u':'; }

// RemoveInvalidPathChars uses this set on whole paths, so the slashes and the colon are not in it;
// SanitizeNamePart handles those three itself.
bool IsRemovedFromNames(QChar c) {
  switch (c.unicode()) {
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case '\r':
    case '\n':
      return true;
    default:
      return false;
  }
}

// Slashes are replaced, while the colon and the other forbidden characters vanish: with "-" as the
// replacement, "a/b:c?" becomes "a-bc". The replacement itself goes in unfiltered.
QString SanitizeNamePart(const QString& text, const QString& slashReplacement) {
  QString result;
  result.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'/' || c == u'\\')
      result += slashReplacement;
    else if (c != u':' && !IsRemovedFromNames(c))
      result += c;
  }
  return result;
}

// A Windows-style file mask as a regular expression: '*' any run, '?' one character.
QRegularExpression MaskToRegularExpression(const QString& mask) {
  if (mask.isEmpty() || mask == QLatin1String("*") || mask == QLatin1String("*.*"))
    return QRegularExpression(QStringLiteral("^.*$"),
                              QRegularExpression::DotMatchesEverythingOption);
  QString pattern = QStringLiteral("^");
  // Escaping each literal character keeps a dot a dot: "a?.t*" becomes "^a.\.t.*$", which matches
  // "AB.txt" but not "a.txt".
  for (const QChar c : mask) {
    if (c == u'*')
      pattern += QLatin1String(".*");
    else if (c == u'?')
      pattern += u'.';
    else
      pattern += QRegularExpression::escape(QString(c));
  }
  pattern += u'$';
  return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption);
}

void FindFilesIn(const QString& folder, const QRegularExpression& mask, bool recursive,
                 const TFileFoundCallback& onFound) {
  const QString folderWithDelimiter = folder.endsWith(u'/') ? folder : folder + u'/';
  // Subfolders wait here until the folder's own files have been reported. The mask is for files
  // only, so with recursive set a subfolder is entered whatever its name.
  QStringList subfolders;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    it.next();
    const QFileInfo entry = it.fileInfo();
    if (entry.isDir()) {
      // A linked folder is not entered: a link back up the tree would list files again and again.
      if (recursive && !entry.isSymLink()) subfolders << entry.fileName();
    } else if (mask.match(entry.fileName()).hasMatch()) {
      onFound(folderWithDelimiter, entry.fileName());
    }
  }
  for (const QString& name : subfolders)
    FindFilesIn(folderWithDelimiter + name, mask, recursive, onFound);
}

struct TMountEntry {
  QString mountPoint;
  QString device;
  QString type;
};

// The mount that holds `canonicalPath`: the longest mount point that is a prefix of it.
bool FindMount(const QString& canonicalPath, TMountEntry& found) {
  FILE* table = setmntent("/proc/self/mounts", "r");
  if (!table) return false;
  bool any = false;
  mntent entry{};
  char buffer[4096];
  while (getmntent_r(table, &entry, buffer, sizeof buffer)) {
    // getmntent_r overwrites buffer at the next call, so a match has to be kept as copies, which
    // decodeName makes.
    const QString dir = QFile::decodeName(entry.mnt_dir);
    // The added '/' stops a match in mid-name: /mnt/usb must not hold /mnt/usb2/a. The root needs
    // its own test, as it would become "//". For /home/u/a both / and /home hold, and /home wins
    // with 5 characters against 1.
    const bool holds =
        canonicalPath == dir || dir == QLatin1String("/") || canonicalPath.startsWith(dir + u'/');
    // Later entries stack on earlier ones at the same point, so ">=" keeps the one in effect.
    if (holds && (!any || dir.size() >= found.mountPoint.size())) {
      found = {dir, QFile::decodeName(entry.mnt_fsname), QString::fromLatin1(entry.mnt_type)};
      any = true;
    }
  }
  endmntent(table);
  return any;
}

// udev names the links in /dev/disk/by-label with \xHH escapes for blanks and the like.
QString UnescapeUdevLabel(const QString& name) {
  QString result;
  for (qsizetype i = 0; i < name.size(); ++i) {
    // In "My\x20Disk" the backslash at 2 gives code 0x20, a blank; i moves by 3 here and by 1 in
    // the loop, on to the 'D' at 6. A malformed escape is copied as it stands.
    if (name[i] == u'\\' && i + 3 < name.size() && name[i + 1] == u'x') {
      bool ok = false;
      const int code = name.mid(i + 2, 2).toInt(&ok, 16);
      if (ok) {
        result += QChar(code);
        i += 3;
        continue;
      }
    }
    result += name[i];
  }
  return result;
}

QString VolumeLabel(const QString& device) {
  if (!device.startsWith(QLatin1String("/dev/"))) return {};
  // Both sides are resolved before they are compared, because the mount table may name a device by
  // a link, as under /dev/mapper.
  const QString target = QFileInfo(device).canonicalFilePath();
  if (target.isEmpty()) return {};
  // System is needed: the links lead to block devices, which Files alone leaves out.
  QDirIterator it(QStringLiteral("/dev/disk/by-label"), QDir::Files | QDir::System);
  while (it.hasNext()) {
    it.next();
    if (it.fileInfo().canonicalFilePath() == target) return UnescapeUdevLabel(it.fileName());
  }
  return {};
}

// vfat gives 0x05, ntfs3 0x1D and ext4 0x0F. A type not named here counts as case-sensitive with
// access rights, so another Windows-like type has to join windowsTypes to go without
// FS_CaseSensitive.
TFileSystemFlags FlagsOfFileSystem(const QString& type) {
  static const QStringList foldingTypes = {QStringLiteral("vfat"), QStringLiteral("exfat")};
  static const QStringList windowsTypes = {QStringLiteral("ntfs"),    QStringLiteral("ntfs3"),
                                           QStringLiteral("fuseblk"), QStringLiteral("cifs"),
                                           QStringLiteral("smb3"),    QStringLiteral("smbfs")};
  if (type == QLatin1String("msdos")) return {};  // 8.3 names only
  if (foldingTypes.contains(type)) return FS_CaseIsPreserved | FS_UnicodeStoredOnDisk;
  TFileSystemFlags flags = FS_CaseIsPreserved | FS_UnicodeStoredOnDisk | FS_PersistentACLS;
  if (windowsTypes.contains(type)) {
    if (type != QLatin1String("cifs") && type != QLatin1String("smb3")) flags |= FS_FileCompression;
    return flags;
  }
  flags |= FS_CaseSensitive;
  if (type == QLatin1String("btrfs") || type == QLatin1String("zfs")) flags |= FS_FileCompression;
  if (type == QLatin1String("squashfs") || type == QLatin1String("erofs"))
    flags |= FS_VolIsCompressed;
  return flags;
}

QString ProgramFilePath() {
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString StandardFolder(QStandardPaths::StandardLocation location) {
  return QStandardPaths::writableLocation(location);
}

// The folders behind the CSIDL numbers the system uses; empty for a number it does not know.
QString SpecialFolderOf(int csidl) {
  const QString home = QDir::homePath();
  switch (csidl & 0xFF) {  // the high byte holds CSIDL_FLAG_* bits
    case 0x00:             // desktop
    case 0x10:             // desktop directory
      return StandardFolder(QStandardPaths::DesktopLocation);
    case 0x02:
      return StandardFolder(QStandardPaths::ApplicationsLocation);  // programs menu
    case 0x05:
      return StandardFolder(QStandardPaths::DocumentsLocation);  // personal
    case 0x07:                                                   // per-user start-up
      return StandardFolder(QStandardPaths::GenericConfigLocation) + QLatin1String("/autostart");
    case 0x0D:
      return StandardFolder(QStandardPaths::MusicLocation);
    case 0x0E:
      return StandardFolder(QStandardPaths::MoviesLocation);
    case 0x14:
      return StandardFolder(QStandardPaths::FontsLocation);
    case 0x18:
      return QStringLiteral("/etc/xdg/autostart");  // common start-up
    case 0x1A:
      return StandardFolder(QStandardPaths::GenericConfigLocation);  // roaming app data
    case 0x1C:
      return StandardFolder(QStandardPaths::GenericDataLocation);  // local app data
    case 0x20:
      return StandardFolder(QStandardPaths::GenericCacheLocation);  // internet cache
    case 0x23:
      return QStringLiteral("/var/lib");  // common app data
    case 0x24:
      return QStringLiteral("/usr");  // windows folder
    case 0x25:
      return QStringLiteral("/usr/bin");  // system folder
    case 0x26:                            // program files
    case 0x2A:
      return QStringLiteral("/opt");  // program files (x86)
    case 0x27:
      return StandardFolder(QStandardPaths::PicturesLocation);
    case 0x28:
      return home;  // profile
    default:
      return {};
  }
}

QString ExistingFolder(const QString& path) {
  if (path.isEmpty()) return {};
  QString folder = QDir::cleanPath(path);
  // mkpath also succeeds for a folder that exists, so empty means it could not be made either.
  if (!QDir().mkpath(folder)) return {};
  while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  return folder;
}

}  // namespace

QString ExtractFileNameOnly(const QString& path) {
  const QString name = path.mid(path.lastIndexOf(u'/') + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? name : name.left(dot);
}

QString RemoveFileExt(const QString& path) {
  const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
  // The dot must lie in the last part: in "/a.b/c" it is at 2 and the name starts at 5, so the
  // path stays whole. A missing dot gives -1, below any start.
  const qsizetype dot = path.lastIndexOf(u'.');
  return dot < nameStart ? path : path.left(dot);
}

QString SanitizeFileName(const QString& name, const QString& slashReplacement, bool nameOnly) {
  const QString result = name.trimmed();
  if (!nameOnly) {
    // split ends just after the last delimiter, so the name part holds no slash and the "-" passed
    // for it is never put in. "/tmp/a?b" gives "/tmp/ab"; a folder part that is not rooted falls
    // through, and its slashes are replaced like those in a name.
    qsizetype split = result.size();
    while (split > 0 && !IsFolderDelimiter(result[split - 1])) --split;
    const QString folder = result.left(split);
    if (!folder.isEmpty() && IsPathRooted(folder))
      return RemoveInvalidPathChars(folder) +
             SanitizeNamePart(result.mid(split), QStringLiteral("-"));
  }
  return SanitizeNamePart(result, slashReplacement);
}

QString RemoveInvalidPathChars(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (const QChar c : text)
    if (!IsRemovedFromNames(c)) result += c;
  return result;
}

bool HasInvalidFileNameChars(const QString& name) {
  const QString trimmed = name.trimmed();
  // Passing false lets a rooted path pass if its characters are allowed. Blanks at the ends were
  // trimmed first and do not count as invalid.
  return trimmed != SanitizeFileName(trimmed, QStringLiteral("-"), false);
}

void FindFilesRecursive(const QString& folder, const QString& mask, bool recursive,
                        const TFileFoundCallback& onFound) {
  if (folder.isEmpty() || !onFound) return;
  FindFilesIn(folder, MaskToRegularExpression(mask), recursive, onFound);
}

TDateTime GetFileDateTime(const QString& fileName, int kind) {
  const QFileInfo info(fileName);
  if (fileName.isEmpty() || !info.exists()) return 0;
  QDateTime time;
  switch (kind) {
    case 0:
      time = info.birthTime();
      if (!time.isValid()) time = info.lastModified();
      break;
    case 1:
      time = info.lastModified();
      break;
    case 2:
      time = info.lastRead();
      break;
    default:
      return 0;
  }
  return time.isValid() ? QDateTimeToDateTime(time.toLocalTime()) : 0;
}

qint64 GetFileSizeByName(const QString& fileName) {
  if (fileName.isEmpty()) return -1;
  // Non-blocking, so that a named pipe does not wait for a writer.
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  // A folder can be opened read-only too, so it has to be refused here to give -1.
  const bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return ok ? static_cast<qint64>(st.st_size) : -1;
}

QString GetSpecialFolderPath(int csidl) {
  // 0x8005 is looked up as 0x05, the documents folder. An unknown number, or a folder that cannot
  // be made, falls back to roaming application data; the result is empty only if that fails too.
  const QString folder = ExistingFolder(SpecialFolderOf(csidl));
  if (!folder.isEmpty()) return folder;
  return ExistingFolder(SpecialFolderOf(0x1A));
}

int GetFileVersionNumber(const QString& fileName) {
  if (fileName.isEmpty()) return KP_VERSION_NUMBER;
  const QString canonical = QFileInfo(fileName).canonicalFilePath();
  // Canonical paths let a link to the program count as the program. The empty test keeps two paths
  // that both failed to resolve from passing as equal.
  return !canonical.isEmpty() && canonical == ProgramFilePath() ? KP_VERSION_NUMBER : 0;
}

QString GetFileVersionText(bool withMinor, const QString& fileName) {
  return VersionToText(GetFileVersionNumber(fileName), withMinor);
}

int GetDriveInfo(const QString& path, TDriveInfo& info) {
  // Cleared first, so a fact that cannot be read stays empty or 0 and nothing from an earlier call
  // remains.
  info = TDriveInfo();
  if (path.isEmpty()) return 1;
  const QByteArray native = QFile::encodeName(path);

  struct statvfs fs {};
  const bool spaceOk = ::statvfs(native.constData(), &fs) == 0;

  bool volumeOk = false;
  struct stat st {};
  // The serial needs only stat to succeed, whatever status is returned; GetDriveSerialNumber
  // relies on this and ignores the status.
  if (::stat(native.constData(), &st) == 0) {
    info.DriveSerialNum = static_cast<quint32>(st.st_dev);
    if (spaceOk) info.MaxFileNameLength = static_cast<quint32>(fs.f_namemax);
    TMountEntry mount;
    if (FindMount(QFileInfo(path).canonicalFilePath(), mount)) {
      info.FileSystemName = mount.type;
      info.FileSystemFlags = FlagsOfFileSystem(mount.type);
      info.DriveName = VolumeLabel(mount.device);
      volumeOk = spaceOk;
    }
  }
  if (spaceOk) {
    // Block counts are in f_frsize units: 1000 blocks of 4096 give 4,096,000 bytes. f_bavail
    // leaves out blocks reserved for the superuser, so it can be below f_bfree.
    const auto unit = static_cast<qint64>(fs.f_frsize);
    info.TotalNumberOfBytes = static_cast<qint64>(fs.f_blocks) * unit;
    info.TotalNumberOfFreeBytes = static_cast<qint64>(fs.f_bfree) * unit;
    info.FreeBytesAvailableToCaller = static_cast<qint64>(fs.f_bavail) * unit;
  }
  return volumeOk && spaceOk ? 0 : 1;
}

qint64 GetDriveSerialNumber(const QString& path) {
  TDriveInfo info;
  GetDriveInfo(path, info);
  return info.DriveSerialNum;
}

}  // namespace kp

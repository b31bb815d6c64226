// File-name hygiene, file and folder facts, special folders, version numbers and drive facts.
#pragma once

#include <QFlags>
#include <QString>

#include <functional>

#include "foundation/Conversions.h"

namespace kp {

enum TFileSystemFlag : unsigned {
  FS_CaseIsPreserved = 0x01,
  FS_CaseSensitive = 0x02,
  FS_UnicodeStoredOnDisk = 0x04,
  FS_PersistentACLS = 0x08,
  FS_FileCompression = 0x10,
  FS_VolIsCompressed = 0x20,
};
Q_DECLARE_FLAGS(TFileSystemFlags, TFileSystemFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFileSystemFlags)

// Facts about the volume that holds a path.
struct TDriveInfo {
  QString DriveName;          // volume label
  QString FileSystemName;     // "ext4", "vfat", ...
  qint64 DriveSerialNum = 0;  // 32-bit serial in the low half
  quint32 MaxFileNameLength = 0;
  TFileSystemFlags FileSystemFlags;
  qint64 TotalNumberOfBytes = 0;
  qint64 TotalNumberOfFreeBytes = 0;
  qint64 FreeBytesAvailableToCaller = 0;
  // Cluster geometry: reserved, left 0.
  quint32 BytesPerSector = 0;
  quint32 SectorsPerCluster = 0;
  quint32 TotalClusters = 0;
  quint32 TotalFreeClusters = 0;
};

// Called with the folder (with a trailing '/') and the file name.
using TFileFoundCallback = std::function<void(const QString& folder, const QString& fileName)>;

QString ExtractFileNameOnly(const QString& path);
QString RemoveFileExt(const QString& path);
// Makes a name safe as a file name; with NameOnly false a rooted folder part is kept.
QString SanitizeFileName(const QString& name, const QString& slashReplacement, bool nameOnly);
QString RemoveInvalidPathChars(const QString& text);
bool HasInvalidFileNameChars(const QString& name);
// Mask: '*' and '?' wildcards, letter case ignored; "*.*" matches every name.
void FindFilesRecursive(const QString& folder, const QString& mask, bool recursive,
                        const TFileFoundCallback& onFound);
// Kind 0 creation (last write where the file system keeps none), 1 last write, 2 last access.
TDateTime GetFileDateTime(const QString& fileName, int kind);
qint64 GetFileSizeByName(const QString& fileName);
// Folder numbers as the system stores them (CSIDL values); see FileUtils.cpp for the mapping.
QString GetSpecialFolderPath(int csidl);
// Major × 100 + build of the running program; other files carry no version here and give 0.
int GetFileVersionNumber(const QString& fileName = QString());
QString GetFileVersionText(bool withMinor, const QString& fileName = QString());
// 0 when the volume facts and the free space were both read, 1 otherwise.
int GetDriveInfo(const QString& path, TDriveInfo& info);
qint64 GetDriveSerialNumber(const QString& path);

}  // namespace kp

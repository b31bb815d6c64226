// Folder macros ("[Labels]", "[Catalogs]", ...) that stored locations use in place of the
// configured folders, and resolving, testing and listing the locations of labels and
// catalogue items. The forms without a TDataLocations read the application settings' folders
// (none configured: paths come back trimmed and unchanged).
#pragma once

#include "foundation/Conversions.h"
#include "model/settings/DataLocations.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kp {

// Codes of the kinds of stored locations (TLocationKind of the label model): they give the
// default extension and the default folder. Other codes have ".json" and no default folder.
inline constexpr std::uint8_t kLocationLabelTemplate = 0;
inline constexpr std::uint8_t kLocationUser = 1;
inline constexpr std::uint8_t kLocationSharedImportSettings = 2;
inline constexpr std::uint8_t kLocationStockLayout = 3;
inline constexpr std::uint8_t kLocationTask = 4;

// The trimmed path with every occurrence of the first configured folder that begins it
// (folders tested in macro order, case-sensitively, as configured) replaced by its macro.
QString CollapseFolderMacros(const QString& path, const TDataLocations& locations);
QString CollapseFolderMacros(const QString& path);
// The trimmed path with every occurrence of its leading macro replaced by the folder; a path
// with no known leading macro (or whose folder is not configured) comes back unchanged.
QString ExpandFolderMacros(const QString& path, const TDataLocations& locations);
QString ExpandFolderMacros(const QString& path);

// A location in short form (bare name, no extension, beside baseLocation, in the kind's
// default folder) resolved to a path; the trimmed location when nothing resolves.
QString ResolveTemplateLocation(const QString& location, std::uint8_t kind,
                                const QString& baseLocation, bool checkExists);
// ".ktpl" for label templates, ".json" for other kinds, added only when there is no extension.
QString AddDefaultExtension(const QString& fileName, std::uint8_t kind);
// The kind's default folder with a trailing '/', or empty.
QString GetDefaultFolderOfKind(std::uint8_t kind);
// The file name with its default extension in the kind's default folder, when that file
// exists; else empty.
QString FindInDefaultFolder(const QString& fileName, std::uint8_t kind);

// An empty path or a URL trimmed; a bare name in the base folder (empty: the program folder);
// a rooted path unchanged; other relative paths made absolute against the base folder.
QString MakeAbsolutePath(const QString& path, const QString& baseFolder = QString());
// True for a path longer than the root alone: "/x...", "\\x..." or "C:\x...".
bool IsAbsoluteFilePath(const QString& path);
// Local last write time; 0 when the file does not exist or has no time.
TDateTime GetFileModifiedTime(const QString& fileName);

// Clears the list and adds the label files of the folder and its sub-folders, in the order the
// file system lists them: ".ktpl", and with includeOlderForms ".ktpj", ".ktpz", ".ktoz"
// (extensions compared case-sensitively). Symbolically linked folders are not entered.
void FindFiles(QStringList& list, const QString& folder, bool withFolder, bool includeOlderForms);
void FindFilesInFolder(QStringList& list, const QString& folder, bool withFolder,
                       bool includeOlderForms);
// The files directly in the folder that fit the mask ("*" when empty; letter case ignored).
QStringList GetFilesByMask(const QString& folder, const QString& mask);

// Copies the predefined catalogue folder of that name (every one when empty) from the
// resources into the catalogue folder, showing progress. Files that fail to copy are skipped.
// Error text.
QString CopyPredefinedCatalogs(const QString& name = QString());

}  // namespace kp

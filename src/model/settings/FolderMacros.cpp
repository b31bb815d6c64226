/*
 * Translates between real folders and the macros, such as "[Labels]", that stand for them in
 * paths, resolves template names to files, and lists and copies files below a folder. Collapsing
 * and expanding walk the same ordered pairs, built anew at each call from the given folders or
 * from those of the application settings. While there are no settings, every folder is empty and
 * macros stay in the text unchanged. Template lookup builds on the expansion, the default
 * extension and the default folder of each kind.
 */
#include "model/settings/FolderMacros.h"

#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/TextUtils.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <utility>
#include <vector>

namespace kp {

namespace {

// Macro and folder pairs in the order both directions test them. Resource folders that are
// not found take no part.
std::vector<std::pair<QString, QString>> MacroFolders(const TDataLocations& locations) {
  const TFolderLocations& f = locations.Folders;
  std::vector<std::pair<QString, QString>> pairs{
      {QStringLiteral("[Labels]"), f.Labels},
      {QStringLiteral("[Catalogs]"), f.Catalogs},
      {QStringLiteral("[UserSettings]"), f.UserSettings},
      {QStringLiteral("[PrintData]"), f.PrintData},
      {QStringLiteral("[PrintSettings]"), f.PrintSettings},
      {QStringLiteral("[PrintHistory]"), f.PrintHistory},
      {QStringLiteral("[Counters]"), f.Counters},
      {QStringLiteral("[Users]"), f.Users},
  };
  // FindResourceFolder returns the name itself when it finds nothing. That becomes an empty folder
  // here, which collapsing skips and expanding answers by leaving the macro in place.
  const auto resource = [&](const QString& name) {
    const QString found = locations.FindResourceFolder(name);
    return found == name ? QString() : found;
  };
  pairs.emplace_back(QStringLiteral("[PredefinedSamples]"), resource(QStringLiteral("Samples")));
  pairs.emplace_back(QStringLiteral("[PredefinedLabels]"),
                     resource(QStringLiteral("Predefined labels")));
  return pairs;
}

// Trimmed of blanks and control characters at both ends.
QString TrimPath(const QString& path) {
  // Unlike QString::trimmed, this takes off every code up to 32, so control characters such as
  // code 1 go too, while a no-break space (160) stays.
  qsizetype start = 0;
  qsizetype end = path.size();
  while (start < end && path.at(start).unicode() <= 32) ++start;
  while (end > start && path.at(end - 1).unicode() <= 32) --end;
  return path.mid(start, end - start);
}

const TDataLocations& GlobalLocations() {
  // Static, so the returned reference stays valid when there are no settings.
  static const TDataLocations none;
  const TAppSettings* settings = AppSettings();
  return settings ? settings->Locations : none;
}

bool HasFolderPart(const QString& location) {
  return location.contains(u'/') || location.contains(u'\\');
}

QString FolderOf(const QString& path) {
  // The slash is kept so that a file name can be appended directly: "/data/a.ktpl" gives "/data/",
  // and a bare name gives an empty text.
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash < 0 ? QString() : path.left(slash + 1);
}

bool IsLabelFile(const QString& fileName, bool includeOlderForms) {
  // Only the part from the last dot on is compared, and its letter case must match.
  const qsizetype dot = fileName.lastIndexOf(u'.');
  if (dot < 0) return false;
  const QString extension = fileName.mid(dot);
  if (extension == QLatin1String(".ktpl")) return true;
  return includeOlderForms &&
         (extension == QLatin1String(".ktpj") || extension == QLatin1String(".ktpz") ||
          extension == QLatin1String(".ktoz"));
}

// Copies the folder tree; files that cannot be copied are skipped.
void CopyFolderTree(const QString& source, const QString& destination) {
  // The folder is made first because QFile::copy does not create missing folders.
  QDir().mkpath(destination);
  QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    it.next();
    const QFileInfo entry = it.fileInfo();
    const QString target = destination + u'/' + entry.fileName();
    // A link to a folder is neither followed nor copied, so a link back to a parent cannot cause
    // endless recursion. QFile::copy does not overwrite, so a file already present in the
    // destination keeps its content.
    if (entry.isDir() && !entry.isSymLink())
      CopyFolderTree(entry.filePath(), target);
    else if (entry.isFile())
      QFile::copy(entry.filePath(), target);
  }
}

}  // namespace

QString CollapseFolderMacros(const QString& path, const TDataLocations& locations) {
  QString result = TrimPath(path);
  // The first matching pair wins, so the order of the pairs matters when one folder lies inside
  // another.
  for (const auto& [macro, folder] : MacroFolders(locations)) {
    if (folder.isEmpty() || !result.startsWith(folder)) continue;
    // The folder goes in without its trailing '/', so the separator stays in the path: with
    // "/data/Labels/" as the labels folder, "/data/Labels/a.ktpl" becomes "[Labels]/a.ktpl".
    return result.replace(ExcludeTrailingDelimiter(folder), macro);
  }
  return result;
}

QString CollapseFolderMacros(const QString& path) {
  return CollapseFolderMacros(path, GlobalLocations());
}

QString ExpandFolderMacros(const QString& path, const TDataLocations& locations) {
  QString result = TrimPath(path);
  // Saves building the pairs, which looks for resource folders on the disk, for paths that cannot
  // start with a macro.
  if (!result.startsWith(u'[')) return result;
  for (const auto& [macro, folder] : MacroFolders(locations)) {
    if (!result.startsWith(macro)) continue;
    // A macro without a folder stays visible: "[Labels]/a.ktpl" comes back as it is and does not
    // turn into "/a.ktpl" at the root.
    if (folder.isEmpty()) return result;
    return result.replace(macro, ExcludeTrailingDelimiter(folder));
  }
  return result;
}

QString ExpandFolderMacros(const QString& path) {
  return ExpandFolderMacros(path, GlobalLocations());
}

QString AddDefaultExtension(const QString& fileName, std::uint8_t kind) {
  // An existing suffix of any kind is kept. Without one, "Box" becomes "Box.ktpl" for a label
  // template and "Box.json" for the other kinds.
  if (!QFileInfo(fileName).suffix().isEmpty()) return fileName;
  return fileName +
         (kind == kLocationLabelTemplate ? QStringLiteral(".ktpl") : QStringLiteral(".json"));
}

QString GetDefaultFolderOfKind(std::uint8_t kind) {
  const TFolderLocations& f = GlobalLocations().Folders;
  switch (kind) {
    case kLocationLabelTemplate:
      return IncludeTrailingDelimiter(f.Labels);
    case kLocationUser:
      return IncludeTrailingDelimiter(f.Users);
    case kLocationSharedImportSettings:
      return IncludeTrailingDelimiter(f.SharedImportSettings);
    case kLocationStockLayout:
      return IncludeTrailingDelimiter(f.StockLayouts);
    case kLocationTask:
      return IncludeTrailingDelimiter(f.Tasks);
    default:
      return {};
  }
}

QString FindInDefaultFolder(const QString& fileName, std::uint8_t kind) {
  const QString candidate = GetDefaultFolderOfKind(kind) + AddDefaultExtension(fileName, kind);
  return QFileInfo(candidate).isFile() ? candidate : QString();
}

QString ResolveTemplateLocation(const QString& location, std::uint8_t kind,
                                const QString& baseLocation, bool checkExists) {
  const QString trimmed = TrimPath(location);
  if (trimmed.isEmpty()) return trimmed;
  // A macro path takes this branch too, because of its '/'. With "/data/Labels" as the labels
  // folder, the label "[Labels]/Box" gives "/data/Labels/Box.ktpl"; if checkExists is set and that
  // file is missing, the trimmed input comes back with its macro intact.
  if (HasFolderPart(trimmed)) {
    const QString expanded = ExpandFolderMacros(trimmed);
    if (expanded.isEmpty()) return trimmed;
    const QString candidate = AddDefaultExtension(expanded, kind);
    if (!checkExists || QFileInfo(candidate).isFile()) return candidate;
    return trimmed;
  }
  const QString base = TrimPath(baseLocation);
  if (!base.isEmpty()) {
    const QString candidate = FolderOf(base) + AddDefaultExtension(trimmed, kind);
    if (checkExists && QFileInfo(candidate).isFile()) return candidate;
  }
  // This lookup tests for the file whatever checkExists says, so the result is either an existing
  // file or the trimmed name.
  const QString found = FindInDefaultFolder(trimmed, kind);
  return found.isEmpty() ? trimmed : found;
}

QString MakeAbsolutePath(const QString& path, const QString& baseFolder) {
  const QString trimmed = path.trimmed();
  // A URL is left alone, as joining it to a folder would destroy it.
  if (trimmed.isEmpty() || IsURL(trimmed)) return trimmed;
  QString base = baseFolder.trimmed();
  if (base.isEmpty()) base = GlobalLocations().Folders.Application;
  base = ExcludeTrailingDelimiter(base);
  // A bare name needs no cleaning and is simply put into the base folder. A relative path with
  // folders is resolved below: "../x.png" against "/data/Labels/" gives "/data/x.png".
  if (!HasFolderPart(trimmed)) return base + u'/' + trimmed;
  if (IsPathRooted(trimmed)) return trimmed;
  // QDir works on strings: the process's current folder is neither used nor changed.
  const QString absolute = QDir::cleanPath(base + u'/' + trimmed);
  return absolute.isEmpty() ? trimmed : absolute;
}

bool IsAbsoluteFilePath(const QString& path) {
  // Judges the text alone, without asking the file system. Something must follow the root: "/a"
  // and "C:\a" pass, while "/" and "C:\" are too short. A path starting with "//" does not pass.
  if (path.size() > 1 && path.at(0) == u'/' && path.at(1) != u'/') return true;
  if (path.size() <= 3) return false;
  if (path.startsWith(QLatin1String("\\\\"))) return true;
  const QChar letter = path.at(0);
  const bool asciiLetter = (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
  return asciiLetter && path.at(1) == u':' && path.at(2) == u'\\';
}

TDateTime GetFileModifiedTime(const QString& fileName) {
  if (fileName.isEmpty()) return 0;
  return GetFileDateTime(fileName, 1);
}

void FindFiles(QStringList& list, const QString& folder, bool withFolder, bool includeOlderForms) {
  // The list is cleared here and not in FindFilesInFolder, which calls itself for subfolders and
  // must keep what it has already gathered.
  list.clear();
  FindFilesInFolder(list, IncludeTrailingDelimiter(folder), withFolder, includeOlderForms);
}

void FindFilesInFolder(QStringList& list, const QString& folder, bool withFolder,
                       bool includeOlderForms) {
  // The folder must end in '/', because names are appended to it directly. An unset folder adds
  // nothing to the list.
  if (folder.isEmpty()) return;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    it.next();
    const QFileInfo entry = it.fileInfo();
    if (entry.isDir()) {
      // Links to folders are not entered, so a link to a parent cannot make the search endless.
      if (!entry.isSymLink())
        FindFilesInFolder(list, folder + entry.fileName() + u'/', withFolder, includeOlderForms);
    } else if (IsLabelFile(entry.fileName(), includeOlderForms)) {
      // Without the folder, files of the same name in different subfolders give equal entries.
      list.append(withFolder ? folder + entry.fileName() : entry.fileName());
    }
  }
}

QStringList GetFilesByMask(const QString& folder, const QString& mask) {
  QStringList files;
  FindFilesRecursive(
      IncludeTrailingDelimiter(folder), mask.isEmpty() ? QStringLiteral("*") : mask, false,
      [&files](const QString& found, const QString& fileName) { files.append(found + fileName); });
  return files;
}

QString CopyPredefinedCatalogs(const QString& name) {
  const TDataLocations& locations = GlobalLocations();
  const QString source =
      IncludeTrailingDelimiter(locations.FindResourceFolder(QStringLiteral("Predefined catalogs")));
  const QString destination = IncludeTrailingDelimiter(locations.Folders.Catalogs);
  // Both folders are checked before any progress is shown, so these early returns have no form to
  // close. An unset destination would otherwise turn the targets into relative paths.
  if (destination.isEmpty()) return QStringLiteral("The catalogue folder is not set.");
  if (!QFileInfo(source).isDir())
    return QStringLiteral("The folder \"%1\" does not exist.").arg(source);

  QStringList names;
  // A given name copies that one catalogue; an empty name copies each folder directly below the
  // source.
  if (!name.isEmpty()) {
    names.append(name);
  } else {
    QDirIterator it(source, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
      it.next();
      names.append(it.fileName());
    }
  }
  QString error;
  for (const QString& folderName : names) {
    const QString from = source + folderName;
    const QString to = destination + folderName;
    Progress::Execute(QString(),
                      FormatLangText(GetLangConst(QStringLiteral("cMsg446")), {folderName}));
    if (!name.isEmpty())
      AddToLog(QStringLiteral("Copying catalog \"") + from + QStringLiteral("\" to \"") + to +
               QStringLiteral("\" ..."));
    else
      AddToLog(QStringLiteral("Copying catalog ") + from + QStringLiteral(" to ") + to +
               QStringLiteral(" ..."));
    if (!QFileInfo(from).isDir()) {
      error = QStringLiteral("The folder \"%1\" does not exist.").arg(from);
      // Leaves the loop and not the method, so that the progress form is still closed. Catalogues
      // copied before this one stay in place.
      break;
    }
    CopyFolderTree(from, to);
  }
  Progress::CloseForm();
  return error;
}

}  // namespace kp

/*
 * Maps a catalogue kind to its folder, name patterns, preview and caption, and finds the saved
 * versions of a label by their file names. Folders come from the application settings, and an
 * empty string stands for a folder that is not known. A search runs through SearchFileMask and
 * GetFileMask to a list of wildcard patterns, which TFileMask compiles once and then tests against
 * each name. ListLabelHistoryVersions and HistoryVersionTime rely on the same naming scheme, so a
 * change to it concerns both.
 */
#include "gui/catalog/CatalogKinds.h"

#include "foundation/LangConst.h"
#include "model/settings/AppSettings.h"
#include "model/settings/DataLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace kp {

namespace {

const char* const kLabelExtensions[] = {".ktpl", ".ktpj", ".ktpz", ".ktoz"};

}  // namespace

bool IsLabelKind(int kind) { return kind == ckLabels || kind == ckPredefinedLabels; }

TCatalogPreviewKind PreviewKindOf(int kind) {
  if (IsLabelKind(kind)) return TCatalogPreviewKind::Label;
  return kind == ckStockLayouts ? TCatalogPreviewKind::StockLayout : TCatalogPreviewKind::None;
}

QString CatalogKindFolder(int kind) {
  const TAppSettings* settings = AppSettings();
  if (!settings) return {};
  const TFolderLocations& f = settings->Locations.Folders;
  QString folder;
  switch (kind) {
    case ckUsers:
      folder = f.Users;
      break;
    case ckSharedImportSettings:
      folder = f.SharedImportSettings;
      break;
    case ckStockLayouts:
      folder = f.StockLayouts;
      break;
    case ckTasks:
      folder = f.Tasks;
      break;
    case ckPredefinedLabels:
      folder = settings->Locations.FindResourceFolder(QStringLiteral("Predefined labels"));
      break;
    // Label kinds other than the predefined ones end here, and so does a number that is no known
    // kind.
    default:
      folder = f.Labels;
  }
  // An empty folder stays empty, so callers can still tell that there is none.
  return folder.isEmpty() ? folder : IncludeTrailingDelimiter(folder);
}

QStringList GetFileMask(int kind, const QString& pattern) {
  if (!IsLabelKind(kind)) return {pattern + QStringLiteral(".json")};
  QStringList masks;
  for (const char* extension : kLabelExtensions) masks << pattern + QLatin1String(extension);
  return masks;
}

QStringList SearchFileMask(int kind, const QString& searchText) {
  // Each wildcard character is wrapped in brackets, which makes it a set of one. For ckUsers the
  // input " a*b " is trimmed and becomes "a[*]b", and the result is the single pattern
  // "*a[*]b*.json".
  QString text;
  // The searched characters stand for themselves, wildcard characters too.
  for (const QChar c : searchText.trimmed())
    text += c == u'*' || c == u'?' || c == u'[' ? u'[' + QString(c) + u']' : QString(c);
  return GetFileMask(kind, text.isEmpty() ? QStringLiteral("*")
                                          : QStringLiteral("*") + text + QStringLiteral("*"));
}

// The converted expressions are anchored, so a pattern has to cover the whole name: "a*.json" does
// not match "ba.json". An empty pattern list matches no file.
TFileMask::TFileMask(const QStringList& patterns) {
  for (const QString& pattern : patterns)
    expressions_.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                              QRegularExpression::CaseInsensitiveOption);
}

bool TFileMask::Matches(const QString& fileName) const {
  return std::any_of(expressions_.begin(), expressions_.end(),
                     [&](const QRegularExpression& re) { return re.match(fileName).hasMatch(); });
}

QString CatalogCaption(const TFileSelectionOptions& options, TFileSelectionDialogType view) {
  // A caption from the caller replaces the kind's own, but gives way to fixed texts in the Recent
  // and History views. Without one the view plays no part, and the kind and the selection flag
  // decide.
  if (!options.Caption.isEmpty()) {
    if (view == TFileSelectionDialogType::Recent) return LangConst("cMsg727");
    if (view == TFileSelectionDialogType::History) return LangConst("cMsg726");
    return options.Caption;
  }
  const bool select = options.IsSelectionDialog;
  switch (options.ItemKind) {
    case ckUsers:
      return LangConst(select ? "cCatalogCaption_SelectUser" : "cCatalogCaption_Users");
    case ckSharedImportSettings:
      return LangConst(select ? "cCatalogCaption_SelectSharedImportSettings"
                              : "cCatalogCaption_SharedImportSettings");
    case ckStockLayouts:
      return LangConst(select ? "cCatalogCaption_SelectStockLayout"
                              : "cCatalogCaption_StockLayouts");
    case ckTasks:
      return LangConst(select ? "cCatalogCaption_SelectTask" : "cCatalogCaption_Tasks");
    default:
      return LangConst(select ? "cCatalogCaption_SelectLabel" : "cCatalogCaption_Labels");
  }
}

QString LabelHistoryFolder() {
  const TAppSettings* settings = AppSettings();
  if (!settings || settings->Locations.Folders.History.isEmpty()) return {};
  return IncludeTrailingDelimiter(settings->Locations.Folders.History) + QStringLiteral("Labels/");
}

QStringList ListLabelHistoryVersions(const QString& folder, const QString& key) {
  // An empty key would leave "_" as the prefix and match names that belong to no label.
  if (folder.isEmpty() || key.isEmpty()) return {};
  // The key comes from the label file; as a name filter its wildcard characters would list
  // other labels' versions, so the names are compared as text.
  const QStringList names =
      QDir(folder).entryList({QStringLiteral("*.ktpl")}, QDir::Files, QDir::Name);
  QStringList versions;
  // The underscore ends the key, so that key "12" does not pick up "123_20240131_154500.ktpl".
  const QString prefix = key + u'_';
  // The names are sorted ascending and the time is written from year down to second, so walking
  // backwards puts the latest version of a key first.
  for (auto it = names.crbegin(); it != names.crend(); ++it)
    if (it->startsWith(prefix, Qt::CaseInsensitive))
      versions << IncludeTrailingDelimiter(folder) + *it;
  return versions;
}

// With key "box", the name "box_20240131_154500.ktpl" is cut to "20240131_154500.ktpl", then to
// "20240131154500.ktpl", and its first 14 characters are read as 2024-01-31T15:45:00.
TDateTime HistoryVersionTime(const QString& path, const QString& key) {
  QString rest = QFileInfo(path).fileName();
  if (!rest.startsWith(key + u'_', Qt::CaseInsensitive)) return 0;
  rest = rest.mid(key.size() + 1);
  rest.remove(rest.indexOf(u'_'), 1);  // yyyymmdd_hhnnss: the digits side by side
  // Has to come before the loop, which reads 14 characters by index.
  if (rest.size() < 14) return 0;
  for (int i = 0; i < 14; ++i)
    if (!rest[i].isDigit()) return 0;
  const QString iso = rest.mid(0, 4) + u'-' + rest.mid(4, 2) + u'-' + rest.mid(6, 2) + u'T' +
                      rest.mid(8, 2) + u':' + rest.mid(10, 2) + u':' + rest.mid(12, 2);
  return TextToDateTime(iso, false);
}

}  // namespace kp

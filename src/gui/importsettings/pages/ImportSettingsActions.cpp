/*
 * Replaces, copies, restores and links the import settings as a whole, working directly on the
 * settings object held in the shared edit state. Copying first has the pages store their controls,
 * so the JSON holds the latest input. Replacing goes the other way: the settings object is changed
 * in place, then LoadAll corrects the current source index and has the pages read everything
 * again. Clipboard and history listing errors are logged and do not reach the caller.
 */
#include "gui/importsettings/pages/ImportSettingsActions.h"

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "gui/importsettings/ImportSettingsContext.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/UsageInfo.h"
#include "printdata/ImportSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace kp {

namespace {

// Ends in a delimiter so that callers can append a file name directly. The result is empty when
// there are no application settings, which ListHistoryCopies takes as no history.
QString HistoryFolder() {
  const TAppSettings* app = AppSettings();
  return app ? IncludeTrailingDelimiter(app->Locations.Folders.History) +
                   QStringLiteral("SharedImportSettings/")
             : QString();
}

QString SharedFolder() {
  const TAppSettings* app = AppSettings();
  return app ? IncludeTrailingDelimiter(app->Locations.Folders.SharedImportSettings) : QString();
}

// The clipboard's text, or the text put on it; a failure is logged and changes nothing.
template <class TCall>
void GuardClipboard(const TCall& call) {
  try {
    call();
  } catch (...) {
    AddToLog(QStringLiteral("Clipboard exchange of import settings: ") + CurrentExceptionMessage(),
             lmtError);
  }
}

}  // namespace

void ApplySettingsText(const QString& text, const TImportSettings* from,
                       TImportSettings& settings) {
  // Both values are read before the contents are replaced, because the new contents may bring
  // their own.
  void* const owner = settings.Owner;
  const QString linked = settings.LinkedImportSettingsLocation;
  if (from)
    settings.Assign(*from);
  else
    ImportSettingsFromJSONText(text, settings);
  // No owner means a shared item, which gets its old link back whatever the new contents say. With
  // an owner, the link named by the new contents wins, and an empty one leaves those contents as
  // they are.
  if (!owner) {
    settings.LinkedImportSettingsLocation = linked;
  } else if (const QString link = settings.LinkedImportSettingsLocation; !link.isEmpty()) {
    settings.LoadFromFile(link);
    // Set again after the load, so the link names the file just read and not whatever link that
    // file may hold.
    settings.LinkedImportSettingsLocation = link;
  }
  settings.Owner = owner;
}

QList<THistoryEntry> ListHistoryCopies(const TImportSettings& settings) {
  QList<THistoryEntry> entries;
  const QString folder = HistoryFolder();
  // An empty Guid would turn the pattern into "*.json" and match the copies of other settings.
  if (folder.isEmpty() || settings.Guid.isEmpty()) return entries;
  try {
    FindFilesRecursive(folder, settings.Guid + QStringLiteral("*.json"), true,
                       [&](const QString& fileFolder, const QString& fileName) {
                         // <guid>_yyyymmdd_hhnnss.json: the time's digits after the first '_'.
                         QString stamp = fileName.mid(settings.Guid.size() + 1);
                         // The name "<guid>_20240131_101500.json" has become
                         // "20240131_101500.json" here. Removing the '_' gives
                         // "20240131101500.json", whose first 14 characters parse as 31 January
                         // 2024, 10:15:00. Names that give no valid time are left out.
                         stamp.remove(stamp.indexOf(u'_'), 1);
                         const QDateTime time = QDateTime::fromString(
                             stamp.left(14), QStringLiteral("yyyyMMddhhmmss"));
                         if (time.isValid()) entries.append({time, fileFolder + fileName});
                       });
  } catch (...) {
    AddToLog(QStringLiteral("Listing the import settings history: ") + CurrentExceptionMessage(),
             lmtError);
  }
  std::sort(entries.begin(), entries.end(),
            [](const THistoryEntry& a, const THistoryEntry& b) { return a.time < b.time; });
  return entries;
}

TImportSettingsActions::TImportSettingsActions(TImportSettingsEditState& state, TPageHooks hooks,
                                               QWidget* parent)
    : state_(state), hooks_(std::move(hooks)), parent_(parent) {}

bool TImportSettingsActions::CanCopy() const {
  return state_.ImportSettings && !state_.ImportSettings->Items.empty();
}

bool TImportSettingsActions::CanRestoreFromHistory() const {
  return state_.ImportSettings && !state_.ImportSettings->LinkedImportSettingsLocation.isEmpty();
}

// The index is corrected before the pages load, since they look up the current source through it.
// Visibility comes last, when the controls already show the new values. Either hook may be unset.
void TImportSettingsActions::LoadAll(bool rebuildTabs) {
  KeepCurrentSourceIndex();
  if (hooks_.LoadAll) hooks_.LoadAll(rebuildTabs);
  if (hooks_.UpdateVisibility) hooks_.UpdateVisibility();
}

// Needs ImportSettings to be set, which the callers of LoadAll check first. A negative index
// becomes 0, the first source, or -1 when the list is empty.
void TImportSettingsActions::KeepCurrentSourceIndex() {
  if (state_.GetCurrentDataSourceIndex() < 0)
    state_.CurrentImportSettingsIndex = state_.ImportSettings->Items.empty() ? -1 : 0;
}

void TImportSettingsActions::CopyToClipboard() {
  if (!CanCopy()) return;
  if (hooks_.StoreAll) hooks_.StoreAll();
  GuardClipboard([this] { UserInteraction().SetClipboardText(state_.ImportSettings->ToJSON()); });
}

void TImportSettingsActions::CopySourceToClipboard() {
  // The source is looked up again inside the call below, after StoreAll has run, so no pointer is
  // held across the storing.
  if (!CanCopy() || !state_.GetCurrentDataSource()) return;
  if (hooks_.StoreAll) hooks_.StoreAll();
  GuardClipboard(
      [this] { UserInteraction().SetClipboardText(state_.GetCurrentDataSource()->ToJSON()); });
}

void TImportSettingsActions::PasteFromClipboard() {
  if (!state_.ImportSettings) return;
  GuardClipboard([this] {
    ApplySettingsText(UserInteraction().GetClipboardText(), nullptr, *state_.ImportSettings);
  });
  // Set before LoadAll, so the flag is already up while the pages load.
  state_.IsDataFieldsChanged = true;
  LoadAll(true);
}

void TImportSettingsActions::PasteSourceFromClipboard() {
  TImportDataSource* source = state_.GetCurrentDataSource();
  if (!CanCopy() || !source) return;
  GuardClipboard(
      [source] { ImportDataSourceFromJSONText(UserInteraction().GetClipboardText(), *source); });
  state_.IsDataFieldsChanged = true;
  // The source is overwritten in place and the list of sources is unchanged, so the tabs need no
  // rebuilding.
  LoadAll(false);
}

void TImportSettingsActions::RestoreFromHistory() {
  if (!state_.ImportSettings) return;
  TImportSettings& settings = *state_.ImportSettings;
  RegisterUsage(QStringLiteral("restoreImportSettingsFromHistory::begin"));
  // Saved before the list is read and before anything is replaced, so the present state has a copy
  // first.
  settings.SaveToHistory();
  const QList<THistoryEntry> entries = ListHistoryCopies(settings);
  QStringList items;
  const QLocale locale = QLocale::system();
  // Items are added in the order of entries, so the chosen number indexes both lists. The seconds
  // tell apart copies made within the same minute.
  for (const THistoryEntry& entry : entries)
    items << locale.toString(entry.time.date(), QLocale::ShortFormat) + u' ' +
                 entry.time.time().toString(QStringLiteral("hh:mm:ss"));
  int chosen = -1;
  if (ShowSelectQuestion(QString(), LangConst("cMsg505"), items, chosen) != mrOk || chosen < 0 ||
      chosen >= entries.size())
    return;
  const QString fileName = HistoryFolder() + settings.Guid + u'_' +
                           entries[chosen].time.toString(QStringLiteral("yyyyMMdd_hhmmss")) +
                           QStringLiteral(".json");
  QFile file(fileName);
  QString text;
  if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
  // A leading byte order mark is not part of the JSON text.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  ApplySettingsText(text, nullptr, settings);
  LoadAll(true);
  RegisterUsage(QStringLiteral("restoreImportSettingsFromHistory::done::fileName=") + fileName);
}

bool TImportSettingsActions::LinkToSharedSettings(const QString& typedLocation) {
  if (!state_.ImportSettings) return false;
  const QString typed = ExpandFolderMacros(typedLocation.trimmed());
  // A typed path counts only if it names an existing file once its folder macros are expanded.
  // Otherwise the search starts at the shared folder.
  const QString initial = !typed.isEmpty() && QFileInfo(typed).isFile() ? typed : SharedFolder();
  QString chosen;
  if (const auto& select = ImportSettingsContext().SelectCatalogFiles) {
    const QStringList files = select(true, initial, false, parent_);
    if (!files.isEmpty()) chosen = files.first();
  } else {
    // The dialog takes folder and name apart: an existing "D:/Shared/a.json" gives "D:/Shared" and
    // "a.json", while a folder is passed whole with an empty name.
    const QFileInfo start(initial);
    UserInteraction().SelectFileToOpen(
        start.isFile() ? start.path() : initial, start.isFile() ? start.fileName() : QString(),
        LangConst("cCatalogCaption_SelectSharedImportSettings") + QStringLiteral("|*.json|") +
            LangConst("cMsg291") + QStringLiteral("|*.*"),
        0, chosen);
  }
  // Macros are expanded for this test only; the link below keeps the location as it was chosen. A
  // cancelled choice leaves chosen empty and changes nothing.
  if (chosen.isEmpty() || !QFileInfo(ExpandFolderMacros(chosen)).isFile()) return false;
  TImportSettings& settings = *state_.ImportSettings;
  settings.LoadFromFile(chosen);
  settings.LinkedImportSettingsLocation = chosen;
  state_.IsDataFieldsChanged = true;
  LoadAll(true);
  return true;
}

void TImportSettingsActions::Unlink() {
  if (!state_.ImportSettings) return;
  // The original contents may carry a link of their own, so the link is cleared after the copy.
  // Without an original, the present contents stay and only the link goes.
  if (state_.OrigImportSettings) state_.ImportSettings->Assign(*state_.OrigImportSettings);
  state_.ImportSettings->LinkedImportSettingsLocation.clear();
  state_.IsDataFieldsChanged = true;
  LoadAll(true);
}

}  // namespace kp

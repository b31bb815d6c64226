/*
 * Keeps a master label per location, together with the print settings and last used printers that
 * belong to it. GetTemplate hands out the master and rereads it when its file has changed; the
 * settings and printer records stay through a reload and are tied to the new master.
 * GetPrintSettings and DeletePrintSettings can throw for a location that is not cached, so
 * GetTemplate has to come first. The calls for the last used printer give an empty name or do
 * nothing in that case. Locations, printers and designs are matched without regard to case.
 */
#include "print/job/TemplateCache.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "print/PrintContext.h"
#include "print/settings/LastUsedPrinter.h"
#include "print/settings/PrintSettings.h"
#include "render/VisualLabel.h"

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

constexpr double kMsPerDay = 86400000.0;

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

[[noreturn]] void RaiseNotCached(const QString& location) {
  throw TException(QStringLiteral("Label does not exist in the cache \"%1\"").arg(location));
}

}  // namespace

// No current user counts as permission. When this is false, settings are taken from the template,
// and nothing is loaded from, saved to or deleted from the user's own.
bool CurrentUserMayOverrideLabelPrintSettings() {
  const TUser* user = CurrentUser();
  return user == nullptr || user->AllowUserToOverrideLabelPrintSettings;
}

TCachedTemplate::TCachedTemplate() = default;
TCachedTemplate::~TCachedTemplate() {
  // The text is shared and can outlive the entry, so its pointer to the label that dies here must
  // be cleared.
  if (MasterText) MasterText->Master = nullptr;
}

TPrintSettings* TCachedTemplate::FindPrintSettings(const QString& printerName,
                                                   const QString& designName) const {
  for (const auto& settings : PrintSettingsList)
    if (SameName(settings->PrinterName(), printerName) &&
        SameName(settings->DesignName(), designName))
      return settings.get();
  return nullptr;
}

// Frees the matching objects, so a pointer got earlier from GetPrintSettings for this pair must
// not be used afterwards.
void TCachedTemplate::DeletePrintSettings(const QString& printerName, const QString& designName) {
  std::erase_if(PrintSettingsList, [&](const std::unique_ptr<TPrintSettings>& settings) {
    return SameName(settings->PrinterName(), printerName) &&
           SameName(settings->DesignName(), designName);
  });
}

TLastUsedPrinter* TCachedTemplate::FindLastUsedPrinter(const QString& designName) const {
  for (const auto& record : LastUsedPrinters)
    if (SameName(record->DesignName, designName)) return record.get();
  return nullptr;
}

QString TCachedTemplate::GetLastUsedPrinterName(const QString& designName) const {
  const TLastUsedPrinter* record = FindLastUsedPrinter(designName);
  return record ? record->PrinterName : QString();
}

// Replaces every settings object, which makes pointers got earlier from GetPrintSettings invalid.
// A null owner detaches them while the label is exchanged.
void TCachedTemplate::SetPrintSettingsOwner(TVisualLabel* owner) {
  // The owner of a settings object is fixed at its making: each is made again for the owner.
  for (auto& settings : PrintSettingsList) {
    auto moved = std::make_unique<TPrintSettings>(owner);
    moved->Assign(settings.get(), false);
    settings = std::move(moved);
  }
}

TTemplateCache::TTemplateCache() = default;
TTemplateCache::~TTemplateCache() = default;

TCachedTemplate* TTemplateCache::FindCachedTemplate(const QString& location) const {
  for (const auto& entry : Templates)
    if (SameName(entry->Location, location)) return entry.get();
  return nullptr;
}

// Returns the cached master, owned by the cache and valid until the next reload of its location.
// When the label passed in has this same location, the master is made anew from that label in
// memory on each call, not from the file. A failed load gives null and the error text; an empty
// location gives null with no text.
TVisualLabel* TTemplateCache::GetTemplate(const QString& location, const TVisualLabel* label,
                                          QString* error, TMasterLabelText* labelText) {
  if (error) error->clear();
  if (location.isEmpty()) return nullptr;
  TCachedTemplate* entry = FindCachedTemplate(location);
  const bool ownLabel = label != nullptr && SameName(label->Location(), location);
  // An entry whose last reload failed holds no label: it is read again.
  bool reload = entry == nullptr || ownLabel || !entry->VisualLabel;
  if (!reload) {
    const TDateTime now = Now();
    // Whole milliseconds: a day number holds fractions of a second only approximately.
    const qint64 sinceCheckMs = std::llround((now - entry->LastCheckTime) * kMsPerDay);
    // With an interval of 5 seconds, 4999 ms since the last check skips the look at the file and
    // 5000 ms does not. A check time of 0 forces it.
    if (entry->LastCheckTime == 0 || sinceCheckMs >= qint64(entry->CheckIntervalSec) * 1000) {
      // A file later than the label's own date that is still the one taken in last time is
      // not read again: saved files are written after the label's last change.
      const TDateTime fileTime = GetFileModifiedTime(entry->Location);
      // A label dated 10:00 whose file was written at 10:01 is loaded once and then left alone; a
      // rewrite at 10:05 passes both tests and is read.
      reload = fileTime > entry->TemplateModifiedDate && fileTime != entry->FileTimeAtLoad;
      entry->LastCheckTime = now;
    }
  }
  if (!reload) return entry->VisualLabel.get();

  // The entry's spelling of the location is used, as the caller's may differ in case.
  const QString file = entry ? entry->Location : location;
  // The text stays with the master made of an unchanged copy of the master it was made for.
  std::shared_ptr<TMasterLabelText> keptText;
  // Must be decided before the steps below, which clear Master and drop the entry's hold on the
  // text; keptText keeps it alive meanwhile.
  if (ownLabel && entry && labelText && entry->MasterText.get() == labelText &&
      labelText->Master == entry->VisualLabel.get() && labelText->Master &&
      !labelText->Master->Modified() && !label->Modified())
    keptText = entry->MasterText;
  if (entry) {
    // The settings and the text let go of the label before it is freed. If the load then fails,
    // the entry remains with ownerless settings and no label, and the next call tries again.
    entry->SetPrintSettingsOwner(nullptr);
    if (entry->MasterText) entry->MasterText->Master = nullptr;
    entry->MasterText.reset();
    entry->VisualLabel.reset();
  }
  // Taken before the load, so a save that lands during it leaves a different file time and is
  // noticed at a later check.
  const TDateTime fileTime = GetFileModifiedTime(file);
  std::unique_ptr<TVisualLabel> loaded;
  try {
    if (ownLabel) {
      loaded = std::make_unique<TVisualLabel>();
      loaded->Assign(label);
    } else {
      loaded = TVisualLabel::CreateFromLocation(file);
    }
  } catch (...) {
    // A location that was not cached before gets no entry, as entries are added only after a
    // successful load.
    if (error) *error = CurrentExceptionMessage();
    return nullptr;
  }
  if (entry == nullptr) {
    auto created = std::make_unique<TCachedTemplate>();
    created->Location = location;
    entry = created.get();
    Templates.push_back(std::move(created));
  }
  entry->VisualLabel = std::move(loaded);
  entry->TemplateModifiedDate = entry->VisualLabel->ModifiedDate();
  entry->FileTimeAtLoad = fileTime;

  TVisualLabel* master = entry->VisualLabel.get();
  // The new master has to be unmodified as well for the text to be kept; otherwise a fresh one is
  // started.
  entry->MasterText =
      keptText && !master->Modified() ? std::move(keptText) : std::make_shared<TMasterLabelText>();
  entry->MasterText->Master = master;
  entry->SetPrintSettingsOwner(master);
  const bool mayOverride = CurrentUserMayOverrideLabelPrintSettings();
  // Settings that follow the template take the new master's values; the others keep what they had.
  for (const auto& settings : entry->PrintSettingsList)
    if (!mayOverride || settings->UsePrintOptionsFromTemplate)
      settings->ReadParamsFromTemplate(settings->DesignName());
  // The key comes from the label and may change with a reload, so the printer records are read
  // again under it.
  const QString key = master->GetGuidOrHashOfNameIfNoGuid();
  for (const auto& record : entry->LastUsedPrinters) record->LoadFromFile(key, record->DesignName);
  return master;
}

TPrintSettings* TTemplateCache::GetPrintSettings(const QString& location, const QString& designName,
                                                 const QString& printerName) {
  TCachedTemplate* entry = FindCachedTemplate(location);
  if (entry == nullptr) RaiseNotCached(location);
  // Cached settings are returned as they stand; the settings file is read only when the object is
  // first made.
  if (TPrintSettings* found = entry->FindPrintSettings(printerName, designName)) return found;
  TVisualLabel* master = entry->VisualLabel.get();
  auto settings = std::make_unique<TPrintSettings>(master);
  settings->SetPrinterName(printerName);
  settings->SetDesignName(designName);
  TPrintSettings* made = settings.get();
  entry->PrintSettingsList.push_back(std::move(settings));
  const bool mayOverride = CurrentUserMayOverrideLabelPrintSettings();
  // The master is null after a failed reload. Its key is then missing, so no file is read.
  if (mayOverride && master)
    made->LoadFromFile(printerName, master->GetGuidOrHashOfNameIfNoGuid(), designName);
  // Comes after the file so that the template's values have the last word.
  if (!mayOverride || made->UsePrintOptionsFromTemplate) made->ReadParamsFromTemplate(designName);
  return made;
}

// Failures come back as text, not as exceptions. An empty text also covers the cases where nothing
// was saved: no permission, no cached label, or no owner.
QString TTemplateCache::SavePrintSettings(const QString& location, const QString& designName,
                                          const TPrintSettings& source,
                                          const QString& printerName) {
  if (!CurrentUserMayOverrideLabelPrintSettings()) return {};
  // A label that is not cached has no copy to bring up to date.
  if (FindCachedTemplate(location) == nullptr) return {};
  try {
    // Makes the cached settings if this printer and design have none yet, so a first save needs no
    // earlier call.
    TPrintSettings* settings = GetPrintSettings(location, designName, printerName);
    if (settings == nullptr || settings->Owner() == nullptr) return {};
    settings->Assign(&source, false);
    // Logs its own failure.
    return settings->SaveToFile(printerName, settings->Owner()->GetGuidOrHashOfNameIfNoGuid(),
                                designName, false);
  } catch (...) {
    const QString error = CurrentExceptionMessage();
    AddToLog(QStringLiteral("Error to save print settings: ") + error, lmtError);
    return error;
  }
}

void TTemplateCache::DeletePrintSettings(const QString& location, const QString& designName,
                                         const QString& printerName) {
  // Tested before the lookup, so without permission a location that is not cached does not throw.
  // Only the cached copy is removed; the next GetPrintSettings makes it again.
  if (!CurrentUserMayOverrideLabelPrintSettings()) return;
  TCachedTemplate* entry = FindCachedTemplate(location);
  if (entry == nullptr) RaiseNotCached(location);
  entry->DeletePrintSettings(printerName, designName);
}

QString TTemplateCache::GetLastUsedPrinter(const QString& location, const QString& designName) {
  TCachedTemplate* entry = FindCachedTemplate(location);
  if (entry == nullptr) return {};
  // A record in memory is the answer even when its name is empty; the file is read only when there
  // is no record.
  if (const TLastUsedPrinter* record = entry->FindLastUsedPrinter(designName))
    return record->PrinterName;
  if (!entry->VisualLabel) return {};
  auto record = std::make_unique<TLastUsedPrinter>();
  // Without a file no record is kept, so the file is tried again next time.
  if (!record->LoadFromFile(entry->VisualLabel->GetGuidOrHashOfNameIfNoGuid(), designName)
           .isEmpty())
    return {};
  record->DesignName = designName;
  const QString name = record->PrinterName;
  entry->LastUsedPrinters.push_back(std::move(record));
  return name;
}

void TTemplateCache::SetLastUsedPrinter(const QString& location, const QString& designName,
                                        const QString& printerName) {
  TCachedTemplate* entry = FindCachedTemplate(location);
  if (entry == nullptr) return;
  TLastUsedPrinter* record = entry->FindLastUsedPrinter(designName);
  bool changed = false;
  if (record == nullptr) {
    auto created = std::make_unique<TLastUsedPrinter>();
    created->DesignName = designName;
    record = created.get();
    entry->LastUsedPrinters.push_back(std::move(created));
    changed = true;
  } else {
    // A name that differs only in case is taken over in memory but does not cause a write.
    changed = !SameName(record->PrinterName, printerName);
  }
  record->PrinterName = printerName;
  // Without a label there is no key to save under, so the name stays in memory only.
  if (changed && entry->VisualLabel)
    record->SaveToFile(entry->VisualLabel->GetGuidOrHashOfNameIfNoGuid(), designName);
}

TTemplateCache* TemplateCache() { return PrintContext().TemplateCache; }

}  // namespace kp

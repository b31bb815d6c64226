// The program's template cache: per template file a master copy of the loaded label, its print
// settings per design and printer, and the printer last used for each design. A template is
// read again when its file has changed, looked at no more than once a minute.
#pragma once

#include "foundation/Conversions.h"
#include "print/settings/PrintSettingsCache.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kp {

class TLastUsedPrinter;
class TPrintSettings;
class TVisualLabel;

// The compact JSON text of a cached master label, made once for the print history's job copies
// of the labels copied from it. Master is none once the cache has replaced, reloaded or let go of
// the master; the text is then not used any more.
struct TMasterLabelText {
  const TVisualLabel* Master = nullptr;
  std::string Text;  // empty until made
  // What the text holds of the fields that the label model writes without a change report.
  QString Guid;
  QString Location;
  TDateTime CreateDate = 0;
  TDateTime ModifiedDate = 0;
};

class TCachedTemplate {
 public:
  TCachedTemplate();
  TCachedTemplate(const TCachedTemplate&) = delete;
  TCachedTemplate& operator=(const TCachedTemplate&) = delete;
  ~TCachedTemplate();

  // Printer and design names compare without letter case.
  TPrintSettings* FindPrintSettings(const QString& printerName, const QString& designName) const;
  void DeletePrintSettings(const QString& printerName, const QString& designName);
  TLastUsedPrinter* FindLastUsedPrinter(const QString& designName) const;
  // Read by the designer window's printer resolution box, which comes later.
  QString GetLastUsedPrinterName(const QString& designName) const;
  // Every print settings object gets the label as owner (none: detached).
  void SetPrintSettingsOwner(TVisualLabel* owner);

  QString Location;  // as the caller gave it; the key, letter case ignored
  TDateTime TemplateModifiedDate = 0;
  // The file's last write time when the label was taken in; 0 for a missing file.
  TDateTime FileTimeAtLoad = 0;
  std::unique_ptr<TVisualLabel> VisualLabel;
  // The text of VisualLabel; made anew with every label taken in.
  std::shared_ptr<TMasterLabelText> MasterText;
  std::vector<std::unique_ptr<TPrintSettings>> PrintSettingsList;
  std::vector<std::unique_ptr<TLastUsedPrinter>> LastUsedPrinters;
  int CheckIntervalSec = 61;
  TDateTime LastCheckTime = 0;  // 0: not checked yet
};

// No lock of its own: every caller holds the program-wide critical section around each call
// and around every use of what a call hands back (the master labels and settings stay in the
// cache; print jobs work on copies).
class TTemplateCache : public IPrintSettingsCache {
 public:
  TTemplateCache();
  TTemplateCache(const TTemplateCache&) = delete;
  TTemplateCache& operator=(const TTemplateCache&) = delete;
  ~TTemplateCache() override;

  TCachedTemplate* FindCachedTemplate(const QString& location) const;
  // The master label of the location, loaded or reloaded when needed. A label given whose
  // own location is this one replaces the master on every call (the designer's open label).
  // None for an empty location or when loading fails; then `error`, when given, holds the
  // reader's reason. A label given that is an unchanged copy of the master, copied while the
  // master had labelText (CopyOfCachedLabel's), leaves that text to the master it replaces it
  // with: the text is the same.
  TVisualLabel* GetTemplate(const QString& location, const TVisualLabel* label = nullptr,
                            QString* error = nullptr, TMasterLabelText* labelText = nullptr);
  // The settings of that design and printer, made on first use; raises TException for a
  // location that is not cached.
  TPrintSettings* GetPrintSettings(const QString& location, const QString& designName,
                                   const QString& printerName);
  // Only for a user who may override label print settings, and only for a cached location;
  // never raises. Error text, also logged.
  QString SavePrintSettings(const QString& location, const QString& designName,
                            const TPrintSettings& source, const QString& printerName) override;
  // Only for a user who may override label print settings; raises for an uncached location.
  void DeletePrintSettings(const QString& location, const QString& designName,
                           const QString& printerName);
  QString GetLastUsedPrinter(const QString& location, const QString& designName) override;
  // Writes the file when the record is new or the name changed beyond letter case.
  void SetLastUsedPrinter(const QString& location, const QString& designName,
                          const QString& printerName);

  std::vector<std::unique_ptr<TCachedTemplate>> Templates;
  // The clock of the file checks; tests set their own.
  std::function<TDateTime()> Now = NowDateTime;
};

// The cache of the print context (PrintContext.h), made with the core objects and installed as
// the print settings' cache too; none outside a run.
TTemplateCache* TemplateCache();

// Whether the current user may keep print settings of their own for labels (true without a
// user).
bool CurrentUserMayOverrideLabelPrintSettings();

}  // namespace kp

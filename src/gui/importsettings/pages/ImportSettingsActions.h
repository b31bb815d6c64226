// What the import settings window does to the settings as a whole from its Actions menu, its
// source actions menu and the Other page: copying and pasting the settings or one data source
// as JSON text on the clipboard, restoring a copy from the history, and linking a label's
// settings to a shared import settings file or unlinking them.
#pragma once

#include "gui/importsettings/pages/PageBase.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace kp {

class TImportSettings;

// Replaces the settings by another settings object or, without one, by a settings JSON text
// (whose error is not used), keeping the owner. A shared item keeps its own link; a label's
// settings that name a link are loaded from the linked file (a load error is ignored) and keep
// the link.
void ApplySettingsText(const QString& text, const TImportSettings* from, TImportSettings& settings);

// A history copy of the settings: its time and file.
struct THistoryEntry {
  QDateTime time;
  QString fileName;
};
// The copies of the settings in "SharedImportSettings" under the history folder (subfolders
// too), oldest first; a failure while listing keeps the entries found so far.
QList<THistoryEntry> ListHistoryCopies(const TImportSettings& settings);

class TImportSettingsActions {
 public:
  // The hooks write back and load the window's pages; parent is the dialogs' parent.
  TImportSettingsActions(TImportSettingsEditState& state, TPageHooks hooks, QWidget* parent);

  // "Copy to clipboard", and the two data source items: with at least one data source.
  bool CanCopy() const;
  // "Restore from history...": while the settings are linked to a shared file.
  bool CanRestoreFromHistory() const;

  // The settings' (or the current source's) JSON text onto the clipboard, after writing the
  // pages back. A failing clipboard changes nothing.
  void CopyToClipboard();
  void CopySourceToClipboard();
  // The clipboard's settings (or data source) text applied; the data fields count as changed.
  void PasteFromClipboard();
  void PasteSourceFromClipboard();
  // Saves the current state to the history, lets the user pick a copy and applies it.
  void RestoreFromHistory();

  // The catalogue of shared import settings (or the open dialog when none is installed),
  // starting at the typed file or the shared folder: the chosen existing file is loaded into
  // the settings and becomes their link. False when nothing was chosen.
  bool LinkToSharedSettings(const QString& typedLocation);
  // The settings as they were when the window opened, without a link.
  void Unlink();

 private:
  void LoadAll(bool rebuildTabs);
  // The current source stays inside the (replaced) list of sources.
  void KeepCurrentSourceIndex();

  TImportSettingsEditState& state_;
  TPageHooks hooks_;
  QWidget* parent_;
};

}  // namespace kp

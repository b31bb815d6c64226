// The import settings window's seams: the sub-editors it opens (formula, script, data field
// picker) and the pickers of labels and shared import settings. The program's composition
// installs what it has before the window shows (a test the ones it needs); without one the
// window uses a plain form of its own. Main thread only: installed and read there.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace kp {

class TDataRec;
class TFieldProps;
class TImportDataSource;
class TImportSettings;

// A script as the script editors hand it over: the text with its marker, whether it is read
// from a file, and that file.
struct TScriptEdit {
  QString Script;
  bool UseExternalScript = false;
  QString ScriptLocation;
  bool ExternalAllowed = true;  // the after-import script is always the source's own text
  TImportDataSource* DataSource = nullptr;  // the source whose script it is; not owned
};

// Each may be empty.
struct TImportSettingsContext {
  // Edits a formula (its marker allowed) with the sample record: true with the new text.
  std::function<bool(QString& formula, const TDataRec* sample, QWidget* parent)> EditFormula;
  // Edits a script: true when the user applied it.
  std::function<bool(TScriptEdit& script, QWidget* parent)> EditScript;
  // Picks one of the fields: its template variable name, empty when cancelled. current names
  // the field to preselect.
  std::function<QString(const std::vector<TFieldProps*>& fields, const QString& current,
                        QWidget* parent)>
      PickDataField;
  // Picks files from the catalogue of labels (shared: of shared import settings) starting at
  // the location; the chosen paths, none when cancelled.
  std::function<QStringList(bool sharedImportSettings, const QString& initialLocation,
                            bool multiSelect, QWidget* parent)>
      SelectCatalogFiles;
  // The window's place and size in the program's placement store, under the window's name.
  std::function<void(QWidget& window, const QString& name)> RestorePlacement;
  std::function<void(const QWidget& window, const QString& name)> SavePlacement;
  // Opens the user guide at the section.
  std::function<void(const QString& section, QWidget* parent)> OpenUserGuide;
  // The Actions menu's "Copy from a label": the settings of a label the user picks replace
  // these; false when nothing was copied.
  std::function<bool(TImportSettings& settings, QWidget* parent)> CopyImportSettingsFromLabel;
  // "Save to labels": these settings into labels the user picks (the function checks the
  // user's rights).
  std::function<void(const TImportSettings& settings, QWidget* parent)> SaveImportSettingsToLabels;
};

const TImportSettingsContext& ImportSettingsContext();
void InstallImportSettingsContext(const TImportSettingsContext& context);

}  // namespace kp

// A page of the import settings window. Source pages show the current data source of the
// shared state (and show nothing when there is none); the others the settings as a whole.
#pragma once

#include "gui/importsettings/ImportSettingsEditState.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace kp {

class TImportSettingsPage : public QWidget {
 public:
  TImportSettingsPage(TImportSettingsEditState& state, QWidget* parent = nullptr);

  // Fills the controls from the state; called when the page is first shown and whenever the
  // current data source changes; calls no OnChanged.
  virtual void LoadControls() = 0;
  // Writes the controls back into the settings (or the current data source).
  virtual void StoreControls() = 0;
  // Checks the typed values before OK or Apply; false with the message to show (the window
  // stays open, the page is shown).
  virtual bool Validate(QString& error);

  // Called when a control changed a value; dataFields: it changed the data fields or the
  // data sources. Set by the window.
  std::function<void(bool dataFields)> OnChanged;

 protected:
  // Calls OnChanged when set.
  void NotifyChanged(bool dataFields) const;

  TImportSettingsEditState& state_;
};

}  // namespace kp

// The "Script" page of the script kind: the script that produces the data, edited in the
// script editor; applying it there applies the window (a shared item is saved).
#pragma once

#include "gui/importsettings/pages/PageBase.h"

class QPushButton;

namespace kp {

class TScriptPage : public TPageBase {
 public:
  TScriptPage(TImportSettingsEditState& state, QWidget* parent = nullptr);

  void LoadControls() override;
  void StoreControls() override {}

  // Writes the pages back, opens the script editor and takes what it applies.
  void EditScriptOfSource();

  QPushButton* btnEditScript = nullptr;

 private:
  void UpdateButton();
};

}  // namespace kp

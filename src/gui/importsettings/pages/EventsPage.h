// The "Events" page: the script run after an import of the current data source.
#pragma once

#include "gui/importsettings/pages/PageBase.h"

class QPushButton;

namespace kp {

class TEventsPage : public TPageBase {
 public:
  TEventsPage(TImportSettingsEditState& state, QWidget* parent = nullptr);

  void LoadControls() override;
  void StoreControls() override {}

  // Writes the pages back, opens the script editor on the after-import script (always the
  // source's own text) and, when applied, takes it and loads the pages again.
  void EditAfterImportScript();

  QPushButton* btnOnAfterImport_EditScript = nullptr;
};

}  // namespace kp

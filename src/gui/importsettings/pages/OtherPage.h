// The "Other" page: the link of a label's import settings to a shared import settings file.
#pragma once

#include "gui/importsettings/pages/PageBase.h"

class QLineEdit;
class QToolButton;

namespace kp {

class TOtherPage : public TPageBase {
 public:
  TOtherPage(TImportSettingsEditState& state, QWidget* parent = nullptr);

  // The link with folder macros collapsed; the panel shows for a label's settings only.
  void LoadControls() override;
  // The link is set by choosing and unlinking only.
  void StoreControls() override {}

  void Link();
  void Unlink();

  QWidget* panUseSettingsFromCatalog = nullptr;
  QLineEdit* edConnectedImportSettingsLocation = nullptr;
  QToolButton* btnLink = nullptr;
  QToolButton* btnUnlink = nullptr;
};

}  // namespace kp

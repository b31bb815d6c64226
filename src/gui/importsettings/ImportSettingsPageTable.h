// The pages of the import settings window in one table: the source pages in the tabs under the
// data source's name and the pages of the sections tree, each with its caption, when it shows
// and the class that makes it. A page still to come is a plain page with its caption.
#pragma once

#include "gui/importsettings/ImportSettingsPage.h"
#include "gui/importsettings/SourceControlRules.h"

#include <QString>

#include <functional>
#include <vector>

namespace kp {

enum TImportSettingsPagePlace {
  ippSource,   // a tab of the source pages; shows the current data source
  ippSection,  // a page of the sections tree; shows the settings as a whole
};

using TImportSettingsPageMaker =
    std::function<TImportSettingsPage*(TImportSettingsEditState& state, QWidget* parent)>;

struct TImportSettingsPageRow {
  const char* objectName;  // "tsConnectionSettings"
  QString caption;         // the tab's or the tree node's text
  TImportSettingsPagePlace place;
  // Source pages: the rule that shows the tab; none: always shown.
  bool TControlsVisibility::*visible = nullptr;
  // Section pages: the object name of the parent node; none: a top node.
  const char* parentSection = nullptr;
  TImportSettingsPageMaker make;
};

// In display order. The first section ("Data sources") is the window's own source area and has
// no row here.
const std::vector<TImportSettingsPageRow>& ImportSettingsPageTable();

// A page that holds only its caption, for a page whose class has not come yet.
class TPlaceholderPage : public TImportSettingsPage {
 public:
  TPlaceholderPage(TImportSettingsEditState& state, const QString& caption, QWidget* parent);
  void LoadControls() override {}
  void StoreControls() override {}
};

}  // namespace kp

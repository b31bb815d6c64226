// The "Multi-source configuration" page: how several data sources combine in an import (all of
// them, filtered or joined by the first, or one chosen at import time) and the fields of the
// first source and of the others that a filter or join compares.
#pragma once

#include "gui/importsettings/ImportSettingsPage.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace kp {

class TMultiSourcePage : public TImportSettingsPage {
 public:
  TMultiSourcePage(TImportSettingsEditState& state, QWidget* parent = nullptr);

  void LoadControls() override;
  void StoreControls() override;
  // The filter field lists: an empty entry, then the data fields of the first (second) source;
  // each selects the stored field, letter case ignored.
  void FillFilterFieldLists();
  // The panel of the fields, the description and "One-to-many" by the mode and the type.
  void UpdateControlsVisibility();

  QComboBox* cboxMultiSourceMode = nullptr;
  QComboBox* cboxFilterByFirstSource_Type = nullptr;
  QComboBox* cboxFilterByFirstSource_FilterField = nullptr;
  QComboBox* cboxFilterByFirstSource_FilterField2 = nullptr;
  QCheckBox* chbFilterByFirstSource_JoinIsOneToMany = nullptr;
  QLabel* lblFilterByFirstSource_Info = nullptr;
  QWidget* panSynchroFields = nullptr;

 private:
  bool controlEvents_ = true;
};

}  // namespace kp

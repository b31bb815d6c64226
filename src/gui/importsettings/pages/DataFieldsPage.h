// The "Data fields" page: the data fields of the current data source, read from the source or
// added by name, and for the focused one how its value is imported (type, alias, formula, path
// and rich-text conversion, value splitting, a fixed cell) and the roles it plays.
#pragma once

#include "gui/importsettings/pages/PageBase.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace kp {

class TFieldListGrid;
class TFieldProps;

class TDataFieldsPage : public TPageBase {
 public:
  TDataFieldsPage(TImportSettingsEditState& state, QWidget* parent = nullptr);

  void LoadControls() override;
  // Every control writes into the focused field at once: nothing is left to store.
  void StoreControls() override {}

  // Fills the list and focuses the row (the first visible one when it does not show).
  void FillDataFieldGrid(int focusIndex);
  // The focused field's settings into the controls; the settings show only with a focused
  // field, and the field buttons are enabled only then.
  void LoadDataFieldControls();
  // The focused field, or none.
  TFieldProps* FocusedField() const;

  void AddDataField();
  void RemoveDataField();
  void RenameDataField();
  void MoveDataField(int delta);
  // Writes the pages back and learns the fields from the source; a failure shows nothing.
  void ReadFieldsFromSource();
  void EditFieldFormula();
  void SelectDataFieldFromLabel();

  TFieldListGrid* gridDataFieldList = nullptr;
  QToolButton* btnAddDataField = nullptr;
  QToolButton* btnDelDataField = nullptr;
  QToolButton* btnEditDataField = nullptr;
  QToolButton* btnDataFieldUp = nullptr;
  QToolButton* btnDataFieldDown = nullptr;
  QPushButton* btnReadDataFieldsFromSource = nullptr;
  QTabWidget* pcDataFieldSettings = nullptr;
  QComboBox* cbDataFieldType = nullptr;
  QLineEdit* edDataFieldAlias = nullptr;
  QCheckBox* chbDataFieldAliasReplaceFieldName = nullptr;
  QToolButton* btnSelectDataFieldFromLabel = nullptr;
  QPushButton* btnFormulaToGetParameterValueChange = nullptr;
  QCheckBox* chbConvertRelativePathToAbsolute = nullptr;
  QCheckBox* chbUseAsSourceForPrintQuantity = nullptr;
  QCheckBox* chbGroupPrintedPagesByThisField = nullptr;
  QCheckBox* chbIsBarcodeField = nullptr;
  QCheckBox* chbIsQuickSearchField = nullptr;
  QComboBox* cbConvertRichTextToHTML = nullptr;
  QLineEdit* edColumnValuesDelimiters = nullptr;
  QLineEdit* edCellAddress = nullptr;
  // Restarted by the list's focus, the search, adding and removing; loads the field's settings.
  QTimer* timerDataFieldSettingsWasChanged = nullptr;

 private:
  QWidget* NewSettingsPage();
  QWidget* NewAdvancedPage();
  // Runs the change on the focused field, when there is one, and marks the data fields changed.
  void ChangeField(const std::function<void(TFieldProps&)>& change, bool refillFilterLists);
  // One field of the source has the flag: clears it on all, then sets it on the focused one.
  void SetExclusiveFlag(bool TFieldProps::*flag, bool value);
  void RestartSettingsTimer();

  QString formulaToGetParameterValue_;
};

}  // namespace kp

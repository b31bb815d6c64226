// The "Record details" page: how a detail list inside a record becomes detail records (from
// column groups, from row groups or from a nested array), with the fields of one detail
// record and their sort order.
#pragma once

#include "gui/importsettings/pages/PageBase.h"

#include <vector>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QTimer;
class QToolButton;

namespace kp {

class TFieldListGrid;
class TFieldProps;
class TRecordDetailsSettings;

class TRecordDetailsPage : public TPageBase {
 public:
  TRecordDetailsPage(TImportSettingsEditState& state, QWidget* parent = nullptr);

  void LoadControls() override;
  void StoreControls() override;

  void UpdateRecordDetailsVisibility();
  // Field set: a typed name for column groups, else a data field of the settings.
  void AddDetailField();
  void EditDetailField();
  void RemoveDetailField();
  void MoveDetailField(int delta);
  // Sort order: a field of the field set.
  void AddSortByField();
  void RemoveSortByField();
  void MoveSortByField(int delta);
  void ToggleSortDescending(int row);
  void SelectStartField();
  void ClearStartField();
  // The typed name as the field catalogue writes it becomes the array name; the fields are
  // read from the source again.
  void ApplyDetailsArrayName();
  void SelectDetailsArrayName();
  void ClearDetailsArrayName();

  QCheckBox* chbRD_Enabled = nullptr;
  QGroupBox* rgRD_GenerationMethod = nullptr;
  QButtonGroup* methodButtons = nullptr;
  QWidget* panDetailsArrayName = nullptr;
  QLineEdit* edRD_DetailsArrayName = nullptr;
  QToolButton* btnRD_DetailsArrayNameClear = nullptr;
  QToolButton* btnRD_DetailsArrayNameSelect = nullptr;
  QWidget* panFields = nullptr;
  TFieldListGrid* gridRD_FieldSet = nullptr;
  QToolButton* btnRD_FieldSetAdd = nullptr;
  QToolButton* btnRD_FieldSetRemove = nullptr;
  QToolButton* btnRD_FieldSetRename = nullptr;
  QToolButton* btnRD_FieldSetUp = nullptr;
  QToolButton* btnRD_FieldSetDown = nullptr;
  TFieldListGrid* gridRD_SortBy = nullptr;
  QToolButton* btnRD_SortByAdd = nullptr;
  QToolButton* btnRD_SortByRemove = nullptr;
  QToolButton* btnRD_SortByUp = nullptr;
  QToolButton* btnRD_SortByDown = nullptr;
  QWidget* panStartField = nullptr;
  QLineEdit* edRD_StartField = nullptr;
  QToolButton* btnRD_StartFieldClear = nullptr;
  QToolButton* btnRD_StartFieldSelect = nullptr;
  QSpinBox* sedRD_RepeatCount = nullptr;
  QTimer* timerAfterRDDetailsArrayNameChanged = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TRecordDetailsSettings& Details() const;
  // "Select a data field…" in grey (tag 0) without a name, else the name (tag 1).
  void ShowStartField(const QString& name);
  void FillFieldSetGrid(int focusRow);
  void FillSortByGrid(int focusRow);
  // Removes or moves the focused entry of the field set or of the sort order.
  void RemoveEntry(bool sortBy);
  void MoveEntry(bool sortBy, int delta);
  // The data fields of all sources of the settings.
  std::vector<TFieldProps*> DataFieldsOfSettings() const;
  // Writes the pages back, reads the fields of the current source and loads the pages again.
  void ReadFieldsFromSource();
};

}  // namespace kp

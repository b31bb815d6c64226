// The search dialog of a print-data grid: which field to look in, and a value with its way of
// matching (text, number or date range, yes or no) or "empty" / "not empty", filled into search
// properties that the caller turns into the grid's filter. The last condition is kept per user
// and offered again.
#pragma once

#include "model/data/SearchProps.h"
#include "model/settings/SearchParams.h"

#include <QDialog>
#include <QPoint>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kp {

class TDataRecords;
class TFieldProps;

class TfrmSearch : public QDialog {
 public:
  // currentCell: the grid's focused cell (x the column, where column n shows fields[n - 1]; y the
  // data row from 1); records: the print data whose focused record gives the values shown (none:
  // an empty record). params: the saved set (none: the application's, loaded from the user's
  // file the first time and saved there after Find). True with props filled on Find; false on
  // Close, leaving props and the saved set untouched.
  static bool Execute(QPoint currentCell, const TDataRecords* records,
                      const std::vector<TFieldProps*>& fields, QWidget* owner, TSearchProps& props,
                      TSearchParams* params = nullptr);

  TfrmSearch(QPoint currentCell, const TDataRecords* records,
             const std::vector<TFieldProps*>& fields, TSearchParams& params, QWidget* owner);

  // The condition entered; false without a field to look in.
  bool Read(TSearchProps& props) const;
  // The values into the saved set (Find does it before it saves the set to its file).
  void SaveSearchParams();
  // "Reset saved values": the saved values and Look-in choice go, the kind and match types stay;
  // the values come from the focused record again. The file keeps its values until a Find.
  void ResetSearchParams();
  TFieldProps* TargetField() const { return TargetFP; }

  QComboBox* cboxSearchWhere = nullptr;
  QRadioButton* rbtnSearchKind_Value = nullptr;
  QRadioButton* rbtnSearchKind_Empty = nullptr;
  QRadioButton* rbtnSearchKind_NotEmpty = nullptr;
  QWidget* panSearchParams = nullptr;
  QLineEdit* edSearchValue = nullptr;
  QWidget* panSearchMatch_String = nullptr;
  QRadioButton* rbtnSearchMatchBegin = nullptr;
  QRadioButton* rbtnSearchMatchAny = nullptr;
  QRadioButton* rbtnSearchMatchExact = nullptr;
  QWidget* panSearchMatch_Number = nullptr;
  QComboBox* cboxSearchNumMatchType = nullptr;
  QDoubleSpinBox* cedNumber1 = nullptr;
  QDoubleSpinBox* cedNumber2 = nullptr;
  QDateEdit* dtpDate1 = nullptr;
  QDateEdit* dtpDate2 = nullptr;
  QCheckBox* chboxSearchValue = nullptr;
  QLabel* lblResetSearchHistory = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnClose = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SelectLookIn();
  void LoadSearchValues();
  void UpdateValueControls();
  TSearchMatchType NumberMatchType() const;

  QPoint CurrentCell;
  const TDataRecords* DataRecords = nullptr;
  std::vector<TFieldProps*> fields_;
  std::vector<int> fieldIndexes_;  // per Look-in item: the field's index in fields_
  TFieldProps* TargetFP = nullptr;
  int SearchWhereInitIndex = -1;
  TSearchParams& SearchParams;
};

}  // namespace kp

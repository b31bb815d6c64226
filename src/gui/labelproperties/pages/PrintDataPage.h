// The label properties page "Print data setup": where print data comes from and in which order
// (General), how the built-in data entry form asks for it (Data entry), and how records are
// reordered over the designs (Data transformations). Written at the dialog's write-back.
#pragma once

#include "template/UserDefinedFields.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace kp {

struct TLabelPageContext;

class TPrintDataPage : public QWidget {
 public:
  TPrintDataPage(const TLabelPageContext& context, QWidget* parent = nullptr);

  void Load();
  void Store();
  // The panels that the chosen modes show.
  void UpdateControls();

  void AddField();
  void ChangeField();
  void RemoveField();
  void MoveField(bool up);
  void SelectField(int row);
  void EditDefaultValue();

  std::function<void()> Changed;  // a box that UpdateControls depends on changed

  QTabWidget* pctrlPrintData = nullptr;
  QCheckBox* chbStorePrintDataInLabel = nullptr;
  QComboBox* cbDataEntryUsage = nullptr;
  QComboBox* cbImportDataUsage = nullptr;
  QComboBox* cbEmbeddedPrintDataUsage = nullptr;
  QComboBox* cbFieldDisplayMode = nullptr;
  QWidget* panUserDefinedFields = nullptr;
  QListWidget* lbUserDefinedFields = nullptr;
  QToolButton* btnUserDefinedFields_Add = nullptr;
  QToolButton* btnUserDefinedFields_Remove = nullptr;
  QToolButton* btnUserDefinedFields_Change = nullptr;
  QToolButton* btnUserDefinedFields_Up = nullptr;
  QToolButton* btnUserDefinedFields_Down = nullptr;
  QLineEdit* edUserDefinedFieldDefaultValue = nullptr;
  QLineEdit* edDefaultPrintQuantity = nullptr;
  QCheckBox* chbRepeatDataEntry = nullptr;
  QCheckBox* chbShowPrintQuantityField = nullptr;
  QComboBox* cbRecordsMappingmode = nullptr;
  QToolButton* btnRecordsMappingmode_Help = nullptr;
  QWidget* panRecordsMappingParts = nullptr;
  QSpinBox* sedRecordsMappingParts = nullptr;
  QWidget* panRecordsMappingManualData = nullptr;
  QPlainTextEdit* memoRecordsMappingManualData = nullptr;
  QToolButton* btnRecordsMappingmode_CustomMapping_Help = nullptr;
  // The list's fields, in list order; the label's list becomes copies of them.
  TUserDefinedFields Fields;

 private:
  // A field name from the label's fields not listed yet; empty when none or cancelled.
  QString PickUnlistedField(const QString& current);
  void RefillList(int select);

  const TLabelPageContext& context_;
  bool loading_ = false;
};

}  // namespace kp

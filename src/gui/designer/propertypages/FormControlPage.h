// The "Form control" page of the element property dialog: the data field a control of a
// data-entry form fills, where its first value comes from, the input type and mask of an
// input field, and the click action, script and close behaviour of a button.
#pragma once

#include "gui/designer/propertypages/PropertyPageBase.h"
#include "template/ElementTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kp {

class TFormControlPage : public TPropertyPageBase {
 public:
  explicit TFormControlPage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  QString ApplyTo(TVisualLabelElement& element) override;
  void UpdateControls() override;

  // The data-field picker on the target field; applies when the user chose one.
  void ChooseDataField();
  // Empties the target field (reaches the element on the next apply).
  void RemoveDataField();
  // The script designer on the button's script; applies a changed script.
  void EditButtonScript();

  QLineEdit* DataFieldEdit() const { return fDataField; }
  QComboBox* InputFieldType() const { return fInputFieldType; }
  QPushButton* ScriptButton() const { return fScriptButton; }
  const QString& ButtonOnClickScript() const { return fScript; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateScriptButton();

  bool fIsFormControl = false;
  TFormControlType fType = fctUnknown;
  QString fScript;  // the button's OnClick script while it is edited
  QWidget* fDataFieldPanel = nullptr;
  QLineEdit* fDataField = nullptr;
  QWidget* fInitValuePanel = nullptr;
  QComboBox* fInitValueSource = nullptr;
  QWidget* fInputFieldPanel = nullptr;
  QComboBox* fInputFieldType = nullptr;
  QLabel* fMaskLabel = nullptr;
  QLineEdit* fMask = nullptr;
  QWidget* fButtonPanel = nullptr;
  QComboBox* fClickAction = nullptr;
  QPushButton* fScriptButton = nullptr;
  QCheckBox* fCloseForm = nullptr;
};

}  // namespace kp

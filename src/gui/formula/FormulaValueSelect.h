// The formula argument editor: one value of a formula (data field, text, number, date and
// time, empty, or one of a parameter's predefined values); opened on a Format call it is the
// display format editor.
#pragma once

#include "gui/formula/FormulaDialog.h"
#include "model/data/FieldTypes.h"

#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimeEdit;
class QToolButton;

namespace kp {

class TDisplayFormatEditor;
class TFormula;
class TFormulaFunc;
class TVisualDesign;

class TFormulaValueSelect : public TFormulaDialog {
 public:
  enum TValueItem { viDataField = 0, viString = 1, viNumber = 2, viDate = 3, viEmpty = 4 };

  TFormulaValueSelect(const TFormula* param, const TFormulaFunc* formulaFunc, int paramNum,
                      TFieldDataType forceFormatType, const QString& currencySymbolsFontName,
                      TVisualDesign* visualDesign, QWidget* parent = nullptr);
  ~TFormulaValueSelect() override;

  // Value mode: param's value, type, sign and name are replaced on OK. Format mode (a call of
  // the catalogue's Format): the call's arguments are replaced on OK. True on OK.
  static bool Execute(TFormula* param, TFormulaFunc* formulaFunc, int paramNum,
                      TFieldDataType forceFormatType, QString& currencySymbolsFontName,
                      TVisualDesign* visualDesign, QWidget* parent = nullptr);
  static bool Execute(TFormula* param, TFormulaFunc* formulaFunc, int paramNum,
                      TFieldDataType forceFormatType, TVisualDesign* visualDesign,
                      QWidget* parent = nullptr);
  // Hands the edited value back after the modal run ended with the result.
  bool TakeResult(int dialogResult, TFormula* param, TFormulaFunc* formulaFunc,
                  QString& currencySymbolsFontName);

  bool IsFormat() const { return isFormat_; }
  // The working value.
  const TFormula& Param() const { return *param_; }
  // Fills the value controls from the working value (done on every activation).
  void FillControls();
  // Inserts at the caret of the string editor without replacing a selection.
  void InsertIntoString(const QString& text);
  void InsertSpecialChar();
  void InsertCurrencySymbol();
  void ChooseDataField();

  QComboBox* TypeBox() const { return type_; }
  QComboBox* PredefinedValues() const { return predefined_; }
  QLineEdit* DataFieldEdit() const { return dataField_; }
  QCheckBox* SignBox() const { return sign_; }
  QLineEdit* StringEdit() const { return string_; }
  QLineEdit* NumberEdit() const { return number_; }
  QDateEdit* DateEdit() const { return date_; }
  QTimeEdit* TimeEdit() const { return time_; }
  QLabel* ParamCaption() const { return caption_; }
  QLabel* EscapesInfo() const { return escapesInfo_; }
  TDisplayFormatEditor* FormatEditor() const { return format_; }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TypeChosen();
  void PredefinedChosen();
  void WriteEditorValue(TValueItem item);
  void ShowDataField();

  std::unique_ptr<TFormula> param_;
  std::unique_ptr<TFormulaFunc> formulaFunc_;
  int paramNum_ = -1;
  bool isFormat_ = false;
  bool filling_ = false;
  bool emptyFirst_ = false;
  QString currencySymbolsFontName_;
  TVisualDesign* visualDesign_ = nullptr;
  QWidget* valuePanel_ = nullptr;
  QLabel* caption_ = nullptr;
  QComboBox* type_ = nullptr;
  QLabel* valueLabel_ = nullptr;
  QComboBox* predefined_ = nullptr;
  QLineEdit* dataField_ = nullptr;
  QCheckBox* sign_ = nullptr;
  QLineEdit* string_ = nullptr;
  QLineEdit* number_ = nullptr;
  QDateEdit* date_ = nullptr;
  QTimeEdit* time_ = nullptr;
  QToolButton* addCurrency_ = nullptr;
  QToolButton* addSpecialChar_ = nullptr;
  QToolButton* characterMap_ = nullptr;
  QLabel* escapesInfo_ = nullptr;
  TDisplayFormatEditor* format_ = nullptr;
};

}  // namespace kp

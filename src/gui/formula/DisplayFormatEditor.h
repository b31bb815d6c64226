// The display format editor: the argument list of a Format call edited as a number format
// (presets, separators, zero, output mode, digits) or as a date and time format (ready formats,
// format code), with a live preview. The formula argument editor shows it for Format calls.
#pragma once

#include "model/data/FieldTypes.h"
#include "scripting/formula/FormatFuncHelper.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;
class QTimeEdit;

namespace kp {

class TFormulaFunc;

class TDisplayFormatEditor : public QWidget {
 public:
  enum TPreset {
    fpNone = 0,
    fpIntegerOnly = 1,
    fpTwoDecimalsOnly = 2,
    fpIntegerTwoDecimals = 3,
    fpCustom = 4
  };

  explicit TDisplayFormatEditor(QWidget* parent = nullptr);

  // Edits a working copy of the call (its definition the catalogue's Format) for the value
  // type: ptDate forces the date page, ptFloat the number page, any other lets the format
  // decide.
  void Load(const TFormulaFunc& call, TFieldDataType forceFormatType);
  // The edited format as the call's arguments, the format code taken as typed.
  void WriteTo(TFormulaFunc& call);
  TFormulaFunc& WorkingCall() { return *working_; }

  bool IsDatePage() const;
  QString PreviewText() const;
  // The code of the interface language, lower case ("en" for English).
  static QString InterfaceLanguageCode();

  QTabWidget* Pages() const { return pages_; }
  QComboBox* Preset() const { return preset_; }
  QWidget* CustomPanel() const { return custom_; }
  QSpinBox* LeadingZeros() const { return integerDigits_; }
  QSpinBox* Decimals() const { return decimals_; }
  QComboBox* OutputMode() const { return outputMode_; }
  QComboBox* DecimalSeparator() const { return decimalSep_; }
  QComboBox* GroupSeparator() const { return groupSep_; }
  QComboBox* Zero() const { return zero_; }
  QComboBox* Display() const { return display_; }
  QLineEdit* NumberFormatCode() const { return numberCode_; }
  QLineEdit* DateFormatCode() const { return dateCode_; }
  QListWidget* ReadyDateFormats() const { return dateFormats_; }
  QLineEdit* NumberPreview() const { return numberOut_; }
  QLineEdit* DatePreview() const { return dateOut_; }
  QDoubleSpinBox* ExampleNumber() const { return exampleNumber_; }

 private:
  void FillReadyDateFormats();
  void FillControls();
  // Number page: the options from the controls; the format string built from the counts or
  // taken from the code box.
  void ReadNumberControls(bool buildFormat);
  void WriteOptions(TFormulaFunc& call, bool buildFormat);
  void NumberControlChanged();
  void NumberCodeTyped();
  void DateCodeTyped();
  void PageChanged();
  void RefreshPreview();
  QString GroupSeparatorText() const;
  void SetGroupSeparator(const QString& option);

  std::unique_ptr<TFormulaFunc> working_;
  TFormatFuncHelper helper_;
  bool filling_ = false;
  QTabWidget* pages_ = nullptr;
  QComboBox* preset_ = nullptr;
  QWidget* custom_ = nullptr;
  QSpinBox* integerDigits_ = nullptr;
  QSpinBox* decimals_ = nullptr;
  QComboBox* outputMode_ = nullptr;
  QComboBox* decimalSep_ = nullptr;
  QComboBox* groupSep_ = nullptr;
  QComboBox* zero_ = nullptr;
  QComboBox* display_ = nullptr;
  QLineEdit* numberCode_ = nullptr;
  QDoubleSpinBox* exampleNumber_ = nullptr;
  QLineEdit* numberOut_ = nullptr;
  QListWidget* dateFormats_ = nullptr;
  QLineEdit* dateCode_ = nullptr;
  QDateEdit* exampleDate_ = nullptr;
  QTimeEdit* exampleTime_ = nullptr;
  QLineEdit* dateOut_ = nullptr;
};

}  // namespace kp

// The "Reading" page: how the current data source is read (delimiters, field lengths, quote,
// encoding, rows and headers, cell formatting, the record array name).
#pragma once

#include "gui/importsettings/pages/PageBase.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;

namespace kp {

class TReadingPage : public TPageBase {
 public:
  TReadingPage(TImportSettingsEditState& state, QWidget* parent = nullptr);

  void LoadControls() override;
  void StoreControls() override;

  // Shows the rows the current source's kind has; run on load and when the delimiter changes.
  void UpdateVisibility();
  // The entry of the delimiter list the text names; -1 for a typed text.
  int DelimiterEntryShown() const;

  QComboBox* cboxFieldsDelimiter = nullptr;
  QComboBox* cboxFieldQuoteChar = nullptr;
  QLineEdit* edFieldLengths = nullptr;
  QComboBox* cboxSourceEncoding = nullptr;
  QSpinBox* sedHeadersRow = nullptr;
  QSpinBox* sedDataFirstRow = nullptr;
  QSpinBox* sedDataLastRow = nullptr;
  QCheckBox* chbAutoDetectLastRowBasedOnEmptyFields = nullptr;
  QCheckBox* chboxDoNotUseExcelFormatting = nullptr;
  QLineEdit* edPrintDataArrayName = nullptr;

 private:
  QFormLayout* form_ = nullptr;
  QWidget* encodingRow_ = nullptr;
  QWidget* autoDetectRow_ = nullptr;
  QWidget* excelFormattingRow_ = nullptr;
  QWidget* arrayNameRow_ = nullptr;
  QWidget* headersRow_ = nullptr;
  QWidget* firstRow_ = nullptr;
  QWidget* lastRow_ = nullptr;
};

}  // namespace kp

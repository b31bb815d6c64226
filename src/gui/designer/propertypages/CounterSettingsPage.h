// The "Serial number settings" page of the element property dialog: how a counter counts,
// where it starts (its default, a fixed number or the last printed number kept for it), its
// name, and its formula's buttons under "Customization".
#pragma once

#include "gui/designer/propertypages/PropertyPageBase.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kp {

class TDataSourcePage;
class TLabelElement;

class TCounterSettingsPage : public TPropertyPageBase {
 public:
  explicit TCounterSettingsPage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  QString ApplyTo(TVisualLabelElement& element) override;
  void UpdateControls() override;

  // The key of the counter's last printed number: its default name, whatever name it has.
  static QString CounterKey(const TLabelElement& element);
  // Asks for a new start number and stores it at once under the counter's key.
  void SetNewStartNumber();

  // The data source page whose formula buttons this page shows; it is no page of its own.
  TDataSourcePage* FormulaPage() const { return fFormula; }
  QLineEdit* StartNumber() const { return fStartNumber; }
  QCheckBox* StoreLastPrintedNumber() const { return fStore; }
  QCheckBox* UseDefaultStartNumber() const { return fUseDefault; }
  QPushButton* SetNewStartNumberButton() const { return fSetNew; }

 private:
  // The stored last printed number into the start field; unchanged when the store fails.
  void ReadStoredNumber();

  QString fKey;
  TDataSourcePage* fFormula = nullptr;
  QLineEdit* fName = nullptr;
  QComboBox* fScope = nullptr;
  QCheckBox* fForCurrentDesignOnly = nullptr;
  QSpinBox* fRepeatTimes = nullptr;
  QSpinBox* fIncrementBy = nullptr;
  QSpinBox* fResetAfter = nullptr;
  QSpinBox* fCopies = nullptr;
  QCheckBox* fUseDefault = nullptr;
  QWidget* fStartPanel = nullptr;
  QLineEdit* fStartNumber = nullptr;
  QPushButton* fSetNew = nullptr;
  QCheckBox* fStore = nullptr;
};

}  // namespace kp

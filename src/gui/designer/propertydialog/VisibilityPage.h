// The "Visibility" page: always, under a formula, or when the data value is neither empty nor
// zero; and "Not printable".
#pragma once

#include "gui/designer/propertydialog/ElementPropertyPage.h"

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace kp {

class TVisibilityPage : public TElementPropertyPage {
 public:
  // The pseudo formula of "If the data source value is not empty and not zero".
  inline static const QString kIfNotEmptyAndNotZero =
      QStringLiteral("<ConditionalVisibility_IfNotEmptyAndNotZero>");

  explicit TVisibilityPage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  QString ApplyTo(TVisualLabelElement& element) override;
  void UpdateControls() override;

  // 0 always, 1 by the formula, 2 when the data value is not empty and not zero.
  int VisibleItem() const;
  void SetVisibleItem(int item);
  // The formula being edited (with its marker).
  QString ConditionalVisibilityFormula() const { return fFormula; }
  // Opens the formula editor on the formula; a changed one is applied at once.
  void ChangeFormula();
  QWidget* ConditionsPanel() const { return fConditions; }
  QCheckBox* NotPrintable() const { return fNotPrintable; }

 private:
  QString fFormula;
  QRadioButton* fItems[3] = {};
  QWidget* fConditions = nullptr;
  QPushButton* fFormulaButton = nullptr;
  QCheckBox* fNotPrintable = nullptr;
};

}  // namespace kp

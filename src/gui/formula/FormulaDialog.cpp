// The formula editors' window base.
#include "gui/formula/FormulaDialog.h"

#include "gui/shell/FormPlacement.h"
#include "model/settings/UsageInfo.h"

#include <QApplication>

namespace kp {

// Remembers a window's placement and records its use: showEvent restores and records on the first
// show only, done saves and records when the window closes.
TFormulaDialog::TFormulaDialog(const QString& placementName, const QString& usageName,
                               QWidget* parent)
    : QDialog(FormulaDialogParent(parent)), placementName_(placementName), usageName_(usageName) {}

void TFormulaDialog::showEvent(QShowEvent* event) {
  // A later show must not move the window back or count twice.
  if (!shown_) {
    shown_ = true;
    RestoreFormPlacement(*this, placementName_);
    RegisterUsage(usageName_ + QStringLiteral("::show"));
  }
  QDialog::showEvent(event);
}

void TFormulaDialog::done(int result) {
  // A dialog finished without ever being shown has no placement to save.
  if (shown_) {
    SaveFormPlacement(*this, placementName_);
    RegisterUsage(usageName_ + QStringLiteral("::close"));
  }
  QDialog::done(result);
}

QWidget* FormulaDialogParent(QWidget* parent) {
  return parent ? parent : QApplication::activeWindow();
}

}  // namespace kp

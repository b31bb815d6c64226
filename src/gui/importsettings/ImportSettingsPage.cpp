/*
 * Gives pages their defaults: validation passes with an empty message, and a change is reported
 * only when a callback is set.
 */
#include "gui/importsettings/ImportSettingsPage.h"

namespace kp {

TImportSettingsPage::TImportSettingsPage(TImportSettingsEditState& state, QWidget* parent)
    : QWidget(parent), state_(state) {}

bool TImportSettingsPage::Validate(QString& error) {
  error.clear();
  return true;
}

void TImportSettingsPage::NotifyChanged(bool dataFields) const {
  if (OnChanged) OnChanged(dataFields);
}

}  // namespace kp

// The page base of the element property dialog.
#include "gui/designer/propertydialog/ElementPropertyPage.h"

#include "gui/designer/propertydialog/ElementProperties.h"

namespace kp {

TElementPropertyPage::TElementPropertyPage(TElementProperties* dialog, QWidget* parent)
    : QWidget(parent), dialog_(dialog) {}

void TElementPropertyPage::Changed() {
  if (dialog_) dialog_->PageChanged();
}

TElementProperties* TElementPropertyPage::Dialog() const { return dialog_; }

}  // namespace kp

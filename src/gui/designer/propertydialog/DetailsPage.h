// The "Details" page: the element's ID and its name.
#pragma once

#include "gui/designer/propertydialog/ElementPropertyPage.h"

class QLineEdit;

namespace kp {

// Only the name goes back to the element on apply; the ID is for reading and copying.
class TDetailsPage : public TElementPropertyPage {
 public:
  explicit TDetailsPage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  QString ApplyTo(TVisualLabelElement& element) override;

  QLineEdit* ID() const { return fID; }
  QLineEdit* Name() const { return fName; }

 private:
  // Both fields are children of the page, so Qt deletes them with it.
  QLineEdit* fID = nullptr;
  QLineEdit* fName = nullptr;
};

}  // namespace kp

// What the text, text formatting, border and background pages share: the guard that keeps
// filling the controls from reporting edits, the user's unit of length and the colour swatches.
#pragma once

#include "gui/designer/propertydialog/ElementPropertyPage.h"

#include <QString>

class QComboBox;
class QGridLayout;
class QLabel;
class QSpinBox;
class QToolButton;

namespace kp {

class TColorSwatch;
class TLengthSpinEdit;
class TUnitOfLengthClass;

class TPropertyPageBase : public TElementPropertyPage {
 public:
  explicit TPropertyPageBase(TElementProperties* dialog, QWidget* parent = nullptr);

 protected:
  // Reports an edit of the control (none while loading); with updates the page also shows and
  // hides its controls again.
  template <class TWidget, class TSignal>
  void Watch(TWidget* widget, TSignal signal, bool updates = false) {
    connect(widget, signal, this, [this, updates] { Edited(updates); });
  }
  void Edited(bool updates);

  // The dialog's unit of length; the user settings' one (millimetres without them) when the page
  // has no dialog.
  const TUnitOfLengthClass& Unit() const;

  // Controls named as the dialog's designer names them, so that a caller can find them.
  TColorSwatch* NewSwatch(const char* name);
  QSpinBox* NewSpinBox(const char* name, int minimum, int maximum, const QString& suffix = {});
  QComboBox* NewComboBox(const char* name, const QStringList& items);
  TLengthSpinEdit* NewLengthBox(const char* name);
  QLabel* NewLabel(const char* name, const QString& text);
  // A small "?" button that shows its hint in the message dialog.
  QToolButton* NewHelpButton(const char* name, const QString& hint);
  // A label and its control in a row of the grid.
  static void AddRow(QGridLayout* grid, QLabel* label, QWidget* field);
  // The rows of two colours and their opacities: the labels are the first pair's, the second
  // pair is named by its tool tip and accessible name.
  static void NameSecondColor(QLabel* colorLabel, TColorSwatch* color1, TColorSwatch* color2,
                              QLabel* opacityLabel, QSpinBox* opacity1, QSpinBox* opacity2,
                              const QString& secondColor);

  // An opacity that does not fit the box shows 100.
  static void SetOpacity(QSpinBox* box, int value);

  // True while LoadFrom fills the controls.
  bool fLoading = false;
};

}  // namespace kp

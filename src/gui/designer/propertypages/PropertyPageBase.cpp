/*
 * Creates the named controls of the property pages and carries their edits to the dialog page's
 * Changed. A control's signal, connected by Watch, runs Edited, which stops there while fLoading
 * is set. Spin boxes, length boxes and swatches come already connected, whereas a page has to
 * watch its combo boxes itself.
 */
#include "gui/designer/propertypages/PropertyPageBase.h"

#include "foundation/UserInteraction.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/propertydialog/LengthSpinEdit.h"
#include "gui/designer/propertypages/ColorSwatch.h"
#include "model/ModelContext.h"
#include "model/settings/UnitOfLength.h"
#include "model/settings/UserSettings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

namespace kp {

TPropertyPageBase::TPropertyPageBase(TElementProperties* dialog, QWidget* parent)
    : TElementPropertyPage(dialog, parent) {}

// The controls are updated before the edit is reported, so whoever reacts to Changed finds the
// page in its new state.
void TPropertyPageBase::Edited(bool updates) {
  if (fLoading) return;
  if (updates) UpdateControls();
  Changed();
}

const TUnitOfLengthClass& TPropertyPageBase::Unit() const {
  if (Dialog()) return Dialog()->UnitOfLength();
  if (const TUserSettings* user = CurrentUserSettings()) return user->UnitOfLengthClass;
  // The result is a reference, so the fallback has to outlive the call; it is built once, on first
  // use.
  static const TUnitOfLengthClass millimetres = [] {
    TUnitOfLengthClass unit;
    unit.SetUnitOfLength(uolMM);
    return unit;
  }();
  return millimetres;
}

TColorSwatch* TPropertyPageBase::NewSwatch(const char* name) {
  auto* swatch = new TColorSwatch(this);
  swatch->setObjectName(QLatin1String(name));
  // The colours are fetched from the dialog when the swatch asks, not copied now, so the dialog
  // has to exist for as long as the swatch may ask.
  if (TElementProperties* dialog = Dialog())
    swatch->CustomColors = [dialog] { return dialog->CustomColors(); };
  swatch->OnColorChosen = [this] { Edited(false); };
  return swatch;
}

QSpinBox* TPropertyPageBase::NewSpinBox(const char* name, int minimum, int maximum,
                                        const QString& suffix) {
  auto* box = new QSpinBox(this);
  box->setObjectName(QLatin1String(name));
  // Set before Watch, because a minimum above 0 moves the value and that must not count as an
  // edit.
  box->setRange(minimum, maximum);
  box->setSuffix(suffix);
  Watch(box, &QSpinBox::valueChanged);
  return box;
}

QComboBox* TPropertyPageBase::NewComboBox(const char* name, const QStringList& items) {
  auto* box = new QComboBox(this);
  box->setObjectName(QLatin1String(name));
  // Filling an empty box moves its index from -1 to 0. Callers watch it only afterwards, so this
  // is not reported.
  box->addItems(items);
  return box;
}

TLengthSpinEdit* TPropertyPageBase::NewLengthBox(const char* name) {
  auto* box = new TLengthSpinEdit(this);
  box->setObjectName(QLatin1String(name));
  Watch(box, &QDoubleSpinBox::valueChanged);
  return box;
}

QLabel* TPropertyPageBase::NewLabel(const char* name, const QString& text) {
  auto* label = new QLabel(text, this);
  label->setObjectName(QLatin1String(name));
  return label;
}

QToolButton* TPropertyPageBase::NewHelpButton(const char* name, const QString& hint) {
  auto* button = new QToolButton(this);
  button->setObjectName(QLatin1String(name));
  button->setText(QStringLiteral("?"));
  button->setToolTip(hint);
  connect(button, &QToolButton::clicked, this,
          [hint] { ShowQuestion(QString(), hint, {}, dbYes, 0, 0, dtAuto); });
  return button;
}

void TPropertyPageBase::AddRow(QGridLayout* grid, QLabel* label, QWidget* field) {
  // The row after the last one, so rows appear in the order of the calls. Without a label, column
  // 0 stays empty.
  const int row = grid->rowCount();
  if (label) {
    grid->addWidget(label, row, 0);
    label->setBuddy(field);
  }
  grid->addWidget(field, row, 1);
}

void TPropertyPageBase::NameSecondColor(QLabel* colorLabel, TColorSwatch* color1,
                                        TColorSwatch* color2, QLabel* opacityLabel,
                                        QSpinBox* opacity1, QSpinBox* opacity2,
                                        const QString& secondColor) {
  // A label can have just one buddy, so the second colour and opacity are named by their tool tips
  // and accessible names instead.
  colorLabel->setBuddy(color1);
  opacityLabel->setBuddy(opacity1);
  color2->setToolTip(secondColor);
  color2->setAccessibleName(secondColor);
  const QString secondOpacity = QStringLiteral("Opacity of the second color (%)");
  opacity2->setToolTip(secondOpacity);
  opacity2->setAccessibleName(secondOpacity);
}

void TPropertyPageBase::SetOpacity(QSpinBox* box, int value) {
  // setValue alone would clamp, turning -1 into 0 in a box of 0 to 100; here -1 and 255 both show
  // 100, and 40 stays 40.
  box->setValue(value >= box->minimum() && value <= box->maximum() ? value : 100);
}

}  // namespace kp

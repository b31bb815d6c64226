/*
 * Creates the controls of the print dialog's tabs, ties them to fields of the model and carries
 * values both ways. The New methods create a control, connect its change signal to Edit and record
 * the pair with Bind, apart from the unbound ones. ShowValues walks those pairs and writes the
 * model's values into the controls, then lets the derived tab fill the rest. During that time
 * showing_ is above zero, and handlers wrapped in Quiet drop the signals.
 */
#include "gui/printing/dialog/PrintDialogTab.h"

#include "gui/printing/dialog/PrintDialogMarkButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <cmath>

namespace kp {

// The tab keeps only a reference, so the model must outlive it.
TPrintDialogTab::TPrintDialogTab(TPrintDialogModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {}

QDoubleSpinBox* TPrintDialogTab::NewLength(QWidget* parent, TPrintDialogField field,
                                           const char* name) {
  auto* box = new QDoubleSpinBox(parent);
  box->setObjectName(QLatin1String(name));
  // Set before the signal is connected: a minimum of 1 moves the new box from 0 to 1, which would
  // otherwise reach the model as an edit.
  box->setRange(TPrintDialogModel::Minimum(field), TPrintDialogModel::Maximum(field));
  box->setDecimals(model_.Decimals(field));
  // A page or label side is checked once typed, not at each keystroke on the way to it.
  box->setKeyboardTracking(!TPrintDialogModel::IsPrintedSide(field));
  box->setMaximumWidth(100);
  connect(box, &QDoubleSpinBox::valueChanged, this,
          Quiet([this, field](double value) { Edit(field, value); }));
  Bind(box, field);
  return box;
}

QSpinBox* TPrintDialogTab::NewWhole(QWidget* parent, TPrintDialogField field, const char* name) {
  QSpinBox* box =
      NewWhole(parent, TPrintDialogModel::Minimum(field), TPrintDialogModel::Maximum(field), name);
  connect(box, &QSpinBox::valueChanged, this,
          Quiet([this, field](int value) { Edit(field, value); }));
  Bind(box, field);
  return box;
}

QSpinBox* TPrintDialogTab::NewWhole(QWidget* parent, int minimum, int maximum, const char* name) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QLatin1String(name));
  box->setRange(minimum, maximum);
  box->setMaximumWidth(100);
  return box;
}

QCheckBox* TPrintDialogTab::NewFlag(const QString& text, QWidget* parent, TPrintDialogField field,
                                    const char* name) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QLatin1String(name));
  connect(box, &QCheckBox::toggled, this, Quiet([this, field](bool on) { Edit(field, on); }));
  Bind(box, field);
  return box;
}

QComboBox* TPrintDialogTab::NewChoice(QWidget* parent, TPrintDialogField field, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QLatin1String(name));
  // Filling an empty list selects its first entry and signals it, so the connection has to come
  // after. The index is the field's value, which ties the order of the choices to the model.
  box->addItems(TPrintDialogModel::Choices(field));
  connect(box, &QComboBox::currentIndexChanged, this,
          Quiet([this, field](int index) { Edit(field, index); }));
  Bind(box, field);
  return box;
}

TPrintDialogMarkButton* TPrintDialogTab::NewMark(QWidget* parent, TPrintDialogMarkKind kind,
                                                 const char* name) {
  auto* mark = new TPrintDialogMarkButton(kind, parent);
  mark->setObjectName(QLatin1String(name));
  return mark;
}

// ShowValues casts the control by the kind of its field without a check, so a Flag field needs a
// QCheckBox, Choice a QComboBox, Whole a QSpinBox and Length a QDoubleSpinBox.
void TPrintDialogTab::Bind(QWidget* control, TPrintDialogField field) {
  bindings_.push_back({control, field});
}

// Holding Shift while typing a label size lets it leave the design's aspect ratio.
void TPrintDialogTab::Edit(TPrintDialogField field, double value) {
  // The last argument is true unless Shift is down at the moment of the edit, and it goes along
  // with every field.
  model_.Edit(field, value, !(QApplication::keyboardModifiers() & Qt::ShiftModifier));
}

void TPrintDialogTab::ShowValues() {
  // A counter and not a flag, so a nested call does not end the quiet of the outer one. Each path
  // must reach the decrement, or the tab would ignore the user from then on.
  ++showing_;
  for (const TBinding& binding : bindings_) {
    const double value = model_.Value(binding.field);
    switch (TPrintDialogModel::Kind(binding.field)) {
      case TPrintDialogFieldKind::Flag: {
        auto* box = static_cast<QCheckBox*>(binding.control);
        if (box->isChecked() != (value != 0)) box->setChecked(value != 0);
        break;
      }
      case TPrintDialogFieldKind::Choice: {
        auto* box = static_cast<QComboBox*>(binding.control);
        if (box->currentIndex() != static_cast<int>(value))
          box->setCurrentIndex(static_cast<int>(value));
        break;
      }
      case TPrintDialogFieldKind::Whole: {
        auto* box = static_cast<QSpinBox*>(binding.control);
        if (box->value() != static_cast<int>(value)) box->setValue(static_cast<int>(value));
        break;
      }
      case TPrintDialogFieldKind::Length: {
        auto* box = static_cast<QDoubleSpinBox*>(binding.control);
        // The decimals come before the value because the box rounds to them: with one decimal,
        // 25.125 would become 25.1.
        if (box->decimals() != model_.Decimals(binding.field))
          box->setDecimals(model_.Decimals(binding.field));
        box->setSingleStep(model_.Step(binding.field));
        // A field that holds the value within 0.001 % keeps its text (and the caret in it).
        const double now = box->value();
        // With 100 in the box, 100.0005 differs by 0.000005 of it and is left alone, while 100.002
        // is set. Zero is tested apart to avoid dividing by it.
        if ((value == 0 && now == 0) ||
            (now != 0 && std::abs(value - now) / std::abs(now) < 0.00001))
          break;
        box->setValue(value);
        break;
      }
    }
  }
  // Still inside the quiet, so the derived tab's own controls are covered too.
  ShowOwnValues();
  --showing_;
}

// Does not raise the quiet itself, so call it from ShowOwnValues.
void TPrintDialogTab::ShowEntries(QComboBox* box, const QStringList& entries, int index,
                                  const QString& text) {
  QStringList shown;
  for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
  // Refilling drops the selection and the typed text, so it happens only when the entries differ.
  if (shown != entries) {
    box->clear();
    box->addItems(entries);
  }
  // The index goes first because selecting an entry in an editable list overwrites its text. With
  // index -1 and the text "15", the selection is cleared and "15" is then written.
  if (box->currentIndex() != index) box->setCurrentIndex(index);
  if (box->isEditable() && box->currentText() != text) box->setEditText(text);
}

}  // namespace kp

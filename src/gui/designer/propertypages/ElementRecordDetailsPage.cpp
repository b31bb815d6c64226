/*
 * Edits how an element is repeated over detail records: whether it is, from which record, how many
 * times, how far apart and in which direction. LoadFrom fills the fields from the element's record
 * details settings and ApplyTo writes each of them back. The checkbox only governs the visibility
 * of the panel with the other fields.
 */
#include "gui/designer/propertypages/ElementRecordDetailsPage.h"

#include "gui/designer/propertydialog/LengthSpinEdit.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kp {

TElementRecordDetailsPage::TElementRecordDetailsPage(TElementProperties* dialog, QWidget* parent)
    : TPropertyPageBase(dialog, parent) {
  fEnabled = new QCheckBox(QStringLiteral("Bind to record details"), this);
  fEnabled->setObjectName(QStringLiteral("chbRD_Enabled"));
  Watch(fEnabled, &QCheckBox::clicked, true);
  fPanel = new QWidget(this);
  fPanel->setObjectName(QStringLiteral("panRecordDetails"));
  fStartFromRecord = NewSpinBox("sedRD_StartFromRecord", 1, 999999);
  fMaximumRecords = NewSpinBox("sedRD_MaximumRecords", 0, 999999);
  // Qt shows the special text in place of the minimum, so a limit of 0 reads "All".
  fMaximumRecords->setSpecialValueText(QStringLiteral("All"));
  fRepeatSpacing = NewLengthBox("sedRD_RepeatSpacing");
  fRepeatDirection =
      NewComboBox("cbRD_RepeatDirection", {QStringLiteral("Down"), QStringLiteral("Right"),
                                           QStringLiteral("Up"), QStringLiteral("Left")});
  Watch(fRepeatDirection, &QComboBox::currentIndexChanged);
  auto* grid = new QGridLayout(fPanel);
  grid->setContentsMargins(20, 0, 0, 0);
  AddRow(grid, NewLabel("lblRD_StartFromRecord", QStringLiteral("Start from record:")),
         fStartFromRecord);
  AddRow(grid, NewLabel("lblRD_MaximumRecords", QStringLiteral("Maximum records:")),
         fMaximumRecords);
  AddRow(grid, NewLabel("lblRD_RepeatSpacing", QStringLiteral("Repeat spacing:")), fRepeatSpacing);
  AddRow(grid, NewLabel("lblRD_RepeatDirection", QStringLiteral("Repeat direction:")),
         fRepeatDirection);
  grid->setColumnStretch(2, 1);
  for (QWidget* field : std::initializer_list<QWidget*>{fStartFromRecord, fMaximumRecords,
                                                        fRepeatSpacing, fRepeatDirection})
    field->setMinimumWidth(160);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fEnabled);
  layout->addWidget(fPanel);
  layout->addStretch(1);
}

QString TElementRecordDetailsPage::Caption() const { return QStringLiteral("Record details"); }

void TElementRecordDetailsPage::LoadFrom(const TVisualLabelElement& element) {
  const TElementRecordDetailsSettings& s = element.Source()->RecordDetailsSettings();
  fLoading = true;
  fEnabled->setChecked(s.Enabled());
  fStartFromRecord->setValue(s.StartFromRecord());
  // A negative limit is shown as 0, that is "All"; a stored -1 is therefore written back as 0 when
  // the page is applied.
  fMaximumRecords->setValue(std::max(0, s.MaximumRecords()));
  fRepeatSpacing->SetUnit(Unit());
  // The range has to be set before the value, because a spin box clamps a value to the range it
  // has at that moment. Negative spacing is allowed.
  fRepeatSpacing->setRange(-99999, 99999);
  fRepeatSpacing->SetMm(s.RepeatSpacing());
  const int direction = static_cast<int>(s.RepeatDirection());
  // A direction beyond the four entries falls back to "Down", and applying the page stores that.
  fRepeatDirection->setCurrentIndex(direction < fRepeatDirection->count() ? direction : 0);
  fLoading = false;
}

QString TElementRecordDetailsPage::ApplyTo(TVisualLabelElement& element) {
  TElementRecordDetailsSettings& s = element.Source()->RecordDetailsSettings();
  s.SetEnabled(fEnabled->isChecked());
  s.SetStartFromRecord(fStartFromRecord->value());
  s.SetMaximumRecords(fMaximumRecords->value());
  s.SetRepeatSpacing(static_cast<float>(fRepeatSpacing->Mm()));
  // With no entry selected the index is -1, which must not be cast to a direction.
  if (fRepeatDirection->currentIndex() >= 0)
    s.SetRepeatDirection(
        static_cast<TLabelElementRepeatDirection>(fRepeatDirection->currentIndex()));
  return {};
}

// Hiding the panel does not clear it. ApplyTo still writes the hidden values, so they are there
// again when the binding is switched back on.
void TElementRecordDetailsPage::UpdateControls() { fPanel->setVisible(fEnabled->isChecked()); }

}  // namespace kp

// The "Visibility" page of the element property dialog.
#include "gui/designer/propertydialog/VisibilityPage.h"

#include "gui/designer/fieldtree/FormulaInsertion.h"
#include "foundation/ContentType.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kp {

// The button ids are the loop indexes, so they equal the numbers VisibleItem returns. The formula
// panel is built inside the loop to sit directly beneath its own radio button.
TVisibilityPage::TVisibilityPage(TElementProperties* dialog, QWidget* parent)
    : TElementPropertyPage(dialog, parent) {
  auto* layout = new QVBoxLayout(this);
  auto* box = new QGroupBox(QStringLiteral("Visible"), this);
  box->setObjectName(QStringLiteral("rgrpVisible"));
  auto* boxLayout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(this);
  const char* const captions[] = {"Always", "Under the condition defined by the formula",
                                  "If the data source value is not empty and not zero"};
  for (int i = 0; i < 3; ++i) {
    fItems[i] = new QRadioButton(QLatin1String(captions[i]), box);
    group->addButton(fItems[i], i);
    boxLayout->addWidget(fItems[i]);
    if (i == 1) {
      fConditions = new QWidget(box);
      fConditions->setObjectName(QStringLiteral("panConditions"));
      auto* conditions = new QVBoxLayout(fConditions);
      conditions->setContentsMargins(24, 0, 0, 0);
      fFormulaButton = new QPushButton(fConditions);
      fFormulaButton->setObjectName(QStringLiteral("btnChangeConditionalVisibilityFormula"));
      fFormulaButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
      conditions->addWidget(fFormulaButton);
      conditions->addWidget(new QLabel(
          QStringLiteral("The element is visible if the formula returns 1 or True."), fConditions));
      boxLayout->addWidget(fConditions);
    }
  }
  // Checked before the connections below exist, so building the page reports no change.
  fItems[0]->setChecked(true);
  layout->addWidget(box);
  fNotPrintable = new QCheckBox(QStringLiteral("Not printable"), this);
  fNotPrintable->setObjectName(QStringLiteral("chboxNotPrintable"));
  layout->addWidget(fNotPrintable);
  layout->addStretch();
  connect(group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    // Choosing another item toggles two buttons, the old one off and the new one on; only the
    // second is handled, so one choice reports one change.
    if (!checked) return;
    Changed();
    UpdateControls();
  });
  connect(fNotPrintable, &QCheckBox::toggled, this, [this] {
    Changed();
    Dialog()->UpdateControls();
  });
  connect(fFormulaButton, &QPushButton::clicked, this, [this] { ChangeFormula(); });
}

QString TVisibilityPage::Caption() const { return QStringLiteral("Visibility"); }

int TVisibilityPage::VisibleItem() const {
  for (int i = 0; i < 3; ++i)
    if (fItems[i]->isChecked()) return i;
  return 0;
}

// Numbers outside the range are clamped: -1 checks item 0 and 7 checks item 2.
void TVisibilityPage::SetVisibleItem(int item) { fItems[std::clamp(item, 0, 2)]->setChecked(true); }

// Turns the element's flag and formula into one of three items. The flag decides first: without it
// the item is 0 whatever formula is stored. The pseudo formula gives item 2 and never enters
// fFormula, so the user does not see it in the editor.
void TVisibilityPage::LoadFrom(const TVisualLabelElement& element) {
  const TLabelElement& source = *element.Source();
  const QString empty = ContentTypeMarker(ctFormula);
  int item = 0;
  // A bare formula marker stands for "no formula yet" and remains unless item 1 is found.
  fFormula = empty;
  if (source.ConditionalVisibility()) {
    if (StripContentTypeMarker(source.ConditionalVisibilityFormula()) == kIfNotEmptyAndNotZero) {
      item = 2;
    } else {
      item = 1;
      fFormula = source.ConditionalVisibilityFormula();
    }
  }
  std::vector<std::unique_ptr<QSignalBlocker>> blocks;
  for (QRadioButton* button : fItems) blocks.push_back(std::make_unique<QSignalBlocker>(button));
  // Without this block, setting the check box below would run its toggled handler and report a
  // change while loading.
  blocks.push_back(std::make_unique<QSignalBlocker>(fNotPrintable));
  fItems[item]->setChecked(true);
  fNotPrintable->setChecked(source.NotPrintable());
  UpdateFormulaButton(*fFormulaButton, fFormula, ctUnknown);
}

// The reverse of LoadFrom. Item 2 is stored as the marker followed by the pseudo formula, which
// LoadFrom strips and recognises again. Item 0 resets the stored formula to the bare marker, while
// fFormula keeps its text until the next load. The empty result means no error.
QString TVisibilityPage::ApplyTo(TVisualLabelElement& element) {
  TLabelElement& source = *element.Source();
  switch (VisibleItem()) {
    case 1:
      source.SetConditionalVisibility(true);
      source.SetConditionalVisibilityFormula(fFormula);
      break;
    case 2:
      source.SetConditionalVisibility(true);
      source.SetConditionalVisibilityFormula(ContentTypeMarker(ctFormula) + kIfNotEmptyAndNotZero);
      break;
    default:
      source.SetConditionalVisibility(false);
      source.SetConditionalVisibilityFormula(ContentTypeMarker(ctFormula));
      break;
  }
  source.SetNotPrintable(fNotPrintable->isChecked());
  return {};
}

void TVisibilityPage::UpdateControls() { fConditions->setVisible(VisibleItem() == 1); }

void TVisibilityPage::ChangeFormula() {
  QString text = fFormula;
  if (!Dialog()->EditFormula(text, ctFormula)) return;
  // An edit that differs only in leading or trailing blanks is dropped and applies nothing.
  if (text.trimmed() == fFormula.trimmed()) return;
  // Must be set before Apply, since ApplyTo takes the formula from this field.
  fFormula = text;
  UpdateFormulaButton(*fFormulaButton, fFormula, ctUnknown);
  Dialog()->Apply();
}

}  // namespace kp

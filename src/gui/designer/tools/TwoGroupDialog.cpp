/*
 * Builds two columns of radio buttons whose ids are their positions in the entry lists, so a
 * choice travels as a plain index. One helper makes both groups, SetChoice can change the checked
 * entries, and Run shows the dialog modally and reads the checked ids back.
 */
#include "gui/designer/tools/TwoGroupDialog.h"

#include <algorithm>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kp {

namespace {

// Needs at least one entry, because the button with id 0 is checked without a test.
QButtonGroup* AddGroup(const QString& caption, const QStringList& entries, QWidget* parent,
                       QHBoxLayout* row) {
  auto* box = new QGroupBox(caption, parent);
  box->setObjectName(caption);
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  for (int i = 0; i < entries.size(); ++i) {
    auto* button = new QRadioButton(entries[i], box);
    group->addButton(button, i);
    layout->addWidget(button);
  }
  layout->addStretch(1);
  group->button(0)->setChecked(true);
  row->addWidget(box, 1);
  return group;
}

}  // namespace

TTwoGroupDialog::TTwoGroupDialog(const QString& caption, const QStringList& horizontal,
                                 const QStringList& vertical, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  fHorizontal = AddGroup(QStringLiteral("Horizontal"), horizontal, this, row);
  fVertical = AddGroup(QStringLiteral("Vertical"), vertical, this, row);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// checkedId is -1 when no button is checked; the clamp turns that into 0, the first entry.
int TTwoGroupDialog::Horizontal() const { return std::max(fHorizontal->checkedId(), 0); }

int TTwoGroupDialog::Vertical() const { return std::max(fVertical->checkedId(), 0); }

void TTwoGroupDialog::SetChoice(int horizontal, int vertical) {
  // An index without a button, such as 3 in a group of three, gives null and leaves that group's
  // choice as it was.
  if (QAbstractButton* button = fHorizontal->button(horizontal)) button->setChecked(true);
  if (QAbstractButton* button = fVertical->button(vertical)) button->setChecked(true);
}

bool TTwoGroupDialog::Run(int& horizontal, int& vertical) {
  if (exec() != QDialog::Accepted) return false;
  horizontal = Horizontal();
  vertical = Vertical();
  return true;
}

}  // namespace kp

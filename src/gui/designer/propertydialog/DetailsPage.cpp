// The "Details" page of the element property dialog.
#include "gui/designer/propertydialog/DetailsPage.h"

#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>

namespace kp {

// The ID is read-only, so the name field alone reports edits to the dialog.
TDetailsPage::TDetailsPage(TElementProperties* dialog, QWidget* parent)
    : TElementPropertyPage(dialog, parent) {
  auto* layout = new QFormLayout(this);
  fID = new QLineEdit(this);
  fID->setObjectName(QStringLiteral("edID"));
  fID->setReadOnly(true);
  fName = new QLineEdit(this);
  fName->setObjectName(QStringLiteral("edName"));
  layout->addRow(QStringLiteral("ID:"), fID);
  layout->addRow(QStringLiteral("Name:"), fName);
  connect(fName, &QLineEdit::textChanged, this, [this] { Changed(); });
}

QString TDetailsPage::Caption() const { return QStringLiteral("Details"); }

// The blocker keeps filling the name from firing textChanged and so counting as an edit. The ID
// field has no handler and needs none.
void TDetailsPage::LoadFrom(const TVisualLabelElement& element) {
  const QSignalBlocker block(fName);
  fID->setText(QString::number(element.Source()->ID()));
  fName->setText(element.Source()->Name().trimmed());
}

// The empty result means no error to TElementProperties::Apply. Any name is accepted, even an
// empty one; outer blanks are cut as on loading.
QString TDetailsPage::ApplyTo(TVisualLabelElement& element) {
  element.Source()->SetName(fName->text().trimmed());
  return {};
}

}  // namespace kp

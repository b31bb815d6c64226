/*
 * Shows what identifies a label and the JSON text it is stored as, next to the design's
 * description. The constructor builds the fields empty, and Load fills them from the label and
 * design that the context holds at that moment. The texts are copies, so a later change of the
 * label appears at the next Load. The description can be edited, but this class does not write it
 * back.
 */
#include "gui/labelproperties/pages/LabelDetailsPage.h"

#include "gui/labelproperties/pages/LabelPageContext.h"

#include "foundation/Conversions.h"
#include "model/settings/FolderMacros.h"
#include "render/VisualLabel.h"
#include "template/Design.h"

#include <QDateTime>
#include <QFont>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kp {

// Keeps a reference to the context, which must outlive the page; since the pointers in it are read
// at each Load, the label or design may be exchanged in between.
TLabelDetailsPage::TLabelDetailsPage(const TLabelPageContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("tsInformation"));
  memoDescription = new QPlainTextEdit(this);
  memoDescription->setObjectName(QStringLiteral("memoDescription"));
  memoDescription->setMaximumHeight(80);
  edLocation = new QLineEdit(this);
  edLocation->setObjectName(QStringLiteral("edLocation"));
  edLocation->setReadOnly(true);
  lblModifiedDateTime = new QLabel(this);
  lblModifiedDateTime->setObjectName(QStringLiteral("lblModifiedDateTime"));
  edGuid = new QLineEdit(this);
  edGuid->setObjectName(QStringLiteral("edGuid"));
  edGuid->setReadOnly(true);
  lblLabelType = new QLabel(this);
  lblLabelType->setObjectName(QStringLiteral("lblLabelType"));
  lblLabelType->setToolTip(QStringLiteral("Click to change label type"));
  lblLabelType->setCursor(Qt::PointingHandCursor);
  lblLabelType->setStyleSheet(QStringLiteral("color: #0066CC; text-decoration: underline;"));
  memoLabelSource = new QPlainTextEdit(this);
  memoLabelSource->setObjectName(QStringLiteral("memoLabelSource"));
  memoLabelSource->setReadOnly(true);
  // Long lines scroll instead of wrapping, which together with the fixed-width font keeps the
  // indentation of the JSON readable.
  memoLabelSource->setLineWrapMode(QPlainTextEdit::NoWrap);
  memoLabelSource->setFont(QFont(QStringLiteral("Monospace")));
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Description:"), memoDescription);
  form->addRow(QStringLiteral("Label type:"), lblLabelType);
  form->addRow(QStringLiteral("Location:"), edLocation);
  form->addRow(QStringLiteral("Modified:"), lblModifiedDateTime);
  form->addRow(QStringLiteral("GUID:"), edGuid);
  form->addRow(QStringLiteral("Label source:"), memoLabelSource);
}

// Without a label all fields keep their previous text. Without a design the description alone
// stays as it was, and the rest is still filled.
void TLabelDetailsPage::Load() {
  const TVisualLabel* label = context_.Label;
  if (!label) return;
  if (context_.Design) memoDescription->setPlainText(context_.Design->Description());
  const QString location = label->Location();
  // Gives the path with folder macros first and the expanded path in brackets; the tooltip holds
  // the location just as the label returns it.
  edLocation->setText(CollapseFolderMacros(location) + QStringLiteral("  (") +
                      ExpandFolderMacros(location) + u')');
  edLocation->setToolTip(location);
  lblModifiedDateTime->setText(DateTimeToQDateTime(label->ModifiedDate()).toString(Qt::TextDate));
  // The label's GUID comes first and the design's in brackets: A and B show as "A (B)", and a
  // missing design leaves "A ()".
  edGuid->setText(label->Guid() + QStringLiteral(" (") +
                  (context_.Design ? context_.Design->Guid() : QString()) + u')');
  memoLabelSource->setPlainText(label->ToJSON_Formatted());
}

}  // namespace kp

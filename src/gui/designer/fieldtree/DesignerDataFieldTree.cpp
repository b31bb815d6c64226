/*
 * Keeps the panel's tree in step with the current label. FillDataFieldList restarts a one-shot
 * timer whose timeout runs FillNow, which rebuilds the tree and fDataFieldList together and then
 * selects the remembered node again. A field node's key is a position in that list, so drag,
 * double click and CurrentField check it against the list's size before they use it. The
 * constructor publishes the field source in the designer context and the destructor withdraws it.
 */
#include "gui/designer/fieldtree/DesignerDataFieldTree.h"

#include "foundation/UserInteraction.h"
#include "gui/designer/DesignerContext.h"
#include "gui/designer/fieldtree/DataFieldsTreeWidget.h"
#include "gui/designer/fieldtree/DropDataField.h"
#include "model/data/FieldProps.h"
#include "render/VisualLabel.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kp {

TDesignerDataFieldTree::TDesignerDataFieldTree(const TDesignerFieldsSource& source, QWidget* parent)
    : QWidget(parent), fSource(source) {
  // The tree builder asks the designer for the print data's fields through this source.
  TDesignerContext context = DesignerContext();
  // The context is copied, changed in this one entry and installed again, so its other entries
  // survive. fSource is a reference, so the stored address is that of the caller's object.
  context.OpenDesignerFieldsSource = &fSource;
  InstallDesignerContext(context);
  setObjectName(QStringLiteral("panDataSourceFields"));
  fCaption = new QLabel(QStringLiteral("Data fields"), this);
  QFont bold = fCaption->font();
  bold.setBold(true);
  fCaption->setFont(bold);
  fHelp = new QToolButton(this);
  fHelp->setObjectName(QStringLiteral("btnDataSourceFields_Help"));
  fHelp->setText(QStringLiteral("?"));
  fHelp->setToolTip(HelpText());
  fHelp->setAutoRaise(true);
  fSearch = new QLineEdit(this);
  fSearch->setObjectName(QStringLiteral("bedDataFieldsSearch"));
  fSearch->setClearButtonEnabled(true);
  QAction* searchPicture =
      fSearch->addAction(QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView),
                         QLineEdit::LeadingPosition);
  // The disabled action only shows its picture and does not react to clicks.
  searchPicture->setEnabled(false);
  fTree = new TDataFieldsTreeWidget(this);
  fTree->setObjectName(QStringLiteral("tvDataFields"));
  fTree->DragData = [this](QTreeWidgetItem* node) { return DragData(node); };
  // Mouse events of an item view arrive at its viewport, so a filter on the tree itself would not
  // see the presses.
  fTree->viewport()->installEventFilter(this);
  fTimer = new QTimer(this);
  fTimer->setObjectName(QStringLiteral("timerFillDataFieldList"));
  fTimer->setSingleShot(true);
  fTimer->setInterval(kFillIntervalMs);

  auto* header = new QHBoxLayout;
  header->addWidget(fCaption, 1);
  header->addWidget(fHelp);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(header);
  layout->addWidget(fSearch);
  layout->addWidget(fTree, 1);

  connect(fTimer, &QTimer::timeout, this, &TDesignerDataFieldTree::FillNow);
  connect(fHelp, &QToolButton::clicked, this, &TDesignerDataFieldTree::ShowHelp);
  connect(fSearch, &QLineEdit::textChanged, this, &TDesignerDataFieldTree::Search);
  connect(fTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
    // Clearing and refilling the tree also changes the current item. Without this check those
    // changes would overwrite the keys that FillNow is about to look up.
    if (!fFilling) RememberDataFieldNode(node);
  });
  connect(fTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) {
    const int key = NodeKey(node);
    if (OnFieldDoubleClick && IsFieldNodeKey(key) && key < static_cast<int>(fDataFieldList.size()))
      OnFieldDoubleClick(*fDataFieldList[key]);
  });
}

TDesignerDataFieldTree::~TDesignerDataFieldTree() {
  // If another source has been installed in the meantime, the entry is no longer this panel's and
  // must stay as it is.
  if (DesignerContext().OpenDesignerFieldsSource != &fSource) return;
  TDesignerContext context = DesignerContext();
  context.OpenDesignerFieldsSource = nullptr;
  InstallDesignerContext(context);
}

QTreeWidget* TDesignerDataFieldTree::Tree() const { return fTree; }

QString TDesignerDataFieldTree::HelpText() {
  return QStringLiteral(
      "Drag fields onto existing elements or empty spaces on the label to display your "
      "data.\r\n\r\nFields from imported data sources, such as Excel spreadsheets or databases, "
      "appear here after setting up data import.\r\n\r\nTo configure or import data, use the "
      "\u201CLabel print data\u201D section below.");
}

// Each call starts the interval anew, so a burst of calls leads to one refill, 500 ms after the
// last of them.
void TDesignerDataFieldTree::FillDataFieldList() { fTimer->start(); }

void TDesignerDataFieldTree::FillNow() {
  // A direct call also cancels a pending timeout, which would otherwise refill the tree a second
  // time.
  fTimer->stop();
  fFilling = true;
  TVisualDesign* design = nullptr;
  // Once CurrentDesign is set, its answer counts even when it is null; the label is asked only
  // when the callback is empty.
  if (CurrentDesign) {
    design = CurrentDesign();
  } else if (TVisualLabel* label = fSource.CurrentLabel ? fSource.CurrentLabel() : nullptr) {
    design = label->GetDesign();
  }
  FillDataFieldsTree(*fTree, fDataFieldList, nullptr, false, nullptr, design, {});
  // The refill has created new nodes, so the search is applied again, and before the isHidden
  // check below, which depends on it.
  if (!fSearch->text().trimmed().isEmpty()) ApplyDataFieldsFilter(*fTree, fSearch->text());
  // The keys are positions in the rebuilt list: another field may sit at the same position.
  // A field that is gone leaves its group selected.
  QTreeWidgetItem* node = fNodeID != kNoNodeKey ? FindNodeByKey(*fTree, fNodeID) : nullptr;
  if (!node && fParentNodeID != kNoNodeKey) node = FindNodeByKey(*fTree, fParentNodeID);
  // A node hidden by the search is not made current. Its keys stay remembered, so a later refill
  // can still select it unless another node has been remembered by then.
  if (node && !node->isHidden()) {
    fTree->setCurrentItem(node);
    fTree->scrollToItem(node);
  }
  fFilling = false;
}

std::vector<TFieldProps*> TDesignerDataFieldTree::GetAllFieldsFromImportSettingsOrPrintData(
    bool forceToUsePrintData) const {
  return kp::GetAllFieldsFromImportSettingsOrPrintData(fSource, forceToUsePrintData);
}

void TDesignerDataFieldTree::RememberDataFieldNode(QTreeWidgetItem* node) {
  if (!node) return;
  const int key = NodeKey(node);
  // Covers field nodes and the custom entry (-1001), which are stored together with their group;
  // anything else is a group. Field 3 under group 1002 stores 1002 and 3, while group 1002 itself
  // stores 1002 and kNoNodeKey.
  if (key < 1000) {
    fParentNodeID = node->parent() ? NodeKey(node->parent()) : kNoNodeKey;
    fNodeID = key;
  } else {
    fParentNodeID = key;
    fNodeID = kNoNodeKey;
  }
}

TFieldProps* TDesignerDataFieldTree::FieldFromMimeData(const QMimeData* data) const {
  int index = -1;
  QString name;
  if (!ReadDataFieldMimeData(data, index, name)) return nullptr;
  if (index < 0 || index >= static_cast<int>(fDataFieldList.size())) return nullptr;
  TFieldProps* field = fDataFieldList[index];
  // A refill during the drag can put another field at the same index. Comparing the name as well
  // rejects the drag then, instead of returning the wrong field.
  return field->TemplateVarName() == name ? field : nullptr;
}

TFieldProps* TDesignerDataFieldTree::CurrentField() const {
  const int key = NodeKey(fTree->currentItem());
  if (!IsFieldNodeKey(key) || key >= static_cast<int>(fDataFieldList.size())) return nullptr;
  return fDataFieldList[key];
}

QMimeData* TDesignerDataFieldTree::DragData(QTreeWidgetItem* node) const {
  const int key = NodeKey(node);
  if (!IsFieldNodeKey(key) || key >= static_cast<int>(fDataFieldList.size())) return nullptr;
  return CreateDataFieldMimeData(key, fDataFieldList[key]->TemplateVarName());
}

void TDesignerDataFieldTree::Search(const QString& text) { ApplyDataFieldsFilter(*fTree, text); }

void TDesignerDataFieldTree::ShowHelp() {
  ShowQuestion(QString(), fHelp->toolTip(), QString(), dbYes, 0, 0, dtInfo);
}

// A press selects the node under the mouse first, so that a drag starts from it.
bool TDesignerDataFieldTree::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fTree->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (QTreeWidgetItem* node = fTree->itemAt(mouse->position().toPoint())) {
      fTree->setCurrentItem(node);
      fTree->setFocus(Qt::MouseFocusReason);
      // Pressing the node that is already current emits no currentItemChanged, so the keys are
      // stored directly. This matters after a refill that made a node current without remembering
      // it.
      RememberDataFieldNode(node);
    }
  }
  // The press is passed on, so the tree still does its own handling and can start the drag.
  return QWidget::eventFilter(watched, event);
}

}  // namespace kp

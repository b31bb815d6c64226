/*
 * Runs the modal choice of a data field. The constructor fills the tree together with
 * fDataFieldList, and a field node's key is its index in that list, so the two may only be changed
 * together. While the dialog is open, the OK button follows the tree's current node, and double
 * click and Enter pass the same check. After the modal run TakeChoice turns the dialog's result
 * and the current node into the field for the caller, so it must run while the dialog still
 * exists.
 */
#include "gui/designer/fieldtree/DataFieldSelect.h"

#include "gui/designer/fieldtree/DataFieldsTree.h"
#include "gui/designer/fieldtree/DataFieldsTreeWidget.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/data/FieldProps.h"
#include "model/settings/UsageInfo.h"
#include "gui/shell/DialogParent.h"
#include "gui/shell/FormPlacement.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kp {

namespace {

const QString kPlacementName = QStringLiteral("DataFieldSelect\\");

}  // namespace

TDataFieldSelect::TDataFieldSelect(TFieldProps* fieldProperties, TTemplateVarTypeSet kinds,
                                   TVisualDesign* design,
                                   const std::vector<TFieldProps*>* sourceFields, QWidget* parent)
    : QDialog(parent), fFieldProperties(fieldProperties) {
  setWindowTitle(LangConst("cMsg501"));
  setMinimumSize(1000, 500);
  fSearch = new QLineEdit(this);
  fSearch->setObjectName(QStringLiteral("bedGridSearch"));
  fSearch->setClearButtonEnabled(true);
  auto* tree = new TDataFieldsTreeWidget(this);
  tree->setObjectName(QStringLiteral("tvDataFields"));
  tree->setDragDropMode(QAbstractItemView::NoDragDrop);
  fTree = tree;
  auto* buttons = new QDialogButtonBox(this);
  fOk = buttons->addButton(QDialogButtonBox::Ok);
  fOk->setObjectName(QStringLiteral("btnOK"));
  fOk->setDefault(true);
  fCancel = buttons->addButton(QDialogButtonBox::Cancel);
  fCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fSearch);
  layout->addWidget(fTree, 1);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(fSearch, &QLineEdit::textChanged, this, &TDataFieldSelect::Search);
  connect(fTree, &QTreeWidget::currentItemChanged, this, [this] { UpdateOkButton(); });
  connect(fTree, &QTreeWidget::itemDoubleClicked, this, [this] { AcceptIfSelectable(); });
  // The dialog has to see Enter before the tree does; eventFilter handles it.
  fTree->installEventFilter(this);

  // The tree's signals are blocked during the fill, so the connection to currentItemChanged does
  // not report the initial selection, and the button is set by hand afterwards.
  FillDataFieldsTree(*fTree, fDataFieldList, fFieldProperties, true, sourceFields, design, kinds);
  UpdateOkButton();
}

TDataFieldSelect::~TDataFieldSelect() = default;

// The dialog is gone when this returns, but the chosen field is not: it belongs to its owner or,
// for a typed name, to customField. Exceptions end here in the log and do not reach the caller.
QString TDataFieldSelect::Execute(TFieldProps*& fieldProperties, TTemplateVarTypeSet kinds,
                                  TVisualDesign* design,
                                  const std::vector<TFieldProps*>* sourceFields,
                                  std::unique_ptr<TFieldProps>& customField) {
  QString result;
  try {
    TDataFieldSelect dialog(fieldProperties, kinds, design, sourceFields,
                            WindowFromHandle(GetDialogParentHandle()));
    RestoreFormPlacement(dialog, kPlacementName);
    const int dialogResult = dialog.exec();
    // Saved before the result is looked at, so a cancelled dialog keeps its new place and size
    // too.
    SaveFormPlacement(dialog, kPlacementName);
    result = dialog.TakeChoice(dialogResult, fieldProperties, customField);
  } catch (...) {
    AddToLog(QStringLiteral("TDataFieldSelect.Execute error. ") + CurrentExceptionMessage(),
             lmtError);
  }
  return result;
}

// Leaves fieldProperties as it came in on cancelling and when the current node is neither a field
// nor the entry for a typed name, for example a group.
QString TDataFieldSelect::TakeChoice(int dialogResult, TFieldProps*& fieldProperties,
                                     std::unique_ptr<TFieldProps>& customField) {
  if (dialogResult != QDialog::Accepted) return kOperationCanceledByUser;
  const int key = NodeKey(fTree->currentItem());
  if (key == kCustomFieldNodeKey) {
    QString name;
    if (ShowInputQuestion(QString(), name, GetLangConst(QStringLiteral("cMsg601")), dbYesCancel, 0,
                          0, dtNoIcon) != mrOk)
      return kOperationCanceledByUser;
    name = name.trimmed();
    // A name of blanks only counts as cancelling, so no field without a name is made.
    if (name.isEmpty()) return kOperationCanceledByUser;
    customField = std::make_unique<TFieldProps>();
    customField->SetTemplateVarName(name);
    // This pointer refers into customField; the caller must keep that object for as long as it
    // uses the field.
    fieldProperties = customField.get();
  } else if (IsFieldNodeKey(key) && key < static_cast<int>(fDataFieldList.size())) {
    fieldProperties = fDataFieldList[key];
  }
  return QString();
}

void TDataFieldSelect::Search(const QString& text) {
  ApplyDataFieldsFilter(*fTree, text);
  UpdateOkButton();
}

// A node hidden by the search does not count, even if it is still the current one.
bool TDataFieldSelect::IsCurrentSelectable() const {
  QTreeWidgetItem* node = fTree->currentItem();
  return node && !node->isHidden() && IsSelectableNodeKey(NodeKey(node));
}

void TDataFieldSelect::UpdateOkButton() { fOk->setEnabled(IsCurrentSelectable()); }

void TDataFieldSelect::AcceptIfSelectable() {
  if (IsCurrentSelectable()) accept();
}

void TDataFieldSelect::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // With the focus in the tree instead of the search box, the arrow keys and Enter work on the
  // nodes at once.
  fTree->setFocus();
  UpdateOkButton();
  RegisterUsage(QStringLiteral("parameterSelectForm::show"));
}

void TDataFieldSelect::done(int result) {
  // QDialog's accept and reject both end in done, so the closing is registered here for either
  // result.
  RegisterUsage(QStringLiteral("parameterSelectForm::close"));
  QDialog::done(result);
}

void TDataFieldSelect::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) UpdateOkButton();
  QDialog::changeEvent(event);
}

// Enter in the tree chooses the node like OK, and only a selectable one.
bool TDataFieldSelect::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fTree && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      AcceptIfSelectable();
      // Stops the key here even when the node cannot be chosen; otherwise the tree or the dialog's
      // default button could act on it as well. Enter in the search box does not pass through this
      // branch.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kp

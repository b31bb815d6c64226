/*
 * Edits the actions of one print server trigger: a list on top, and below it a form with the
 * settings of the selected action. A row's position in the list is the action's index in the
 * trigger's Actions, so whatever changes the order or the number of actions refills the list at
 * once. Edits in the form are written straight into the trigger, and OnModified is called when
 * they really changed it. While the page itself fills its widgets, paused_ keeps their signals
 * from storing anything. The trigger is not owned and must stay alive until SetTrigger replaces
 * it.
 */
#include "gui/printservermanager/TriggerActionsPage.h"

#include "gui/formula/FormulaDesigner.h"
#include "gui/importsettings/pages/PageWidgets.h"
#include "gui/printservermanager/EncodingBox.h"
#include "gui/printservermanager/PathChoice.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "gui/shell/DialogParent.h"
#include "model/data/FieldTypes.h"
#include "printserver/config/PrintServerTrigger.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kp {

// Holds back the widgets' handlers for the length of a scope. It counts instead of setting a flag,
// so an inner pause that ends does not release an outer one. Without it, filling the form for
// another action would fire a change signal after the first field, and the previous action's
// remaining values would be stored into the new one.
struct TTriggerActionsPage::TPause {
  explicit TPause(TTriggerActionsPage& page) : page_(page) { ++page_.paused_; }
  ~TPause() { --page_.paused_; }
  TTriggerActionsPage& page_;
};

namespace {

// A path edit with its "Select a file" button, which opens the file-open dialog.
QWidget* PathRow(QLineEdit* edit, const QString& buttonName, QWidget* owner) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout makes the row the edit's parent, and ShowActionProperties relies on this when it
  // finds the form row through edPath_->parentWidget().
  layout->addWidget(edit, 1);
  auto* button = new QPushButton(QStringLiteral("Select a file"));
  button->setObjectName(buttonName);
  layout->addWidget(button);
  // With the owner as context, the connection ends when the owner is destroyed.
  QObject::connect(button, &QPushButton::clicked, owner,
                   [edit, owner] { SelectFileIntoEdit(edit, owner); });
  return row;
}

}  // namespace

TTriggerActionsPage::TTriggerActionsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tsTriggerActions"));
  // The default condition editor is the formula designer. As a replaceable function it can be
  // exchanged without touching EditCondition; it returns whether the formula was accepted and
  // changes the text in place.
  ConditionEditor = [](QString& formula, TDataRec* variables, QWidget*) {
    return TFormulaDesigner::Execute(formula, variables, nullptr);
  };
  auto* root = new QVBoxLayout(this);

  auto* listRow = new QHBoxLayout;
  lvActions_ = new QTreeWidget;
  lvActions_->setObjectName(QStringLiteral("lvActions"));
  lvActions_->setRootIsDecorated(false);
  lvActions_->setHeaderLabels(
      {QStringLiteral("Name"), QStringLiteral("ID"), QStringLiteral("Type")});
  lvActions_->header()->setStretchLastSection(true);
  lvActions_->setColumnWidth(0, 260);
  lvActions_->setColumnWidth(1, 50);
  lvActions_->setMaximumHeight(120);
  listRow->addWidget(lvActions_, 1);
  auto* buttons = new QVBoxLayout;
  // Adds each button to the column as it is created, so the order of the calls below is the order
  // on screen.
  const auto button = [&](const char* name, const QString& caption, const QString& tip,
                          QStyle::StandardPixmap icon) {
    auto* b = new QPushButton(style()->standardIcon(icon), caption);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    buttons->addWidget(b);
    return b;
  };
  btnAddAction_ = button("btnAddAction", QStringLiteral("Add"), QStringLiteral("Add action"),
                         QStyle::SP_FileIcon);
  btnDeleteAction_ = button("btnDeleteAction", QStringLiteral("Delete"),
                            QStringLiteral("Delete action"), QStyle::SP_TrashIcon);
  btnActionUp_ = button("btnActionUp", QString(), QStringLiteral("Move up"), QStyle::SP_ArrowUp);
  btnActionDown_ =
      button("btnActionDown", QString(), QStringLiteral("Move down"), QStyle::SP_ArrowDown);
  buttons->addStretch(1);
  listRow->addLayout(buttons);
  root->addLayout(listRow);

  pnlAction_ = new QWidget;
  pnlAction_->setObjectName(QStringLiteral("pnlAction"));
  actionForm_ = new QFormLayout(pnlAction_);
  edActionName_ = new QLineEdit;
  edActionName_->setObjectName(QStringLiteral("edActionName"));
  actionForm_->addRow(QStringLiteral("Name:"), edActionName_);
  chbActionEnabled_ = new QCheckBox(QStringLiteral("Enabled"));
  chbActionEnabled_->setObjectName(QStringLiteral("chbActionEnabled"));
  actionForm_->addRow(chbActionEnabled_);
  chbActionIgnoreFailure_ = new QCheckBox(QStringLiteral("Ignore failure"));
  chbActionIgnoreFailure_->setObjectName(QStringLiteral("chbActionIgnoreFailure"));
  actionForm_->addRow(chbActionIgnoreFailure_);
  memoActionDescr_ = new QPlainTextEdit;
  memoActionDescr_->setObjectName(QStringLiteral("memoActionDescr"));
  memoActionDescr_->setMaximumHeight(50);
  actionForm_->addRow(QStringLiteral("Description:"), memoActionDescr_);
  btnActionCondition_ = new QPushButton;
  btnActionCondition_->setObjectName(QStringLiteral("btnActionCondition"));
  auto* conditionRow = new QHBoxLayout;
  conditionRow->addWidget(btnActionCondition_);
  conditionRow->addStretch(1);
  actionForm_->addRow(QStringLiteral("Execution condition:"), conditionRow);
  cboxOperationType_ = new QComboBox;
  cboxOperationType_->setObjectName(QStringLiteral("cboxFileOperationAction_OperationType"));
  // The order must match the values of TFileOperation, because the index is cast to that type and
  // back: index 0, "Delete file", is stored as the value 0. A new operation needs its entry at the
  // same position, before foNone.
  cboxOperationType_->addItems(
      {"Delete file", "Empty file", "Create file", "Append to file", "Rewrite file", "Copy file"});
  actionForm_->addRow(QStringLiteral("Operation type:"), cboxOperationType_);
  edPath_ = new QLineEdit;
  edPath_->setObjectName(QStringLiteral("edFileOperationAction_Path"));
  actionForm_->addRow(QStringLiteral("File:"),
                      PathRow(edPath_, QStringLiteral("btnFileOperationAction_Path"), this));
  cboxEncoding_ = NewEncodingBox();
  cboxEncoding_->setObjectName(QStringLiteral("cboxFileOperationAction_Encoding"));
  actionForm_->addRow(QStringLiteral("File encoding:"), EncodingRow(cboxEncoding_));
  edPathTo_ = new QLineEdit;
  edPathTo_->setObjectName(QStringLiteral("edFileOperationAction_PathTo"));
  // The row widget is kept because only this row depends on the chosen operation; the other file
  // rows depend on the action's type alone.
  pathToRow_ = PathRow(edPathTo_, QStringLiteral("btnFileOperationAction_PathTo"), this);
  actionForm_->addRow(QStringLiteral("Target file:"), pathToRow_);
  memoContent_ = new QPlainTextEdit;
  memoContent_->setObjectName(QStringLiteral("memoFileOperationAction_Content"));
  memoContent_->setMinimumHeight(60);
  actionForm_->addRow(QStringLiteral("Content:"), memoContent_);

  auto* scroll = new QScrollArea;
  // Lets the panel follow the width of the scroll area instead of keeping its own size.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(pnlAction_);
  root->addWidget(scroll, 1);

  connect(btnAddAction_, &QPushButton::clicked, this, [this] { AddAction(); });
  connect(btnDeleteAction_, &QPushButton::clicked, this, [this] { DeleteAction(); });
  connect(btnActionUp_, &QPushButton::clicked, this, [this] { MoveAction(-1); });
  connect(btnActionDown_, &QPushButton::clicked, this, [this] { MoveAction(1); });
  connect(btnActionCondition_, &QPushButton::clicked, this, [this] { EditCondition(); });
  // Clearing and refilling the list also changes the current item. Those changes are skipped here,
  // as FillActionList updates the form and the buttons itself once the list is complete.
  connect(lvActions_, &QTreeWidget::currentItemChanged, this, [this] {
    if (paused_) return;
    ShowActionProperties();
    UpdateButtons();
  });
  const auto store = [this] { StoreActionProperties(); };
  // The name in the list follows each keystroke without a refill, which would select the row anew
  // and reset the form under the cursor.
  connect(edActionName_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (QTreeWidgetItem* item = lvActions_->currentItem(); item && !paused_) item->setText(0, text);
    StoreActionProperties();
  });
  for (QCheckBox* box : {chbActionEnabled_, chbActionIgnoreFailure_})
    connect(box, &QCheckBox::toggled, this, store);
  for (QPlainTextEdit* memo : {memoActionDescr_, memoContent_})
    connect(memo, &QPlainTextEdit::textChanged, this, store);
  // Unlike textEdited, textChanged also reports text set by code, so a path that was not typed is
  // stored too.
  for (QLineEdit* edit : {edPath_, edPathTo_}) connect(edit, &QLineEdit::textChanged, this, store);
  connect(cboxOperationType_, &QComboBox::currentIndexChanged, this, store);
  connect(cboxEncoding_, &QComboBox::currentTextChanged, this, store);
  // Brings the page into its empty state, which needs every widget to exist: no rows, a hidden
  // form and all buttons disabled.
  SetTrigger(nullptr);
}

void TTriggerActionsPage::SetTrigger(TPrintServerTrigger* trigger) {
  trigger_ = trigger;
  FillActionList(0);
}

// Gives null without a trigger, without a selected row, or when the row has no matching action.
// The pointer is valid only until that action is erased from the trigger.
TPrintServerTriggerAction* TTriggerActionsPage::GetCurrentAction() const {
  if (!trigger_) return nullptr;
  const int index =
      lvActions_->currentItem() ? lvActions_->indexOfTopLevelItem(lvActions_->currentItem()) : -1;
  if (index < 0 || index >= int(trigger_->Actions.size())) return nullptr;
  return trigger_->Actions[size_t(index)].get();
}

// Rebuilds all rows from the trigger and selects the given one. An index outside the list, such as
// 0 for a trigger without actions, selects nothing, and the form is then hidden.
void TTriggerActionsPage::FillActionList(int select) {
  {
    const TPause pause(*this);
    lvActions_->clear();
    if (trigger_) {
      // The ID shown is just the position counted from 1, so it is renumbered by every refill: the
      // second action moved up becomes 1.
      int id = 0;
      for (const auto& action : trigger_->Actions)
        lvActions_->addTopLevelItem(
            new QTreeWidgetItem({action->Name, QString::number(++id),
                                 TPrintServerTriggerAction::TypeToStr(action->ActionType, true)}));
    }
    if (select >= 0 && select < lvActions_->topLevelItemCount())
      lvActions_->setCurrentItem(lvActions_->topLevelItem(select));
  }
  ShowActionProperties();
  UpdateButtons();
}

// With three actions, the first row allows only Down (0 < 2), the middle one both, and the last
// only Up (2 < 2 fails). A single action cannot be moved.
void TTriggerActionsPage::UpdateButtons() {
  const int count = lvActions_->topLevelItemCount();
  const int index =
      lvActions_->currentItem() ? lvActions_->indexOfTopLevelItem(lvActions_->currentItem()) : -1;
  btnAddAction_->setEnabled(trigger_ != nullptr);
  btnDeleteAction_->setEnabled(count > 0);
  btnActionUp_->setEnabled(count >= 2 && index > 0);
  btnActionDown_->setEnabled(count >= 2 && index >= 0 && index < count - 1);
}

void TTriggerActionsPage::ShowActionProperties() {
  const TPrintServerTriggerAction* action = GetCurrentAction();
  pnlAction_->setVisible(action != nullptr);
  if (!action) return;
  // Lasts to the end of the method, so the operation rows are updated under the pause as well.
  const TPause pause(*this);
  edActionName_->setText(action->Name);
  memoActionDescr_->setPlainText(action->Description);
  chbActionEnabled_->setChecked(action->Enabled);
  chbActionIgnoreFailure_->setChecked(action->IgnoreFailure);
  UpdateConditionButton(action->Condition);
  const auto* file = dynamic_cast<const TPrintServerTriggerAction_FileOperation*>(action);
  // A form row is addressed by the widget that was added to it. The path and the encoding sit
  // inside row widgets, so their parents are passed, not the fields themselves. Hiding a row hides
  // its label too.
  for (QWidget* field : {static_cast<QWidget*>(cboxOperationType_), edPath_->parentWidget(),
                         cboxEncoding_->parentWidget(), static_cast<QWidget*>(memoContent_)})
    actionForm_->setRowVisible(field, file != nullptr);
  if (file) {
    FillEncodingBox(cboxEncoding_);
    // A new action has no operation chosen.
    cboxOperationType_->setCurrentIndex(file->Operation < foNone ? int(file->Operation) : -1);
    edPath_->setText(file->Path);
    cboxEncoding_->setEditText(EncodingBoxText(file->Encoding));
    memoContent_->setPlainText(file->Content);
    edPathTo_->setText(file->PathTo);
  }
  UpdateOperationRows();
}

// Kept apart from ShowActionProperties because the operation can change while the same action
// stays selected. The target file is shown only for copying; its text stays in the edit and is
// still stored when the row is hidden.
void TTriggerActionsPage::UpdateOperationRows() {
  const auto* file =
      dynamic_cast<const TPrintServerTriggerAction_FileOperation*>(GetCurrentAction());
  actionForm_->setRowVisible(pathToRow_, file && file->Operation == foCopyFile);
  // The settings box takes its new height at once.
  actionForm_->activate();
  pnlAction_->updateGeometry();
}

// Any changed field stores the whole form, so every field must already show this action's values.
// The condition is not among them: EditCondition writes it directly.
void TTriggerActionsPage::StoreActionProperties() {
  if (paused_) return;
  TPrintServerTriggerAction* action = GetCurrentAction();
  if (!action) return;
  // The copy is taken before the first assignment. Comparing against it keeps a signal that
  // changed nothing in the trigger from reporting a modification.
  const std::unique_ptr<TPrintServerTrigger> before = trigger_->Clone();
  action->Name = edActionName_->text();
  action->Description = memoActionDescr_->toPlainText();
  action->Enabled = chbActionEnabled_->isChecked();
  action->IgnoreFailure = chbActionIgnoreFailure_->isChecked();
  if (auto* file = dynamic_cast<TPrintServerTriggerAction_FileOperation*>(action)) {
    const int operation = cboxOperationType_->currentIndex();
    // No selection is index -1, which is stored as foNone; ShowActionProperties turns foNone back
    // into -1.
    file->Operation = operation >= 0 ? TFileOperation(operation) : foNone;
    file->Path = edPath_->text();
    file->Encoding = StrToEncoding(cboxEncoding_->currentText());
    file->Content = memoContent_->toPlainText();
    file->PathTo = edPathTo_->text();
  }
  if (trigger_->IsDifferent(*before)) Modified();
  // Runs even when nothing was modified, and after the operation is stored, since the row's
  // visibility is read from the action and not from the box.
  UpdateOperationRows();
}

void TTriggerActionsPage::UpdateConditionButton(const QString& condition) {
  // Must come first: the icon below is chosen by the button's hasContent property, which has to
  // reflect this condition.
  UpdateContentButton(*btnActionCondition_, condition, ctFormula);
  btnActionCondition_->setIcon(style()->standardIcon(
      btnActionCondition_->property("hasContent").toBool() ? QStyle::SP_FileDialogDetailedView
                                                           : QStyle::SP_FileDialogNewFolder));
}

void TTriggerActionsPage::EditCondition() {
  TPrintServerTriggerAction* action = GetCurrentAction();
  if (!action) return;
  // The editor works on a copy, so a cancelled edit leaves the action as it was. An accepted but
  // unchanged formula is not reported as a modification either.
  QString condition = action->Condition;
  if (ConditionEditor && ConditionEditor(condition, &trigger_->Variables, this) &&
      condition != action->Condition) {
    action->Condition = condition;
    Modified();
  }
  UpdateConditionButton(action->Condition);
}

void TTriggerActionsPage::AddAction() {
  if (!trigger_) return;
  int chosen = 0;
  // The list offers file operations as its only type, so index 0 is the one valid choice; any
  // other answer leaves the trigger untouched.
  if (ShowSelectQuestion(LangConst("cMsg105"), QString(),
                         {TPrintServerTriggerAction::TypeToStr(patFileOperation, true)}, chosen,
                         dbYesCancel, 0, 0, dtNoIcon, {}, {}, HandleOfWindow(this)) != mrOk ||
      chosen != 0)
    return;
  std::unique_ptr<TPrintServerTriggerAction> action =
      TPrintServerTriggerAction::CreateByType(patFileOperation);
  action->Enabled = true;
  // The name is made before the action joins the trigger, so the action's own name cannot count as
  // taken.
  action->Name = trigger_->MakeUniqueActionName(patFileOperation);
  trigger_->Actions.push_back(std::move(action));
  // Selects the new action, which is the last one: with three actions after adding, this is row 2.
  FillActionList(int(trigger_->Actions.size()) - 1);
  Modified();
}

void TTriggerActionsPage::DeleteAction() {
  // A current action also proves that the selected row is a valid index, which the erase below
  // depends on.
  if (!trigger_ || !GetCurrentAction()) return;
  trigger_->Actions.erase(trigger_->Actions.begin() +
                          lvActions_->indexOfTopLevelItem(lvActions_->currentItem()));
  // Until this refill the list has one row more than the trigger has actions. The first remaining
  // action is selected; after the last one is deleted, nothing is, and the form disappears.
  FillActionList(0);
  Modified();
}

// The step is -1 for up and 1 for down. Row 2 moved up goes to 1, while row 0 moved up would give
// -1 and is left alone.
void TTriggerActionsPage::MoveAction(int step) {
  if (!trigger_ || !GetCurrentAction()) return;
  const int index = lvActions_->indexOfTopLevelItem(lvActions_->currentItem());
  const int to = index + step;
  if (to < 0 || to >= int(trigger_->Actions.size())) return;
  // Only the owning pointers change places, so the action objects stay where they are in memory.
  std::swap(trigger_->Actions[size_t(index)], trigger_->Actions[size_t(to)]);
  // The selection follows the moved action, so repeated clicks carry the same action further.
  FillActionList(to);
  Modified();
}

// The callback is optional; without one, the changes are still in the trigger but nobody is told.
void TTriggerActionsPage::Modified() {
  if (OnModified) OnModified();
}

}  // namespace kp

// The Actions page of a trigger in the print server's configuration editor: the list of the
// actions that the trigger runs after an event (name, position, kind) with add, delete and move,
// and the editor of the selected action with its execution condition and file operation.
#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace kp {

class TDataRec;
class TPrintServerTrigger;
class TPrintServerTriggerAction;

class TTriggerActionsPage : public QWidget {
 public:
  explicit TTriggerActionsPage(QWidget* parent = nullptr);

  // Shows the trigger's actions, the first one selected; none empties the page. Not owned.
  void SetTrigger(TPrintServerTrigger* trigger);
  // The action at the list's selected position, none when there is none.
  TPrintServerTriggerAction* GetCurrentAction() const;

  // The page's commands, as its buttons run them.
  void AddAction();
  void DeleteAction();
  void MoveAction(int step);  // -1 up, +1 down
  void EditCondition();

  // Called after every change of the trigger's actions.
  std::function<void()> OnModified;
  // Edits the condition formula (with its "#formula#" marker) over the trigger's variables;
  // true on OK. The formula designer unless replaced.
  std::function<bool(QString& formula, TDataRec* variables, QWidget* parent)> ConditionEditor;

 private:
  struct TPause;

  void FillActionList(int select);
  void UpdateButtons();
  void ShowActionProperties();
  void StoreActionProperties();
  void UpdateConditionButton(const QString& condition);
  void UpdateOperationRows();
  void Modified();

  TPrintServerTrigger* trigger_ = nullptr;
  int paused_ = 0;  // fills of controls from data run while above zero

  QTreeWidget* lvActions_ = nullptr;
  QPushButton* btnAddAction_ = nullptr;
  QPushButton* btnDeleteAction_ = nullptr;
  QPushButton* btnActionUp_ = nullptr;
  QPushButton* btnActionDown_ = nullptr;
  QWidget* pnlAction_ = nullptr;
  QFormLayout* actionForm_ = nullptr;
  QLineEdit* edActionName_ = nullptr;
  QCheckBox* chbActionEnabled_ = nullptr;
  QCheckBox* chbActionIgnoreFailure_ = nullptr;
  QPlainTextEdit* memoActionDescr_ = nullptr;
  QPushButton* btnActionCondition_ = nullptr;
  QComboBox* cboxOperationType_ = nullptr;
  QLineEdit* edPath_ = nullptr;
  QComboBox* cboxEncoding_ = nullptr;
  QWidget* pathToRow_ = nullptr;
  QLineEdit* edPathTo_ = nullptr;
  QPlainTextEdit* memoContent_ = nullptr;
};

}  // namespace kp

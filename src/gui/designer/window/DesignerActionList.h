// A set of the designer window's commands whose shortcuts answer only while the set is active,
// so that one key (Ctrl+C, Delete) reaches only the area the user works in.
#pragma once

#include <QKeySequence>
#include <QList>

#include <vector>

class QAction;

namespace kp {

class TDesignerActionList {
 public:
  // The action keeps its shortcut in a property; an inactive list takes it off.
  void Add(QAction* action);
  // Gives an action of the list several shortcuts, kept as Add keeps one.
  void SetShortcuts(QAction* action, const QList<QKeySequence>& shortcuts);
  void SetActive(bool value);
  bool Active() const { return active_; }
  const std::vector<QAction*>& Actions() const { return actions_; }

 private:
  std::vector<QAction*> actions_;
  bool active_ = true;
};

}  // namespace kp

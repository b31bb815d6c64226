/*
 * Stores each action's shortcuts in a dynamic property of the action itself, so that SetActive can
 * clear the live ones and later restore them.
 */
#include "gui/designer/window/DesignerActionList.h"

#include <QAction>
#include <QKeySequence>
#include <QVariant>

namespace kp {

namespace {

const char* const kShortcutProperty = "kpShortcut";

}  // namespace

void TDesignerActionList::Add(QAction* action) {
  // Must come before the clearing below, or an empty list would be stored.
  action->setProperty(kShortcutProperty, QVariant::fromValue(action->shortcuts()));
  if (!active_) action->setShortcut(QKeySequence());
  actions_.push_back(action);
}

void TDesignerActionList::SetShortcuts(QAction* action, const QList<QKeySequence>& shortcuts) {
  action->setProperty(kShortcutProperty, QVariant::fromValue(shortcuts));
  // While inactive only the stored copy changes; SetActive(true) later applies it.
  action->setShortcuts(active_ ? shortcuts : QList<QKeySequence>());
}

void TDesignerActionList::SetActive(bool value) {
  active_ = value;
  for (QAction* action : actions_)
    action->setShortcuts(value ? action->property(kShortcutProperty).value<QList<QKeySequence>>()
                               : QList<QKeySequence>());
}

}  // namespace kp

#include "gui/designer/window/DesignerActionList.h"

#include <QAction>
#include <QKeySequence>
#include <QVariant>

namespace kp {

namespace {

const char* const kShortcutProperty = "kpShortcut";

}  // namespace

void TDesignerActionList::Add(QAction* action) {
  action->setProperty(kShortcutProperty, QVariant::fromValue(action->shortcut()));
  if (!active_) action->setShortcut(QKeySequence());
  actions_.push_back(action);
}

void TDesignerActionList::SetActive(bool value) {
  active_ = value;
  for (QAction* action : actions_)
    action->setShortcut(value ? action->property(kShortcutProperty).value<QKeySequence>()
                              : QKeySequence());
}

}  // namespace kp

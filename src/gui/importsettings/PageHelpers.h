// What the pages of the import settings window share: the small help button beside a control
// (a click shows its hint in the program's message dialog) and the handle of the window that
// parents their dialogs and progress.
#pragma once

#include "foundation/UserInteraction.h"

#include <QString>

class QToolButton;
class QWidget;

namespace kp {

// A "?" button whose tool tip and message are the hint; the hint may change later through
// SetHelpHint.
QToolButton* NewHintButton(const QString& objectName, const QString& hint, QWidget* parent);
void SetHelpHint(QToolButton& button, const QString& hint);

// The handle of the top-level window that holds the widget; 0 for none.
TWindowHandle WindowHandleOf(QWidget* widget);

}  // namespace kp

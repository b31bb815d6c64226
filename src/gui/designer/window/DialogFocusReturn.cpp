#include "gui/designer/window/DialogFocusReturn.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace kp {

namespace {

bool IsDialogWindow(const QWidget& widget) {
  return widget.isWindow() &&
         (widget.windowType() == Qt::Dialog || qobject_cast<const QDialog*>(&widget));
}

}  // namespace

TDialogFocusReturn::TDialogFocusReturn(QObject* parent) : QObject(parent) {
  qApp->installEventFilter(this);
}

TDialogFocusReturn::~TDialogFocusReturn() { qApp->removeEventFilter(this); }

bool TDialogFocusReturn::eventFilter(QObject* watched, QEvent* event) {
  // A window hidden or shown by the window system (minimised, restored) keeps its focus.
  if (!watched->isWidgetType() || event->spontaneous()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (event->type() == QEvent::Show && IsDialogWindow(*widget))
    DialogShown(*widget);
  else if (event->type() == QEvent::Hide && widget->isWindow())
    DialogHidden(*widget);
  return false;
}

void TDialogFocusReturn::DialogShown(QWidget& dialog) {
  std::erase_if(open_, [&dialog](const TOpenDialog& open) {
    return open.Dialog.isNull() || open.Dialog == &dialog;
  });
  // The dialog is not active yet: the focus is still where the user was. Without one (the
  // program's window was not active) the focus its owner window keeps.
  QWidget* focus = QApplication::focusWidget();
  if (!focus && dialog.parentWidget()) focus = dialog.parentWidget()->window()->focusWidget();
  if (!focus || focus->window() == &dialog) return;
  open_.push_back({&dialog, focus->window()});
}

void TDialogFocusReturn::DialogHidden(QWidget& dialog) {
  const auto it = std::find_if(open_.begin(), open_.end(), [&dialog](const TOpenDialog& open) {
    return open.Dialog == &dialog;
  });
  if (it == open_.end()) return;
  const QPointer<QWidget> window = it->WindowBefore;
  open_.erase(it);
  if (!window) return;
  // Once the caller of the dialog has run on: the window it came from is active again and gives
  // the focus to the widget that had it there, or to the one the caller chose since. A window
  // hidden meanwhile (the program ends) stays hidden; another window shown and active stays so.
  QTimer::singleShot(0, window, [window] {
    if (!window || !window->isVisible() || window->isMinimized()) return;
    if (const QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return;
    if (QApplication::activePopupWidget()) return;
    window->activateWindow();
  });
}

}  // namespace kp

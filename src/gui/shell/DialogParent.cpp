/*
 * Finds the owner window for dialogs and places windows over it, passing windows as handles in
 * which 0 means no owner.
 */
#include "gui/shell/DialogParent.h"

#include "gui/shell/ShellContext.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kp {

QWidget* WindowFromHandle(TWindowHandle handle) {
  if (handle == 0) return nullptr;
  QWidget* widget = QWidget::find(static_cast<WId>(handle));
  return widget ? widget->window() : nullptr;
}

TWindowHandle HandleOfWindow(QWidget* widget) {
  if (!widget) return 0;
  // winId creates the native window if there is none yet, so this call can have that side effect.
  return static_cast<TWindowHandle>(widget->window()->winId());
}

TWindowHandle GetDialogParentHandle() {
  // An installed lookup has the last word, even when it answers 0.
  if (const TDialogParentLookup& lookup = ShellContext().DialogParentLookup) return lookup();
  // Widget windows exist just under a QApplication.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  QWidget* active = QApplication::activeWindow();
  if (active && active->isVisible() && !active->isModal()) return HandleOfWindow(active);
  return 0;
}

void CenterWindowOverParent(QWidget* window, TWindowHandle parent) {
  if (!window) return;
  QRect area;
  if (parent == 0) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    area = screen->availableGeometry();
  } else {
    const QWidget* owner = WindowFromHandle(parent);
    if (!owner) return;
    area = owner->frameGeometry();
  }
  // Frame sizes include the title bar. An 800-pixel-wide owner at left 100 puts a 300-pixel window
  // at (800 - 300) / 2 + 100 = 350.
  const QSize size = window->frameGeometry().size();
  // Integer division truncates as the owner's rectangle is in whole pixels.
  window->move((area.width() - size.width()) / 2 + area.left(),
               (area.height() - size.height()) / 2 + area.top());
}

}  // namespace kp

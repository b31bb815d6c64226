// Helpers for driving the message dialog in widget tests.
#pragma once

#include "gui/shell/frmQ.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kp {

// Runs `action` on the modal dialog as soon as it is open; a dialog the action leaves open
// is then cancelled, so that a failing test never hangs.
inline void WhenModal(std::function<void(TfrmQ&)> action) {
  auto* poll = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [poll, clock, action] {
    auto* dialog = dynamic_cast<TfrmQ*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (clock->elapsed() > 5000) {
        ADD_FAILURE() << "no modal dialog appeared";
        poll->stop();
        poll->deleteLater();
      }
      return;
    }
    poll->stop();
    poll->deleteLater();
    QPointer<TfrmQ> guard(dialog);
    action(*dialog);
    if (guard && guard->isVisible()) guard->reject();
  });
  poll->start(5);
}

// The open modeless dialog, if any.
inline TfrmQ* OpenModelessDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = dynamic_cast<TfrmQ*>(widget); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

inline void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &press);
}

// The widget that has the keyboard focus in the dialog, or the dialog itself.
inline QWidget* FocusOf(TfrmQ& dialog) {
  return dialog.focusWidget() ? dialog.focusWidget() : &dialog;
}

}  // namespace kp

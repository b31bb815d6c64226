// The Shift+F5 key watch.
#include "gui/script/ScriptKeyWatch.h"

#include "scripthost/ScriptRunState.h"

#include <QApplication>
#include <QKeyEvent>

namespace kp {

// Without an application nothing is created, so a later call can still install the watch; qApp
// owns it as its parent.
void TScriptKeyWatch::Install() {
  static TScriptKeyWatch* watch = nullptr;
  if (watch != nullptr || qApp == nullptr) return;
  watch = new TScriptKeyWatch(qApp);
  qApp->installEventFilter(watch);
}

bool TScriptKeyWatch::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool down = type != QEvent::KeyRelease;
    // Auto-repeat sends releases while F5 is still held, so those must not clear the flag.
    if (key->key() == Qt::Key_F5 && !(type == QEvent::KeyRelease && key->isAutoRepeat()))
      f5Down_ = down;
    // For the Shift key itself the event type tells its state; for other keys the modifiers do,
    // which also corrects a Shift change that was missed.
    if (key->key() == Qt::Key_Shift)
      shiftDown_ = down;
    else
      shiftDown_ = key->modifiers().testFlag(Qt::ShiftModifier);
    SetShiftAndF5HeldDown(f5Down_ && shiftDown_);
  } else if (type == QEvent::ApplicationDeactivate) {
    // Keys released in another program are never seen here.
    f5Down_ = shiftDown_ = false;
    SetShiftAndF5HeldDown(false);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kp

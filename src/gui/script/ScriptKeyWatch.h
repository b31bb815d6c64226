// Watches the program's keyboard events for Shift and F5 held down together, which stops a
// test run of a script (the engines read it through ShiftAndF5HeldDown).
#pragma once

#include <QObject>

namespace kp {

class TScriptKeyWatch : public QObject {
 public:
  // Installed on the application once; later calls do nothing.
  static void Install();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit TScriptKeyWatch(QObject* parent) : QObject(parent) {}
  bool f5Down_ = false;
  bool shiftDown_ = false;
};

}  // namespace kp

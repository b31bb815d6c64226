// The start-up splash as the progress window sees it: while a splash is showing, progress
// reports go to it. Whoever makes the splash installs it in the shell context.
#pragma once

#include <QRect>
#include <QString>

namespace kp {

class ISplashHook {
 public:
  virtual ~ISplashHook() = default;

  virtual bool IsFormShowing() const = 0;
  // Frame of the splash window in screen coordinates.
  virtual QRect Geometry() const = 0;
  // Shows "title:\ntxt" (or txt alone without a title); dontChangeTitle keeps the stored title.
  virtual void Execute(const QString& txt, const QString& txtTitle, bool dontChangeTitle) = 0;
  virtual void IncPos(int by) = 0;
  virtual void SetPos(int nowPos) = 0;
  virtual void SetMaxMinPos(int maxPos, int minPos, bool setPosToMin) = 0;
  // Back to the first text the splash showed, bar at its minimum.
  virtual void ShowFirstText() = 0;
};

// The splash of the shell context (ShellContext.h), or null while no splash window exists.
ISplashHook* Splash();
// True when a splash is registered and showing.
bool SplashIsShowing();

}  // namespace kp

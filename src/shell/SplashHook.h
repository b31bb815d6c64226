// The start-up splash as the progress window sees it: while a splash is showing, progress
// reports go to it. The shell registers its splash here when it creates it.
#pragma once

#include <QRect>
#include <QString>

#include <memory>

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

// The registered splash, or null while no splash window exists.
ISplashHook* Splash();
// Registers the splash (null when it is freed).
void SetSplash(std::unique_ptr<ISplashHook> splash);
// True when a splash is registered and showing.
bool SplashIsShowing();

}  // namespace kp

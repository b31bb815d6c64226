// The program's own screen cursors, kept by number beside Qt's cursor shapes: windows ask for a
// cursor by its number and get a Qt shape or one of the pictures drawn here.
#pragma once

#include <QCursor>
#include <QPixmap>
#include <QPoint>

namespace kp {

// Numbers of the pictures drawn here; lower numbers are Qt::CursorShape values.
enum TScreenCursor : int {
  crHandGrab = 52,
  crHandPoint = 53,
  crCrossHair1 = 54,
  crCrossHair2 = 55,
  crCrossHair3 = 56,
  crCrossHairLink = 57,
  crSizeAny = 58,
  crRotate = 59,
};

// The 32 × 32 picture of a cursor of ours with its hot spot; a null pixmap for other numbers.
QPixmap ScreenCursorPicture(int number, QPoint* hotSpot = nullptr);
// The cursor of the number: ours for 52 to 59 (drawn once, main thread only), the Qt shape of
// that value below, the arrow for anything else.
QCursor ScreenCursor(int number);

}  // namespace kp

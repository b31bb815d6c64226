// Text lines of a drawn image: the bounds of the ink of each run of rows that hold some, and
// counts of pixels by colour.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>
#include <vector>

namespace kp::test {

using TPixelTest = std::function<bool(const QColor&)>;

// Grows the rectangle by one pixel at a time, starting from a null QRect, which adds nothing to a
// union. Without ink the result stays null. Ink at (3,5) and (7,6) gives x 3 to 7 and y 5 to 6.
inline QRect InkBoundsOf(const QImage& image, const QRect& area, const TPixelTest& isInk) {
  QRect ink;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (isInk(image.pixelColor(x, y))) ink |= QRect(x, y, 1, 1);
  return ink;
}

inline std::vector<QRect> InkLines(const QImage& image, const TPixelTest& isInk) {
  std::vector<QRect> lines;
  int start = -1;
  // Goes one row past the image, where inked is false, so that a run touching the bottom edge is
  // closed too.
  for (int y = 0; y <= image.height(); ++y) {
    const bool inked =
        y < image.height() && !InkBoundsOf(image, QRect(0, y, image.width(), 1), isInk).isNull();
    if (inked && start < 0) start = y;
    if (!inked && start >= 0) {
      // y is the first row without ink: rows 4 to 6 end at y = 7, height 3.
      lines.push_back(InkBoundsOf(image, QRect(0, start, image.width(), y - start), isInk));
      start = -1;
    }
  }
  return lines;
}

inline int CountPixels(const QImage& image, const QRect& area, const TPixelTest& is) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (is(image.pixelColor(x, y))) ++count;
  return count;
}

// Limits are strict, so a half-blended edge such as (255,128,128) does not count.
inline bool IsReddish(const QColor& c) {
  return c.red() > 150 && c.green() < 110 && c.blue() < 110;
}
inline bool IsBluish(const QColor& c) { return c.blue() > 150 && c.red() < 110 && c.green() < 110; }
inline bool IsGreenish(const QColor& c) {
  return c.green() > 150 && c.red() < 110 && c.blue() < 110;
}

}  // namespace kp::test

// Small records of label drawing: the label turn, the point an element turns about, and the
// unit conversions of the target (millimetres to pixels per axis).
#pragma once

#include "foundation/Geometry.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>

namespace kp {

// The turn of a whole label while its elements are drawn; page drawing fills it for a label
// turned by half a turn, every other caller leaves IsRotate false.
// A point (x, y) of the label's drawing is scaled by Scale, turned by Angle about the drawing's
// origin (positive clockwise on the page), then moved by (ShiftX, ShiftY).
struct TLabelRotateData {
  TLabelRotateData() = default;
  TLabelRotateData(bool isRotate, float scale, float angle, float shiftX, float shiftY)
      : IsRotate(isRotate), Scale(scale), Angle(angle), ShiftX(shiftX), ShiftY(shiftY) {}

  bool IsRotate = false;  // false: the other fields have no effect
  float Scale = 1;
  float Angle = 0;   // degrees
  float ShiftX = 0;  // pixels of the label's drawing
  float ShiftY = 0;
};

enum TRotateElementPoint : std::uint8_t { repCenter, repLeftTop };

// Horizontal and vertical resolution of a drawing target, dots per inch.
using TDpi = QPointF;

inline double MmToPixelsX(double mm, const TDpi& dpi) { return MmToPixels(mm, dpi.x()); }
inline double MmToPixelsY(double mm, const TDpi& dpi) { return MmToPixels(mm, dpi.y()); }

// True when all four edges are 0 (the "no rectangle given" value of the geometry calls).
inline bool IsZeroRect(const QRectF& r) {
  return r.left() == 0 && r.top() == 0 && r.right() == 0 && r.bottom() == 0;
}

// A rectangle from its four edges.
inline QRectF RectFromEdges(double left, double top, double right, double bottom) {
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

}  // namespace kp

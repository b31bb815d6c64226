/*
 * Computes rectangles, angles and unit conversions for coordinates whose y grows downward. Angles
 * are clockwise degrees at the interface; DegToRad mirrors them into the counter-clockwise sense
 * that sine and cosine expect.
 */
#include "foundation/Geometry.h"

#include <algorithm>
#include <cmath>

namespace kp {

namespace {
constexpr long double kRadPerDeg = 0.017453292519943295769L;
constexpr long double kDegPerRad = 57.295779513082320877L;
}  // namespace

// Rectangles that merely touch at an edge count as overlapping.
bool RectsOverlap(const TFloatRect& a, const TFloatRect& b) {
  return a.Right >= b.Left && b.Right >= a.Left && a.Bottom >= b.Top && b.Bottom >= a.Top;
}

TFloatRect RectFromPoints(const TFloatPoint& p1, const TFloatPoint& p2) {
  return {std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x), std::max(p1.y, p2.y)};
}

TFloatPoint RotatePoint(const TFloatPoint& p, const TFloatPoint& center, double angle) {
  // For 90 degrees this is -pi/2, so a point right of the centre moves below it: clockwise on the
  // screen.
  const long double a = DegToRad(NormalizeAngle360(angle));
  const long double dx = static_cast<long double>(p.x) - center.x;
  const long double dy = static_cast<long double>(p.y) - center.y;
  const long double x = std::cos(a) * dx + std::sin(a) * dy + center.x;
  const long double y = center.y - (std::sin(a) * dx - std::cos(a) * dy);
  return {static_cast<float>(x), static_cast<float>(y)};
}

double SnapAngle(int tolerance, double angle) {
  // Catches angles just below 360, which the loop would measure as far from 0: with tolerance 5,
  // 357 gives 0.
  if (tolerance >= 360 - angle) return 0;
  for (const double v : {0.0, 90.0, 180.0, 270.0})
    if (std::fabs(angle - v) <= tolerance) return v;
  return angle;
}

double AngleBetweenVectors(const TFloatPoint& center, const TFloatPoint& p1,
                           const TFloatPoint& p2) {
  const long double ux = static_cast<long double>(p1.x) - center.x;
  // Negated so that y grows upward, as the cross product below assumes.
  const long double uy = -(static_cast<long double>(p1.y) - center.y);
  const long double wx = static_cast<long double>(p2.x) - center.x;
  const long double wy = -(static_cast<long double>(p2.y) - center.y);
  const long double lu = std::sqrt(ux * ux + uy * uy);
  const long double lw = std::sqrt(wx * wx + wy * wy);
  if (lu == 0 || lw == 0) return 0;
  // Rounding can push the quotient slightly past 1, where acos gives NaN.
  const long double quotient = std::clamp((ux * wx + uy * wy) / (lu * lw), -1.0L, 1.0L);
  long double theta = std::acos(quotient) * kDegPerRad;
  // acos loses the direction; the sign of the cross product restores it. From right of the centre
  // to below it gives -90, returned as 90.
  if (ux * wy - uy * wx < 0) theta = -theta;
  return ToClockwiseAngle360(static_cast<double>(theta));
}

// floor also lifts negative angles: -90 becomes 270.
double NormalizeAngle360(double angle) { return angle - 360.0 * std::floor(angle / 360.0); }

double ToClockwiseAngle360(double angle) {
  const double r = 360.0 - angle;
  if (r >= 360.0) return r - 360.0;
  if (r < 0) return r + 360.0;
  return r;
}

double ToMathAngle180(double angle) {
  const double r = 360.0 - angle;
  return r > 180.0 ? r - 360.0 : r;
}

double DegToRad(double angle) { return static_cast<double>(ToMathAngle180(angle) * kRadPerDeg); }

double MmToPixels(double millimetres, double dpi) { return millimetres * dpi * kInchesPerMm; }

double PixelsToMm(double pixels, double dpi) { return pixels / kInchesPerMm / dpi; }

}  // namespace kp

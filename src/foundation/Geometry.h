// Plane geometry shared by the designer and the renderer (screen coordinates: y grows downward).
#pragma once

namespace kp {

struct TFloatPoint {
  float x = 0;
  float y = 0;
};

struct TFloatRect {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
};

// Inches per millimetre, the constant as stored (slightly below 1/25.4).
inline constexpr double kInchesPerMm = 0.039370078740157;

bool RectsOverlap(const TFloatRect& a, const TFloatRect& b);
TFloatRect RectFromPoints(const TFloatPoint& p1, const TFloatPoint& p2);
// Angle in degrees, clockwise on the screen.
TFloatPoint RotatePoint(const TFloatPoint& p, const TFloatPoint& center, double angle);
double SnapAngle(int tolerance, double angle);
double AngleBetweenVectors(const TFloatPoint& center, const TFloatPoint& p1, const TFloatPoint& p2);
double NormalizeAngle360(double angle);
double ToClockwiseAngle360(double angle);
double ToMathAngle180(double angle);
double DegToRad(double angle);
double MmToPixels(double millimetres, double dpi);
double PixelsToMm(double pixels, double dpi);

}  // namespace kp

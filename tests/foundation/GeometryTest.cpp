/*
 * Fixes the conventions of the geometry helpers: touching rectangles overlap, angles stay in set
 * ranges, and y grows downward as on a screen. Results that pass through trigonometry or unit
 * conversion are compared with a tolerance.
 */
#include "foundation/Geometry.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

TEST(Geometry, Rectangles) {
  EXPECT_TRUE(RectsOverlap({0, 0, 10, 10}, {10, 0, 20, 10}));   // shared edge
  EXPECT_TRUE(RectsOverlap({0, 0, 10, 10}, {10, 10, 20, 20}));  // shared corner
  EXPECT_FALSE(RectsOverlap({0, 0, 10, 10}, {10.5f, 0, 20, 10}));
  // The corners may come in any order: x values 10 and 2 give Left 2 and Right 10.
  const TFloatRect r = RectFromPoints({10, 5}, {2, 8});
  EXPECT_EQ(r.Left, 2);
  EXPECT_EQ(r.Top, 5);
  EXPECT_EQ(r.Right, 10);
  EXPECT_EQ(r.Bottom, 8);
}

TEST(Geometry, Angles) {
  struct Case {
    double angle, normalized;
  };
  // The range includes 0 but not 360, so -90 becomes 270 and 360 becomes 0.
  for (const auto& c : {Case{-90, 270}, Case{720, 0}, Case{359.5, 359.5}, Case{360, 0}})
    EXPECT_DOUBLE_EQ(NormalizeAngle360(c.angle), c.normalized) << c.angle;

  struct Snap {
    double angle, snapped;
  };
  // Angles within 5 degrees of a multiple of 90 snap to it. 357 is 3 away from 360, which is
  // written as 0; 46 stays, as 45 is no target.
  for (const auto& c : {Snap{357, 0}, Snap{93, 90}, Snap{46, 46}, Snap{4, 0}, Snap{184, 180}})
    EXPECT_DOUBLE_EQ(SnapAngle(5, c.angle), c.snapped) << c.angle;

  EXPECT_DOUBLE_EQ(ToClockwiseAngle360(0), 0);
  EXPECT_DOUBLE_EQ(ToClockwiseAngle360(90), 270);
  EXPECT_DOUBLE_EQ(ToMathAngle180(90), -90);
  // The sign is turned and the result brought into the signed range: -270 + 360 = 90.
  EXPECT_DOUBLE_EQ(ToMathAngle180(270), 90);

  EXPECT_NEAR(AngleBetweenVectors({0, 0}, {1, 0}, {0, 1}), 90, 1e-9);
  EXPECT_NEAR(AngleBetweenVectors({0, 0}, {1, 0}, {0, -1}), 270, 1e-9);
  // A vector of no length has no direction, and the answer is 0.
  EXPECT_EQ(AngleBetweenVectors({0, 0}, {0, 0}, {0, 1}), 0);
  EXPECT_NEAR(AngleBetweenVectors({5, 5}, {6, 5}, {4, 5}), 180, 1e-9);
}

TEST(Geometry, RotationIsClockwiseOnScreen) {
  // The offset (1, 0) turns into (0, 1), which is down on the screen.
  const TFloatPoint p = RotatePoint({11, 20}, {10, 20}, 90);
  EXPECT_NEAR(p.x, 10, 1e-6);
  EXPECT_NEAR(p.y, 21, 1e-6);
  const TFloatPoint q = RotatePoint({11, 20}, {10, 20}, -90);
  EXPECT_NEAR(q.x, 10, 1e-6);
  EXPECT_NEAR(q.y, 19, 1e-6);
}

TEST(Geometry, MillimetresAndPixels) {
  const double px = MmToPixels(25.4, 300);
  // The result lies just below 300, so cutting it to an integer would give 299.
  EXPECT_LT(px, 300);
  EXPECT_NEAR(px, 300, 1e-10);
  EXPECT_NEAR(PixelsToMm(MmToPixels(12.5, 203), 203), 12.5, 1e-12);
}

}  // namespace
}  // namespace kp

/*
 * Turns drawing settings into what Qt needs: whole numbers and colours within their range, hatch
 * and gradient brushes, strokes kept inside an outline, and turned images. The functions share no
 * state beyond the constant pattern table. HatchBrush depends on the painter's transform at the
 * time of the call, so the painter must be set up first. StrokeInside puts the painter back as it
 * was, while SetupGraphicsQuality leaves its hints set for the drawing that follows.
 */
#include "render/GraphicsHelpers.h"

#include "barcode/ZintBarcode.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/SystemUtils.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kp {

namespace {

using TPattern = std::array<quint8, 8>;

// Rows of the 8 × 8 hatch patterns, leftmost pixel in the high bit, by hatch style.
constexpr TPattern kHatchPatterns[] = {
    {0xFF, 0, 0, 0, 0, 0, 0, 0},                       // horizontal
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
    {0x80, 0, 0, 0, 0x08, 0, 0, 0},                    // 5 %
    {0x80, 0, 0x08, 0, 0x80, 0, 0x08, 0},              // 10 %
    {0x88, 0, 0x22, 0, 0x88, 0, 0x22, 0},              // 20 %
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},  // 25 %
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},  // 30 %
    {0xAA, 0x55, 0xAA, 0x15, 0xAA, 0x55, 0xAA, 0x51},  // 40 %
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // 50 %
    {0xEE, 0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55},  // 60 %
    {0xEE, 0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD},  // 70 %
    {0xEE, 0xFF, 0xBB, 0xFF, 0xEE, 0xFF, 0xBB, 0xFF},  // 75 %
    {0xF7, 0xFF, 0x7F, 0xFF, 0xF7, 0xFF, 0x7F, 0xFF},  // 80 %
    {0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF},  // 90 %
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},  // light downward diagonal
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},  // light upward diagonal
    {0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66, 0x33, 0x99},  // dark downward diagonal
    {0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99},  // dark upward diagonal
    {0xC1, 0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83},  // wide downward diagonal
    {0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1},  // wide upward diagonal
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},  // light vertical
    {0xFF, 0, 0, 0, 0xFF, 0, 0, 0},                    // light horizontal
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},  // narrow vertical
    {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0},              // narrow horizontal
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},  // dark vertical
    {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0},              // dark horizontal
    {0, 0, 0x88, 0x44, 0x22, 0x11, 0, 0},              // dashed downward diagonal
    {0, 0, 0x11, 0x22, 0x44, 0x88, 0, 0},              // dashed upward diagonal
    {0xF0, 0, 0, 0, 0x0F, 0, 0, 0},                    // dashed horizontal
    {0x80, 0x80, 0x80, 0x80, 0x08, 0x08, 0x08, 0x08},  // dashed vertical
    {0x80, 0x04, 0x40, 0x02, 0x20, 0x01, 0x10, 0x08},  // small confetti
    {0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D},  // large confetti
    {0x81, 0x42, 0x24, 0x18, 0x81, 0x42, 0x24, 0x18},  // zig zag
    {0x00, 0x18, 0xA4, 0x03, 0x00, 0x18, 0xA4, 0x03},  // wave
    {0x01, 0x02, 0x04, 0x08, 0x18, 0x24, 0x42, 0x81},  // diagonal brick
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},  // horizontal brick
    {0x88, 0x54, 0x22, 0x45, 0x88, 0x14, 0x22, 0x51},  // weave
    {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0xF0, 0xF0, 0xF0},  // plaid
    {0x80, 0, 0x08, 0x10, 0x08, 0, 0x80, 0x01},        // divot
    {0xAA, 0, 0x80, 0, 0x80, 0, 0x80, 0},              // dotted grid
    {0x80, 0, 0x22, 0, 0x08, 0, 0x22, 0},              // dotted diamond
    {0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01},  // shingle
    {0xFF, 0x66, 0xFF, 0x99, 0xFF, 0x66, 0xFF, 0x99},  // trellis
    {0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8},  // sphere
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // small grid
    {0x99, 0x66, 0x66, 0x99, 0x99, 0x66, 0x66, 0x99},  // small checker board
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},  // large checker board
    {0x41, 0x22, 0x14, 0x08, 0x14, 0x22, 0x41, 0x80},  // outlined diamond
    {0x08, 0x1C, 0x3E, 0x7F, 0x3E, 0x1C, 0x08, 0x00},  // solid diamond
};

}  // namespace

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int ClampedRound(double value) { return ClampedTrunc(std::round(value)); }

int ClampedTrunc(double value) {
  // NaN passes through a clamp unchanged and has no defined conversion to int, so it becomes 0
  // here. Infinities and large values end at the limits of int, which a double holds exactly.
  if (std::isnan(value)) return 0;
  constexpr double kLowest = std::numeric_limits<int>::min();
  constexpr double kHighest = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::trunc(value), kLowest, kHighest));
}

int OpacityToAlpha(int opacityPercent) {
  // The fraction is cut, not rounded: 50 percent is 127.5 and gives 127. Percentages below 0 or
  // above 100 end at 0 and 255.
  return std::clamp(static_cast<int>(std::trunc(opacityPercent / 100.0 * 255)), 0, 255);
}

QColor MakeColor(int alpha, TColor color) {
  const TColor rgb = ColorToRGB(color);
  // The low byte of the colour is red and the third is blue, the reverse of the usual RRGGBB
  // notation: 0x0000FF is pure red.
  return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>((rgb >> 16) & 0xFF), std::clamp(alpha, 0, 255));
}

QBrush HatchBrush(TIGPHatchStyle style, const QColor& fore, const QColor& back,
                  const QPainter& painter) {
  // A style past the end of the table falls back to the first pattern instead of reading beyond
  // it.
  const std::size_t index = style < std::size(kHatchPatterns) ? style : 0;
  const TPattern& pattern = kHatchPatterns[index];
  QImage tile(8, 8, QImage::Format_ARGB32);
  // The mask moves right with x: column 0 tests the highest bit of the row and column 7 the
  // lowest. Set bits take the fore colour, the others the back colour.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      tile.setPixelColor(x, y, (pattern[static_cast<std::size_t>(y)] & (0x80 >> x)) ? fore : back);
  QBrush brush(tile);
  // The inverse cancels the painter's own transform, so one tile pixel stays one device pixel at
  // any zoom or rotation. The brush fits only the transform in force now; after a change of
  // transform a new one is needed.
  brush.setTransform(painter.worldTransform().inverted());
  return brush;
}

QBrush LinearGradientBrush(const QRectF& rect, const QColor& color1, const QColor& color2,
                           double angle) {
  const double radians = angle * M_PI / 180.0;
  const QPointF direction(std::cos(radians), std::sin(radians));
  // Half the rectangle's extent along the gradient direction, so that the end colours fall on its
  // outermost edges or corners. For 100 by 50 this is 50 at 0 degrees, 25 at 90 and about 53 at
  // 45. The absolute values keep it positive for directions that point left or up.
  const double half =
      (std::abs(rect.width() * direction.x()) + std::abs(rect.height() * direction.y())) / 2;
  const QPointF centre = rect.center();
  QLinearGradient gradient(centre - direction * half, centre + direction * half);
  gradient.setColorAt(0, color1);
  gradient.setColorAt(1, color2);
  return QBrush(gradient);
}

QBrush PathGradientBrush(const QRectF& rect, const QColor& centre, const QColor& surround) {
  // A unit circle is stretched to the ellipse that fits the rectangle. The corners lie outside it
  // and take the surround colour, since a Qt gradient continues its last colour by default.
  QRadialGradient gradient(QPointF(0, 0), 1);
  gradient.setColorAt(0, centre);
  gradient.setColorAt(1, surround);
  QBrush brush(gradient);
  QTransform transform;
  transform.translate(rect.center().x(), rect.center().y());
  // The lower limit of 0.5 keeps the scale away from zero, so an empty or flat rectangle still
  // gives a transform that can be inverted.
  transform.scale(std::max(rect.width() / 2, 0.5), std::max(rect.height() / 2, 0.5));
  brush.setTransform(transform);
  return brush;
}

bool IsClosedPath(const QPainterPath& path) {
  // An empty path counts as open.
  if (path.elementCount() == 0) return false;
  QPointF start;
  QPointF last;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      // A new figure begins, so the one before it must have returned to its start; one open figure
      // makes the whole path open. The last figure is checked after the loop.
      if (i > 0 && last != start) return false;
      start = e;
    }
    // Curves add their control points as elements too, but the end point comes last, so the
    // comparison sees the right one.
    last = e;
  }
  return last == start;
}

void StrokeInside(QPainter& painter, const QPainterPath& path, const QPen& pen) {
  // An open path has no inside to clip to, so it is stroked centred on its line at the given
  // width.
  if (!IsClosedPath(path)) {
    painter.strokePath(path, pen);
    return;
  }
  // Twice the width, the outer half clipped away.
  QPen inside = pen;
  // A stroke is centred on the path: a pen of 3 becomes 6, of which 3 lie inside and remain.
  inside.setWidthF(pen.widthF() * 2);
  if (pen.style() == Qt::CustomDashLine) {
    QList<qreal> pattern = pen.dashPattern();
    // Qt measures dashes in pen widths, so doubling the width would double their length. At width
    // 3 a dash of 4 is 12 long, and at width 6 it takes 2 to stay 12.
    for (qreal& value : pattern) value /= 2;
    inside.setDashPattern(pattern);
  }
  painter.save();
  // Intersecting keeps a clip that the caller has already set; the save and restore around it
  // confine the change to this stroke.
  painter.setClipPath(path, Qt::IntersectClip);
  painter.strokePath(path, inside);
  painter.restore();
}

void SetupGraphicsQuality(QPainter& painter, bool fast) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  // Fast drawing gives up only the smooth scaling of pictures; edges and text stay antialiased.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, !fast);
}

QImage RotateFlipImage(const QImage& image, int rotateFlipType) {
  // The low two bits count clockwise quarter turns and the third asks for a left-right mirroring
  // after the turn: 5 turns by 90 degrees and then mirrors. The mask drops higher bits, so 8 acts
  // like 0.
  const int type = rotateFlipType & 7;
  QImage result = image;
  // An odd number of quarter turns swaps the width and height of the result.
  if (type % 4 != 0) result = result.transformed(QTransform().rotate(90.0 * (type % 4)));
  if (type >= 4) result = result.mirrored(true, false);
  return result;
}

}  // namespace kp

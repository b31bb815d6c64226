// Colours, brushes, pens and pictures of label drawing on a QPainter, shaped after the drawing
// model the label files were made for (alpha from percentages, hatch patterns in device
// pixels, gradients at an angle, pens drawn inside closed outlines).
#pragma once

#include "foundation/Conversions.h"
#include "foundation/Images.h"
#include "foundation/MemoryMetrics.h"
#include "template/ElementTypes.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace kp {

// A number that comes from outside (a size, a resolution) as an int, rounded to the nearest
// or cut towards zero: NaN gives 0, a value past int's range the end it lies beyond.
int ClampedRound(double value);
int ClampedTrunc(double value);

// Trunc(opacity / 100 × 255): 100 gives 255, 50 gives 127.
int OpacityToAlpha(int opacityPercent);
// The colour (system colours resolved) with the alpha.
QColor MakeColor(int alpha, TColor color);

// An 8 × 8 pattern of the fore colour on the back colour, in device pixels whatever the
// painter's transform.
QBrush HatchBrush(TIGPHatchStyle style, const QColor& fore, const QColor& back,
                  const QPainter& painter);
// From colour 1 to colour 2 across the rectangle at the angle (degrees, clockwise), the
// angle not scaled with the rectangle's sides.
QBrush LinearGradientBrush(const QRectF& rect, const QColor& color1, const QColor& color2,
                           double angle);
// The centre colour in the middle of the rectangle, the surround colour at its edges.
QBrush PathGradientBrush(const QRectF& rect, const QColor& centre, const QColor& surround);

// Strokes the path; a closed outline gets the pen's full width inside it, an open one is
// centred on it. Dash patterns are kept in pixels.
void StrokeInside(QPainter& painter, const QPainterPath& path, const QPen& pen);
// True when every figure of the path ends where it starts.
bool IsClosedPath(const QPainterPath& path);

// Fast: low-quality image scaling; both: anti-aliased shapes and text.
void SetupGraphicsQuality(QPainter& painter, bool fast);

// The picture turned and mirrored by the rotate-flip numbering 0 to 7.
QImage RotateFlipImage(const QImage& image, int rotateFlipType);

}  // namespace kp

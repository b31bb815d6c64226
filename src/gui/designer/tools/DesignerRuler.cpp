/*
 * Draws a ruler whose scale follows the design surface. SetGeometry stores zoom, offset, unit and
 * resolution and asks for a repaint; paintEvent picks a tick spacing from them and places the
 * ticks through PixelOf. RulerOffset turns the label corner's position into the offset that
 * SetGeometry takes, so both must be given the same unit and resolution.
 */
#include "gui/designer/tools/DesignerRuler.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

constexpr double kInchFactor = 0.039370078740157;

double MillimetresPerUnit(TUnitOfLength units) {
  switch (units) {
    case uolInch:
      return 25.4;
    case uolCM:
      return 10;
    default:
      return 1;
  }
}

}  // namespace

// The sign flips because the offset is the value at the ruler's first pixel: a corner 96 pixels in
// at 96 pixels per inch puts -25.4 mm there, which is -1 inch or -2.54 cm.
double RulerOffset(double cornerPosition, int pixelsPerInch, TUnitOfLength units) {
  const double offsetMm = -cornerPosition * 25.4 / std::max(pixelsPerInch, 1);
  if (units == uolInch) return offsetMm * kInchFactor;
  if (units == uolCM) return offsetMm / 10;
  return offsetMm;
}

TDesignerRuler::TDesignerRuler(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), fOrientation(orientation) {
  setObjectName(orientation == Qt::Horizontal ? QStringLiteral("xRuler")
                                              : QStringLiteral("yRuler"));
  if (orientation == Qt::Horizontal)
    setFixedHeight(sizeHint().height());
  else
    setFixedWidth(sizeHint().width());
}

QSize TDesignerRuler::sizeHint() const {
  const int thickness = fontMetrics().height() + 8;
  return fOrientation == Qt::Horizontal ? QSize(100, thickness) : QSize(thickness, 100);
}

void TDesignerRuler::SetGeometry(double scale, double offset, TUnitOfLength units,
                                 int pixelsPerInch) {
  if (scale == fScale && offset == fOffset && units == fUnits && pixelsPerInch == fPPI) return;
  // A zoom or resolution that is not positive is replaced, because PixelsPerUnit multiplies by
  // both and paintEvent divides by the result.
  fScale = scale > 0 ? scale : 1;
  fOffset = offset;
  fUnits = units;
  fPPI = pixelsPerInch > 0 ? pixelsPerInch : 96;
  update();
}

double TDesignerRuler::PixelsPerUnit() const {
  return fScale * fPPI * MillimetresPerUnit(fUnits) / 25.4;
}

double TDesignerRuler::PixelOf(double value) const { return (value - fOffset) * PixelsPerUnit(); }

void TDesignerRuler::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Mid));
  const bool horizontal = fOrientation == Qt::Horizontal;
  const int length = horizontal ? width() : height();
  const int thickness = horizontal ? height() : width();
  if (horizontal)
    painter.drawLine(0, thickness - 1, length, thickness - 1);
  else
    painter.drawLine(thickness - 1, 0, thickness - 1, length);
  const double perUnit = PixelsPerUnit();
  if (perUnit <= 0) return;
  // Labelled ticks at least 50 pixels apart, at 1, 2 or 5 times a power of ten; minor ticks
  // between them when there is room.
  double step = 1;
  // At zoom 1, 96 pixels per inch and millimetres, a unit takes about 3.78 pixels, so wanted is
  // 13.2 and power 10; 10 is too small, so step becomes 20 and minor 20 / 4 = 5.
  const double wanted = 50 / perUnit;
  const double power = std::pow(10.0, std::floor(std::log10(wanted)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= wanted) break;
  }
  const double minor = step / (step / power == 2 ? 4 : 5);
  // Starts on the multiple of minor at or before the edge, so ticks stay on round values while the
  // offset moves.
  const double first = std::floor(fOffset / minor) * minor;
  const double last = fOffset + length / perUnit;
  painter.setPen(palette().color(QPalette::Text));
  QFont font = painter.font();
  font.setPointSizeF(std::max(font.pointSizeF() * 0.8, 6.0));
  painter.setFont(font);
  for (double value = first; value <= last; value += minor) {
    const double pixel = PixelOf(value);
    // The distance to the nearest multiple of step is compared with half a minor step because
    // repeated adding leaves value slightly off.
    const bool major = std::abs(std::remainder(value, step)) < minor / 2;
    const int tick = major ? thickness / 2 : thickness / 5;
    if (horizontal)
      painter.drawLine(QPointF(pixel, thickness - tick), QPointF(pixel, thickness));
    else
      painter.drawLine(QPointF(thickness - tick, pixel), QPointF(thickness, pixel));
    if (!major) continue;
    // The same drift would print a tiny number in place of 0.
    const double shown = std::abs(value) < minor / 2 ? 0 : value;
    const QString text = QString::number(shown, 'g', 6);
    if (horizontal) {
      painter.drawText(QPointF(pixel + 2, painter.fontMetrics().ascent() + 1), text);
    } else {
      painter.save();
      painter.translate(painter.fontMetrics().ascent() + 1, pixel + 2);
      painter.rotate(-90);
      // After the turn the text runs upwards, so it starts its own width lower and ends just below
      // the tick.
      painter.drawText(QPointF(-painter.fontMetrics().horizontalAdvance(text) - 2, 0), text);
      painter.restore();
    }
  }
}

}  // namespace kp

/*
 * Adds the shape of an element to a painter path. Constant records pair the function that adds an
 * outline with, where needed, one that picks the pen factor, and the content object calls through
 * its record. Without an add function the path stays as it was, and without a pen function the
 * factor is 1.
 */
#include "render/ShapeContent.h"

#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QPainterPath>
#include <QRectF>

namespace kp {

namespace {

// Adds lines the way a drawing path of figures does: a line that does not start where the
// figure stands is joined to it, and a new figure begins only when asked for.
class TFigureBuilder {
 public:
  explicit TFigureBuilder(QPainterPath& path) : path_(path) {}
  // Only sets the flag: the move comes with the next line, so a figure without lines leaves
  // nothing in the path.
  void StartFigure() { open_ = false; }
  void AddLine(const QPointF& from, const QPointF& to) {
    if (!open_) {
      path_.moveTo(from);
      open_ = true;
    } else if (path_.currentPosition() != from) {
      path_.lineTo(from);
    }
    path_.lineTo(to);
  }

 private:
  QPainterPath& path_;
  bool open_ = false;
};

// Side i runs from vertex i - 1 to vertex i, and side 0 from the last vertex to the first. The
// full path ignores visibility; otherwise a hidden side ends the figure. The element needs a side
// for each vertex.
void AddPoints(const TVisualLabelElement& element, QPainterPath& path, const QRectF& /*rect*/,
               bool fullPath) {
  const std::vector<QPointF>& vertices = element.Vertices();
  const int n = static_cast<int>(vertices.size());
  TFigureBuilder figures(path);
  if (fullPath) {
    for (int i = 1; i < n; ++i) figures.AddLine(vertices[i - 1], vertices[i]);
    path.closeSubpath();
    return;
  }
  const TLabelElementSides& sides = element.Source()->Sides();
  int visibleCount = 0;
  for (int i = 0; i < n; ++i)
    if (sides.Items(i)->Visible()) ++visibleCount;
  bool newFigure = true;
  for (int i = 0; i < n; ++i) {
    if (!sides.Items(i)->Visible()) {
      newFigure = true;
      continue;
    }
    if (newFigure && visibleCount > 1) {
      figures.StartFigure();
      newFigure = false;
    }
    if (i == 0) {
      figures.AddLine(vertices[n - 1], vertices[0]);
    } else {
      figures.AddLine(vertices[i - 1], vertices[i]);
      // Side 0 was added first; adding it again here gives the last corner a join instead of two
      // loose ends. With side 2 of a square hidden, the figures are 3-0-1 and 2-3-0.
      if (i == n - 1 && sides.Items(0)->Visible()) figures.AddLine(vertices[n - 1], vertices[0]);
    }
  }
}

void AddRoundRectangle(const TVisualLabelElement& element, QPainterPath& path, const QRectF& r,
                       bool) {
  const TLabelElement& s = *element.Source();
  const QPointF radii = TVisualLabelElement::RoundRectRadii(
      s.RoundingPercent(), s.RoundingRatioPercent(), r.width(), r.height());
  path.addRoundedRect(r, radii.x(), radii.y());
}

void AddEllipse(const TVisualLabelElement&, QPainterPath& path, const QRectF& r, bool) {
  // One more pixel each way: a 10 by 6 rectangle gives an 11 by 7 ellipse.
  path.addEllipse(QRectF(r.left(), r.top(), r.width() + 1, r.height() + 1));
}

void AddLine(const TVisualLabelElement&, QPainterPath& path, const QRectF& r, bool) {
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right(), r.top());
}

// Angles turn clockwise on the target, the painter's counter-clockwise.
void AddPie(const TVisualLabelElement& element, QPainterPath& path, const QRectF& r, bool) {
  const TLabelElement& s = *element.Source();
  path.moveTo(r.center());
  // Start 0 and sweep 90 give a quarter from three o'clock down to six; arcTo itself adds the line
  // from the centre to the arc's start.
  path.arcTo(r, -s.StartAngle(), -s.SweepAngle());
  path.closeSubpath();
}

bool FirstSideVisible(const TLabelElement& s) {
  return s.Sides().Count() > 0 && s.Sides().Items(0)->Visible();
}

void AddArc(const TVisualLabelElement& element, QPainterPath& path, const QRectF& r, bool) {
  const TLabelElement& s = *element.Source();
  // Moves without drawing, so no line leads to the arc; a visible first side then closes it with
  // the chord.
  path.arcMoveTo(r, -s.StartAngle());
  path.arcTo(r, -s.StartAngle(), -s.SweepAngle());
  if (FirstSideVisible(s)) path.closeSubpath();
}

double DoubledPen(const TLabelElement&) { return 2; }

// Uses the same test as AddArc: 1 for the arc closed by its chord, 2 for the open one.
double ArcPen(const TLabelElement& s) { return FirstSideVisible(s) ? 1 : 2; }

}  // namespace

const TShapeOutline kPointsOutline{AddPoints, true, true, DoubledPen};
const TShapeOutline kRoundRectangleOutline{AddRoundRectangle, false, true, nullptr};
const TShapeOutline kEllipseOutline{AddEllipse, false, true, nullptr};
const TShapeOutline kLineOutline{AddLine, false, false, nullptr};
const TShapeOutline kPieOutline{AddPie, false, true, nullptr};
const TShapeOutline kArcOutline{AddArc, false, true, ArcPen};
const TShapeOutline kNoOutline{nullptr, false, true, nullptr};

void TShapeContent::AddOutline(const TVisualLabelElement& element, QPainterPath& path,
                               const QRectF& rect, bool fullPath) const {
  if (outline_.Add) outline_.Add(element, path, rect, fullPath);
}

double TShapeContent::BorderPenFactor(const TLabelElement& source) const {
  return outline_.PenFactor ? outline_.PenFactor(source) : 1;
}

}  // namespace kp

// The shape family of element contents: an outline of its own kind with the element's text
// inside; the barcode, form-control and counter contents are shapes through their points.
#pragma once

#include "render/ElementContent.h"

namespace kp {

// How a shape's outline is made and bordered.
struct TShapeOutline {
  // Adds the outline in rect; none adds nothing.
  void (*Add)(const TVisualLabelElement& element, QPainterPath& path, const QRectF& rect,
              bool fullPath) = nullptr;
  bool FromPoints = false;
  bool EnclosesArea = true;
  // The border pen's width over the border width; none: 1.
  double (*PenFactor)(const TLabelElement& source) = nullptr;
};

// The element's vertices joined in order (the sides shown or hidden one by one). Its border is
// drawn at twice its width: the half outside the outline is clipped.
extern const TShapeOutline kPointsOutline;
extern const TShapeOutline kRoundRectangleOutline;
// One pixel wider and higher than the rectangle.
extern const TShapeOutline kEllipseOutline;
// Along the top edge; encloses no area.
extern const TShapeOutline kLineOutline;
// Angles turn clockwise on the target from the start angle over the sweep.
extern const TShapeOutline kPieOutline;
// Closed by its one side when that is shown; without it the border is drawn at twice its width.
extern const TShapeOutline kArcOutline;
extern const TShapeOutline kNoOutline;

class TShapeContent : public TElementContent {
 public:
  explicit TShapeContent(const TShapeOutline& outline) : outline_(outline) {}

  bool OutlineFromPoints() const override { return outline_.FromPoints; }
  void AddOutline(const TVisualLabelElement& element, QPainterPath& path, const QRectF& rect,
                  bool fullPath) const override;
  bool EnclosesArea() const override { return outline_.EnclosesArea; }
  double BorderPenFactor(const TLabelElement& source) const override;

 private:
  TShapeOutline outline_;
};

}  // namespace kp

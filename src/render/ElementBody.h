// The body of an element: the fill of its outline, its background picture, its border, and
// the red error mark; what differs by kind is asked of the element's kind row and content.
#pragma once

class QPainter;
class QPainterPath;

namespace kp {

class TVisualLabelElement;

// Made for one drawing step of one element.
class TElementBody {
 public:
  explicit TElementBody(TVisualLabelElement& element) : element_(element) {}

  // The background, then the border.
  void Draw(QPainter& graphics);
  // The fill and the picture, inside the full outline.
  void DrawBackground(QPainter& graphics);
  void DrawFill(QPainter& graphics, const QPainterPath& path);
  // Along the visible sides; nothing for a kind without a border.
  void DrawBorder(QPainter& graphics);
  // With showText only for an element with errors: the red box with the error text. The
  // element's look is changed for the time of the drawing without a report.
  void DrawError(QPainter& graphics, bool showText);

 private:
  TVisualLabelElement& element_;
};

}  // namespace kp

// The picture of an element: its static picture or SVG markup, or the dynamic one the evaluated
// content names (read once through the program-wide image cache), and its drawing.
#pragma once

#include <QSizeF>
#include <QString>

class QPainter;
class QPainterPath;

namespace kp {

class TVisualLabelElement;

// Made for one step of one element; every element kind may show a picture.
class TImageContent {
 public:
  explicit TImageContent(TVisualLabelElement& element) : element_(element) {}

  // Reads the dynamic picture named by the evaluated content into DynamicLoadingImage.
  void Load();
  // The location text as it is read and used as cache key: an address unchanged, a relative
  // path beside the file the current record was imported from, then made absolute.
  QString ResolveLocation(const QString& location) const;
  // The pixel size SVG markup is drawn at: the picture rectangle × ScaleFactorForImages ×
  // the image output's resolution over the drawing resolution.
  QSizeF TargetSize() const;
  // The picture fitted, aligned and turned inside the outline (a placeholder where one is
  // expected but missing).
  void Draw(QPainter& graphics, const QPainterPath& path);

 private:
  void LoadFromLocation(const QString& location);

  TVisualLabelElement& element_;
};

}  // namespace kp

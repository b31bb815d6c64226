// The rulers above and left of the design surface, in millimetres, inches or centimetres,
// following the zoom and the label's position on the surface.
#pragma once

#include "model/settings/UnitOfLength.h"

#include <QWidget>

namespace kp {

class TDesignerRuler : public QWidget {
 public:
  TDesignerRuler(Qt::Orientation orientation, QWidget* parent = nullptr);

  // Scale: the surface's zoom; Offset: the ruler's value at its first pixel, in its unit; the
  // resolution of the surface's pixels.
  double Scale() const { return fScale; }
  double Offset() const { return fOffset; }
  TUnitOfLength Units() const { return fUnits; }
  void SetGeometry(double scale, double offset, TUnitOfLength units, int pixelsPerInch);
  // The pixel of a ruler value (in its unit).
  double PixelOf(double value) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double PixelsPerUnit() const;

  Qt::Orientation fOrientation;
  double fScale = 1;
  double fOffset = 0;
  TUnitOfLength fUnits = uolMM;
  int fPPI = 96;
};

// The ruler offset for a label corner at cornerPixels / zoom (the surface's
// LabelLeftTopCornerPosition) on a surface of that resolution, in the unit.
double RulerOffset(double cornerPosition, int pixelsPerInch, TUnitOfLength units);

}  // namespace kp

// The small picture of a label sheet's layout that the stock layout picker, the stock layout
// editor and the label properties show.
#pragma once

#include "foundation/Conversions.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPaintDevice;

namespace kp {

// Lengths in millimetres; labelCount is across (x) and down (y).
struct TStockLayoutPreviewData {
  QPointF PageSize;
  float MarginLeft = 0;
  float MarginTop = 0;
  float MarginRight = 0;
  float MarginBottom = 0;
  QPointF LabelSize;
  QPointF LabelRadius;
  QPointF Gaps;
  int LabelCountX = 0;
  int LabelCountY = 0;
  bool Landscape = false;
  bool AutoPlacement = false;
};

// Clears the device's area of targetSize pixels with the background colour and draws the sheet
// fitted and centred in it with its labels; a page of width or height 0 leaves only the
// background. Failures end the drawing silently. sheetRect, when given, receives the sheet's
// pixel rectangle (left, top, width, height).
void DrawStockLayoutPreview(QPaintDevice& canvas, const QSizeF& targetSize, TColor backgroundColor,
                            const TStockLayoutPreviewData& layout, QRectF* sheetRect = nullptr);

}  // namespace kp

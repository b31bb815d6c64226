// A page of placed labels made ready to paint: on the job's thread every label of the page is
// prepared (its content evaluated, laid out at the surface's resolution), so that painting
// touches only the page's own label copies and may run on any thread.
#pragma once

#include "render/RenderTypes.h"

#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;

namespace kp {

class TVisualLabel;

struct TPreparedCell {
  TVisualLabel* Label = nullptr;  // the page's, not owned
  QRectF Rect;
  QPointF TemplateOffset;
  QPointF PageOffset;
  TLabelRotateData Turn;
  // The label's drawing switches for this cell: a label shown in several cells (skipped and
  // empty cells) is drawn differently in each.
  bool DrawLabelBorder = false;
  bool DrawBackgroundColor = false;
  bool DrawEmpty = false;
  bool IsTransparentDrawEmpty = false;
  bool IsDrawImagesAsGDI = false;
};

class TPreparedPage {
 public:
  // Paints the cells in order. Never raises: failures are logged. Two prepared pages may be
  // painted at once on different threads; one page is painted by one thread at a time.
  void Paint(QPainter& graphics) const;
  // Logs the exception being handled as a failure to prepare or paint a cell.
  static void LogDrawingFailure(bool detailedLog);

  std::vector<TPreparedCell> Cells;
  bool IsPreview = false;
  bool DetailedLog = false;
};

}  // namespace kp

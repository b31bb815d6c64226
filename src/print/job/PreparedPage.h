// A page of placed labels made ready to paint: on the job's thread every label of the page is
// placed in its cell, and either prepared there (its content evaluated, laid out at the
// surface's resolution) or, when nothing it evaluates reaches past its own copy, left to be
// prepared as it is painted; painting touches only the page's own label copies and may run on
// any thread.
#pragma once

#include "render/RenderTypes.h"

#include <QPointF>
#include <QRectF>

#include <vector>

class QPainter;

namespace kp {

class TPlacedLabel;
class TVisualLabel;

struct TPreparedCell {
  TVisualLabel* Label = nullptr;  // the page's, not owned
  // Without Label: the placed label whose copy the painting makes (the page's, not owned).
  TPlacedLabel* Placed = nullptr;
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
  // The label is prepared for print at PrepareDpi, for a printer of PrinterDpi, as this cell
  // (its first on the page) is painted, on the painting thread.
  bool PrepareOnPaint = false;
  TDpi PrepareDpi;
  float PrinterDpi = 0;
};

class TPreparedPage {
 public:
  // Paints the cells in order. Never raises: failures are logged. Two prepared pages may be
  // painted at once on different threads; one page is painted by one thread at a time.
  void Paint(QPainter& graphics) const;
  // Logs the exception being handled as a failure to prepare or paint a cell.
  static void LogDrawingFailure(bool detailedLog);
  // The page's labels give their copies up (TPlacedLabel::Release), on the painting thread, for
  // a caller that paints the page once; the job's own release then finds nothing left to do.
  void ReleaseLabels();

  std::vector<TPreparedCell> Cells;
  std::vector<TPlacedLabel*> Placed;  // the page's labels, not owned
  bool IsPreview = false;
  bool DetailedLog = false;
};

}  // namespace kp

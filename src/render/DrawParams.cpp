/*
 * Converts margins and gaps from millimetres to device pixels, copies metrics between targets and
 * tests whether one label fills the page. DpiX and DpiY must be set before the margins or gaps,
 * since the pixel values are computed at once and do not follow a later change of resolution.
 */
#include "render/DrawParams.h"

#include "foundation/Geometry.h"
#include "render/PrintTargetSettings.h"

#include <cmath>

namespace kp {

void TDrawParams::Assign(const TDrawParams& source, bool rotated) {
  // This also covers a rotated self-assignment, where exchanging the fields one by one would read
  // values already overwritten.
  if (&source == this) return;
  GapPx = source.GapPx;
  LabelCount = source.LabelCount;
  LabelSizePx = source.LabelSizePx;
  LabelRadiusPx = source.LabelRadiusPx;
  DpiX = source.DpiX;
  DpiY = source.DpiY;
  PrintableWidth = rotated ? source.PrintableHeight : source.PrintableWidth;
  PrintableHeight = rotated ? source.PrintableWidth : source.PrintableHeight;
  PageWidth = rotated ? source.PageHeight : source.PageWidth;
  PageHeight = rotated ? source.PageWidth : source.PageHeight;
  PhysicalOffsetX = rotated ? source.PhysicalOffsetY : source.PhysicalOffsetX;
  PhysicalOffsetY = rotated ? source.PhysicalOffsetX : source.PhysicalOffsetY;
  MarginsPx = source.MarginsPx;
  MarginsMM = source.MarginsMM;
  NonPrintableMargins = source.NonPrintableMargins;
}

void TDrawParams::SetMargins(const TRectF& marginsMM, bool landscape) {
  // Landscape exchanges left with top and right with bottom: 10, 20, 30, 40 (left, top, right,
  // bottom) becomes 20, 10, 40, 30.
  MarginsMM = landscape ? TRectF{marginsMM.Top, marginsMM.Left, marginsMM.Bottom, marginsMM.Right}
                        : marginsMM;
  const auto x = [this](float mm) { return static_cast<float>(mm * DpiX * kInchesPerMm); };
  const auto y = [this](float mm) { return static_cast<float>(mm * DpiY * kInchesPerMm); };
  MarginsPx = {x(MarginsMM.Left), y(MarginsMM.Top), x(MarginsMM.Right), y(MarginsMM.Bottom)};
}

void TDrawParams::SetGaps(const TPointF& gapMM, bool landscape) {
  const TPointF gap = landscape ? TPointF{gapMM.Y, gapMM.X} : gapMM;
  GapPx = {static_cast<float>(gap.X * DpiX * kInchesPerMm),
           static_cast<float>(gap.Y * DpiY * kInchesPerMm)};
}

bool TDrawParams::IsOneLabelPerPage() const {
  // Rules out a division by zero below. With a page 1000 pixels wide, a label of 980 passes (ratio
  // 1.02) and one of 960 fails (1.04).
  if (LabelSizePx.X == 0 || LabelSizePx.Y == 0) return false;
  if (std::abs(PageWidth / LabelSizePx.X - 1) > 0.03) return false;
  if (std::abs(PageHeight / LabelSizePx.Y - 1) > 0.03) return false;
  if (LabelCount.X != 1 || LabelCount.Y != 1) return false;
  if (MarginsPx.Left != 0 || MarginsPx.Top != 0 || MarginsPx.Right != 0 || MarginsPx.Bottom != 0)
    return false;
  return PrintSettings == nullptr ||
         (PrintSettings->PrintOffsetLeft == 0 && PrintSettings->PrintOffsetTop == 0);
}

}  // namespace kp

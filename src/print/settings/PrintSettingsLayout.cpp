// The label layout arithmetic of the print settings: labels across and down, gaps, the label
// size that fills the page, and margins from the printer's non-printable area.
#include "print/settings/PrintSettings.h"

#include "foundation/Geometry.h"
#include "render/VisualLabel.h"
#include "template/Design.h"

#include <cmath>

namespace kp {

namespace {

constexpr int kMaxLabelsAcross = 99;

// The first n from 1 whose n labels and n - 1 gaps need more than the width, less one; 0 when
// even the last n fits.
int CountThatFits(double width, double label, double gap, double tolerance) {
  for (int n = 1; n <= kMaxLabelsAcross; ++n)
    if (width * tolerance < n * label + (n - 1) * gap) return n - 1;
  return 0;
}

struct TPrintableSize {
  float width;
  float height;
};

TPrintableSize PrintableSize(const TDrawParams& params) {
  return {params.PageWidth - params.MarginsPx.Left - params.MarginsPx.Right,
          params.PageHeight - params.MarginsPx.Top - params.MarginsPx.Bottom};
}

}  // namespace

TPointF TPrintSettings::GetLabelCount(const TDrawParams& drawParams,
                                      bool calcPrintAreaAndTemplateSizeAspectRatios) const {
  const TPrintableSize printable = PrintableSize(drawParams);
  if (calcPrintAreaAndTemplateSizeAspectRatios) {
    const TPointF& label = drawParams.LabelSizePx;
    return {printable.width > 0 ? printable.height / printable.width : 0,
            label.X > 0 ? label.Y / label.X : 0};
  }
  return {static_cast<float>(
              CountThatFits(printable.width, drawParams.LabelSizePx.X, drawParams.GapPx.X, 1)),
          static_cast<float>(
              CountThatFits(printable.height, drawParams.LabelSizePx.Y, drawParams.GapPx.Y, 1))};
}

TPointF TPrintSettings::SetAutoLabelLayout(bool setGaps) {
  const double width = static_cast<double>(PageSize.X) - PageMargins.Left - PageMargins.Right;
  const double height = static_cast<double>(PageSize.Y) - PageMargins.Top - PageMargins.Bottom;
  if (!setGaps) {
    // A row may need a millionth more than the printable width.
    const int across = CountThatFits(width, LabelSizeX, Layout_Gap.X, 1.000001);
    const int down = CountThatFits(height, LabelSizeY, Layout_Gap.Y, 1.000001);
    Layout_Count = {across, down};
    return {static_cast<float>(across), static_cast<float>(down)};
  }
  const auto gap = [](double printable, double label, int count, double& result) {
    if (count == 1) return false;
    result = (printable - label * count) / (count - 1);
    return std::isfinite(result);
  };
  double gapX = 0;
  double gapY = 0;
  if (!gap(width, LabelSizeX, Layout_Count.X, gapX) ||
      !gap(height, LabelSizeY, Layout_Count.Y, gapY)) {
    gapX = 0;
    gapY = 0;
  }
  Layout_Gap = {static_cast<float>(gapX), static_cast<float>(gapY)};
  return Layout_Gap;
}

TPointF TPrintSettings::CalcLabelSize(const TDrawParams& drawParams, TPoint labelCount,
                                      bool inMM) const {
  TPointF size = drawParams.LabelSizePx;
  if (labelCount.X > 0 && labelCount.Y > 0) {
    const TPrintableSize printable = PrintableSize(drawParams);
    const double x =
        std::trunc((printable.width - (labelCount.X - 1) * drawParams.GapPx.X) / labelCount.X);
    const double y =
        std::trunc((printable.height - (labelCount.Y - 1) * drawParams.GapPx.Y) / labelCount.Y);
    if (std::isfinite(x) && std::isfinite(y)) size = {static_cast<float>(x), static_cast<float>(y)};
  }
  if (inMM && drawParams.DpiX > 0 && drawParams.DpiY > 0)
    size = {static_cast<float>(size.X * 25.4 / drawParams.DpiX),
            static_cast<float>(size.Y * 25.4 / drawParams.DpiY)};
  return size;
}

TPointF TPrintSettings::GetSizeByPreserveTemplateRatio(float width, float height,
                                                       bool fitToPage) const {
  if (width <= 0 || height <= 0) return {width, height};
  double ratio = 1;
  if (const TLabelPrintSettings* label = CurrentDesignPrintSettings())
    if (label->Height() != 0) ratio = static_cast<double>(label->Width()) / label->Height();
  if (ratio < 1) {
    if (fitToPage && width < height * ratio) return {width, static_cast<float>(width / ratio)};
    return {static_cast<float>(height * ratio), height};
  }
  if (fitToPage && height < width / ratio) return {static_cast<float>(height * ratio), height};
  return {width, static_cast<float>(width / ratio)};
}

bool TPrintSettings::SetMarginsByNonPrintFields(bool orientationIsLandscape) {
  TDrawParams& p = DrawParams;
  const float left = p.PhysicalOffsetX;
  const float right = p.PageWidth - p.PrintableWidth - p.PhysicalOffsetX;
  const float top = p.PhysicalOffsetY;
  const float bottom = p.PageHeight - p.PrintableHeight - p.PhysicalOffsetY;
  p.NonPrintableMargins = {left, top, right, bottom};
  if (!AutoPageMargins) return false;
  if (left > 0 || right > 0 || top > 0 || bottom > 0) {
    // One device pixel more than the printer cannot print.
    const auto mm = [](float pixels, int dpi) {
      return static_cast<float>((pixels + 1) * 25.4 / dpi);
    };
    if (orientationIsLandscape)
      PageMargins = {mm(top, p.DpiY), mm(left, p.DpiX), mm(bottom, p.DpiY), mm(right, p.DpiX)};
    else
      PageMargins = {mm(left, p.DpiX), mm(top, p.DpiY), mm(right, p.DpiX), mm(bottom, p.DpiY)};
    return true;
  }
  PageMargins.Left = 0;
  PageMargins.Top = 0;
  if (PrinterType == printPDF) {
    PageMargins.Right = 5;
    PageMargins.Bottom = 10;
  } else if (PrinterType == printExcel) {
    PageMargins.Right = 50;
    PageMargins.Bottom = 50;
  } else {
    PageMargins.Right = 0;
    PageMargins.Bottom = 0;
  }
  return true;
}

}  // namespace kp

/*
 * Works out how labels sit on the sheet, in two sets of units: the settings hold millimetres,
 * DrawParams holds device pixels. Fill is the main path. It reads the page size, resolution and
 * physical offsets already in DrawParams, so the device metrics have to be there first, and it
 * settles margins and gaps, then the label size, then the counts, each step reading the one
 * before. Check then compares the result with the page and the current design and records codes in
 * ErrorUnitStorage. The other methods answer single questions about counts, gaps or sizes, some of
 * them writing the answer into the settings.
 */
#include "print/settings/PrintSettingsLayout.h"

#include "foundation/Geometry.h"
#include "model/data/DataRec.h"
#include "print/settings/PrintSettings.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <algorithm>
#include <cmath>

namespace kp {

namespace {

constexpr int kMaxLabelsAcross = 99;

// The first n from 1 whose n labels and n - 1 gaps need more than the width, less one; 0 when
// even the last n fits.
int CountThatFits(double width, double label, double gap, double tolerance) {
  // For a width of 210, labels of 60 and gaps of 5, three labels need 190 and four need 255, so
  // the loop stops at n = 4 and returns 3. A label wider than the area stops it at n = 1 and gives
  // 0.
  for (int n = 1; n <= kMaxLabelsAcross; ++n)
    if (width * tolerance < n * label + (n - 1) * gap) return n - 1;
  // Also reached with a label and gap of zero, whose sum never exceeds the width. Callers cannot
  // tell this 0 from that of a label too large to fit.
  return 0;
}

struct TPrintableSize {
  float width;
  float height;
};

// Not clamped: margins wider than the page give a negative size, which callers have to allow for.
TPrintableSize PrintableSize(const TDrawParams& params) {
  return {params.PageWidth - params.MarginsPx.Left - params.MarginsPx.Right,
          params.PageHeight - params.MarginsPx.Top - params.MarginsPx.Bottom};
}

bool DesignsHoldABarcode(const TLabelTemplate& label) {
  for (const TDesign* design : label.Designs()) {
    // Elements of designs of another type do not count, whatever their kind.
    if (design->DesignType() != dtLabel) continue;
    for (const TLabelElement* element : design->Elements())
      if (element->Kind().NeedsTrueSize) return true;
  }
  return false;
}

}  // namespace

float TPrintSettingsLayout::MmToDevicePixels(float mm, int dpi) {
  return static_cast<float>(mm * dpi * kInchesPerMm);
}

TPointF TPrintSettingsLayout::GetLabelCount(const TDrawParams& drawParams,
                                            bool calcPrintAreaAndTemplateSizeAspectRatios) {
  const TPrintableSize printable = PrintableSize(drawParams);
  // The ratio of a side that is zero or negative is reported as 0 instead of being divided by.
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

// Works in millimetres on the settings' own page, without DrawParams or the orientation. With
// setGaps it reads Layout_Count, so the counts have to be set before; without it, the counts are
// stored as found and may be 0.
TPointF TPrintSettingsLayout::SetAutoLabelLayout(bool setGaps) {
  const double width = static_cast<double>(settings_.PageSize.X) - settings_.PageMargins.Left -
                       settings_.PageMargins.Right;
  const double height = static_cast<double>(settings_.PageSize.Y) - settings_.PageMargins.Top -
                        settings_.PageMargins.Bottom;
  if (!setGaps) {
    // A row may need a millionth more than the printable width.
    const int across = CountThatFits(width, settings_.LabelSizeX, settings_.Layout_Gap.X, 1.000001);
    const int down = CountThatFits(height, settings_.LabelSizeY, settings_.Layout_Gap.Y, 1.000001);
    settings_.Layout_Count = {across, down};
    return {static_cast<float>(across), static_cast<float>(down)};
  }
  const auto gap = [](double printable, double label, int count, double& result) {
    // One label has no gap to spread, and count - 1 would divide by zero. Otherwise 200 mm with
    // three labels of 60 leaves 20 for two gaps, 10 each.
    if (count == 1) return false;
    result = (printable - label * count) / (count - 1);
    return std::isfinite(result);
  };
  double gapX = 0;
  double gapY = 0;
  if (!gap(width, settings_.LabelSizeX, settings_.Layout_Count.X, gapX) ||
      !gap(height, settings_.LabelSizeY, settings_.Layout_Count.Y, gapY)) {
    // One side without a usable gap clears both, so a single row of several labels also gets no
    // gap across.
    gapX = 0;
    gapY = 0;
  }
  settings_.Layout_Gap = {static_cast<float>(gapX), static_cast<float>(gapY)};
  return settings_.Layout_Gap;
}

TPointF TPrintSettingsLayout::CalcLabelSize(const TDrawParams& drawParams, TPoint labelCount,
                                            bool inMM) {
  TPointF size = drawParams.LabelSizePx;
  if (labelCount.X > 0 && labelCount.Y > 0) {
    const TPrintableSize printable = PrintableSize(drawParams);
    // Cut down to whole pixels so that the row does not outgrow the area: 1001 pixels, three
    // labels and gaps of 20 leave 961, and each label gets 320.
    const double x =
        std::trunc((printable.width - (labelCount.X - 1) * drawParams.GapPx.X) / labelCount.X);
    const double y =
        std::trunc((printable.height - (labelCount.Y - 1) * drawParams.GapPx.Y) / labelCount.Y);
    if (std::isfinite(x) && std::isfinite(y)) size = {static_cast<float>(x), static_cast<float>(y)};
  }
  // Without a known resolution the size stays in pixels even when millimetres are asked for.
  if (inMM && drawParams.DpiX > 0 && drawParams.DpiY > 0)
    size = {static_cast<float>(size.X * 25.4 / drawParams.DpiX),
            static_cast<float>(size.Y * 25.4 / drawParams.DpiY)};
  return size;
}

TPointF TPrintSettingsLayout::GetSizeByPreserveTemplateRatio(float width, float height,
                                                             bool fitToPage) const {
  if (width <= 0 || height <= 0) return {width, height};
  // Width over height; without a label, or with one of height 0, the result is a square.
  double ratio = 1;
  if (const TLabelPrintSettings* label = settings_.CurrentDesignPrintSettings())
    if (label->Height() != 0) ratio = static_cast<double>(label->Width()) / label->Height();
  if (ratio < 1) {
    // An upright label takes the full height, and its width follows. With a ratio of 0.5, a box of
    // 40 × 100 would need a width of 50, so fitToPage gives 40 × 80, while without it the result
    // is 50 × 100 and wider than the box.
    if (fitToPage && width < height * ratio) return {width, static_cast<float>(width / ratio)};
    return {static_cast<float>(height * ratio), height};
  }
  if (fitToPage && height < width / ratio) return {static_cast<float>(height * ratio), height};
  return {width, static_cast<float>(width / ratio)};
}

bool TPrintSettingsLayout::SetMarginsByNonPrintFields(bool orientationIsLandscape) {
  TDrawParams& p = settings_.DrawParams;
  const float left = p.PhysicalOffsetX;
  const float right = p.PageWidth - p.PrintableWidth - p.PhysicalOffsetX;
  const float top = p.PhysicalOffsetY;
  const float bottom = p.PageHeight - p.PrintableHeight - p.PhysicalOffsetY;
  p.NonPrintableMargins = {left, top, right, bottom};
  if (!settings_.AutoPageMargins) return false;
  // One unprintable side is enough to set all four margins, so a side with none still gets its one
  // extra pixel. An offset of 50 pixels at 600 dpi becomes 51 × 25.4 / 600, about 2.16 mm.
  if (left > 0 || right > 0 || top > 0 || bottom > 0) {
    // One device pixel more than the printer cannot print.
    const auto mm = [](float pixels, int dpi) {
      return static_cast<float>((pixels + 1) * 25.4 / dpi);
    };
    // The settings keep margins for the unturned page, so in landscape the device's top becomes
    // their left and its left their top.
    if (orientationIsLandscape)
      settings_.PageMargins = {mm(top, p.DpiY), mm(left, p.DpiX), mm(bottom, p.DpiY),
                               mm(right, p.DpiX)};
    else
      settings_.PageMargins = {mm(left, p.DpiX), mm(top, p.DpiY), mm(right, p.DpiX),
                               mm(bottom, p.DpiY)};
    return true;
  }
  settings_.PageMargins.Left = 0;
  settings_.PageMargins.Top = 0;
  if (settings_.PrinterType == printPDF) {
    settings_.PageMargins.Right = 5;
    settings_.PageMargins.Bottom = 10;
  } else if (settings_.PrinterType == printExcel) {
    settings_.PageMargins.Right = 50;
    settings_.PageMargins.Bottom = 50;
  } else {
    settings_.PageMargins.Right = 0;
    settings_.PageMargins.Bottom = 0;
  }
  return true;
}

void TPrintSettingsLayout::Fill() {
  TPrintSettings& ps = settings_;
  const TLabelPrintSettings* label = ps.CurrentDesignPrintSettings();
  TDrawParams& p = ps.DrawParams;
  const bool landscape = ps.OrientationIsLandscape();
  // Has to come before SetMargins, since automatic margins replace the PageMargins passed there.
  SetMarginsByNonPrintFields(landscape);
  // A picture of one label is the label itself: the paper's margins would only push the label
  // off it. The settings keep their margins for the other outputs.
  const bool pictureIsTheLabel =
      ps.PrinterType == printImages && ps.SaveAsImages_EachLabelInASeparateImage;
  p.SetMargins(pictureIsTheLabel ? TRectF{} : ps.PageMargins, landscape);
  p.SetGaps(ps.Layout_Gap, landscape);

  // The template's size always wins with this option; otherwise it only fills in a label size that
  // is still 0, and a size set by the user stays.
  if (ps.UsePrintOptionsFromTemplate && label) {
    ps.LabelSizeX = label->Width();
    ps.LabelSizeY = label->Height();
    ps.LabelRadius = {label->HorizontalRadius(), label->VerticalRadius()};
  } else if (ps.LabelSizeX == 0 && label) {
    ps.LabelSizeX = label->Width();
    ps.LabelSizeY = label->Height();
    ps.LabelRadius = {label->HorizontalRadius(), label->VerticalRadius()};
  }
  p.LabelSizePx = {MmToDevicePixels(ps.LabelSizeX, p.DpiX),
                   MmToDevicePixels(ps.LabelSizeY, p.DpiY)};
  p.LabelRadiusPx = {MmToDevicePixels(ps.LabelRadius.X, p.DpiX),
                     MmToDevicePixels(ps.LabelRadius.Y, p.DpiY)};

  // A page under 110 mm on both sides takes a single label. For others the count comes from the
  // pixel margins, gaps and label size set above, and a count of 0 is raised to 1 by the clamp
  // below.
  if (ps.Layout_AutoPlacement) {
    if (ps.PageSize.X < 110 && ps.PageSize.Y < 110) {
      ps.Layout_Count = {1, 1};
    } else {
      const TPointF counts = GetLabelCount(p, false);
      const TPoint device{static_cast<int>(counts.X), static_cast<int>(counts.Y)};
      ps.Layout_Count = landscape ? TPoint{device.Y, device.X} : device;
    }
  }
  // A sheet holds no more labels along a side than a page of cells can be filled with.
  ps.Layout_Count = {std::clamp(ps.Layout_Count.X, 1, TPrintSettings::kMaxLayoutCount),
                     std::clamp(ps.Layout_Count.Y, 1, TPrintSettings::kMaxLayoutCount)};
  // Layout_Count follows the unturned page and LabelCount the device: in landscape, 4 across and 2
  // down on the device are stored as {2, 4} and turned back here.
  p.LabelCount = landscape ? TPoint{ps.Layout_Count.Y, ps.Layout_Count.X} : ps.Layout_Count;

  SetMarginsByNonPrintFields(landscape);
  // Relies on the counts being at least 1 by now: with three across, a start of 5 becomes 3 and a
  // start of 0 becomes 1.
  ps.Layout_StartPrintingWith = {
      std::max(std::min(ps.Layout_StartPrintingWith.X, ps.Layout_Count.X), 1),
      std::max(std::min(ps.Layout_StartPrintingWith.Y, ps.Layout_Count.Y), 1)};
  Check();
}

void TPrintSettingsLayout::Check() {
  TPrintSettings& ps = settings_;
  const TDrawParams& p = ps.DrawParams;
  const TLabelPrintSettings* label = ps.CurrentDesignPrintSettings();
  if (label) {
    if (TPrintSettings::IsSizeEqToAnother(ps.LabelSizeX, label->Width(), 0.002, -1) &&
        TPrintSettings::IsSizeEqToAnother(ps.LabelSizeY, label->Height(), 0.002, -1))
      ps.ErrorUnitStorage.Remove(4);
    else if (DesignsHoldABarcode(*ps.Owner()))
      ps.ErrorUnitStorage.Add(4);
  }
  // Only the leading margin counts, so labels may run into the right or bottom one, and one pixel
  // of excess is allowed for rounding. On a page of 1000 with a margin of 50, three labels of 300
  // with gaps of 30 need 1010 and are reported. Codes 0 to 3 are only added here, not removed as 4
  // and 5 are.
  const auto fit = [&ps](float margin, float page, int count, float label, float gap,
                         std::uint8_t manyCode) {
    if (margin < 0) ps.ErrorUnitStorage.Add(3);
    if (margin >= page)
      ps.ErrorUnitStorage.Add(3);
    else if (page + 1 < margin + count * label + (count - 1) * gap)
      ps.ErrorUnitStorage.Add(count > 1 ? manyCode : 2);
  };
  fit(p.MarginsPx.Left, p.PageWidth, p.LabelCount.X, p.LabelSizePx.X, p.GapPx.X, 0);
  fit(p.MarginsPx.Top, p.PageHeight, p.LabelCount.Y, p.LabelSizePx.Y, p.GapPx.Y, 1);

  const bool landscape = ps.OrientationIsLandscape();
  // The page the settings ask for, in device pixels, against the one the device reports; landscape
  // swaps the sides. At 600 dpi, 210 × 297 mm is about 4961 × 7016. A mismatch on either side
  // records code 5.
  const double wantedWidth =
      (landscape ? ps.PageSize.Y * p.DpiY : ps.PageSize.X * p.DpiX) * kInchesPerMm;
  const double wantedHeight =
      (landscape ? ps.PageSize.X * p.DpiX : ps.PageSize.Y * p.DpiY) * kInchesPerMm;
  if (TPrintSettings::IsSizeEqToAnother(wantedWidth, p.PageWidth, 0.002, 1) &&
      TPrintSettings::IsSizeEqToAnother(wantedHeight, p.PageHeight, 0.002, 1))
    ps.ErrorUnitStorage.Remove(5);
  else
    ps.ErrorUnitStorage.Add(5);
}

}  // namespace kp

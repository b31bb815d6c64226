// The label layout of one print settings: labels across and down, gaps, the label size that
// fills the page, margins from the printer's non-printable area, the layout part of the draw
// parameters and the layout problems recorded in the settings' error units.
#pragma once

#include "render/DrawParams.h"

namespace kp {

class TPrintSettings;

// Works on the settings it is made for; holds nothing of its own.
class TPrintSettingsLayout {
 public:
  explicit TPrintSettingsLayout(TPrintSettings& settings) : settings_(settings) {}

  // A length on the device, whole or not.
  static float MmToDevicePixels(float mm, int dpi);
  // The labels across and down that fit the printable area; with
  // calcPrintAreaAndTemplateSizeAspectRatios the aspect ratios (height / width) of the area and
  // of the label instead.
  static TPointF GetLabelCount(const TDrawParams& drawParams,
                               bool calcPrintAreaAndTemplateSizeAspectRatios);
  // The label size (device pixels, or millimetres with inMM) that fills the printable area
  // with that many labels; the draw parameters' own size for a count of 0.
  static TPointF CalcLabelSize(const TDrawParams& drawParams, TPoint labelCount, bool inMM);

  // The counts that fit the page, or with setGaps the gaps that spread the counted labels
  // over it; into the settings and returned.
  TPointF SetAutoLabelLayout(bool setGaps);
  // The largest size within width × height with the ratio of the current design's label.
  TPointF GetSizeByPreserveTemplateRatio(float width, float height, bool fitToPage) const;
  // The non-printable margins into DrawParams and, with AutoPageMargins, the page margins from
  // them; false when the page margins are not automatic.
  bool SetMarginsByNonPrintFields(bool orientationIsLandscape);
  // After the device metrics: margins, gaps, label size, counts and the start position into
  // DrawParams and the settings, then the checks into ErrorUnitStorage.
  void Fill();

 private:
  void Check();

  TPrintSettings& settings_;
};

}  // namespace kp

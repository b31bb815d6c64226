// Device metrics of a print target: resolution, page, printable area, margins, gaps and the
// label cells in device pixels, as page filling and drawing read them.
#pragma once

#include "template/ElementTypes.h"

namespace kp {

class TPrintTargetSettings;

struct TPointF {
  float X = 0;
  float Y = 0;
  bool operator==(const TPointF&) const = default;
};

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Millimetres become pixels as mm × dpi × kInchesPerMm, pixels become millimetres as
// px / dpi × 25.4. All values are 0 until the print layer fills them.
class TDrawParams {
 public:
  explicit TDrawParams(TPrintTargetSettings* printSettings = nullptr)
      : PrintSettings(printSettings) {}
  // Copies carry the metrics only: the back link stays with the object (none for a new copy).
  TDrawParams(const TDrawParams& source) { Assign(source, false); }
  TDrawParams& operator=(const TDrawParams& source) {
    Assign(source, false);
    return *this;
  }

  // With rotated, the printable size, page size and physical offsets come with X and Y
  // exchanged; gaps, counts, label size, resolutions and margins come as they are.
  void Assign(const TDrawParams& source, bool rotated);
  // Margins of the upright paper in millimetres; landscape turns them onto the device page.
  void SetMargins(const TRectF& marginsMM, bool landscape);
  void SetGaps(const TPointF& gapMM, bool landscape);
  // One label fills the page: sizes within 3 %, one cell, no margins and no print offset.
  bool IsOneLabelPerPage() const;

  TPrintTargetSettings* PrintSettings = nullptr;  // the owning settings; not owned
  int DpiX = 0;
  int DpiY = 0;
  float PrintableWidth = 0;
  float PrintableHeight = 0;
  float PageWidth = 0;
  float PageHeight = 0;
  float PhysicalOffsetX = 0;
  float PhysicalOffsetY = 0;
  TRectF MarginsPx;
  TRectF MarginsMM;
  TRectF NonPrintableMargins;
  TPointF GapPx;
  TPoint LabelCount;
  TPointF LabelSizePx;
  TPointF LabelRadiusPx;
};

}  // namespace kp

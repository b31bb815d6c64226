// The arithmetic of a sheet of labels that the sheet layout page and its windows share: the
// label size that fills a sheet, the sheet turned, and the check that the values make a
// sheet at all.
#pragma once

#include <QString>

namespace kp {

class TUnitOfLengthClass;

// One sheet in one unit of length; counts are labels across (X) and down (Y).
struct TSheetValues {
  double PaperWidth = 0;
  double PaperHeight = 0;
  int CountX = 1;
  int CountY = 1;
  double GapX = 0;
  double GapY = 0;
  double LabelWidth = 0;
  double LabelHeight = 0;
  double RadiusX = 0;
  double RadiusY = 0;
  double MarginLeft = 0;
  double MarginRight = 0;
  double MarginTop = 0;
  double MarginBottom = 0;
};

// The label size that fills the sheet with its counts, margins and gaps (single precision, as
// stored).
void CalcLabelSizeFromSheet(TSheetValues& sheet);
// Portrait to landscape and back: sizes, counts, gaps and radii swap, the margins turn
// (left takes top, top left, bottom right, right bottom).
void RotateSheet(TSheetValues& sheet);
// Empty when the sheet (millimetres) can be printed: no negative gap or margin, paper and label
// sides within the printable limits, and the labels with their gaps within the paper less its
// margins. Otherwise the first problem as the user reads it, lengths in the user's unit.
// withCounts false skips the counts (the printing arranges the labels itself).
QString CheckSheet(const TSheetValues& sheetMm, const TUnitOfLengthClass& unit, bool withCounts);

}  // namespace kp

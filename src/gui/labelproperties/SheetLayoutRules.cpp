/*
 * Computes and checks the measures of a sheet of equal labels held in one TSheetValues, keeping no
 * state between calls. Two functions change the sheet in place; the check only reads it and
 * returns the first refusal it meets. All lengths of a sheet must share one unit, and for the
 * check that unit is the millimetre, since its slack is given in it.
 */
#include "gui/labelproperties/SheetLayoutRules.h"

#include "foundation/LangConst.h"
#include "print/settings/PrintLimits.h"

#include <algorithm>
#include <utility>

namespace kp {

namespace {

// The stored lengths are single precision; a sum of them may miss by that much.
constexpr double kFitTolerance = 1.000001;
// Added after the factor, so that a very small available length still has some slack: 210 mm of
// space accepts up to 210.00121 mm.
constexpr double kFitToleranceMm = 0.001;

double AvailableX(const TSheetValues& s) { return s.PaperWidth - s.MarginLeft - s.MarginRight; }
double AvailableY(const TSheetValues& s) { return s.PaperHeight - s.MarginTop - s.MarginBottom; }

bool Fits(double available, double label, int count, double gap) {
  const double needed = count * label + (count - 1) * gap;
  return needed <= available * kFitTolerance + kFitToleranceMm;
}

}  // namespace

// Takes margins and gaps off the paper and divides the rest: 210 wide, margins of 5, three across
// with gaps of 2.5 give (200 - 5) / 3 = 65. Counts below 1 divide as 1, and the result is not
// clamped, so oversized margins give a negative size.
void CalcLabelSizeFromSheet(TSheetValues& sheet) {
  const int across = std::max(1, sheet.CountX);
  const int down = std::max(1, sheet.CountY);
  sheet.LabelWidth = static_cast<float>((AvailableX(sheet) - (across - 1) * sheet.GapX) / across);
  sheet.LabelHeight = static_cast<float>((AvailableY(sheet) - (down - 1) * sheet.GapY) / down);
}

void RotateSheet(TSheetValues& sheet) {
  std::swap(sheet.PaperWidth, sheet.PaperHeight);
  std::swap(sheet.CountX, sheet.CountY);
  std::swap(sheet.GapX, sheet.GapY);
  std::swap(sheet.LabelWidth, sheet.LabelHeight);
  std::swap(sheet.RadiusX, sheet.RadiusY);
  // Taken after the swaps, yet its margins are still the unturned ones, so no line below reads a
  // margin already overwritten.
  const TSheetValues old = sheet;
  sheet.MarginLeft = old.MarginTop;
  sheet.MarginTop = old.MarginLeft;
  sheet.MarginBottom = old.MarginRight;
  sheet.MarginRight = old.MarginBottom;
}

QString CheckSheet(const TSheetValues& s, const TUnitOfLengthClass& unit, bool withCounts) {
  const std::pair<const char*, double> notNegative[] = {
      {"The horizontal gap", s.GapX},    {"The vertical gap", s.GapY},
      {"The left margin", s.MarginLeft}, {"The right margin", s.MarginRight},
      {"The top margin", s.MarginTop},   {"The bottom margin", s.MarginBottom},
  };
  // Comes before the fit test, because a negative margin would enlarge the available space and let
  // an oversized label pass.
  for (const auto& [what, value] : notNegative)
    if (value < 0) return QString::fromLatin1(what) + QStringLiteral(" must not be negative.");
  const std::pair<const char*, double> lengths[] = {
      {"The page width", s.PaperWidth},
      {"The page height", s.PaperHeight},
      {"The label width", s.LabelWidth},
      {"The label height", s.LabelHeight},
  };
  for (const auto& [what, value] : lengths)
    if (QString refusal = PrintLengthRefusal(QString::fromLatin1(what), value, unit);
        !refusal.isEmpty())
      return refusal;
  // Without counts one label has to fit, and with a count of 1 the gap drops out of the sum.
  const int across = withCounts ? std::max(1, s.CountX) : 1;
  const int down = withCounts ? std::max(1, s.CountY) : 1;
  if (!Fits(AvailableX(s), s.LabelWidth, across, s.GapX))
    return LangConst(across > 1 ? "cMsg116" : "cMsg111");
  if (!Fits(AvailableY(s), s.LabelHeight, down, s.GapY))
    return LangConst(down > 1 ? "cMsg115" : "cMsg111");
  return {};
}

}  // namespace kp

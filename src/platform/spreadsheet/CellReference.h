// Cell references in the A1 form ("B12") read as row and column numbers counted from 0.
#pragma once

#include <QString>

namespace kp {

inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;

// "B12" gives row 11 and column 1. The text is trimmed; letters (either case) and then a row
// number above 0 are required; "$", a column past XFD or a row past 1048576 make it invalid.
bool ParseCellReference(const QString& text, int& row, int& col);

}  // namespace kp

// The sides of pages, labels and elements that can be printed at their size: the limits where
// such a length is typed, and the message that names them.
#pragma once

#include <QString>

namespace kp {

class TUnitOfLengthClass;

// A printer's device mode holds a paper side in tenths of a millimetre in 16 bits: no page, label
// or element side longer than that prints at its size. One millimetre is the smallest element.
inline constexpr double kMinPrintLengthMm = 1;
inline constexpr double kMaxPrintLengthMm = 3276.7;

// Empty when the length (millimetres) lies within the limits, else the refusal naming them in the
// user's unit: "The page width must be between 1 and 3276.7 mm.", with `what` as "The page width".
QString PrintLengthRefusal(const QString& what, double mm, const TUnitOfLengthClass& unit);

}  // namespace kp

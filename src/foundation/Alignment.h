// Horizontal and vertical alignment of a text in its box, by their stored numbers.
#pragma once

namespace kp {

enum TAlignment { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
enum TVerticalAlignment { taAlignTop = 0, taAlignBottom = 1, taVerticalCenter = 2 };

}  // namespace kp

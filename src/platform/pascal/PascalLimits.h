// What one script may build in one go: the longest text, the most elements of an array or a
// string list, the widest Format field, and how much text work counts as one step of the step
// limit (so the limit also bounds the time and memory spent inside built-in routines).
#pragma once

#include "platform/pascal/PascalError.h"

#include <QtGlobal>

namespace kp {

inline constexpr qint64 kPascalMaxTextLength = 16 * 1024 * 1024;  // characters
inline constexpr qint64 kPascalMaxElements = 4 * 1024 * 1024;     // of one array or list
inline constexpr qint64 kPascalMaxFormatWidth = 1000000;          // Format width or precision
// Characters built, copied or scanned that count as one statement.
inline constexpr qint64 kPascalCharsPerStep = 256;

// Raise the script error EOutOfMemory when a text or an element count would pass its limit.
void CheckPascalTextLength(qint64 length, TPascalPos pos = {});
void CheckPascalElementCount(qint64 count, TPascalPos pos = {});

}  // namespace kp

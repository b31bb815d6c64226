/*
 * Raises a script error of class EOutOfMemory for texts and element counts above their limits. A
 * size equal to the limit still passes: 16777216 characters are accepted, 16777217 throw.
 */
#include "platform/pascal/PascalLimits.h"

namespace kp {

void CheckPascalTextLength(qint64 length, TPascalPos pos) {
  if (length > kPascalMaxTextLength)
    throw EPascalError(QStringLiteral("Text too long (%1 characters, at most %2 allowed)")
                           .arg(length)
                           .arg(kPascalMaxTextLength),
                       QStringLiteral("EOutOfMemory"), pos);
}

void CheckPascalElementCount(qint64 count, TPascalPos pos) {
  if (count > kPascalMaxElements)
    throw EPascalError(QStringLiteral("Too many elements (%1, at most %2 allowed)")
                           .arg(count)
                           .arg(kPascalMaxElements),
                       QStringLiteral("EOutOfMemory"), pos);
}

}  // namespace kp

/*
 * Builds script errors that carry a class name and position, and formats compiler messages.
 */
#include "platform/pascal/PascalError.h"

namespace kp {

EPascalError::EPascalError(QString message, QString className, TPascalPos pos)
    : TException(std::move(message)), className_(std::move(className)), pos_(pos) {}

QString TPascalMessage::ToString() const {
  // The text goes in last, so a "%1" inside it is not replaced.
  return QStringLiteral("[Error] (%1:%2): %3").arg(pos.row).arg(pos.col).arg(text);
}

}  // namespace kp

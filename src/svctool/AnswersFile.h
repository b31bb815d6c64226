// Writes the service tool's answers file in one step: a temporary file beside it, renamed
// into place, so a reader sees either no file or the whole of it.
#pragma once

#include <QByteArray>
#include <QString>

namespace kp {

// The error text, empty on success; a failure leaves no temporary file behind.
QString WriteAnswersFile(const QString& path, const QByteArray& bytes);

}  // namespace kp

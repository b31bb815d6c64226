// Writing files that hold a user's work: a temporary file beside the target renamed into
// place, so a failed write never leaves a half-written file; and keeping a copy of a file
// that could not be read before it is written again.
#pragma once

#include <QByteArray>
#include <QString>

namespace kp {

// Writes the bytes to a temporary file in the target's folder, flushes it to disk and renames
// it over the target. The target keeps its old content when anything fails. Error text, empty
// on success. The folder must exist.
QString WriteFileSafely(const QString& fileName, const QByteArray& content);

// Creates the folder with every missing parent. The system's error text, empty on success
// (also when the folder exists already).
QString ForceFolder(const QString& folder);

// Copies the file to "<name>_unreadable_<yyyyMMddhhmmss>.<extension>" in its folder (a number
// is added when that name is taken). The path of the copy, or empty when nothing was copied.
QString KeepUnreadableCopy(const QString& fileName);

}  // namespace kp

// A file among the program's resource folders: localized resources first, then English, then
// common.
#pragma once

#include <QString>

namespace kp {

// The full path of the first existing file of that name; empty when none holds it.
QString FindResourceFile(const QString& name);

}  // namespace kp

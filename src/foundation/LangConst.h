// User-visible texts by key: the built-in English table and translations from ".lng" files.
#pragma once

#include <QString>

namespace kp {

// The text of `key` in the current language. Unknown keys: strict raises
// "No lang constant. [key]"; otherwise "[key]" is returned and an error line is logged.
QString GetLangConst(const QString& key, bool strict = false);

}  // namespace kp

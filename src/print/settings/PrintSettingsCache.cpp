/*
 * Looks the cache up in the print context on every call.
 */
#include "print/settings/PrintSettingsCache.h"

#include "print/PrintContext.h"

namespace kp {

IPrintSettingsCache* PrintSettingsCache() { return PrintContext().PrintSettingsCache; }

}  // namespace kp

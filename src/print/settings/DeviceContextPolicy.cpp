/*
 * Gives callers the device context policy held by the print context.
 */
#include "print/settings/DeviceContextPolicy.h"

#include "print/PrintContext.h"

namespace kp {

TDeviceContextPolicy DeviceContextPolicy() { return PrintContext().DeviceContexts; }

}  // namespace kp

// Choices a print road makes that the model and the label template both store.
#pragma once

#include <cstdint>

namespace kp {

// How a print road uses the embedded print data, the import settings or the data-entry window.
enum TDataSourceUsage : std::uint8_t { dsuAuto, dsuForce, dsuDeny };

enum TPrinterSelectMethod : std::uint8_t { psmLastUsed, psmAlwaysDefault, psmSelected };

}  // namespace kp

// The print server's user-interaction seam: it asks nothing, shows nothing and has no
// clipboard; every call is logged and answered with its unattended default.
#pragma once

#include "foundation/UserInteraction.h"

namespace kp {

class TPrintServerUserInteraction : public THeadlessUserInteraction {
 public:
  bool MayAsk() const override { return false; }
  bool HasClipboard() const override { return false; }
};

}  // namespace kp

// Entry point of Kestrelpad.
#include "foundation/Conversions.h"
#include "shell/WidgetUserInteraction.h"

#include <cstdio>

int main() {
  kp::RegisterWidgetUserInteraction();
  std::printf("Kestrelpad %s\n", qPrintable(kp::VersionToText(KP_VERSION_NUMBER, true)));
  return 0;
}

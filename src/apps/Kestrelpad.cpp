// Entry point of Kestrelpad.
#include "foundation/Conversions.h"

#include <cstdio>

int main() {
  std::printf("Kestrelpad %s\n", qPrintable(kp::VersionToText(KP_VERSION_NUMBER, true)));
  return 0;
}

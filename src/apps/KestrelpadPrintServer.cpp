// Entry point of KestrelpadPrintServer.
#include "foundation/Conversions.h"

#include <cstdio>

int main() {
  std::printf("KestrelpadPrintServer %s\n", qPrintable(kp::VersionToText(KP_VERSION_NUMBER, true)));
  return 0;
}

// What a program run does, as the start-up request decides it; the ordinal is stored.
#pragma once

#include <cstdint>

namespace kp {

enum TLaunchMode : std::uint8_t {
  lmPrint,
  lmPreview,
  lmDesigner,
  lmLabels,
  lmUserGuide,
  lmPrintServerDesktop,
  lmLastPrintTime,
  lmRunTask,
  lmPrintServerManager,
  lmAllInOneFile,
  lmBatch,
  lmForm,
  lmMainWindow,
};

}  // namespace kp

// Entry point of Kestrelpad.
#include "app/ProgramRun.h"
#include "shell/WidgetUserInteraction.h"

#include <memory>

int main(int argc, char** argv) {
  return kp::RunProgram(argc, argv, [] { return std::make_unique<kp::TWidgetUserInteraction>(); });
}

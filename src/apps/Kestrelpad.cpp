// Entry point of Kestrelpad.
#include "app/ProgramRun.h"
#include "shell/WidgetUserInteraction.h"

int main(int argc, char** argv) {
  kp::RegisterWidgetUserInteraction();
  return kp::RunProgram(argc, argv);
}

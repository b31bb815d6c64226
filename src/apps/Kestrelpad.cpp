// Entry point of Kestrelpad: the program composed with its windows, then run.
#include "app/ProgramRun.h"
#include "gui/designer/DesignerProgram.h"

int main(int argc, char** argv) {
  const kp::TUserInteractionFactory userInteraction = kp::ComposeDesignerProgram();
  return kp::RunProgram(argc, argv, userInteraction);
}

// Entry point of KestrelpadPrintServer.
#include "app/PrintServerService.h"

int main(int argc, char** argv) { return kp::RunPrintServerProgram(argc, argv); }

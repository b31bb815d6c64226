// Entry point of KestrelpadPrintServer.
#include "app/PrintServerProgram.h"

int main(int argc, char** argv) { return kp::RunPrintServerProgram(argc, argv); }

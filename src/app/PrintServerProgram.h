// The start-up of the print server program: its program context and its service.
#pragma once

namespace kp {

// The whole print server program: it starts, serves until SIGTERM or SIGINT and stops. With
// --foreground the log goes to standard error as well. The process exit code.
int RunPrintServerProgram(int& argc, char** argv);

}  // namespace kp

// One program run per pass: the first stage, the run mode of the command line, and the exit
// that either ends the process or starts the next pass.
#pragma once

#include <QString>

namespace kp {

// The whole program; its result is the process exit code: 0 on success, 1 when the run ended
// with an error.
int RunProgram(int& argc, char** argv);

// Ends the pass; true when the next pass is to run. exitCode receives the process exit code.
bool HandleProgramExit(int& exitCode);
// Runs the operation requested for after the exit; error text.
QString RunPostExitOperation(const QString& operation);

// Appends one line about an unhandled exception to fatal.log in the log folder (UTF-16LE,
// no byte-order mark); never raises.
void WriteFatalLog(const QString& className, const QString& message);

// The one-shot modes, on the start-up request of the global settings.
void RunLabelsMode();
void RunLastPrintTimeMode();
void RunPrintModes();
void RunUserGuideMode();

}  // namespace kp

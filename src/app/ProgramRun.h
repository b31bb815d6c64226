// One program run per pass: the first stage, the run mode of the command line, and the exit
// that either ends the process or starts the next pass.
#pragma once

#include "app/RunState.h"

#include <QString>

#include <functional>
#include <memory>

namespace kp {

class IUserInteraction;
class TCoreObjects;

// Makes the user interaction of each pass; none (or an empty function) for the headless one.
using TUserInteractionFactory = std::function<std::unique_ptr<IUserInteraction>()>;

// The whole program, one program context per pass; its result is the process exit code: 0 on
// success, 1 when the run ended with an error.
int RunProgram(int& argc, char** argv, const TUserInteractionFactory& makeUserInteraction = {});

// Ends the pass; true when the next pass is to run. exitCode receives the process exit code.
bool HandleProgramExit(TCoreObjects& objects, int& exitCode);
// Runs the operation requested for after the exit, then frees the settings; error text.
QString RunPostExitOperation(TCoreObjects& objects, const QString& operation);

// Appends one line about an unhandled exception to fatal.log in the log folder (UTF-16LE,
// no byte-order mark); nothing without a folder. Never raises.
void WriteFatalLog(const QString& logFolder, const QString& className, const QString& message);

// The one-shot modes, on the start-up request of the settings; a failure marks the run state.
void RunLabelsMode(TRunState& run);
void RunLastPrintTimeMode(TRunState& run);
void RunPrintModes(TRunState& run);
void RunUserGuideMode(TRunState& run);
// Opens the help page of the web site in the browser; error text.
QString OpenUserGuide();
// The desktop print server without its window: the REST API server until SIGTERM or SIGINT.
void RunPrintServerDesktopMode(TCoreObjects& objects);

}  // namespace kp

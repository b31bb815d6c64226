// Turns the parsed command line into the start-up request, and reads start request files whose
// "request" path names what the program run does.
#pragma once

#include "model/requests/APIParams.h"
#include "model/requests/ParsedArgs.h"

#include <QString>

namespace kp {

// The launch mode of a command word (ignoring case); other words keep `current`.
TLaunchMode LaunchModeFromCommand(const QString& command, TLaunchMode current);
// The launch mode of a request path such as "/labels/print" (ignoring case); others keep it.
TLaunchMode LaunchModeFromRequestPath(const QString& path, TLaunchMode current);

// Clears `request`, copies every option into its Options and applies the command word and the
// options; isMainMode is set on success only. Returns the error text, empty on success.
QString ApplyCommandLine(const TParsedArgs& args, TAPIParams& request, bool& isMainMode);
// The same on the global settings: their ParsedArgs into their StartParams and IsMainMode.
QString ApplyCommandLine();

// Reads a start request file in the given code page and applies its "request" path.
QString RunRequestFile(const QString& fileName, int codePage, TAPIParams& request);
// The same into the start-up request of the global settings.
QString RunRequestFile(const QString& fileName, int codePage);
// The same from the request's JSON text.
QString RunStartRequestJSON(const QString& jsonText, TAPIParams& request);

}  // namespace kp

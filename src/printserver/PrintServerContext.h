// What the print server's libraries are handed before their threads start: the running
// configuration, which the print server's service owns (a test installs its own).
#pragma once

namespace kp {

class TPrintServerParams;

// Not owned; none outside a run of the print server.
struct TPrintServerContext {
  // printserver_config.json as the service runs it. The trigger threads report their counts and
  // errors into it under the program-wide critical section.
  TPrintServerParams* RunningParams = nullptr;
};

// Installed before the trigger threads start and not replaced while they run (the service at
// its start and stop, a test in its set-up and tear-down), so it is read without a lock.
const TPrintServerContext& PrintServerContext();
void InstallPrintServerContext(const TPrintServerContext& context);

}  // namespace kp

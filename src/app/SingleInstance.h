// One interactive instance per user session: lock files (flock) in the runtime folder, held
// while the instance runs and released by the system when the process ends. A second start
// of a window mode is refused, or its command handed to a running desktop print server.
#pragma once

#include "app/RunState.h"

#include <QString>

namespace kp {

// The lock files this instance holds (descriptors of flock locks); released at the exit, or by
// the system when the process ends.
class TInstanceLocks {
 public:
  TInstanceLocks() = default;
  TInstanceLocks(const TInstanceLocks&) = delete;
  TInstanceLocks& operator=(const TInstanceLocks&) = delete;
  ~TInstanceLocks() { Release(); }

  void Release();

  int OwnLock = -1;    // "general" or "apiserver", by the launch mode
  int SetupLock = -1;  // tells the installer that the program runs
};

// XDG_RUNTIME_DIR, else a folder of the user's own under /tmp; with a trailing '/'.
QString RuntimeFolder();
// Before the application object: an XDG_RUNTIME_DIR that names no folder becomes the runtime
// folder above, so that Qt has one of this user's and does not warn about it on every run.
void ProvideRuntimeFolder();
// The folder of the locks: the runtime folder when it exists, else the shared folder when it is
// this user's alone (a real folder that nobody else may enter; made when missing), else the
// folder in the home folder.
QString RuntimeFolderOf(const QString& runtimeFolder, const QString& sharedFolder,
                        const QString& homeFolder);
// "Kestrelpad<major>_Mutex__<kind>"; kind "general" or "apiserver".
QString GetMutexName(const QString& kind);
QString GetMutexFileName(const QString& kind);
// True when another process holds the lock of that kind.
bool IsMutexPresent(const QString& kind);

// Empty when this instance may run, with its lock taken; else the refusal text (or the kind's
// name when another instance took the lock at the same moment). The check of the designer also
// marks a conflict in the run state and takes the lock that the installer looks for.
QString CheckAlreadyRunning(TRunState& run, TInstanceLocks& locks);
QString CheckSingleInstance(const TProgramStart& start, TRunState& run, TInstanceLocks& locks);

// Hands the start-up request to the running desktop print server; empty when it took it. A
// window mode's label goes with it.
QString ForwardToRunningInstance();

}  // namespace kp

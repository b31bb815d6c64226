// The update cycle: one step on every tick of the hosting window's timer (the main window's,
// the update window's) starts a check, follows a download on a progress bar and, when a job
// has ended, asks whether to download, whether to install, or shows the site's message. The
// answer comes back through UpdateQuestionCallback, which starts the download or hands the
// package to the package manager.
#pragma once

#include "foundation/UserInteraction.h"

#include <QString>
#include <QStringList>

#include <functional>

class QProgressBar;
class QTimer;

namespace kp {

class TUpdate;

// Timer intervals of the cycle: while a job runs, after a job that failed, after any other.
inline constexpr int kUpdateRunningInterval = 3039;
inline constexpr int kUpdateAfterErrorInterval = 1680000;
inline constexpr int kUpdateAfterJobInterval = 14400000;

// The answers a question of the cycle carries to the callback.
enum TUpdateAction : int { uaDownload = 0, uaInstall = 1, uaSiteMessage = 2 };

// The program's engine (ProgramUpdate): one step, by its state. None: nothing. The timer's
// interval is set (and the timer started) as the cycle goes on; the bar may be none.
void DoUpdateCheckStep(QProgressBar* progress, QTimer* timer);

// The list handed to a question and back to the callback: the callback data, the host's timer
// and its progress bar (kept as guarded pointers). The callback frees it.
TObjectsReferenceList* UpdateCallbackObjects(int action, QTimer* timer, QProgressBar* progress);
// Acts on the answer of a question of the cycle; without a list or callback data, nothing.
void UpdateQuestionCallback(int button, const QString& text, int value,
                            TObjectsReferenceList* objects);

// Hands the downloaded package of the program's engine to the package manager (apt-get with
// the rights it needs, through pkexec or sudo) once its signature verified again. Started:
// UpdateInstallerStarted is set and the message loop ends. Error text, logged as
// "Error while run update setup file. ERROR=...".
QString RunUpdateInstaller();

// How the installer is started: program and arguments; error text. Tests replace it.
using TUpdateInstallerStart =
    std::function<QString(const QString& program, const QStringList& arguments)>;
TUpdateInstallerStart& UpdateInstallerStart();

}  // namespace kp

// The main window's update command ("Check for updates"), its update timer and its progress
// bar: the command starts a check by the user or offers to cancel a download, the timer starts
// the automatic checks and drives the cycle on, and the command's caption follows the engine.
#pragma once

#include <QString>

#include <functional>

class QAction;
class QProgressBar;
class QTimer;
class QWidget;

namespace kp {

// The command's caption for the program engine's state (the bar's percent while downloading).
QString UpdateCommandCaption(const QProgressBar* progress);
// The command: a check by the user (all updates while Shift is held) with the rights for it;
// while downloading, the question whether to cancel.
void ExecuteUpdateCommand(QProgressBar* progress, QTimer* timer);
// A tick of the update timer: an automatic check when the user allows it and the engine waits,
// else the next step of the job under way.
void UpdateTimerTick(QProgressBar* progress, QTimer* timer);

// Attaches the command, a new timer ("timerUpdate", 5000 ms) and the bar to the window; the
// result starts the timer (true: when the user holds all rights, the run has an engine and is
// not the desktop print server) or stops it (false). Without an engine the command is off.
std::function<void(bool enable)> AttachMainUpdateCommand(QWidget* window, QAction* command,
                                                         QProgressBar* progress);

}  // namespace kp

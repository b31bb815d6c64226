// The window modes of the designer program (main window, designer, print-server manager): the
// application object with widgets, and the run of the main window until it closes; and the main
// window that the desktop print server opens.
#pragma once

#include "model/requests/LaunchMode.h"

#include <QGuiApplication>
#include <QString>

#include <memory>

namespace kp {

// A QApplication that follows the screen's scaling; a QGuiApplication (an unattended run) when
// the platform shows nothing.
std::unique_ptr<QGuiApplication> MakeWindowsApplication(int& argc, char** argv);

// Opens the main window for the launch mode and runs the message loop until it closes. The
// pass state goes in and comes back: why the pass ends and whether the program starts again.
void RunWindowMode(TLaunchMode mode, QString& exitCodeText, bool& restartRequested);

// The main window inside the desktop print server, which runs without one: closes an open one,
// then makes, initialises, shows and raises a new one; its error text. Closing it by hand hides
// it and leaves the server running.
QString OpenServerMainWindow();
// Closes and frees the main window of the desktop print server when one is open; what its
// commands asked of the pass (why it ends, a restart) is added to the two.
void CloseServerMainWindow(QString& exitCodeText, bool& restartRequested);

// True when the platform shows nothing (offscreen or minimal): a main window there would wait
// for a user who cannot see it.
bool PlatformHasNoDisplay();

}  // namespace kp

// Screen resolution and size scaling, starting programs and documents, facts about the user
// and the machine.
#pragma once

#include <QtGui/qwindowdefs.h>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QLocale;
class QPaintDevice;

namespace kp {

// Vertical logical dots per inch of the device; 96 for none or a value of 0 or less.
int GetDeviceDPI(const QPaintDevice* device);
// The primary screen's logical DPI when a GUI application exists, else 96.
int GetScreenDPI();
double ScaleFloatForDPI(double value, int dpi);
// value × dpi / 96, rounded to the nearest integer (halves away from zero).
int ScaleSizeForDPI(int value, int dpi);
// KeepWidth keeps the width and derives the height from RefSize's ratio, else the other way.
QSizeF AdjustSizeToAspectRatio(const QSizeF& size, const QSizeF& refSize, bool keepWidth);
// Adds unless the sum is already NaN or infinite.
void AddIfFinite(float& sum, float x);

// Splits a command line into arguments: blanks separate, double quotes group, \" is a quote.
QStringList SplitCommandLine(const QString& commandLine);
// Starts the program directly (no shell) with the parameters split as a command line; an
// empty working folder means the program's folder. Title and placement are accepted for
// callers that pass them; there are no console windows to apply them to. Error text.
QString RunProcess(const QString& exeName, const QString& params, const QString& workingDir,
                   bool wait, const QString& title = QString(), int x = -1, int y = -1,
                   int width = -1, int height = -1);
// Verbs: "open" (or empty) and "explore" open with the desktop's handler, or start FileName
// as a program when Params are given; "print" prints through lp. Without Async the call waits
// (a few seconds at most) for the launcher to report. Error text.
QString ShellOpen(WId wnd, const QString& verb, const QString& fileName, const QString& params,
                  const QString& directory, int showCmd, bool async);

// Log-on name of the effective user; empty on failure.
QString GetWindowsUserName();
// "S-1-22-1-<uid>", the usual text form of a Unix user as a security identifier.
QString GetUserSID();
// True when the process runs in an SSH session.
bool IsRemoteSession();
// Windows locale identifier of the system locale (1033, en-US, when not in the table).
int GetUserLCID();
int LocaleToLCID(const QLocale& locale);
// The language-territory name ("de_DE") of a Windows locale identifier; empty when unknown.
QString LCIDToLocaleName(int lcid);
// Addresses of the interfaces that are up, without loopback, 0.0.0.0 and 127.*, each once.
QStringList GetLocalIPv4Addresses();
// The message for errno, trimmed.
QString GetLastErrorText();
// The message for an errno value, trimmed.
QString GetErrorText(int code);
// Private data memory of this process in bytes (VmData); -1 when it cannot be read.
qint64 GetProcessPagefileUsage();

}  // namespace kp

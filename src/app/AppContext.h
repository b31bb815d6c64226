// The start-up's seams that the designer program's windows fill: the application object with
// widgets, the splash, the log-on and the window modes (main window, designer, print-server
// manager), and the print windows of the print context. The program's composition installs
// them before RunProgram, before any other thread starts, and nothing replaces them while it
// runs; without them those modes are not available and previews cannot be shown.
#pragma once

#include <QGuiApplication>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kp {

class IPrintWindows;
class TAPIParams;
class TClipboardAPI;
class TCoreObjects;
class TImportSettings;
struct TPrintResult;
struct TResult;
struct TRunState;
class TUsers;
class TVisualLabel;

// What the desktop print server's window gets for its run.
struct TDesktopPrintServerRun {
  // Its restart request and exit text come back here.
  TRunState& Run;
  quint32 Port;
  // The clipboard exchange that the window's monitor serves; none in HTTP mode.
  TClipboardAPI* Clipboard;
  // Runs the message loop until a stop signal comes or the loop is ended (Exit, Restart).
  std::function<void()> Wait;
};

// Each may be empty.
struct TAppContext {
  // The application object of a pass that shows windows; a null result keeps the application
  // object that exists already (a test's).
  std::function<std::unique_ptr<QGuiApplication>(int& argc, char** argv)> MakeApplication;
  // The start-up splash: shows a text, closes it.
  std::function<void(const QString& text)> ShowSplash;
  std::function<void()> CloseSplash;
  // The log-on of a window mode: empty with the users' current user set, "LogonCanceledByUser"
  // or an error text. None: the unattended log-on.
  std::function<QString(TUsers& users)> LogOn;
  // Runs a window mode on the core objects until its main window closes.
  std::function<void(TCoreObjects& objects)> RunWindowMode;
  // The print windows (the print dialog) that the core objects install in the print context;
  // made after the print pool. None: previews cannot be shown.
  std::function<std::unique_ptr<IPrintWindows>()> MakePrintWindows;
  // Hides the print dialog when it is shown, so that the next preview opens it anew.
  std::function<void()> HidePreview;
  // The update window of the post-exit operation "MandatoryUpdate"; none: not available.
  std::function<void()> RunUpdateWindow;
  // The data entry form of the "form" mode on the start request: the labels it names, printed
  // from the form; its print result. None: the mode is not available.
  std::function<TPrintResult(TAPIParams& request)> RunDataEntryForm;
  // The batch printing window on the labels and import settings (the caller's), started at
  // once when from a task; its result. None: batch printing is not available.
  std::function<TResult(const std::vector<TVisualLabel*>& labels,
                        const std::vector<TImportSettings*>& importSettings, bool fromTask)>
      RunBatchPrinting;
  // The desktop print server's notification-area window for the time of the wait; none: the
  // server waits for a stop signal without it.
  std::function<void(TDesktopPrintServerRun& run)> RunPrintServerDesktop;
  // The designer's main window inside the desktop print server, which runs without one.
  // OpenMainWindow closes an open one, then makes, initialises, shows and raises a new one for
  // the current user; its error text. Closing it by hand leaves the server running.
  // CloseMainWindow closes and frees an open one, and adds to the run state what its commands
  // asked of the pass (a restart, an operation); the server runs it when its loop ends.
  std::function<QString()> OpenMainWindow;
  std::function<void(TRunState& run)> CloseMainWindow;
};

const TAppContext& AppContext();
void InstallAppContext(const TAppContext& context);

}  // namespace kp

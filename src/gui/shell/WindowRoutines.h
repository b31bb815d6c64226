// Small routines the designer's windows share: the owner of new dialogs, bringing the program
// forward, widths that fit a caption, the program message to all windows, web links and help
// pages, and the request to start the program again.
#pragma once

#include "foundation/UserInteraction.h"

#include <QEvent>
#include <QString>

class QWidget;

namespace kp {

// The program message (WM_USER + 10 on the original platform) with a code and a parameter:
// 2 print settings applied in the print dialog, 13 the unit of length changed, 16 the main
// window's tab changed.
class TProgramMessageEvent : public QEvent {
 public:
  TProgramMessageEvent(int code, int parameter);
  static QEvent::Type EventType();
  int Code;
  int Parameter;
};

// The owner of a new dialog: the active window when it is the splash, the main window, the
// designer, batch printing or the print log, showing and not modal; else the main window; else
// none (0, the application). Installed in the shell context by the window modes.
TWindowHandle ProgramDialogParentHandle();

// Raises the active window (or the dialog parent) and gives it the focus; nothing while the
// program is minimised.
void BringActiveWindowToFront();

// extra + the caption's width in the widget's font + 20 pixels. Unless measureOnly, the widget
// takes that width; a widget anchored on the right keeps its right edge.
int FitControlWidthToText(QWidget* widget, int extra, bool measureOnly, bool anchoredRight = false);

// Sends the program message at once to every top-level widget but the sender; only to the
// showing ones unless allForms.
void BroadcastMessageToForms(int code, int parameter, QWidget* sender, bool allForms);

// Opens an address (web or file) with the desktop. A failure is logged and the user is told
// to open the address by hand.
void OpenLink(TWindowHandle owner, const QString& address);
// The site's help pages: "<site>/docs/<guide>[/<subPage>]". The guide defaults to the user
// guide, and in the print-server manager run to the integration guide's page of the manager.
void OpenUserGuide(TWindowHandle owner, const QString& guide = {}, const QString& subPage = {});
void OpenAddReviewPage(TWindowHandle owner);
// The maker's web site of the settings (TAppSettings::SiteAddress), and a page under it.
QString ShellSiteAddress();
QString ShellSitePage(const QString& path);

// The catalogue window as a manager of one catalogue kind (1 users, 2 shared import settings,
// 3 stock layouts, 4 tasks). Error text: kOperationCanceledByUser unless it closed with OK, or
// the reason it could not open.
QString OpenCatalog(int catalogKind);

// Logs the restart, sets the pass's restart request and, unless dontTerminate, ends the
// message loop so that the program starts again.
void RestartProgram(bool dontTerminate = false);

// The scale of a window's screen against 96 pixels per inch.
double ScaleOf(const QWidget* widget);
int Scaled(const QWidget* widget, int pixelsAt96);

}  // namespace kp

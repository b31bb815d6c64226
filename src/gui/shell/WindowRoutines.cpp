/*
 * Routines shared by the shell's windows: finding a dialog's owner, messages between windows,
 * links and help pages, restart and scaling. The owner lookup goes through the form table and
 * falls back to the main window. Help and review pages are put together from the site address and
 * end in OpenLink, which also reports a failure to the user.
 */
#include "gui/shell/WindowRoutines.h"

#include "gui/shell/DialogParent.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellContext.h"
#include "gui/shell/ShellPass.h"

#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UsageInfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <cmath>

namespace kp {

TProgramMessageEvent::TProgramMessageEvent(int code, int parameter)
    : QEvent(EventType()), Code(code), Parameter(parameter) {}

QEvent::Type TProgramMessageEvent::EventType() {
  // Registered once per process. Qt may give another number than the one proposed, so receivers
  // must compare with this function's result.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + 10));
  return type;
}

TWindowHandle ProgramDialogParentHandle() {
  QWidget* active = QApplication::activeWindow();
  // Only a visible, non-modal window from the listed slots may own a dialog; with a modal dialog
  // active, the main window is taken.
  if (active && active->isVisible() && !active->isModal()) {
    for (const int slot : {pfSplash, pfMain, pfDesigner, pfBatchPrinting, pfPrintLog})
      if (ProgramForm(slot) == active) return HandleOfWindow(active);
  }
  if (QWidget* main = ProgramForm(pfMain)) return HandleOfWindow(main);
  return 0;
}

void BringActiveWindowToFront() {
  QWidget* window = QApplication::activeWindow();
  if (!window) window = WindowFromHandle(ProgramDialogParentHandle());
  // Raising a minimised window is skipped, so it stays minimised.
  if (!window || window->isMinimized()) return;
  window->raise();
  window->activateWindow();
}

int FitControlWidthToText(QWidget* widget, int extra, bool measureOnly, bool anchoredRight) {
  if (!widget) return 0;
  QString caption;
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) caption = button->text();
  // The mnemonic mark is not drawn as a character and must not be measured.
  caption.remove(u'&');
  // A caption 80 pixels wide with extra 10 gives 110. A widget that is no button has no caption
  // here and gets extra + 20.
  const int width = static_cast<int>(
      std::lround(extra + QFontMetrics(widget->font()).horizontalAdvance(caption) + 20));
  if (!measureOnly) {
    const int right = widget->geometry().right();
    widget->setFixedWidth(width);
    // QRect's right edge is left + width - 1, hence the + 1: a button at 100, 50 wide, ends at
    // 149; widened to 80 it moves to 70 and still ends at 149.
    if (anchoredRight) widget->move(right - width + 1, widget->y());
  }
  return width;
}

void BroadcastMessageToForms(int code, int parameter, QWidget* sender, bool allForms) {
  for (QWidget* form : QApplication::topLevelWidgets()) {
    if (form == sender || (!allForms && !form->isVisible())) continue;
    // Sending delivers before it returns, so the event can live on the stack; a posted one could
    // not.
    TProgramMessageEvent event(code, parameter);
    QApplication::sendEvent(form, &event);
  }
}

QString OpenCatalog(int catalogKind) {
  const TCatalogExecute& execute = ShellContext().CatalogExecute;
  if (!execute) return QStringLiteral("The catalogue window is not built into this program.");
  TFileSelectionOptions options;
  options.ItemKind = static_cast<std::uint8_t>(catalogKind);
  options.IsSelectionDialog = false;
  // Closing the catalogue without a choice comes back as the cancel text, not as an empty string.
  return execute(options) == 1 ? QString() : kOperationCanceledByUser;
}

void OpenLink(TWindowHandle owner, const QString& address) {
  const QUrl url = QUrl::fromUserInput(address);
  // A true result means only that the desktop took the address, not that the page loaded.
  if (url.isValid() && QDesktopServices::openUrl(url)) return;
  AddToLog(QStringLiteral("Error opening link \"") + address +
               QStringLiteral("\" in browser. Error=The desktop has no handler for the address."),
           lmtError);
  ShowQuestion(QString(), FormatLangText(GetLangConst(QStringLiteral("cMsg279")), {address}),
               QString(), dbYes, 0, 0, dtInfo, {}, {}, owner);
}

QString ShellSiteAddress() {
  const TAppSettings* settings = AppSettings();
  return settings ? settings->SiteAddress() : kDefaultSiteAddress;
}

QString ShellSitePage(const QString& path) { return ShellSiteAddress() + path; }

void OpenUserGuide(TWindowHandle owner, const QString& guide, const QString& subPage) {
  QString name = guide;
  QString page = subPage;
  if (name.isEmpty()) {
    // The name is chosen before the page is filled in, as both tests ask for an empty page. In
    // manager mode, no arguments give "integration-guide/print-server-manager", while page "x"
    // alone gives "user-guide/x".
    const bool manager = ShellPass().LaunchMode == lmPrintServerManager;
    name = manager && page.isEmpty() ? QStringLiteral("integration-guide")
                                     : QStringLiteral("user-guide");
    if (manager && page.isEmpty()) page = QStringLiteral("print-server-manager");
  }
  const QString path = page.isEmpty() ? name : name + u'/' + page;
  OpenLink(owner, ShellSitePage(QStringLiteral("/docs/") + path));
  RegisterUsage(QStringLiteral("openUserGuide::") + path);
}

void OpenAddReviewPage(TWindowHandle owner) {
  RegisterUsage(QStringLiteral("addReview"));
  OpenLink(owner, ShellSitePage(QStringLiteral("/add-review")));
}

void RestartProgram(bool dontTerminate) {
  AddToLog(QStringLiteral("Program restart initiated by the user..."));
  // Set before the loop is told to exit, because RunWindowMode reads it once the loop has ended.
  // With dontTerminate, only the request is noted.
  ShellPass().RestartRequested = true;
  if (!dontTerminate) QCoreApplication::exit(0);
}

double ScaleOf(const QWidget* widget) {
  const QScreen* screen =
      widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  // 120 dpi gives 1.25, so Scaled turns 20 pixels into 25; without a screen sizes stay as they
  // are.
  return screen ? screen->logicalDotsPerInch() / 96.0 : 1.0;
}

int Scaled(const QWidget* widget, int pixelsAt96) {
  return static_cast<int>(std::lround(pixelsAt96 * ScaleOf(widget)));
}

}  // namespace kp

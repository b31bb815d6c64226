/*
 * Gives the web data sources a client set up in one way, a GET that is repeated after failures,
 * and the saving of access data the user entered. The client must be set up before it is passed to
 * the GET. Cancelling is noticed between tries and during pauses, but not inside a running
 * request.
 */
#include "printdata/WebSourceRequests.h"

#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "printdata/ImportSettings.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace kp {

namespace {

// Waits, looking at the Cancel button every 50 ms; false when it was pressed.
bool PauseUnlessCancelled(int pauseMs) {
  // Qt takes a negative time as a deadline that never expires, so it is raised to 0.
  QDeadlineTimer deadline(std::max(pauseMs, 0));
  while (!deadline.hasExpired()) {
    if (ProgressCancelRequested()) return false;
    // The last sleep is cut to the time left: 120 ms are slept as about 50, 50 and 20.
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(50, deadline.remainingTime())));
  }
  // Catches a press during the last sleep.
  return !ProgressCancelRequested();
}

}  // namespace

QString SetUpWebSourceClient(THttpClient& client, int readTimeoutMs) {
  client.ConnectTimeoutMs = 10000;
  client.ReadTimeoutMs = readTimeoutMs;
  client.MaxRedirects = 15;
  client.Http10 = true;
  client.Accept = QStringLiteral("application/json");
  const TAppSettings* settings = AppSettings();
  if (settings) client.UserAgent = settings->NetParams.UserAgent;
  return ApplyProxySettings(client, settings ? &settings->ProxyParams : nullptr);
}

QString WebSourceGet(THttpClient& client, const QString& url, int retries, int pauseMs,
                     THttpAnswer& answer) {
  // A status left from an earlier request must not be taken for this one's.
  answer = THttpAnswer();
  QString lastFailure;
  for (int failed = 0;;) {
    if (ProgressCancelRequested()) return kOperationCanceledByUser;
    const QString failure = client.Get(url, answer);
    if (failure.isEmpty()) break;
    lastFailure = failure;
    // With 3 retries the fourth failure ends the loop, after three pauses.
    if (++failed > retries) break;
    if (!PauseUnlessCancelled(pauseMs)) return kOperationCanceledByUser;
  }
  if (answer.Status == 200) return {};
  return QStringLiteral("HTTP status code != 200. Status code: ") + QString::number(answer.Status) +
         QStringLiteral(" URL: ") + url + QStringLiteral("\r\n") + lastFailure;
}

void SaveEnteredAccessData(const TImportDataSource& source) {
  TImportSettings* owner = source.Owner;
  if (!owner || owner->LinkedImportSettingsLocation.trimmed().isEmpty()) return;
  const QString file = ExpandFolderMacros(owner->LinkedImportSettingsLocation.trimmed());
  // satSaveAs: the file the settings were read from, if another, stays.
  const QString error = owner->SaveToFile(file, satSaveAs);
  if (!error.isEmpty())
    AddToLog(QStringLiteral("The import settings were not saved to \"") + file +
                 QStringLiteral("\" after the access data was entered: ") + error,
             lmtWarn);
}

}  // namespace kp

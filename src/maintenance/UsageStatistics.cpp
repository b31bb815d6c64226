/*
 * Turns usage records into dated text lines, enciphers them into one field of a form and posts it.
 * SendUsages checks the conditions for sending, then lets UsageStatisticsForm build the body,
 * which takes its text from UsageStatisticsText. Nothing is kept between calls: the key, proxy,
 * user agent and address come from the settings passed in, and a failure while sending comes back
 * as text instead of an exception.
 */
#include "maintenance/UsageStatistics.h"

#include "foundation/Conversions.h"
#include "foundation/Crypto.h"
#include "foundation/Exceptions.h"
#include "foundation/HttpClient.h"
#include "foundation/NetServices.h"
#include "model/settings/AppSettings.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>

namespace kp {

namespace {

// The stored UTC time with the local offset from UTC written after it.
QString UsageTime(TDateTime utc) {
  // The stored value's wall clock, as it is.
  const QDateTime time = DateTimeToQDateTime(utc);
  const int offset = QDateTime::currentDateTime().offsetFromUtc();
  // The sign is written apart, so the magnitude alone is split: an offset of -12600 seconds gives
  // 210 minutes and the ending "-03:30".
  const int minutes = std::abs(offset) / 60;
  return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
         QStringLiteral("%1:%2")
             .arg(minutes / 60, 2, 10, QChar(u'0'))
             .arg(minutes % 60, 2, 10, QChar(u'0'));
}

// The value alone is percent-encoded, so that "&", "=" or "+" inside it cannot split or alter the
// form; the name must already be fit for one.
QByteArray FormField(const char* name, const QString& value) {
  return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

}  // namespace

QString UsageStatisticsText(std::vector<TUsageInfo> usages) {
  // The list is a copy, so sorting leaves the caller's order alone; the stable sort keeps records
  // of the same time in the order they came.
  std::stable_sort(usages.begin(), usages.end(), [](const TUsageInfo& a, const TUsageInfo& b) {
    return a.UsageDateTime < b.UsageDateTime;
  });
  QString text;
  for (const TUsageInfo& usage : usages)
    text += u'[' + UsageTime(usage.UsageDateTime) + QStringLiteral("] ") + usage.UsageType +
            QStringLiteral("\r\n");
  return text;
}

QByteArray UsageStatisticsForm(const std::vector<TUsageInfo>& usages,
                               const TAppSettings& settings) {
  const QString stat = AESCryptText(UsageStatisticsText(usages), settings.NetParams.StatisticsKey,
                                    false, 64, true, false);
  QString code = SupportMachineId();
  if (code.isEmpty()) code = QStringLiteral("FFFFFFFF");
  return FormField("progUsageType", QStringLiteral("Telemetry::")) + '&' + FormField("stat", stat) +
         '&' + FormField("code", code) + '&' + FormField("ver", QStringLiteral("-1")) + '&' +
         FormField("appver", QString::number(settings.ProgramVersion)) + '&' +
         FormField("uilang", QString::number(settings.LangID));
}

QString SendUsages(const std::vector<TUsageInfo>& usages, const TAppSettings& settings) {
  if (usages.empty() || !settings.UserSettings.SendUsageInfo) return {};
  // The endpoint shares the key; without it nothing could be read there.
  if (settings.NetParams.StatisticsKey.isEmpty())
    return QStringLiteral("No statistics key is set: the usage statistics are not sent.");
  try {
    THttpClient client;
    client.UserAgent = settings.NetParams.UserAgent;
    client.ConnectTimeoutMs = 10000;
    client.ReadTimeoutMs = 20000;
    QString error = ApplyProxySettings(client, &settings.ProxyParams);
    if (!error.isEmpty()) return error;
    THttpAnswer answer;
    error = client.Send(
        QStringLiteral("POST"), settings.SitePage(QStringLiteral("/statistics.php")),
        UsageStatisticsForm(usages, settings), "application/x-www-form-urlencoded", answer);
    // An answer outside 200 to 299 counts as a failure although the transfer itself worked.
    if (error.isEmpty() && (answer.Status < 200 || answer.Status > 299)) error = answer.StatusText;
    return error;
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

}  // namespace kp

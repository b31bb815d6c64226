/*
 * Reads, stores or reserves a counter's start number with one HTTP request and turns the reply
 * into a number or an error text. The base address is shared by all callers and guarded by a
 * mutex. Each request works on a copy taken under that lock, so the lock is not held during
 * network traffic and a changed address affects only later requests.
 */
#include "webservices/SharedCounter.h"

#include "foundation/Conversions.h"
#include "foundation/HttpClient.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LogSaver.h"

#include <QUrl>

#include <mutex>
#include <string>

namespace kp {

namespace {

const QString kRefused = QStringLiteral("The shared counter service refused the request.");
const QString kUnknownAnswer =
    QStringLiteral("The shared counter service sent an answer that cannot be read.");

std::mutex& AddressLock() {
  static std::mutex lock;
  return lock;
}

// Use only while holding AddressLock().
QString& AddressStore() {
  static QString address;
  return address;
}

std::string CounterUrl(const QString& base, const QString& counterName) {
  // The name travels as one escaped path segment, whatever characters it holds.
  std::string url = base.toStdString();
  while (!url.empty() && url.back() == '/') url.pop_back();
  // A base ending in /api/ and a counter named A/1 give /api/counters/A%2F1.
  return url + "/counters/" + QUrl::toPercentEncoding(counterName).toStdString();
}

}  // namespace

QString SharedCounterServiceAddress() {
  std::lock_guard lock(AddressLock());
  return AddressStore();
}

void SetSharedCounterServiceAddress(const QString& baseAddress) {
  std::lock_guard lock(AddressLock());
  AddressStore() = baseAddress.trimmed();
}

QString SetSharedCounterStartNumber(const QString& counterName, qint64& startNumber, bool set,
                                    qint64 range) {
  QString error;
  const QString base = SharedCounterServiceAddress();
  // A range without set is ignored, and the call stays a read.
  const bool reserve = set && range > 0;
  if (base.isEmpty()) {
    error = QStringLiteral("The shared counter service address is not set.");
  } else {
    std::string url = CounterUrl(base, counterName);
    QString method = QStringLiteral("GET");
    std::string body;
    if (reserve) {
      url += "/reserve";
      method = QStringLiteral("POST");
      body = Json::object({{"range", range}}).dump();
    } else if (set) {
      method = QStringLiteral("PUT");
      body = Json::object({{"startNumber", startNumber}}).dump();
    }
    THttpClient client;
    client.ConnectTimeoutMs = 5000;
    client.ReadTimeoutMs = 30000;
    // No redirect is followed; a 3xx status lies outside the range accepted below and counts as a
    // failure.
    client.MaxRedirects = 0;
    THttpAnswer answer;
    const QString transportError =
        client.Send(method, QString::fromStdString(url), QByteArray::fromStdString(body),
                    body.empty() ? QByteArray() : QByteArrayLiteral("application/json"), answer);
    // Parsed before the status is judged, because a refusal can carry its reason as JSON too.
    Json reply;
    QString replyError;
    ParseJSONText(QString::fromUtf8(answer.Body), reply, replyError);  // not JSON: no details
    const bool ok = answer.Status >= 200 && answer.Status < 300;
    // Tested first, since without a completed exchange the status and body say nothing reliable.
    if (!transportError.isEmpty()) {
      error = kRefused + u' ' + transportError;
    } else if (!ok) {
      const Json* message = JSONStringMember(reply, "error");
      error = message ? JSONValueText(*message) : kRefused;
    } else if (const Json* number = JSONMember(reply, "startNumber")) {
      // The only place that changes the caller's number, so it keeps its value after an error.
      // After a store it takes the number the service confirms.
      startNumber = StrToInt64Lenient(JSONValueText(*number), false);
    } else {
      error = kUnknownAnswer;
    }
  }

  if (!error.isEmpty()) {
    const QString line = set ? QStringLiteral("Error setting new start number for counter \"%1\":")
                             : QStringLiteral("Error getting new start number for counter \"%1\":");
    AddToLog(line.arg(counterName) + u' ' + error, lmtError);
  } else if (reserve) {
    // Here startNumber is the number before the reservation: a reply of 100 with range 25 logs 100
    // as previous and 125 as new, and the caller receives 100.
    AddToLog(QStringLiteral("Set new start number for counter \"%1\". Range: %2. Previous start "
                            "number: %3. New start number: %4.")
                 .arg(counterName)
                 .arg(range)
                 .arg(startNumber)
                 .arg(startNumber + range));
  } else if (set) {
    // A successful read logs nothing.
    AddToLog(QStringLiteral("Set new start number for counter \"%1\" to %2.")
                 .arg(counterName)
                 .arg(startNumber));
  }
  return error;
}

}  // namespace kp

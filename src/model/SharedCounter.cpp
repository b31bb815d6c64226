/*
 * Reads, sets or reserves start numbers of named counters held by a web service that speaks JSON.
 * SetSharedCounterStartNumber takes a copy of the shared service address, chooses the request,
 * sends it through libcurl and checks the answer before it touches the caller's number. The
 * address must be set beforehand, or the call ends with an error and no request. The outcome is
 * returned as error text, empty on success; errors and successful changes are also logged, plain
 * reads are not.
 */
#include "model/SharedCounter.h"

#include "foundation/Conversions.h"
#include "foundation/JsonHelpers.h"
#include "foundation/LogSaver.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

namespace kp {

namespace {

const QString kRefused = QStringLiteral("The shared counter service refused the request.");
const QString kUnknownAnswer =
    QStringLiteral("The shared counter service sent an answer that cannot be read.");

// Guards the address below; both are created at first use, so they are ready however early another
// static object asks for them.
std::mutex& AddressLock() {
  static std::mutex lock;
  return lock;
}

QString& AddressStore() {
  static QString address;
  return address;
}

struct CurlFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl may deliver one answer in several pieces, so each is appended. Returning any other count
// than the one received would make it abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

struct Answer {
  long status = 0;
  std::string body;
};

// One request; the transport's error text, empty when an answer came.
QString Send(const QString& method, const std::string& url, const std::string& body,
             Answer& answer) {
  // Runs once, at the first request, even when several threads arrive together; a failure is
  // remembered and every later request ends here.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return QStringLiteral("HTTP is not available.");
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return QStringLiteral("HTTP is not available.");
  std::unique_ptr<curl_slist, SlistFree> headers(
      curl_slist_append(nullptr, "Content-Type: application/json"));
  // Starts empty, so that after a failure an empty buffer means libcurl left no details and the
  // general text of the code is used.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  const std::string verb = method.toStdString();
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, verb.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which is not safe in a program with several
  // threads.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, 5000L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 30000L);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
  // libcurl does not copy these bytes, so the body must live until the transfer ends. A GET passes
  // an empty body and sets neither option.
  if (!body.empty()) {
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  const CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK)
    return QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
  return {};
}

// Trailing slashes of the base are dropped so that none is doubled; the counter "A/1" gives a path
// ending in "/counters/A%2F1".
std::string CounterUrl(const QString& base, const QString& counterName) {
  // The name travels as one escaped path segment, whatever characters it holds.
  const QByteArray name = counterName.toUtf8();
  char* escaped = curl_easy_escape(nullptr, name.constData(), static_cast<int>(name.size()));
  std::string url = base.toStdString();
  while (!url.empty() && url.back() == '/') url.pop_back();
  url += "/counters/";
  if (escaped) {
    url += escaped;
    curl_free(escaped);
  }
  return url;
}

}  // namespace

QString SharedCounterServiceAddress() {
  // The copy is made under the lock, so a request keeps its address even if another thread sets a
  // new one meanwhile.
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
  // A range counts only together with set: set with a range above 0 reserves by POST, set without
  // one writes startNumber by PUT, and otherwise the number is read by GET.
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
    Answer answer;
    const QString transportError = Send(method, url, body, answer);
    // Parsing without exceptions: an empty or malformed body gives a value that is no object,
    // which the checks below handle. They go from transport to status to content, so the earliest
    // cause is reported.
    const Json reply = Json::parse(answer.body, nullptr, false);
    const bool ok = answer.status >= 200 && answer.status < 300;
    if (!transportError.isEmpty()) {
      error = kRefused + u' ' + transportError;
    } else if (!ok) {
      const auto it = reply.is_object() ? reply.find("error") : reply.end();
      error = reply.is_object() && it != reply.end() && it->is_string()
                  ? QString::fromStdString(it->get<std::string>())
                  : kRefused;
    } else if (!reply.is_object() || !reply.contains("startNumber")) {
      error = kUnknownAnswer;
    } else {
      // The only place where the caller's number changes; after any error it keeps its old value.
      startNumber = StrToInt64Lenient(JSONValueText(reply["startNumber"]), false);
    }
  }

  if (!error.isEmpty()) {
    const QString line = set ? QStringLiteral("Error setting new start number for counter \"%1\":")
                             : QStringLiteral("Error getting new start number for counter \"%1\":");
    AddToLog(line.arg(counterName) + u' ' + error, lmtError);
  } else if (reserve) {
    // The service answers with the start number before the reservation: an answer of 100 with a
    // range of 10 is logged as previous 100 and new 110, and the caller receives 100.
    AddToLog(QStringLiteral("Set new start number for counter \"%1\". Range: %2. Previous start "
                            "number: %3. New start number: %4.")
                 .arg(counterName)
                 .arg(range)
                 .arg(startNumber)
                 .arg(startNumber + range));
  } else if (set) {
    AddToLog(QStringLiteral("Set new start number for counter \"%1\" to %2.")
                 .arg(counterName)
                 .arg(startNumber));
  }
  return error;
}

}  // namespace kp

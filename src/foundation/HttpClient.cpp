/*
 * Runs blocking requests through libcurl, with a fresh easy handle for each. Send and PostFile
 * prepare the method and the body or form, then Perform applies the client's settings, transfers
 * and fills the answer; Get goes through Send and adds the status check. Errors travel as texts,
 * empty on success. The certificate file name is shared by the clients behind a mutex and read
 * again for each request. DownloadToStream builds on Get with a new client per attempt.
 */
#include "foundation/HttpClient.h"

#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kp {

namespace {

std::mutex& CertificateFileLock() {
  static std::mutex lock;
  return lock;
}

// The caller holds CertificateFileLock() for as long as it uses the reference.
QString& CertificateFileStore() {
  static QString fileName;
  return fileName;
}

bool CurlInitialised() {
  // The initialiser of a local static runs once even when threads arrive together. A failure is
  // remembered too, so later requests fail without another try.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return initialised;
}

// The body may arrive in several pieces, so each is appended. Returning anything but the number of
// bytes offered would make libcurl abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
  return size * count;
}

// Keeps the last status line: after redirects and interim answers it is the final one.
size_t ReadHeaderLine(char* data, size_t size, size_t count, void* target) {
  // The data is not null-terminated, so the length has to be passed.
  const QByteArray line(data, static_cast<qsizetype>(size * count));
  if (line.startsWith("HTTP/"))
    static_cast<THttpAnswer*>(target)->StatusText = QString::fromLatin1(line.trimmed());
  return size * count;
}

bool IsSuccessStatus(long status) { return status >= 200 && status < 300; }

}  // namespace

// The deleters are member types: in a unity batch, GCC warns (subobject-linkage) about members
// whose types are file-local.
struct THttpClient::TCurl {
  struct CurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  };
  struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };
  struct MimeFree {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
  };

  // Members are destroyed in reverse order, so the handle goes last, after the form that was
  // created from it.
  std::unique_ptr<CURL, CurlFree> handle;
  std::unique_ptr<curl_slist, SlistFree> headers;
  std::unique_ptr<curl_mime, MimeFree> mime;
  // libcurl keeps pointers to option texts only for some options; these live for the request.
  std::string userAgent, proxy, proxyUser, proxyPassword, caFile, method;
};

THttpClient::THttpClient() = default;
THttpClient::~THttpClient() = default;

QString THttpClient::Perform(TCurl& curl, const QString& url, THttpAnswer& answer) {
  answer = THttpAnswer();
  CURL* handle = curl.handle.get();
  const std::string address = url.toStdString();
  const char* protocols = HttpsOnly ? "https" : "http,https";
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
  // Redirects get the same list as the address, so with HttpsOnly a server cannot lead the request
  // to plain http.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  // Keeps libcurl from using signals, which would affit the whole process when requests run in
  // several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer.Body);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, ReadHeaderLine);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &answer);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeoutMs));
  if (ReadTimeoutMs > 0) {
    // The transfer is given up when it stays below 1 byte per second for the time set next. That
    // time is in whole seconds: 1500 ms gives 2499 / 1000 = 2. Rounding down would turn 500 ms
    // into 0, which switches the check off.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>((ReadTimeoutMs + 999) / 1000));
  }
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, MaxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(MaxRedirects));
  if (Http10) curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // Read once per request, so a changed file name takes effect from the next request on.
  curl.caFile = CertificateAuthoritiesFile().toStdString();
  if (!curl.caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, curl.caFile.c_str());
  curl.userAgent = UserAgent.toStdString();
  if (!curl.userAgent.empty()) curl_easy_setopt(handle, CURLOPT_USERAGENT, curl.userAgent.c_str());

  std::vector<std::string> headerLines{"Accept: " + Accept.toStdString()};
  for (const QString& header : Headers) headerLines.push_back(header.toStdString());
  for (const std::string& line : headerLines) {
    // When memory runs out the append returns null and leaves the old list as it was, so the list
    // is replaced only on success.
    if (curl_slist* list = curl_slist_append(curl.headers.get(), line.c_str())) {
      // Without the release, reset would free the very list it is about to own.
      curl.headers.release();  // the same list when it had entries
      curl.headers.reset(list);
    }
  }
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, curl.headers.get());

  // An empty proxy text turns off the proxy variables of the environment as well.
  curl.proxy.clear();
  // A server text of blanks counts as no proxy. Without a positive port, the port is left to the
  // server text or libcurl's default.
  if (Proxy && !Proxy->Server.trimmed().isEmpty()) {
    curl.proxy = Proxy->Server.trimmed().toStdString();
    if (Proxy->Port > 0)
      curl_easy_setopt(handle, CURLOPT_PROXYPORT, static_cast<long>(Proxy->Port));
    if (!Proxy->Username.isEmpty()) {
      curl.proxyUser = Proxy->Username.toStdString();
      curl.proxyPassword = Proxy->Password.toStdString();
      curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, curl.proxyUser.c_str());
      curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, curl.proxyPassword.c_str());
      // Basic authentication sends the credentials with the first request; otherwise the
      // scheme is agreed with the proxy when it asks for one.
      curl_easy_setopt(handle, CURLOPT_PROXYAUTH,
                       Proxy->BasicAuthentication ? CURLAUTH_BASIC : CURLAUTH_ANY);
    }
  }
  curl_easy_setopt(handle, CURLOPT_PROXY, curl.proxy.c_str());

  const CURLcode code = curl_easy_perform(handle);
  // Asked for even after a failure: a transfer that broke off in the body still reports the status
  // it had received.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.Status);
  if (code != CURLE_OK) {
    // The buffer holds the detailed message; if libcurl left it empty, the general text for the
    // code is used.
    QString error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    return error.isEmpty() ? QStringLiteral("The HTTP request failed.") : error.trimmed();
  }
  return {};
}

QString THttpClient::Send(const QString& method, const QString& url, const QByteArray& body,
                          const QByteArray& contentType, THttpAnswer& answer) {
  // Cleared before the early returns, so a reused answer shows nothing of the previous request.
  answer = THttpAnswer();
  if (!CurlInitialised()) return QStringLiteral("HTTP is not available.");
  TCurl curl;
  curl.handle.reset(curl_easy_init());
  if (!curl.handle) return QStringLiteral("HTTP is not available.");
  curl.method = method.toStdString();
  if (curl.method != "GET")
    curl_easy_setopt(curl.handle.get(), CURLOPT_CUSTOMREQUEST, curl.method.c_str());
  // POST and PUT always carry a body, if an empty one, so that the length is sent.
  if (!body.isEmpty() || curl.method == "POST" || curl.method == "PUT") {
    // libcurl keeps this pointer without copying, so the body must stay unchanged until Perform
    // returns. The explicit size lets it contain zero bytes.
    curl_easy_setopt(curl.handle.get(), CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl.handle.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  if (!contentType.isEmpty())
    curl.headers.reset(
        curl_slist_append(nullptr, QByteArray("Content-Type: " + contentType).constData()));
  return Perform(curl, url, answer);
}

QString THttpClient::Get(const QString& url, THttpAnswer& answer) {
  const QString error = Send(QStringLiteral("GET"), url, {}, {}, answer);
  if (!error.isEmpty()) return error;
  // On a status outside 2xx the answer keeps its status and body, so the caller can still read the
  // server's explanation.
  return IsSuccessStatus(answer.Status) ? QString() : answer.StatusText;
}

QString THttpClient::PostFile(const QString& url, const QString& fieldName, const QString& fileName,
                              THttpAnswer& answer) {
  answer = THttpAnswer();
  // Checked first, so a missing file or a folder is reported without contacting the server.
  if (!QFileInfo(fileName).isFile())
    return QStringLiteral("Cannot open file \"%1\".").arg(fileName);
  if (!CurlInitialised()) return QStringLiteral("HTTP is not available.");
  TCurl curl;
  curl.handle.reset(curl_easy_init());
  if (!curl.handle) return QStringLiteral("HTTP is not available.");
  curl.mime.reset(curl_mime_init(curl.handle.get()));
  curl_mimepart* part = curl_mime_addpart(curl.mime.get());
  const QByteArray name = fieldName.toUtf8();
  const QByteArray path = QFile::encodeName(fileName);
  curl_mime_name(part, name.constData());
  if (curl_mime_filedata(part, path.constData()) != CURLE_OK)
    return QStringLiteral("Cannot open file \"%1\".").arg(fileName);
  // Makes the request a POST and sets the multipart content type; the form must live until the
  // transfer ends.
  curl_easy_setopt(curl.handle.get(), CURLOPT_MIMEPOST, curl.mime.get());
  const QString error = Perform(curl, url, answer);
  if (!error.isEmpty()) return error;
  return IsSuccessStatus(answer.Status) ? QString() : answer.StatusText;
}

QString ApplyProxySettings(THttpClient& client, const TProxyParams* proxy) {
  // With the proxy off, a proxy already set on the client is left in place, not cleared.
  if (proxy && proxy->UseProxy) client.Proxy = *proxy;
  return {};
}

void SetCertificateAuthoritiesFile(const QString& fileName) {
  std::lock_guard lock(CertificateFileLock());
  CertificateFileStore() = fileName;
}

QString CertificateAuthoritiesFile() {
  std::lock_guard lock(CertificateFileLock());
  return CertificateFileStore();
}

QString DownloadToStream(QByteArray& target, const QString& url, const TProxyParams* proxy,
                         int readTimeoutMs, int connectTimeoutMs, bool retry,
                         const QString& userAgent) {
  target.clear();
  QString address = url;
  address.replace(u'\\', u'/');
  const auto attempt = [&](const QString& attemptUrl, int readMs, int connectMs) {
    THttpClient client;
    client.ConnectTimeoutMs = connectMs;
    client.ReadTimeoutMs = readMs;
    client.Http10 = true;
    client.UserAgent = userAgent;
    ApplyProxySettings(client, proxy);
    THttpAnswer answer;
    const QString error = client.Get(attemptUrl, answer);
    // Assigned only on success, so the body of an error page does not reach the target.
    if (error.isEmpty()) target = answer.Body;
    return error;
  };
  const QString error = attempt(address, readTimeoutMs, connectTimeoutMs);
  if (error.isEmpty() || !retry) return error;
  // Only an upgrade is tried: a failed https download is not repeated in the clear.
  if (address.contains(QLatin1String("https"), Qt::CaseInsensitive)) return error;
  const qsizetype at = address.indexOf(QLatin1String("http"), 0, Qt::CaseInsensitive);
  if (at < 0) return error;
  return attempt(address.replace(at, 4, QStringLiteral("https")), 20000, 20000);
}

}  // namespace kp

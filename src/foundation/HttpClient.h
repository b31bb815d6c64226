// Outgoing HTTP(S) over libcurl: a blocking client usable from any thread, the program's proxy
// settings, and the download routine with its one retry.
#pragma once

#include "foundation/ProxyParams.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kp {

struct THttpAnswer {
  long Status = 0;     // 0 until an answer came
  QString StatusText;  // the final status line as received, e.g. "HTTP/1.1 404 Not Found"
  QByteArray Body;
};

// One client for one or more requests. Certificates of https servers are always checked, and
// TLS below 1.2 is not offered. Proxy variables of the environment are ignored: only the proxy
// set by ApplyProxySettings is used.
class THttpClient {
 public:
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // The transport's error text, empty when an answer came (whatever its status).
  QString Send(const QString& method, const QString& url, const QByteArray& body,
               const QByteArray& contentType, THttpAnswer& answer);
  // GET; an answer outside 2xx also fails, with its status line as the error text.
  QString Get(const QString& url, THttpAnswer& answer);
  // POST of a multipart form with one file part; errors as for Get.
  QString PostFile(const QString& url, const QString& fieldName, const QString& fileName,
                   THttpAnswer& answer);

  int ConnectTimeoutMs = 30000;
  int ReadTimeoutMs = 0;  // the longest wait without data (whole seconds, rounded up); 0: none
  int MaxRedirects = 15;  // 0: redirects are not followed
  bool Http10 = false;
  bool HttpsOnly = false;  // plain http is refused, for the address and for every redirect
  QString UserAgent = QStringLiteral("Kestrelpad");
  QString Accept = QStringLiteral("*/*");
  // Further request headers, "Name: value" each, sent after Accept in this order.
  QStringList Headers;
  std::optional<TProxyParams> Proxy;

 private:
  struct TCurl;
  QString Perform(TCurl& curl, const QString& url, THttpAnswer& answer);
};

// Sets the client's proxy from the settings; nothing without settings or with UseProxy off.
// Error text (always empty).
QString ApplyProxySettings(THttpClient& client, const TProxyParams* proxy);

// The file of certificate authorities that https servers are checked against, in place of the
// system's; empty (the default) for the system's.
void SetCertificateAuthoritiesFile(const QString& fileName);
QString CertificateAuthoritiesFile();

// GETs the URL (backslashes read as '/') into `target` with HTTP/1.0, the user agent, the
// proxy and the time-outs. On failure with `retry`, a plain http address is tried once more
// over https with 20000 ms time-outs; an https address is never retried over plain http.
// `target` holds the body of a successful attempt only. Error text, empty on success.
QString DownloadToStream(QByteArray& target, const QString& url, const TProxyParams* proxy,
                         int readTimeoutMs, int connectTimeoutMs, bool retry,
                         const QString& userAgent);

}  // namespace kp

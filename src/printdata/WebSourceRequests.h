// What the web-service kinds of data source share: the HTTP client as they set it up and the GET
// that is tried again after a pause when it fails.
#pragma once

#include "foundation/HttpClient.h"

#include <QString>

namespace kp {

class TImportDataSource;

// A failed request is repeated until it failed once more than this.
inline constexpr int kWebSourceRetries = 3;
inline constexpr int kWebSourceRetryPauseMs = 5000;
inline constexpr int kWebSourceReadTimeoutMs = 60000;

// HTTP/1.0, 10 s to connect and readTimeoutMs without data, at most 15 redirects, JSON
// accepted, the user agent and proxy of the application settings. Error text.
QString SetUpWebSourceClient(THttpClient& client, int readTimeoutMs = kWebSourceReadTimeoutMs);

// GETs the address, trying again after pauseMs while a try fails, at most retries + 1 tries;
// the progress window's Cancel ends the tries and the pauses with kOperationCanceledByUser.
// Then any status but 200 gives "HTTP status code != 200. Status code: ", the status, " URL: ",
// the address, CR LF and the last failure's text. Error text, empty with the body in `answer`.
QString WebSourceGet(THttpClient& client, const QString& url, int retries, int pauseMs,
                     THttpAnswer& answer);

// After a successful load with access data (a token, a link) that the user entered: the import
// settings that own the source are saved to their linked file, where there is one. A failure is
// logged only.
void SaveEnteredAccessData(const TImportDataSource& source);

}  // namespace kp

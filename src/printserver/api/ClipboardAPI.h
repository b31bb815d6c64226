// The clipboard exchange of the desktop print server: another program puts a request on the
// clipboard (a tag line, the path with its query, the JSON body), a tick of the monitor runs it
// through the REST API's request handling on the main thread and puts the answer in its place.
#pragma once

#include "printserver/api/APIRoutes.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace kp {

struct TAPIServerShared;

inline constexpr char kClipboardRequestTag[] = "KestrelpadClipboardAPIRequest";
inline constexpr char kClipboardAnswerTag[] = "KestrelpadClipboardAPIAnswer::";

// The clipboard as the exchange uses it.
class IClipboardText {
 public:
  virtual ~IClipboardText() = default;
  // Empty when the clipboard holds no text.
  virtual QString Text() = 0;
  // Whether the clipboard took the text (or was emptied).
  virtual bool SetText(const QString& text) = 0;
  virtual bool Clear() = 0;
};

// The application's clipboard (QGuiApplication's).
std::unique_ptr<IClipboardText> MakeApplicationClipboard();

struct TClipboardRequest {
  QString Path;  // trimmed, with its query
  QString Body;  // the lines after the path, each trimmed, joined with CR LF
};
// The request of a clipboard text: it begins with the tag (in any case) and has a second line.
std::optional<TClipboardRequest> ParseClipboardRequest(const QString& text);
// The answer text: the tag, "ERROR" or "OK", CR LF and the answer.
QString ClipboardAnswerText(const QString& answer, bool isError);

class TClipboardAPI {
 public:
  // The standard routes with the program's rows, as the REST API server has them. Prints run
  // on the calling thread.
  TClipboardAPI(std::vector<TAPIRoute> addedRoutes, std::unique_ptr<IClipboardText> clipboard);
  ~TClipboardAPI();
  TClipboardAPI(const TClipboardAPI&) = delete;
  TClipboardAPI& operator=(const TClipboardAPI&) = delete;

  // A tick of the monitor timer: nothing unless the main configuration chooses the clipboard
  // exchange; the timer is off while the request runs (requests never overlap) and on again
  // afterwards, also after an error.
  void MonitorTick(QTimer& timer);
  // Serves the request on the clipboard, if there is one.
  void ServeClipboard();

  // The wait before the one retry of a clipboard that did not take a text.
  int RetryDelayMs = 1000;

 private:
  bool WithOneRetry(const std::function<bool()>& write) const;
  void Run(const TClipboardRequest& request);

  std::shared_ptr<TAPIServerShared> shared_;
  std::unique_ptr<IClipboardText> clipboard_;
};

// The monitor's interval.
inline constexpr int kClipboardMonitorIntervalMs = 1000;

}  // namespace kp

/*
 * Takes a request text from the clipboard, runs it through the request handling of the network
 * connections and puts the answer back on the clipboard. A timer tick calls ServeClipboard, which
 * answers the test path itself or empties the clipboard and passes the request to Run. Run builds
 * a connection without a socket, whose answer writer sets the clipboard text. Answers begin with
 * another tag than requests, so an answer left on the clipboard is not taken for a request at the
 * next tick.
 */
#include "printserver/api/ClipboardAPI.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "model/ModelContext.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "printserver/api/APIServerDaemon.h"
#include "printserver/api/TCPHttpThrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

namespace kp {

namespace {

// The host handed to the request handling; the routes do not use it.
const char* const kClipboardHost = "localhost";

class TApplicationClipboard : public IClipboardText {
 public:
  QString Text() override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
  }
  // The clipboard reports no failure: what it holds afterwards tells.
  bool SetText(const QString& text) override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(text);
    // Reading back also reports a failure when another program has replaced the text in between.
    return clipboard->text() == text;
  }
  bool Clear() override {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->clear();
    return clipboard->text().isEmpty();
  }
};

}  // namespace

std::unique_ptr<IClipboardText> MakeApplicationClipboard() {
  return std::make_unique<TApplicationClipboard>();
}

std::optional<TClipboardRequest> ParseClipboardRequest(const QString& text) {
  if (!text.startsWith(QLatin1String(kClipboardRequestTag), Qt::CaseInsensitive)) return {};
  // CR LF comes first in the pattern, so that the pair counts as one break and not as two with an
  // empty line between.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
  QStringList lines = text.split(lineBreak);
  // A break at the end ends the last line; it starts no empty one.
  if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
  // The tag followed by a single line break splits into two parts, loses the empty one above and
  // is no request. The tag, "/print", "{" and "}" on four lines give the path "/print" and the
  // body "{", CR LF, "}".
  if (lines.size() < 2) return {};
  TClipboardRequest request;
  request.Path = lines[1].trimmed();
  QStringList body;
  for (qsizetype i = 2; i < lines.size(); ++i) body << lines[i].trimmed();
  request.Body = body.join(QStringLiteral("\r\n"));
  return request;
}

QString ClipboardAnswerText(const QString& answer, bool isError) {
  return QLatin1String(kClipboardAnswerTag) +
         (isError ? QStringLiteral("ERROR") : QStringLiteral("OK")) + QStringLiteral("\r\n") +
         answer;
}

TClipboardAPI::TClipboardAPI(std::vector<TAPIRoute> addedRoutes,
                             std::unique_ptr<IClipboardText> clipboard)
    : shared_(std::make_shared<TAPIServerShared>()), clipboard_(std::move(clipboard)) {
  for (TAPIRoute& route : addedRoutes) shared_->Routes.Add(std::move(route));
  // The whole request runs on the monitor's thread, printing included.
  shared_->PrintWorker.Stop();
}

TClipboardAPI::~TClipboardAPI() = default;

void TClipboardAPI::MonitorTick(QTimer& timer) {
  const TAppSettings* settings = AppSettings();
  // The setting is read at each tick, so a change counts from the next tick on.
  if (!settings || !settings->UseClipboardInsteadOfHttpForDataExchange) return;
  timer.stop();
  // An exception must not pass timer.start() below, or the monitor would stay off.
  try {
    ServeClipboard();
  } catch (...) {
    AddToLog(QStringLiteral("Clipboard API: ") + CurrentExceptionMessage(), lmtError);
  }
  timer.start();
}

bool TClipboardAPI::WithOneRetry(const std::function<bool()>& write) const {
  if (write()) return true;
  // Blocks the calling thread, which for a tick is the one that runs the timer.
  QThread::msleep(static_cast<unsigned long>(RetryDelayMs));
  return write();
}

void TClipboardAPI::ServeClipboard() {
  const std::optional<TClipboardRequest> request = ParseClipboardRequest(clipboard_->Text());
  if (!request) return;
  // Answered without routes, key or trigger, so a client can test the exchange alone. The answer
  // is the tag and "OK", without the CR LF of other answers.
  if (request->Path.startsWith(QLatin1String("/server/test"), Qt::CaseInsensitive)) {
    const QString ok = QLatin1String(kClipboardAnswerTag) + QStringLiteral("OK");
    if (!WithOneRetry([&] { return clipboard_->SetText(ok); }))
      AddToLog(QStringLiteral("Clipboard API: the answer cannot be put on the clipboard."),
               lmtError);
    return;
  }
  // Emptied first, so that the request is taken only once.
  if (!WithOneRetry([&] { return clipboard_->Clear(); })) {
    AddToLog(QStringLiteral("Clipboard API: the clipboard cannot be emptied."), lmtError);
    return;
  }
  Run(*request);
}

void TClipboardAPI::Run(const TClipboardRequest& request) {
  TTCPHttpThrd connection(shared_, [this](const QString& answer, bool isError) {
    if (!clipboard_->SetText(ClipboardAnswerText(answer, isError)))
      AddToLog(QStringLiteral("Clipboard API: the answer cannot be put on the clipboard."),
               lmtError);
  });
  const qsizetype question = request.Path.indexOf(u'?');
  const QString path = (question < 0 ? request.Path : request.Path.left(question)).trimmed();
  connection.uri = path;
  // The text names no method: a request without a body, or with a single blank line after the
  // path, counts as a get.
  const QString method = request.Body.isEmpty() ? QStringLiteral("get") : QStringLiteral("post");
  QString result;
  try {
    TAPIParams params;
    params.FromURLQuery(request.Path);
    connection.Encoding = params.Encoding;
    // Size 0 together with the body text makes the handling take the body from the text and read
    // no socket.
    result = connection.ProcessHttpRequest(method, path, params,
                                           QString::fromLatin1(kClipboardHost), 0, 0, request.Body);
  } catch (...) {
    result = CurrentExceptionMessage();
  }
  // SendAnswer ignores all but the first answer, so an error returned after an answer does not
  // replace it.
  if (!result.isEmpty()) connection.SendAnswer(result, QLatin1String(kAnswerError));
}

}  // namespace kp

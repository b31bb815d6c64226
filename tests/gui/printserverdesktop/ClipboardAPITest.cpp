// The clipboard exchange against the application's clipboard: requests the test puts there are
// answered in their place through the REST API's request handling, a print included.
#include "print/OutputTestSupport.h"

#include "model/users/User.h"
#include "model/users/Users.h"
#include "printserver/api/ClipboardAPI.h"
#include "support/XvfbScript.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace kp {
namespace {

// A clipboard that refuses the first writes, for the retry.
class TRefusingClipboard : public IClipboardText {
 public:
  explicit TRefusingClipboard(int refusals) : refusals_(refusals) {}
  QString Text() override { return text; }
  bool SetText(const QString& value) override {
    ++writes;
    if (refusals_-- > 0) return false;
    text = value;
    return true;
  }
  bool Clear() override { return SetText(QString()); }
  QString text;
  int writes = 0;

 private:
  int refusals_;
};

class ClipboardAPITest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    objects.PrintLayer();
    ASSERT_NO_FATAL_FAILURE(UsePrintHistory());
    settings->Users.AddAdministrator();
    settings->UseClipboardInsteadOfHttpForDataExchange = true;
    exchange =
        std::make_unique<TClipboardAPI>(std::vector<TAPIRoute>{}, MakeApplicationClipboard());
  }

  // Puts the text on the clipboard, serves it and gives what the clipboard holds afterwards.
  QString Serve(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    exchange->ServeClipboard();
    return QGuiApplication::clipboard()->text();
  }

  std::unique_ptr<TClipboardAPI> exchange;
};

TEST_F(ClipboardAPITest, RequestsAreAnsweredInTheirPlace) {
  struct Case {
    const char* request;
    const char* answer;  // what the clipboard holds afterwards
  };
  const Case cases[] = {
      // Not a request, or only its tag line: ignored, and left on the clipboard.
      {"some text", "some text"},
      {"KestrelpadClipboardAPIRequest", "KestrelpadClipboardAPIRequest"},
      {"KestrelpadClipboardAPIRequest\r\n", "KestrelpadClipboardAPIRequest\r\n"},
      {"x KestrelpadClipboardAPIRequest\n/server/test",
       "x KestrelpadClipboardAPIRequest\n/server/test"},
      // The test is answered with the tag alone; the tag line is compared without case.
      {"kestrelpadclipboardapirequest\r\n/server/test", "KestrelpadClipboardAPIAnswer::OK"},
      {"KestrelpadClipboardAPIRequest anything\n  /Server/Test?x=1  ",
       "KestrelpadClipboardAPIAnswer::OK"},
      // Others run as the administrator, who has no key here.
      {"KestrelpadClipboardAPIRequest\r\n/no/such?format=text",
       "KestrelpadClipboardAPIAnswer::ERROR\r\nUnknown URI: /no/such"},
      // No server object: nothing printed can be downloaded.
      {"KestrelpadClipboardAPIRequest\r\n/labels/printed-files/20260101_000000_AB.pdf",
       "KestrelpadClipboardAPIAnswer::ERROR\r\nFile not found."},
      // One answer a request: the print's failure after the early answer is not written.
      {"KestrelpadClipboardAPIRequest\r\n/labels/print\r\n{\"asyncPrintMode\": true}",
       "KestrelpadClipboardAPIAnswer::OK\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(Serve(QString::fromLatin1(c.request)), QString::fromLatin1(c.answer));
  }
  // The texts of these answers are the system's: only their kind is fixed.
  EXPECT_TRUE(Serve(QStringLiteral("KestrelpadClipboardAPIRequest\r\n/server/sys-info"))
                  .startsWith(QLatin1String("KestrelpadClipboardAPIAnswer::OK\r\n")));
  EXPECT_TRUE(Serve(QStringLiteral("KestrelpadClipboardAPIRequest\r\n/labels/print\r\n{ not json"))
                  .startsWith(QLatin1String("KestrelpadClipboardAPIAnswer::ERROR\r\n")));
}

TEST_F(ClipboardAPITest, APrintWithABodyIsAPostAndItsAnswerReplacesTheRequest) {
  const QString location = SaveNameLabel(QStringLiteral("Shelf"), 60, 30);
  const QString pdf = out + QStringLiteral("shelf.pdf");
  // The body's lines are trimmed and joined again: a JSON text split over lines.
  const QString request =
      QStringLiteral(
          "KestrelpadClipboardAPIRequest\r\n/labels/print\r\n  {\"label\": \"%1\",\n"
          "   \"printer\": \"printToPdf\", \"outputFile\": \"%2\",  \r\n"
          " \"enableUI\": false,\n \"printData\": {\"source\": \"ready\", \"data\": "
          "[{\"Name\": \"A1\", \"PrintQuantity\": \"1\"}, {\"Name\": \"B2\", \"PrintQuantity\": "
          "\"1\"}]}}")
          .arg(location, pdf);
  // The output file is written, but nothing could download it: the answer names no file.
  const QString answer = Serve(request);
  EXPECT_EQ(answer, QStringLiteral("KestrelpadClipboardAPIAnswer::OK\r\n")) << answer.toStdString();
  ASSERT_TRUE(QFileInfo::exists(pdf));
  const QString text = test::PrintedPdfText(pdf);
  EXPECT_TRUE(text.contains(QLatin1String("A1"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QLatin1String("B2"))) << text.toStdString();

  // The same request with the print report asked for in the query.
  const QString report = Serve(QString(request).replace(
      QLatin1String("/labels/print"), QLatin1String("/labels/print?returnPrintResult=true")));
  EXPECT_TRUE(report.startsWith(QLatin1String("KestrelpadClipboardAPIAnswer::OK\r\n{")))
      << report.toStdString();
  EXPECT_TRUE(report.contains(QLatin1String("printToPdf"))) << report.toStdString();

  // Without a body the print is a GET without a label: an error, answered as such.
  EXPECT_TRUE(Serve(QStringLiteral("KestrelpadClipboardAPIRequest\r\n/labels/print"))
                  .startsWith(QLatin1String("KestrelpadClipboardAPIAnswer::ERROR\r\n")));
}

TEST_F(ClipboardAPITest, TheAdministratorsKeyShutsEveryRequestButTheTest) {
  settings->Users.GetAdministrator()->CreateAPIKey();
  EXPECT_EQ(Serve(QStringLiteral("KestrelpadClipboardAPIRequest\r\n/server/info")),
            QStringLiteral("KestrelpadClipboardAPIAnswer::ERROR\r\nAPI key required"));
  EXPECT_EQ(Serve(QStringLiteral("KestrelpadClipboardAPIRequest\r\n/labels\r\n{}")),
            QStringLiteral("KestrelpadClipboardAPIAnswer::ERROR\r\nAPI key required"));
  EXPECT_EQ(Serve(QStringLiteral("KestrelpadClipboardAPIRequest\r\n/server/test")),
            QStringLiteral("KestrelpadClipboardAPIAnswer::OK"));
}

TEST_F(ClipboardAPITest, ABusyClipboardIsTriedOnceMoreAndTheMonitorGoesOn) {
  auto* refusing = new TRefusingClipboard(1);
  TClipboardAPI busy({}, std::unique_ptr<IClipboardText>(refusing));
  busy.RetryDelayMs = 10;
  refusing->text = QStringLiteral("KestrelpadClipboardAPIRequest\r\n/server/test");
  busy.ServeClipboard();
  EXPECT_EQ(refusing->writes, 2);
  EXPECT_EQ(refusing->text, QStringLiteral("KestrelpadClipboardAPIAnswer::OK"));

  // Two refusals while emptying: the request stays and is not run.
  auto* twice = new TRefusingClipboard(2);
  TClipboardAPI stubborn({}, std::unique_ptr<IClipboardText>(twice));
  stubborn.RetryDelayMs = 10;
  twice->text = QStringLiteral("KestrelpadClipboardAPIRequest\r\n/server/info");
  QTimer timer;
  timer.setInterval(kClipboardMonitorIntervalMs);
  timer.start();
  stubborn.MonitorTick(timer);
  EXPECT_EQ(twice->writes, 2);
  EXPECT_EQ(twice->text, QStringLiteral("KestrelpadClipboardAPIRequest\r\n/server/info"));
  EXPECT_TRUE(timer.isActive());

  // In HTTP mode the monitor does nothing.
  settings->UseClipboardInsteadOfHttpForDataExchange = false;
  stubborn.MonitorTick(timer);
  EXPECT_EQ(twice->writes, 2);
}

}  // namespace
}  // namespace kp

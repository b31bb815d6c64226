// The designer's own REST routes on a server of the test: the designer's main window for a
// label and the program's restart, by the user's rights and the request's method, with window
// hooks of the test in place of the designer's windows; and the print server, which has neither.
#include "app/DesignerRoutes.h"

#include "app/AppContext.h"
#include "model/settings/AppSettings.h"
#include "model/users/Users.h"
#include "printserver/api/APIServerDaemon.h"
#include "support/HttpKit.h"
#include "support/TestCoreObjects.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>

namespace kp {

namespace {

struct TAnswer {
  int status = 0;
  QString text;
};

// What the window hooks saw.
struct TWindowCall {
  QString user;
  QString label;
  bool loadSavedPrintData = false;
  bool onMainThread = false;
  int closesBefore = 0;
};

class DesignerRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "kp_app_tests";
      static char* argv[] = {name, nullptr};
      static QCoreApplication app(argc, argv);
    }
    ASSERT_TRUE(dir.isValid());
    TAppSettings& settings = objects.Settings();
    settings.Locations.Folders.Labels = dir.path() + QStringLiteral("/Labels/");
    ASSERT_TRUE(QDir().mkpath(settings.Locations.Folders.Labels));
    QFile shelf(settings.Locations.Folders.Labels + QStringLiteral("Shelf.ktpl"));
    ASSERT_TRUE(shelf.open(QIODevice::WriteOnly));
    shelf.close();
    AddUser("Ann", "ann-key", {urAllRights});
    AddUser("Dee", "dee-key", {urCLIandAPI, urDesigner});
    AddUser("Max", "max-key", {urCLIandAPI, urMainWindow});
    AddUser("Pat", "pat-key", {urCLIandAPI, urPrint});

    saved = AppContext();
    TAppContext hooks = saved;
    hooks.CloseMainWindow = [this](TRunState&) { ++closes; };
    hooks.OpenMainWindow = [this] {
      const TAppSettings& s = *AppSettings();
      calls.push_back({s.Users.CurrentUser ? s.Users.CurrentUser->Name() : QString(),
                       s.UserSettings.CurrentLabelLocation, s.LoadSavedPrintData,
                       QThread::currentThread() == QCoreApplication::instance()->thread(), closes});
      return QString();
    };
    InstallAppContext(hooks);
  }

  void TearDown() override {
    if (routes) routes->Stop();
    server.reset();
    InstallAppContext(saved);
  }

  void AddUser(const char* name, const char* key, std::initializer_list<TUserRole> roles) {
    auto user = std::make_unique<TUser>();
    user->Location = dir.path() + QStringLiteral("/%1.json").arg(QString::fromLatin1(name));
    user->Guid = QStringLiteral("{%1}").arg(QString::fromLatin1(name));
    user->Roles = 0;
    for (TUserRole role : roles) user->Roles |= RoleBit(role);
    user->SetAPIKey(QString::fromLatin1(key));
    objects.Settings().Users.Items.push_back(std::move(user));
  }

  // A server with the designer's rows, or the print server's standard rows alone.
  void Start(bool designer) {
    routes = std::make_shared<TDesignerRoutes>(run);
    server =
        std::make_unique<TAPIServerDaemon>(designer ? routes->Rows() : std::vector<TAPIRoute>());
    server->Address = QStringLiteral("127.0.0.1");
    server->Trigger().Port = test::FreeLoopbackPort();
    server->StartAndWait();
    ASSERT_EQ(server->ErrorCode, 0) << server->ErrorText.toStdString();
  }

  // The request from another thread while this one turns the event loop, as the desktop print
  // server's main thread does.
  TAnswer Request(const char* method, const QString& path, const char* key) {
    std::string request =
        std::string(method) + " /api/v2" + path.toStdString() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (*key) request += std::string("api_key: ") + key + "\r\n";
    const int port = server->ListeningPort();
    std::future<std::string> answer = std::async(std::launch::async, [port, request] {
      return test::RawExchange(port, request + "\r\n", 20000);
    });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const std::string raw = answer.get();
    const std::size_t body = raw.find("\r\n\r\n");
    return {test::AnswerStatus(raw),
            body == std::string::npos ? QString() : QString::fromStdString(raw.substr(body + 4))};
  }

  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TAppContext saved;
  TRunState run;
  std::shared_ptr<TDesignerRoutes> routes;
  std::unique_ptr<TAPIServerDaemon> server;
  std::vector<TWindowCall> calls;
  int closes = 0;
};

TEST_F(DesignerRoutesTest, TheDesignerWindowAndTheRestartByRightAndMethod) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  const QString shelf = objects.Settings().Locations.Folders.Labels + QStringLiteral("Shelf.ktpl");
  struct Case {
    const char* method;
    const char* path;
    const char* key;
    int status;
    const char* text;  // the answer; "denied" for the rights text of the user
    const char* user;  // the window's user, nullptr when none opens
    bool loadsPrintData;
  };
  const Case cases[] = {
      // The window: all rights, the main window right or the designer right.
      {"GET", "/windows/designer?label=Shelf", "ann-key", 204, "", "Ann", true},
      {"POST", "/windows/designer?label=Shelf", "dee-key", 204, "", "Dee", false},
      {"PUT", "/Windows/Designer?label=Shelf", "max-key", 204, "", "Max", false},
      {"GET", "/windows/designer?label=Shelf", "pat-key", 403, "denied", nullptr, false},
      // Keyless: the administrator, who has no key.
      {"GET", "/windows/designer?label=Shelf", "", 204, "", "Administrator", true},
      // The restart: all rights, and POST alone.
      {"POST", "/server/reload", "dee-key", 403, "denied", nullptr, false},
      {"GET", "/server/reload", "ann-key", 400, "Unknown URI: /server/reload", nullptr, false},
      {"PUT", "/server/reload", "ann-key", 400, "Unknown URI: /server/reload", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + ' ' + c.path + ' ' + c.key);
    calls.clear();
    closes = 0;
    const TAnswer answer = Request(c.method, QString::fromLatin1(c.path), c.key);
    EXPECT_EQ(answer.status, c.status);
    if (std::string(c.text) == "denied")
      EXPECT_TRUE(answer.text.startsWith(QStringLiteral("Insufficient rights. User \"")))
          << answer.text.toStdString();
    else
      EXPECT_EQ(answer.text, QString::fromLatin1(c.text));
    if (!c.user) {
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(closes, 0);
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].user, QString::fromLatin1(c.user));
    EXPECT_EQ(calls[0].label, shelf) << "the bare name resolved in the labels folder";
    EXPECT_EQ(calls[0].loadSavedPrintData, c.loadsPrintData);
    EXPECT_TRUE(calls[0].onMainThread);
    EXPECT_EQ(calls[0].closesBefore, 1) << "the window open before is closed first";
  }
  EXPECT_FALSE(run.RestartRequested);

  // A GET loads the saved print data only when the user settings keep it; a label that names
  // no file is kept as given, and none keeps the current label.
  objects.Settings().UserSettings.SaveDataToPrint = false;
  calls.clear();
  EXPECT_EQ(Request("GET", QStringLiteral("/windows/designer?label=Nowhere/Gone"), "").status, 204);
  EXPECT_EQ(Request("GET", QStringLiteral("/windows/designer"), "").status, 204);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[0].loadSavedPrintData);
  EXPECT_EQ(calls[0].label, QStringLiteral("Nowhere/Gone"));
  EXPECT_EQ(calls[1].label, QStringLiteral("Nowhere/Gone"));

  // The restart: the flag set and the event loop ended on the main thread, then 204.
  bool loopEnded = false;
  std::future<TAnswer> reload = std::async(std::launch::async, [this] {
    const std::string raw = test::RawExchange(
        server->ListeningPort(),
        "POST /api/v2/server/reload HTTP/1.1\r\nHost: 127.0.0.1\r\napi_key: ann-key\r\n\r\n",
        20000);
    return TAnswer{test::AnswerStatus(raw), QString()};
  });
  QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
  loopEnded = QCoreApplication::exec() == 0;
  EXPECT_TRUE(loopEnded);
  EXPECT_TRUE(run.RestartRequested);
  while (reload.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
    QCoreApplication::processEvents();
  EXPECT_EQ(reload.get().status, 204);
}

TEST_F(DesignerRoutesTest, WindowWorkIsGivenUpOnceTheServerStops) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  // Nothing turns the main thread's loop: the request waits until the stop gives it up.
  std::future<std::string> answer = std::async(std::launch::async, [this] {
    return test::RawExchange(server->ListeningPort(),
                             "GET /api/v2/windows/designer?label=Shelf HTTP/1.1\r\n"
                             "Host: 127.0.0.1\r\n\r\n",
                             20000);
  });
  QThread::msleep(300);
  routes->Stop();
  const std::string raw = answer.get();
  EXPECT_EQ(test::AnswerStatus(raw), 400);
  EXPECT_NE(raw.find(TDesignerRoutes::StoppingText().toStdString()), std::string::npos) << raw;
  QCoreApplication::processEvents();
  EXPECT_TRUE(calls.empty()) << "given-up work ran later";
}

TEST_F(DesignerRoutesTest, ThePrintServerKnowsNeitherRoute) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  for (const char* method : {"GET", "POST"})
    for (const char* path : {"/windows/designer", "/server/reload", "/windows/user-guide"}) {
      SCOPED_TRACE(std::string(method) + ' ' + path);
      const TAnswer answer = Request(method, QString::fromLatin1(path), "ann-key");
      EXPECT_EQ(answer.status, 400);
      EXPECT_EQ(answer.text, QStringLiteral("Unknown URI: ") + QString::fromLatin1(path));
    }
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(run.RestartRequested);
}

}  // namespace

}  // namespace kp

// One widget application for the whole test program, the print layer registered, and the
// program's own cupsd with a queue for drawn pages, started before anything asks CUPS.
#include "print/PrintTestSupport.h"

#include "support/TestCoreObjects.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace kp {

namespace {

// Kept outside the environment class because the two functions at the end of the file read them.
std::unique_ptr<test::CupsTestServer> server;
bool serverRunning = false;
QString serverReason;

class TPrintDialogTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    server = std::make_unique<test::CupsTestServer>();
    serverRunning = server->Start();
    if (serverRunning) {
      // The queue must exist before it can be the default; && skips the second step when the first
      // fails.
      serverRunning = server->AddQueue(kLabelQueue, KP_TEST_DATA_DIR "/label-printer.ppd") &&
                      server->SetDefault(kLabelQueue);
      if (!serverRunning) {
        serverReason = QStringLiteral("lpadmin could not set up the test queue");
        server->Stop();
      }
    } else {
      serverReason = QString::fromStdString(server->Reason());
    }
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "kp_printdialog_tests";
    static char* argv[] = {name, nullptr};
    // Must precede the QApplication, which picks its platform when constructed. A value set by the
    // caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QApplication>(argc, argv);
    objects_ = std::make_unique<test::TTestCoreObjects>();
    objects_->PrintLayer();
  }
  // Reverse of the setup: the objects go while the application still exists, and the server last.
  void TearDown() override {
    objects_.reset();
    app_.reset();
    server.reset();
  }

 private:
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<test::TTestCoreObjects> objects_;
};

// The initializer registers the environment before main runs; GoogleTest owns and deletes it.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new TPrintDialogTestEnvironment);

}  // namespace

// Null unless both the server and its default queue were set up.
test::CupsTestServer* TestCupsServer() { return serverRunning ? server.get() : nullptr; }

QString TestCupsServerReason() { return server ? serverReason : QStringLiteral("not started"); }

}  // namespace kp

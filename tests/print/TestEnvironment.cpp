// One GUI application for the whole test program (fonts need it), the print layer registered,
// and the program's own cupsd, started before anything asks CUPS.
#include "PrintTestSupport.h"

#include "support/TestCoreObjects.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace kp {

namespace {

std::unique_ptr<test::CupsTestServer> server;
bool serverRunning = false;
QString serverReason;

class TPrintTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    server = std::make_unique<test::CupsTestServer>();
    // Before anything asks CUPS.
    serverRunning = server->Start();
    if (serverRunning) {
      serverRunning = server->AddQueue(kLabelQueue, KP_TEST_DATA_DIR "/label-printer.ppd") &&
                      server->AddQueue(kRawQueue, "") && server->SetDefault(kLabelQueue);
      if (!serverRunning) {
        serverReason = QStringLiteral("lpadmin could not set up the test queues");
        server->Stop();
      }
    } else {
      serverReason = QString::fromStdString(server->Reason());
    }
    static int argc = 1;
    static char name[] = "kp_print_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QGuiApplication>(argc, argv);
    objects_ = std::make_unique<test::TTestCoreObjects>();
    objects_->PrintLayer();
  }
  void TearDown() override {
    objects_.reset();
    app_.reset();
    server.reset();
  }

 private:
  std::unique_ptr<QGuiApplication> app_;
  // The print layer's seams, for every test.
  std::unique_ptr<test::TTestCoreObjects> objects_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new TPrintTestEnvironment);

}  // namespace

test::CupsTestServer* TestCupsServer() { return serverRunning ? server.get() : nullptr; }

QString TestCupsServerReason() { return server ? serverReason : QStringLiteral("not started"); }

}  // namespace kp

// The environment of a print test program: one application object of the kind given (fonts
// need one), the print layer registered, and the program's own cupsd with the test queues,
// started before anything asks CUPS. It defines TestCupsServer and TestCupsServerReason, so one
// file of each test program includes it.
#pragma once

#include "PrintTestSupport.h"

#include "support/TestCoreObjects.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace kp::test {

struct TCupsServerState {
  std::unique_ptr<CupsTestServer> server;
  bool running = false;
  QString reason;
};

inline TCupsServerState& CupsServerState() {
  static TCupsServerState state;
  return state;
}

template <class TApplication>
class TCupsPrintEnvironment : public ::testing::Environment {
 public:
  // programName stays alive for the whole run; rawQueue adds the queue for printer files.
  TCupsPrintEnvironment(char* programName, bool rawQueue)
      : programName_(programName), rawQueue_(rawQueue) {}

  void SetUp() override {
    TCupsServerState& state = CupsServerState();
    state.server = std::make_unique<CupsTestServer>();
    state.running = state.server->Start();
    if (state.running) {
      state.running = state.server->AddQueue(kLabelQueue, KP_TEST_DATA_DIR "/label-printer.ppd") &&
                      (!rawQueue_ || state.server->AddQueue(kRawQueue, "")) &&
                      state.server->SetDefault(kLabelQueue);
      if (!state.running) {
        state.reason = QStringLiteral("lpadmin could not set up the test queues");
        state.server->Stop();
      }
    } else {
      state.reason = QString::fromStdString(state.server->Reason());
    }
    static int argc = 1;
    static char* argv[] = {programName_, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<TApplication>(argc, argv);
    objects_ = std::make_unique<TTestCoreObjects>();
    objects_->PrintLayer();
  }
  void TearDown() override {
    objects_.reset();
    app_.reset();
    CupsServerState().server.reset();
  }

 private:
  char* programName_;
  bool rawQueue_;
  std::unique_ptr<TApplication> app_;
  // The print layer's seams, for every test.
  std::unique_ptr<TTestCoreObjects> objects_;
};

}  // namespace kp::test

namespace kp {

test::CupsTestServer* TestCupsServer() {
  const test::TCupsServerState& state = test::CupsServerState();
  return state.running ? state.server.get() : nullptr;
}

QString TestCupsServerReason() {
  const test::TCupsServerState& state = test::CupsServerState();
  return state.server ? state.reason : QStringLiteral("not started");
}

}  // namespace kp

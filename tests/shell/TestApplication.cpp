// One QApplication for every widget test of this program.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Widgets need a live QApplication, so it is created before the first test and destroyed after the
// last.
class TApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication keeps references to argc and argv, so they must outlive it.
    static int argc = 1;
    static char name[] = "kp_shell_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

// Runs during static initialisation, before the tests start; googletest takes ownership of the
// environment.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

}  // namespace

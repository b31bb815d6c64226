// One application object for a whole test program: the font database, text measuring and
// widgets need it. kp_add_test(... APPLICATION Widgets|Gui) registers it (TestApplication.cpp);
// test environments of their own (a cupsd with the application) build on it.
#pragma once

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kp::test {

template <class TApplication>
class TTestApplicationEnvironment : public ::testing::Environment {
 public:
  explicit TTestApplicationEnvironment(const char* programName) : name_(programName) {}

  void SetUp() override {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    argv_[0] = name_.data();
    app_ = std::make_unique<TApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::string name_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<TApplication> app_;
};

}  // namespace kp::test

// One QApplication for every widget test of this program.
#include "support/TestApplication.h"

#include <QApplication>

namespace {

const auto* const registered = ::testing::AddGlobalTestEnvironment(
    new kp::test::TTestApplicationEnvironment<QApplication>("kp_designerprinting_tests"));

}  // namespace

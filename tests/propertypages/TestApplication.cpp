// One widget application for the whole test program.
#include "support/TestApplication.h"

#include <QApplication>

namespace {

const auto* const registered = ::testing::AddGlobalTestEnvironment(
    new kp::test::TTestApplicationEnvironment<QApplication>("kp_propertypages_tests"));

}  // namespace

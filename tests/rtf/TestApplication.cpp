// One GUI application for the whole test program: fonts and text measuring need it.
#include "support/TestApplication.h"

#include <QGuiApplication>

namespace {

const auto* const registered = ::testing::AddGlobalTestEnvironment(
    new kp::test::TTestApplicationEnvironment<QGuiApplication>("kp_rtf_tests"));

}  // namespace

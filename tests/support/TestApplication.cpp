// The application object of a test program that kp_add_test gives one (APPLICATION Widgets or
// Gui): made once before the first test, freed after the last.
#include "support/TestApplication.h"

#ifdef KP_TEST_APPLICATION_WIDGETS
#include <QApplication>
using TProgramApplication = QApplication;
#else
#include <QGuiApplication>
using TProgramApplication = QGuiApplication;
#endif

namespace {

const auto* const registered = ::testing::AddGlobalTestEnvironment(
    new kp::test::TTestApplicationEnvironment<TProgramApplication>(KP_TEST_PROGRAM_NAME));

}  // namespace

// Text drawing and the font database need a GUI application object; one for the whole run.
#include "support/TestApplication.h"

#include <QGuiApplication>

namespace {

const auto* const registered = ::testing::AddGlobalTestEnvironment(
    new kp::test::TTestApplicationEnvironment<QGuiApplication>("kp_barcode"));

}  // namespace

// The print tests' environment: a GUI application (fonts need it), the print layer, and the
// program's own cupsd with the label and raw queues.
#include "CupsPrintEnvironment.h"

#include <QGuiApplication>

namespace kp {
namespace {

char programName[] = "kp_print_tests";
const auto* const registered = ::testing::AddGlobalTestEnvironment(
    new test::TCupsPrintEnvironment<QGuiApplication>(programName, true));

}  // namespace
}  // namespace kp

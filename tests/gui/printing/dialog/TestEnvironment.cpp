// The print dialog tests' environment: a widget application, the print layer, and the program's
// own cupsd with a queue for drawn pages.
#include "print/CupsPrintEnvironment.h"

#include <QApplication>

namespace kp {
namespace {

char programName[] = "kp_printdialog_tests";
const auto* const registered = ::testing::AddGlobalTestEnvironment(
    new test::TCupsPrintEnvironment<QApplication>(programName, false));

}  // namespace
}  // namespace kp

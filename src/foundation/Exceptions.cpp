/*
 * Rethrows the exception being handled to sort it by type; outside a handler the bare throw ends
 * the program.
 */
#include "foundation/Exceptions.h"

namespace kp {

QString CurrentExceptionMessage() {
  try {
    throw;
  } catch (const TException& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}

}  // namespace kp

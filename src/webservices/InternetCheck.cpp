/*
 * Runs a connection check on a background thread and publishes the outcome through an atomic flag,
 * readable without waiting.
 */
#include "webservices/InternetCheck.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/NetServices.h"

namespace kp {

namespace {

constexpr int kCheckTimeoutMs = 2000;

}  // namespace

TCheckInternetExists::TCheckInternetExists(const TNetParams& net, std::optional<TProxyParams> proxy)
    : fNet(net), fProxy(std::move(proxy)) {}

// The thread uses members through this, so it must end before they are destroyed.
TCheckInternetExists::~TCheckInternetExists() { Wait(); }

void TCheckInternetExists::Start() {
  // The thread stays joinable after the check has finished, until Wait joins it.
  if (fThread.joinable()) return;
  try {
    fThread = std::thread([this] {
      const QString error = CheckInternetConnection(fNet, fProxy ? &*fProxy : nullptr,
                                                    kCheckTimeoutMs, kCheckTimeoutMs);
      fExists = error.isEmpty();
    });
  } catch (...) {
    // No thread: Exists() stays false.
    AddToLog(QStringLiteral("Checking Internet connection: the check could not be started: ") +
                 CurrentExceptionMessage(),
             lmtError);
  }
}

void TCheckInternetExists::Wait() {
  // Not joinable when never started or already joined, so repeated calls return at once.
  if (fThread.joinable()) fThread.join();
}

}  // namespace kp

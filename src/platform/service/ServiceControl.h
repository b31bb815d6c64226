// The service operations callers use (start and wait, stop and wait, state, install, remove),
// built on one service manager back end.
#pragma once

#include "platform/service/ServiceManager.h"

#include <QString>

#include <functional>
#include <memory>

namespace kp {

// Millisecond tick count and sleep; tests make them fast.
struct TServiceClock {
  std::function<quint32()> tickCount;
  std::function<void(int ms)> sleep;

  static TServiceClock System();
};

class TServiceControl {
 public:
  static constexpr int kDeletionTimeoutMs = 30000;
  static constexpr int kRestartDelayMs = 10000;

  explicit TServiceControl(std::unique_ptr<IServiceManager> manager,
                           TServiceClock clock = TServiceClock::System());

  // Each returns its error text; empty means success.
  QString StartServiceAndWait(const QString& serviceName);
  QString StopServiceAndWait(const QString& serviceName);
  // The state number, or -1 with the error text set.
  int GetServiceState(const QString& serviceName, QString& errorText);
  QString InstallService(const QString& serviceName, const QString& userName,
                         const QString& password, const QString& binaryPath,
                         const QString& displayName, const QString& description);
  // The same with every setting of the config; the failure actions are always the standard ones.
  QString InstallService(TServiceConfig config);
  QString RemoveService(const QString& serviceName);
  QString WaitForServiceDeletion(const QString& serviceName, int timeoutMs);
  // True also for a service marked for deletion; false with the error text set on failure.
  bool ServiceExists(const QString& serviceName, QString& errorText);

  IServiceManager& Manager() { return *manager_; }

 private:
  // Polls while the service is pending; the error text of a failed query, else empty.
  QString WaitWhilePending(const QString& serviceName, TServiceStatus& status, bool stopping);

  std::unique_ptr<IServiceManager> manager_;
  TServiceClock clock_;
};

}  // namespace kp

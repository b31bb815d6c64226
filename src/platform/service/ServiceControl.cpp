/*
 * Turns the service manager's single requests into operations that wait for their outcome and
 * report it as text, empty for success. Starting and stopping send the request, query the status
 * once and let WaitWhilePending poll until the state settles or progress stalls; removal polls
 * until the service can no longer be found. Outcomes that already match the wish, such as stopping
 * a service that is not active, count as success. Time comes from the clock given at construction,
 * and the calls block their thread while they sleep.
 */
#include "platform/service/ServiceControl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace kp {

namespace {

const QString kStillMarkedForDeletion = QStringLiteral(
    "The service is still marked for deletion. Close Services window or reboot Windows.");

// "Access is denied. " becomes "Access is denied"; a text of only blanks and stops becomes empty.
QString TrimTrailingBlanksAndStops(QString text) {
  while (!text.isEmpty() && (text.back() == ' ' || text.back() == '.')) text.chop(1);
  return text;
}

// A tenth of the wait hint, halves rounded to even, kept within 1 and 10 seconds.
int PollIntervalMs(quint32 waitHintMs) {
  // A hint of 25000 gives 2500 ms; 0 is raised to 1000 and 300000 cut to 10000.
  const double tenth = std::nearbyint(static_cast<double>(waitHintMs) / 10.0);
  return static_cast<int>(std::clamp(tenth, 1000.0, 10000.0));
}

}  // namespace

TServiceClock TServiceClock::System() {
  return {[] {
            // The cast keeps the low 32 bits, so the count wraps after about 49.7 days. Callers
            // must compare ticks by unsigned subtraction, which stays right across the wrap:
            // 0x00000100 - 0xFFFFFF00 is 512.
            return static_cast<quint32>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count());
          },
          [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};
}

TServiceControl::TServiceControl(std::unique_ptr<IServiceManager> manager, TServiceClock clock)
    : manager_(std::move(manager)), clock_(std::move(clock)) {}

QString TServiceControl::WaitWhilePending(const QString& serviceName, TServiceStatus& status,
                                          bool stopping) {
  // The caller must have filled status with a query, since its state, hint and check point steer
  // the first round. An empty result does not mean that the goal was reached: a stalled wait also
  // ends that way, so callers look at status afterwards.
  quint32 startTick = clock_.tickCount();
  quint32 oldCheckPoint = status.checkPoint;
  auto pending = [&] {
    // When stopping, each state but stopped counts as pending, even running. When starting, only
    // start-pending does, so a service that fails and stops ends the wait at once.
    return stopping ? status.currentState != ssStopped : status.currentState == ssStartPending;
  };
  while (pending()) {
    clock_.sleep(PollIntervalMs(status.waitHintMs));
    const TServiceError e = manager_->QueryStatus(serviceName, status);
    if (stopping && e.kind == sekDoesNotExist) {
      status.currentState = ssStopped;  // a service marked for deletion goes when it stops
      return {};
    }
    if (!e.IsOk()) return e.text;
    // A higher check point is progress and restarts the time allowed. Without progress the wait
    // ends once more than the latest hint has passed: a hint of 5000 is polled every 1000 ms and
    // given up at the first poll beyond 5000.
    if (status.checkPoint > oldCheckPoint) {
      startTick = clock_.tickCount();
      oldCheckPoint = status.checkPoint;
    } else if (static_cast<quint32>(clock_.tickCount() - startTick) > status.waitHintMs) {
      break;
    }
  }
  return {};
}

QString TServiceControl::StartServiceAndWait(const QString& serviceName) {
  TServiceError e = manager_->Start(serviceName);
  if (e.kind == sekAlreadyRunning) return {};
  if (!e.IsOk()) return e.text;
  TServiceStatus status;
  e = manager_->QueryStatus(serviceName, status);
  if (!e.IsOk()) return e.text;
  QString error = WaitWhilePending(serviceName, status, false);
  // Reached without an error text both when the service settled in another state and when the wait
  // stalled; the state number tells them apart.
  if (error.isEmpty() && status.currentState != ssRunning)
    error = QStringLiteral("Service not started. CurrentState=%1, ExitCode=%2")
                .arg(status.currentState)
                .arg(status.exitCode);
  return error;
}

QString TServiceControl::StopServiceAndWait(const QString& serviceName) {
  TServiceError e = manager_->Stop(serviceName);
  if (e.kind == sekDoesNotExist || e.kind == sekNotActive) return {};
  if (!e.IsOk()) return e.text;
  TServiceStatus status;
  e = manager_->QueryStatus(serviceName, status);
  if (e.kind == sekDoesNotExist) return {};  // marked for deletion, gone with its stop
  if (!e.IsOk()) return e.text;
  QString error = WaitWhilePending(serviceName, status, true);
  if (error.isEmpty() && status.currentState != ssStopped)
    error = QStringLiteral("Service not stopped. CurrentState=%1, ExitCode=%2")
                .arg(status.currentState)
                .arg(status.exitCode);
  return error;
}

int TServiceControl::GetServiceState(const QString& serviceName, QString& errorText) {
  errorText.clear();
  TServiceStatus status;
  const TServiceError e = manager_->QueryStatus(serviceName, status);
  if (!e.IsOk()) {
    // The text must accompany the -1, as it is the only account of why the query failed.
    errorText = e.text;
    return -1;
  }
  return status.currentState;
}

QString TServiceControl::InstallService(const QString& serviceName, const QString& userName,
                                        const QString& password, const QString& binaryPath,
                                        const QString& displayName, const QString& description) {
  TServiceConfig config;
  config.serviceName = serviceName;
  config.userName = userName;
  config.password = password;
  config.binaryPath = binaryPath;
  config.displayName = displayName;
  config.description = description;
  return InstallService(std::move(config));
}

QString TServiceControl::InstallService(TServiceConfig config) {
  // Replaces whatever delays the caller put in: three restarts, each after 10 seconds.
  config.restartDelaysMs = {kRestartDelayMs, kRestartDelayMs, kRestartDelayMs};
  const TServiceError e = manager_->Create(config);
  // An existing service counts as installed, and its settings are not compared or updated here.
  if (e.kind == sekExists) return {};
  return e.text;
}

QString TServiceControl::RemoveService(const QString& serviceName) {
  const TServiceError e = manager_->Delete(serviceName);
  if (e.kind == sekDoesNotExist) return {};
  // A service already marked for deletion is no failure; the wait below still has to see it
  // disappear.
  if (!e.IsOk() && e.kind != sekMarkedForDelete) return e.text;
  return WaitForServiceDeletion(serviceName, kDeletionTimeoutMs);
}

QString TServiceControl::WaitForServiceDeletion(const QString& serviceName, int timeoutMs) {
  // timeoutMs must not be negative, because it is compared as unsigned and -1 would mean about
  // 49.7 days.
  const quint32 startTick = clock_.tickCount();
  for (;;) {
    // Success here means that the service still exists, so the loop goes on; only "does not exist"
    // ends it well.
    const TServiceError e = manager_->Open(serviceName);
    if (e.kind == sekDoesNotExist) return {};
    if (!e.IsOk() && e.kind != sekMarkedForDelete) return TrimTrailingBlanksAndStops(e.text);
    // The time is checked after the sleep, so even a timeout of 0 makes one attempt and waits half
    // a second.
    clock_.sleep(500);
    if (static_cast<quint32>(clock_.tickCount() - startTick) > static_cast<quint32>(timeoutMs))
      return kStillMarkedForDeletion;
  }
}

bool TServiceControl::ServiceExists(const QString& serviceName, QString& errorText) {
  errorText.clear();
  const TServiceError e = manager_->Open(serviceName);
  if (e.IsOk() || e.kind == sekMarkedForDelete) return true;
  // False with an empty text means that the service is absent; false with a text means that its
  // existence could not be determined.
  if (e.kind != sekDoesNotExist) errorText = e.text;
  return false;
}

}  // namespace kp

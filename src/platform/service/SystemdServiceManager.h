// The service back end where systemd runs the machine: one unit file per service in the unit
// folder, driven through systemctl.
#pragma once

#include "platform/service/ServiceManager.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace kp {

struct TCommandOutput {
  bool started = false;  // false when the program could not be run at all
  int exitCode = -1;
  QByteArray standardOutput;
  QByteArray standardError;
};

// Runs systemctl with the arguments (no shell); tests put a fake in its place.
using TSystemctlRunner = std::function<TCommandOutput(const QStringList& arguments)>;

class TSystemdServiceManager : public IServiceManager {
 public:
  // Bounds that the unit gives systemd; a caller's wait uses the same values.
  static constexpr int kStartTimeoutSec = 30;
  // A notifying service is started only once it reports so, after its own start-up: room for
  // a failed first attempt, a pause and a second one.
  static constexpr int kNotifyStartTimeoutSec = 90;
  static constexpr int kStopTimeoutSec = 20;
  // It stops only once its running requests have ended, which it waits for up to 60 s.
  static constexpr int kNotifyStopTimeoutSec = 90;

  explicit TSystemdServiceManager(TSystemctlRunner runner = {},
                                  QString unitFolder = QStringLiteral("/etc/systemd/system"));

  // Runs the systemctl found on PATH.
  static TCommandOutput RunSystemctl(const QStringList& arguments);
  // The unit file text for a service, or an error text when the settings cannot be written.
  static QString UnitFileText(const TServiceConfig& config, QString& errorText);

  TServiceError Open(const QString& serviceName) override;
  TServiceError Create(const TServiceConfig& config) override;
  TServiceError Delete(const QString& serviceName) override;
  TServiceError Start(const QString& serviceName) override;
  TServiceError Stop(const QString& serviceName) override;
  TServiceError QueryStatus(const QString& serviceName, TServiceStatus& status) override;

  QString UnitFileName(const QString& serviceName) const;

 private:
  // The unit's properties from "systemctl show"; LoadState, ActiveState and the like.
  TServiceError Show(const QString& serviceName, QMap<QByteArray, QByteArray>& properties);
  // Missing, marked for deletion (file gone, program still running) or present.
  static TServiceError Presence(const QMap<QByteArray, QByteArray>& properties);
  TServiceError Run(const QStringList& arguments);

  TSystemctlRunner runner_;
  QString unitFolder_;
};

}  // namespace kp

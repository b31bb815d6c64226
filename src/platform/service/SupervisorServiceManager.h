// The service back end where systemd does not run: a folder of service records and pid files.
// A start runs the program detached in its own session; the state comes from the pid; a stop
// sends SIGTERM and reports "stop pending" until the program has gone. It has no channel for a
// service's own start report: a started program counts as running.
#pragma once

#include "platform/service/ServiceManager.h"

#include <QByteArray>
#include <QString>

namespace kp {

class TSupervisorServiceManager : public IServiceManager {
 public:
  // How long a stop may take before the caller gives up waiting.
  static constexpr quint32 kDefaultStopWaitHintMs = 20000;

  explicit TSupervisorServiceManager(QString folder,
                                     quint32 stopWaitHintMs = kDefaultStopWaitHintMs);

  // For root "/var/lib/kestrelpad26/services", else the same below the user's state folder.
  static QString DefaultFolder();

  TServiceError Open(const QString& serviceName) override;
  TServiceError Create(const TServiceConfig& config) override;
  TServiceError Delete(const QString& serviceName) override;
  TServiceError Start(const QString& serviceName) override;
  TServiceError Stop(const QString& serviceName) override;
  TServiceError QueryStatus(const QString& serviceName, TServiceStatus& status) override;

  // The pid of the running program of the service, else 0.
  qint64 RunningPid(const QString& serviceName);

  QString RecordFileName(const QString& serviceName) const;
  QString PidFileName(const QString& serviceName) const;

 private:
  struct TRecord {
    TServiceConfig config;
    bool markedForDeletion = false;
  };
  // What the pid file holds; the start time and boot id keep a reused pid from passing.
  struct TRunInfo {
    qint64 pid = 0;
    quint64 startTime = 0;
    QByteArray bootId;
    bool stopping = false;
  };
  enum class TLoad { Loaded, Missing, Failed };

  TLoad LoadRecord(const QString& serviceName, TRecord& record, QString& errorText) const;
  // Open the service and load its record: the error of whichever step fails.
  TServiceError OpenRecord(const QString& serviceName, TRecord& record);
  QString SaveRecord(const TRecord& record) const;
  bool LoadRunInfo(const QString& serviceName, TRunInfo& info) const;
  QString SaveRunInfo(const QString& serviceName, const TRunInfo& info) const;
  // Whether the program still runs; reaps it (and sets exitCode) when it is our ended child.
  bool IsAlive(const TRunInfo& info, int& exitCode) const;
  // The service's program runs (info filled); removes a stale pid file otherwise.
  bool FindRunning(const QString& serviceName, TRunInfo& info, int& exitCode) const;
  void RemoveFiles(const QString& serviceName) const;
  QString Spawn(const TServiceConfig& config, TRunInfo& info) const;

  QString folder_;
  quint32 stopWaitHintMs_;
};

}  // namespace kp

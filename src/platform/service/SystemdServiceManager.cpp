/*
 * Manages services as systemd units: it turns a configuration into a unit file and drives systemd
 * through the systemctl command. The service calls first ask Show for the unit's properties, and
 * Presence turns these into present, missing or marked for deletion; only then does a call change
 * anything. Create writes the file, reloads systemd and enables the unit, and Delete undoes this
 * in the opposite order. Text from the configuration is escaped or refused before it enters the
 * unit file, because a stray newline or "%" there would change what systemd reads.
 */
#include "platform/service/SystemdServiceManager.h"

#include "foundation/ChildProcess.h"
#include "foundation/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kp {

namespace {

QString UnitName(const QString& serviceName) { return serviceName + QStringLiteral(".service"); }

// A value on one unit file line: control characters become blanks, "%" is no specifier and
// a trailing backslash would continue the line.
QString UnitValue(const QString& text) {
  QString value;
  // A newline left in the text would begin a line that systemd reads as a setting of its own. The
  // name "Pad", newline, "50%", backslash comes out as "Pad 50%%".
  for (const QChar c : text) value += c.unicode() < 0x20 || c.unicode() == 0x7F ? QChar(' ') : c;
  value.replace('%', QStringLiteral("%%"));
  while (value.endsWith('\\')) value.chop(1);
  return value.trimmed();
}

// Used for paths and command lines, which are refused instead of altered: with a character
// replaced they would name a different file.
bool HasControlCharacters(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  return false;
}

// One ExecStart word, quoted so that blanks, quotes, "$" and "%" stay literal.
QString ExecWord(const QString& word) {
  QString quoted = word;
  // Backslashes are doubled first; done later, this would also double those added before quotes.
  // The word a"b$5% becomes "a\"b$$5%%", with the outer quotes included.
  quoted.replace('\\', QStringLiteral("\\\\"));
  quoted.replace('"', QStringLiteral("\\\""));
  quoted.replace('%', QStringLiteral("%%"));
  quoted.replace('$', QStringLiteral("$$"));
  return '"' % quoted % '"';
}

// The allowed characters need no quoting or escaping, so the name can go into the User= line as it
// is. A leading "-" and an empty name are refused.
bool IsValidUserName(const QString& name) {
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                    u == '_' || u == '-' || u == '.';
    if (!ok) return false;
  }
  return !name.isEmpty() && name.front() != '-';
}

// A state directory name that systemd takes as it stands (no quotes, blanks, ":" or "%").
bool IsPlainDirectoryName(const QString& name) {
  // Both dot names pass the character check above but mean the folder itself and its parent, so
  // they are excluded by name.
  return IsValidUserName(name) && name != QLatin1String(".") && name != QLatin1String("..");
}

// The working folder lines. A folder directly in /var/lib becomes the state directory, which
// systemd makes (owned by User=) before the start; any other may be missing at the start.
QString WorkingDirectoryLines(const QString& folder, QString& errorText) {
  // An empty result has two meanings, no folder wanted or a refused one; the caller tells them
  // apart by errorText.
  if (folder.isEmpty()) return {};
  if (HasControlCharacters(folder)) {
    errorText = QStringLiteral("The working folder of the service holds control characters.");
    return {};
  }
  // Cleaning comes before the checks and the comparison with /var/lib, so "/var/lib/x/../pad" is
  // treated as "/var/lib/pad".
  const QString path = QDir::cleanPath(folder);
  // systemd trims the value and would join a line ending in a backslash with the next one.
  if (!QDir::isAbsolutePath(path) || path != path.trimmed() || path.endsWith('\\')) {
    errorText =
        QStringLiteral("The working folder of the service is not an absolute path: ") % folder;
    return {};
  }
  QString value = path;
  value.replace('%', QStringLiteral("%%"));
  // For /var/lib/pad the lines are WorkingDirectory=/var/lib/pad and StateDirectory=pad. For
  // /srv/pad there is one line, WorkingDirectory=-/srv/pad, whose "-" lets the start go on without
  // the folder. /var/lib/a/b lies one level too deep and is written like /srv/pad.
  const QFileInfo info(path);
  if (info.path() == QLatin1String("/var/lib") && IsPlainDirectoryName(info.fileName()))
    return QStringLiteral("WorkingDirectory=") % value % QStringLiteral("\nStateDirectory=") %
           info.fileName() % '\n';
  return QStringLiteral("WorkingDirectory=-") % value % '\n';
}

// The confinement lines of a hardened unit: one ReadWritePaths line per folder, quoted (so that
// blanks stay in the path) and with "-" (a missing folder fails no start).
QString HardeningLines(const TServiceConfig& config, QString& errorText) {
  if (!config.hardened) return {};
  QString lines = QStringLiteral("NoNewPrivileges=yes\nProtectSystem=strict\nPrivateTmp=yes\n");
  for (const QString& folder : config.readWritePaths) {
    // An empty entry stays empty when cleaned, is not absolute and is refused like a relative one.
    // One bad folder fails the whole unit; the lines gathered so far are dropped.
    const QString path = QDir::cleanPath(folder);
    if (HasControlCharacters(folder) || !QDir::isAbsolutePath(path)) {
      errorText = QStringLiteral("A folder the service writes to is not an absolute path: ") %
                  UnitValue(folder);
      return {};
    }
    // Backslashes come first here as well, for the reason given at ExecWord. The folder /srv/my
    // data gives ReadWritePaths="-/srv/my data".
    QString quoted = path;
    quoted.replace('\\', QStringLiteral("\\\\"));
    quoted.replace('"', QStringLiteral("\\\""));
    quoted.replace('%', QStringLiteral("%%"));
    lines += QStringLiteral("ReadWritePaths=\"-") % quoted % QStringLiteral("\"\n");
  }
  return lines;
}

// Prefers what systemctl wrote to its error stream, then its normal output, and last a text made
// here, so a failure is not reported with an empty message.
QString OutputText(const TCommandOutput& output) {
  QString text = QString::fromLocal8Bit(output.standardError).trimmed();
  if (text.isEmpty()) text = QString::fromLocal8Bit(output.standardOutput).trimmed();
  if (text.isEmpty())
    text = output.started ? QStringLiteral("systemctl ended with exit code %1").arg(output.exitCode)
                          : QStringLiteral("systemctl could not be started");
  return text;
}

}  // namespace

// An empty runner selects the real systemctl. Any other receives the argument lists in its place
// and answers for it.
TSystemdServiceManager::TSystemdServiceManager(TSystemctlRunner runner, QString unitFolder)
    : runner_(runner ? std::move(runner) : TSystemctlRunner(&RunSystemctl)),
      unitFolder_(std::move(unitFolder)) {}

TCommandOutput TSystemdServiceManager::RunSystemctl(const QStringList& arguments) {
  TChildProcessOptions options;
  options.inputFromNull = true;
  // The output is needed twice over: Show parses it for properties, and OutputText takes the
  // message of a failure from it.
  options.captureOutput = true;
  // A start waits for systemd's own start time-out; leave some room beyond it.
  options.timeLimitMs = (kNotifyStartTimeoutSec + 30) * 1000;
  TChildProcessResult run = RunChildProcess(QStringLiteral("systemctl"), arguments, options);
  TCommandOutput output;
  output.started = run.started;
  output.exitCode = run.exitCode;
  output.standardOutput = std::move(run.standardOutput);
  output.standardError = std::move(run.standardError);
  return output;
}

QString TSystemdServiceManager::UnitFileName(const QString& serviceName) const {
  return unitFolder_ + '/' + UnitName(serviceName);
}

QString TSystemdServiceManager::UnitFileText(const TServiceConfig& config, QString& errorText) {
  // An empty errorText is the sign of success, here after the two helpers and later in Create, so
  // an old message must not remain.
  errorText.clear();
  // Checked on the whole command line before it is split, because ExecWord does not escape control
  // characters.
  if (HasControlCharacters(config.binaryPath)) {
    errorText = QStringLiteral("The binary path of the service holds control characters.");
    return {};
  }
  const QStringList words = SplitServiceCommandLine(config.binaryPath);
  if (words.isEmpty() || !QDir::isAbsolutePath(words.front())) {
    errorText = QStringLiteral("The binary path of the service is not an absolute path: ") %
                config.binaryPath;
    return {};
  }
  if (!config.userName.isEmpty() && !IsValidUserName(config.userName)) {
    errorText = kInvalidServiceAccountText;
    return {};
  }
  // Both helpers run before any text is put together, so a refused folder returns no partial unit.
  const QString workingDirectory = WorkingDirectoryLines(config.workingDirectory, errorText);
  if (!errorText.isEmpty()) return {};
  const QString hardening = HardeningLines(config, errorText);
  if (!errorText.isEmpty()) return {};
  QStringList exec;
  for (const QString& word : words) exec.append(ExecWord(word));

  QString text = QStringLiteral("# Written by KestrelpadSvc.\n[Unit]\n");
  text += QStringLiteral("Description=") % UnitValue(config.displayName) % '\n';
  if (!config.description.isEmpty())
    text += QStringLiteral("X-KestrelpadDescription=") % UnitValue(config.description) % '\n';
  // Three delays give StartLimitBurst=4, the first start and three restarts. Without delays
  // neither the limit nor a Restart line is written, and a failed program stays down.
  const int restarts = static_cast<int>(config.restartDelaysMs.size());
  if (restarts > 0) {
    // The failure count never resets: the first start and the allowed restarts, ever.
    text += QStringLiteral("StartLimitIntervalSec=infinity\nStartLimitBurst=") %
            QString::number(restarts + 1) % '\n';
  }
  // Type=notify: started once the program sends READY=1; only its own messages count.
  text += config.notifiesReady ? QStringLiteral("\n[Service]\nType=notify\nNotifyAccess=main\n")
                               : QStringLiteral("\n[Service]\nType=exec\n");
  text += QStringLiteral("ExecStart=") % exec.join(' ') % '\n';
  if (!config.userName.isEmpty()) text += QStringLiteral("User=") % config.userName % '\n';
  text += workingDirectory;
  if (restarts > 0) {
    // A unit has one fixed RestartSec, so the first delay serves for the restarts: with 1000 and
    // 5000 in the list, both come after 1000ms.
    text += QStringLiteral("Restart=on-failure\nRestartSec=") %
            QString::number(config.restartDelaysMs.front()) % QStringLiteral("ms\n");
  }
  const int startTimeoutSec = config.notifiesReady ? kNotifyStartTimeoutSec : kStartTimeoutSec;
  const int stopTimeoutSec = config.notifiesReady ? kNotifyStopTimeoutSec : kStopTimeoutSec;
  // The hardening lines belong to the [Service] section, so they have to stand before the
  // [Install] header. The WantedBy line there is what enable acts on to have the unit started at
  // boot.
  text += QStringLiteral("TimeoutStartSec=") % QString::number(startTimeoutSec) %
          QStringLiteral("\nTimeoutStopSec=") % QString::number(stopTimeoutSec) % '\n' % hardening %
          QStringLiteral("\n[Install]\nWantedBy=multi-user.target\n");
  return text;
}

TServiceError TSystemdServiceManager::Run(const QStringList& arguments) {
  const TCommandOutput output = runner_(arguments);
  if (output.started && output.exitCode == 0) return {};
  return TServiceError::Other(OutputText(output));
}

TServiceError TSystemdServiceManager::Show(const QString& serviceName,
                                           QMap<QByteArray, QByteArray>& properties) {
  // The other service calls reach systemctl or the unit folder only after Show has succeeded, so
  // this one check covers the names they use.
  if (!IsValidServiceName(serviceName)) return TServiceError::Other(kInvalidServiceNameText);
  // For an unknown unit systemctl show still succeeds and prints LoadState=not-found, so a missing
  // service is recognised in Presence and not by the exit code. The "--" ends the options.
  const TCommandOutput output =
      runner_({QStringLiteral("show"),
               QStringLiteral("--property=LoadState,ActiveState,ExecMainStatus,FragmentPath"),
               QStringLiteral("--"), UnitName(serviceName)});
  if (!output.started || output.exitCode != 0) return TServiceError::Other(OutputText(output));
  properties.clear();
  for (const QByteArray& line : output.standardOutput.split('\n')) {
    const qsizetype eq = line.indexOf('=');
    // Splits at the first "=", so a value may itself contain that sign. The empty piece after the
    // last newline has none and is skipped.
    if (eq > 0) properties.insert(line.left(eq), line.mid(eq + 1).trimmed());
  }
  return {};
}

TServiceError TSystemdServiceManager::Presence(const QMap<QByteArray, QByteArray>& properties) {
  // Other load states, such as masked, count as present, so Create does not write over such a
  // unit.
  if (properties.value("LoadState") != "not-found") return {};
  const QByteArray active = properties.value("ActiveState");
  if (active.isEmpty() || active == "inactive" || active == "failed")
    return TServiceError::Of(sekDoesNotExist);
  // The unit file is gone but the unit is still active or changing state: this is how a service
  // looks that was deleted while it ran.
  return TServiceError::Of(sekMarkedForDelete);
}

TServiceError TSystemdServiceManager::Open(const QString& serviceName) {
  QMap<QByteArray, QByteArray> properties;
  const TServiceError e = Show(serviceName, properties);
  return e.IsOk() ? Presence(properties) : e;
}

TServiceError TSystemdServiceManager::Create(const TServiceConfig& config) {
  // Asks systemd and not just the unit folder, so a unit installed elsewhere on the machine also
  // counts as existing and its name is not taken over.
  const TServiceError existing = Open(config.serviceName);
  if (existing.IsOk()) return TServiceError::Of(sekExists);
  if (existing.kind != sekDoesNotExist) return existing;
  QString error;
  const QString text = UnitFileText(config, error);
  if (!error.isEmpty()) return TServiceError::Other(error);
  const QString written = WriteFileSafely(UnitFileName(config.serviceName), text.toUtf8());
  if (!written.isEmpty()) return TServiceError::Other(written);
  // systemd must read the new file before a later Start can find the unit. enable only arranges
  // the start at boot; it does not start the service now.
  const TServiceError reloaded = Run({QStringLiteral("daemon-reload")});
  if (!reloaded.IsOk()) return reloaded;
  return Run({QStringLiteral("enable"), QStringLiteral("--"), UnitName(config.serviceName)});
}

TServiceError TSystemdServiceManager::Delete(const QString& serviceName) {
  QMap<QByteArray, QByteArray> properties;
  TServiceError e = Show(serviceName, properties);
  if (e.IsOk()) e = Presence(properties);
  if (!e.IsOk()) return e;
  const QString fileName = UnitFileName(serviceName);
  // Only a unit loaded from the very file that Create would write may be deleted. One that a
  // package installed in another folder is left untouched.
  if (QString::fromLocal8Bit(properties.value("FragmentPath")) != fileName)
    return TServiceError::Other(QStringLiteral("The service unit is not managed here: ") %
                                QString::fromLocal8Bit(properties.value("FragmentPath")));
  // Disabled while its file still exists, so that the link made by enable is gone before its
  // target is.
  e = Run({QStringLiteral("disable"), QStringLiteral("--"), UnitName(serviceName)});
  if (!e.IsOk()) return e;
  QFile file(fileName);
  // A file that has already disappeared is no error; the reload that follows is still needed to
  // make systemd forget the unit.
  if (file.exists() && !file.remove()) return TServiceError::Other(file.errorString());
  // A running unit stays loaded without its file until it stops: marked for deletion.
  return Run({QStringLiteral("daemon-reload")});
}

TServiceError TSystemdServiceManager::Start(const QString& serviceName) {
  QMap<QByteArray, QByteArray> properties;
  TServiceError e = Show(serviceName, properties);
  if (e.IsOk()) e = Presence(properties);
  if (!e.IsOk()) return e;
  const QByteArray active = properties.value("ActiveState");
  // A unit that is still activating is not refused here: systemctl start then waits for the start
  // under way and returns its result.
  if (active == "active" || active == "reloading") return TServiceError::Of(sekAlreadyRunning);
  // Waits until systemd has run the program (Type=exec), the program has reported its start
  // (Type=notify), or the start has failed or timed out.
  return Run({QStringLiteral("start"), QStringLiteral("--"), UnitName(serviceName)});
}

TServiceError TSystemdServiceManager::Stop(const QString& serviceName) {
  QMap<QByteArray, QByteArray> properties;
  TServiceError e = Show(serviceName, properties);
  if (e.IsOk()) e = Presence(properties);
  // A unit marked for deletion must still be stoppable, as it goes away only when it stops.
  if (!e.IsOk() && e.kind != sekMarkedForDelete) return e;
  const QByteArray active = properties.value("ActiveState");
  // A unit that is still activating passes this test, so a start in progress can be broken off.
  // Because of --no-block the command returns once the stop is queued, and QueryStatus shows how
  // it proceeds.
  if (active == "inactive" || active == "failed") return TServiceError::Of(sekNotActive);
  // systemd sends SIGTERM; the caller waits for the stop.
  return Run({QStringLiteral("stop"), QStringLiteral("--no-block"), QStringLiteral("--"),
              UnitName(serviceName)});
}

TServiceError TSystemdServiceManager::QueryStatus(const QString& serviceName,
                                                  TServiceStatus& status) {
  QMap<QByteArray, QByteArray> properties;
  TServiceError e = Show(serviceName, properties);
  if (e.IsOk()) e = Presence(properties);
  // A deleted unit that still runs is reported with its state, so a caller can follow the stop to
  // its end; afterwards Presence turns to sekDoesNotExist.
  if (!e.IsOk() && e.kind != sekMarkedForDelete) return e;
  status = {};
  const QByteArray active = properties.value("ActiveState");
  if (active == "active" || active == "reloading") {
    status.currentState = ssRunning;
  } else if (active == "activating") {
    status.currentState = ssStartPending;
    status.waitHintMs = kNotifyStartTimeoutSec * 1000;  // the longest start a unit of ours has
  } else if (active == "deactivating") {
    status.currentState = ssStopPending;
    status.waitHintMs = kNotifyStopTimeoutSec * 1000;  // the longest stop a unit of ours has
  } else {
    // Covers "inactive" and "failed" alike; the exit code below is what can tell a failed program
    // from one that ended well.
    status.currentState = ssStopped;
  }
  // A missing or unreadable number gives 0.
  status.exitCode = properties.value("ExecMainStatus").toInt();
  return {};
}

}  // namespace kp

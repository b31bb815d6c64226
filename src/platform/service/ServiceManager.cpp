/*
 * Holds what the service back ends share: the standard text for an error kind, the check on names,
 * the splitter for command lines and the choice of back end. The choice is made at the call, from
 * the state of the machine, so one program serves both kinds of system.
 */
#include "platform/service/ServiceManager.h"

#include "platform/service/SupervisorServiceManager.h"
#include "platform/service/SystemdServiceManager.h"

#include <QFileInfo>

namespace kp {

TServiceError TServiceError::Of(TServiceErrorKind kind) {
  switch (kind) {
    case sekNone:
      return {};
    case sekDoesNotExist:
      return {kind, kServiceDoesNotExistText};
    case sekExists:
      return {kind, kServiceExistsText};
    case sekAlreadyRunning:
      return {kind, kServiceAlreadyRunningText};
    case sekNotActive:
      return {kind, kServiceNotActiveText};
    case sekMarkedForDelete:
      return {kind, kServiceMarkedForDeleteText};
    case sekOther:
      break;
  }
  return {sekOther, {}};
}

bool IsValidServiceName(const QString& serviceName) {
  // Valid names are plain ASCII, so 200 characters are 200 bytes and leave room for a suffix such
  // as ".service" in a 255 byte file name.
  if (serviceName.isEmpty() || serviceName.size() > 200) return false;
  if (serviceName.front() == '.' || serviceName.front() == '-') return false;
  for (const QChar c : serviceName) {
    const char16_t u = c.unicode();
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                    u == '_' || u == '-' || u == '.' || u == '@';
    if (!ok) return false;
  }
  return true;
}

QStringList SplitServiceCommandLine(const QString& commandLine) {
  QStringList words;
  QString word;
  bool inWord = false;
  bool quoted = false;
  for (const QChar c : commandLine) {
    if (c == '"') {
      // A quote by itself begins a word, so an empty pair yields an empty argument: "/opt/my
      // app/svc" -n "" gives three words, the last one empty.
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.append(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.append(word);
  return words;
}

bool IsSystemdRunning() {
  // The test sd_booted() makes.
  return QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
}

std::unique_ptr<IServiceManager> CreateServiceManager() {
  if (IsSystemdRunning()) return std::make_unique<TSystemdServiceManager>();
  return std::make_unique<TSupervisorServiceManager>(TSupervisorServiceManager::DefaultFolder());
}

}  // namespace kp

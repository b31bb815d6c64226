// Helpers of the service tool tests: the stand-in service program, clocks that keep waits
// short, files, and ending the processes a test started (by pid).
#pragma once

#include "platform/service/ServiceControl.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

namespace kp::test {

// The real tick count, every wait cut to at most 20 ms.
inline TServiceClock FastClock() {
  TServiceClock clock = TServiceClock::System();
  clock.sleep = [](int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
  };
  return clock;
}

// Virtual time: a wait moves the tick count on by its length and records it.
struct TVirtualClock {
  quint32 now = 0;
  std::vector<int> sleeps;

  TServiceClock Clock() {
    return {[this] { return now; },
            [this](int ms) {
              sleeps.push_back(ms);
              now += static_cast<quint32>(ms);
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }};
  }
};

inline QString TestServiceProgram() { return QStringLiteral(KP_TEST_SERVICE_PROGRAM); }

// Copies the stand-in service into the folder under the name; its path.
inline QString CopyTestService(const QString& folder, const QString& fileName) {
  const QString path = folder + '/' + fileName;
  QFile::remove(path);
  QFile::copy(TestServiceProgram(), path);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

inline bool ProcessGone(qint64 pid) {
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Ends a process the test started and reaps it.
inline void KillByPid(qint64 pid) {
  if (pid <= 0) return;
  kill(static_cast<pid_t>(pid), SIGKILL);
  waitpid(static_cast<pid_t>(pid), nullptr, 0);
}

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits (at most 10 s) until the file holds the text; false when it never does.
inline bool WaitForFileText(const QString& path, const QByteArray& text) {
  for (int i = 0; i < 500; ++i) {
    if (ReadAll(path).contains(text)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

inline void WriteFile(const QString& path, const QByteArray& bytes,
                      QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
  file.close();
  QFile::setPermissions(path, permissions);
}

}  // namespace kp::test

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

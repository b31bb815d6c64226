// What the benchmarks share: the process's resident memory, and running each measurement in a
// process of its own, since the kernel keeps only one peak per process.
#pragma once

#include <QByteArray>
#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace kp::bench {

// Peak and current resident memory of the process in MiB, from /proc/self/status.
inline void Memory(double& peakMiB, double& currentMiB) {
  peakMiB = currentMiB = 0;
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return;
  for (const QByteArray& line : status.readAll().split('\n')) {
    const auto kib = [&line] { return line.mid(6).trimmed().split(' ').first().toDouble() / 1024; };
    if (line.startsWith("VmHWM:")) peakMiB = kib();
    if (line.startsWith("VmRSS:")) currentMiB = kib();
  }
}

// Runs each function in a child process, one after the other; call it before any Qt
// application object exists. Returns how many of them did not exit with 0.
inline int RunEachInChild(const std::vector<std::function<int()>>& runs) {
  int failures = 0;
  for (const auto& run : runs) {
    const pid_t child = fork();
    if (child == 0) std::_Exit(run());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      ++failures;
  }
  return failures;
}

}  // namespace kp::bench

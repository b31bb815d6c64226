/*
 * Turns SIGTERM and SIGINT into a readable descriptor: the handler writes a byte into a socket
 * pair whose other end Wait and WaitFor watch. The handler finds its target through file-level
 * atomics, so one object at a time can serve.
 */
#include "app/StopSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kp {

namespace {

// The write end of the pair that the handler writes into; -1 when no one waits.
std::atomic<int> stopSignalPipe{-1};
std::atomic<void (*)()> stopSignalHook{nullptr};

// Keeps to atomic loads and write(), which are allowed in a signal handler.
void OnStopSignal(int) {
  if (void (*hook)() = stopSignalHook.load()) hook();
  const int fd = stopSignalPipe.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
}

}  // namespace

TStopSignals::TStopSignals(void (*onSignal)()) {
  stopSignalHook = onSignal;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) {
    error_ = QString::fromLocal8Bit(std::strerror(errno));
    fds_[0] = fds_[1] = -1;
    return;
  }
  // Set before the handlers, so the first signal already finds the pipe.
  stopSignalPipe = fds_[1];
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, &oldTerm_);
  ::sigaction(SIGINT, &action, &oldInt_);
}

TStopSignals::~TStopSignals() {
  if (fds_[0] < 0) return;
  ::sigaction(SIGTERM, &oldTerm_, nullptr);
  ::sigaction(SIGINT, &oldInt_, nullptr);
  stopSignalPipe = -1;
  stopSignalHook = nullptr;
  ::close(fds_[0]);
  ::close(fds_[1]);
}

void TStopSignals::Wait() {
  if (fds_[0] < 0 || stopped_) return;
  QSocketNotifier notifier(fds_[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  stopped_ = true;
}

bool TStopSignals::WaitFor(int timeoutMs) {
  if (stopped_ || fds_[0] < 0) return stopped_;
  pollfd p{fds_[0], POLLIN, 0};
  // A signal interrupts poll with EINTR; the repeated call then sees the byte.
  while (::poll(&p, 1, timeoutMs) < 0 && errno == EINTR) {
  }
  // The byte stays unread, so WakeFd remains readable.
  if (p.revents & POLLIN) stopped_ = true;
  return stopped_;
}

}  // namespace kp

// A stand-in service for the tests: runs until SIGTERM and notes its start and stop in a file.
//   kp_svctool_testservice [--ignore-term] [--note=FILE]
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

volatile sig_atomic_t stopRequested = 0;

void OnTerm(int) { stopRequested = 1; }

void Note(const std::string& file, const char* text) {
  if (file.empty()) return;
  if (FILE* f = std::fopen(file.c_str(), "a")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool ignoreTerm = false;
  std::string note;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ignore-term") == 0) ignoreTerm = true;
    if (std::strncmp(argv[i], "--note=", 7) == 0) note = argv[i] + 7;
  }
  // SIGTERM stays blocked outside sigsuspend, so it cannot slip in before the wait.
  sigset_t term, waitMask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, &waitMask);
  sigdelset(&waitMask, SIGTERM);
  struct sigaction action {};
  action.sa_handler = ignoreTerm ? SIG_IGN : OnTerm;
  sigaction(SIGTERM, &action, nullptr);
  Note(note, "started\n");
  while (!stopRequested) sigsuspend(&waitMask);
  Note(note, "stopped\n");
  return 0;
}

// A cupsd of the test program's own: its configuration, spool, logs and port under a temporary
// folder, queues added with lpadmin, stopped by its pid. libcups (and Qt's printing through it)
// is pointed at it with CUPS_SERVER before the first question, and HOME, LPDEST and PRINTER are
// set so that none of the machine's own printers or options are seen. Start it once per test
// program, before any thread asks CUPS anything: libcups keeps the server per thread.
#pragma once

#include "support/HttpKit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kp::test {

class CupsTestServer {
 public:
  CupsTestServer() = default;
  CupsTestServer(const CupsTestServer&) = delete;
  CupsTestServer& operator=(const CupsTestServer&) = delete;
  ~CupsTestServer() { Stop(); }

  // False, with the reason, when cupsd is missing or does not answer within ten seconds.
  bool Start() {
    if (!std::filesystem::exists(kCupsd)) return Fail("cupsd is not installed (" + kCupsd + ")");
    char pattern[] = "/tmp/kp-cupsd-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return Fail("no temporary folder for cupsd");
    root_ = pattern;
    // Queues run their backends as lp when cupsd runs as root.
    chmod(root_.c_str(), 0755);
    for (const char* folder : {"spool", "spool/tmp", "cache", "state", "log", "ppd", "out", "home"})
      std::filesystem::create_directories(root_ + "/" + folder);
    chmod((root_ + "/out").c_str(), 0777);
    port_ = FreePort();
    if (port_ == 0) return Fail("no free port for cupsd");
    server_ = "127.0.0.1:" + std::to_string(port_);
    setenv("CUPS_SERVER", server_.c_str(), 1);
    setenv("HOME", (root_ + "/home").c_str(), 1);
    unsetenv("LPDEST");
    unsetenv("PRINTER");
    WriteConfig();

    pid_ = fork();
    if (pid_ == 0) {
      // A test program that dies takes its cupsd along.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const std::string conf = root_ + "/cupsd.conf";
      const std::string files = root_ + "/cups-files.conf";
      const std::string log = root_ + "/log/cupsd.out";
      if (freopen(log.c_str(), "w", stdout) == nullptr ||
          freopen(log.c_str(), "a", stderr) == nullptr)
        _exit(126);
      execl(kCupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
      _exit(127);
    }
    if (pid_ < 0) return Fail("cupsd could not be started");
    for (int i = 0; i < 100; ++i) {
      if (Answers()) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return Fail("cupsd ended at once; see " + root_ + "/log");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Stop();
    return Fail("cupsd did not answer on " + server_);
  }

  // Ends cupsd (SIGTERM, SIGKILL after five seconds) and removes the folder.
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
      pid_ = -1;
    }
    if (!root_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(root_, ignored);
      root_.clear();
    }
  }

  // A queue with a PPD file that writes its jobs to Output(name); an empty PPD makes a raw
  // queue. A socket URI instead of the file makes a network-style queue.
  bool AddQueue(const std::string& name, const std::string& ppd, std::string uri = {}) {
    if (uri.empty()) uri = "file://" + Output(name);
    std::vector<std::string> args = {"-p", name, "-E", "-v", uri};
    if (ppd.empty()) {
      args.insert(args.end(), {"-m", "raw"});
    } else {
      args.insert(args.end(), {"-P", ppd});
    }
    return Run(kLpadmin, args);
  }
  bool RemoveQueue(const std::string& name) { return Run(kLpadmin, {"-x", name}); }
  bool SetDefault(const std::string& name) { return Run(kLpadmin, {"-d", name}); }
  // Options stored with the queue on the server, such as "media-default=iso_a4_210x297mm".
  bool SetQueueOption(const std::string& name, const std::string& option) {
    return Run(kLpadmin, {"-p", name, "-o", option});
  }

  std::string Output(const std::string& queue) const { return root_ + "/out/" + queue + ".prn"; }
  const std::string& Server() const { return server_; }
  const std::string& Reason() const { return reason_; }

 private:
  static inline const std::string kCupsd = "/usr/sbin/cupsd";
  static inline const std::string kLpadmin = "/usr/sbin/lpadmin";

  bool Fail(const std::string& reason) {
    reason_ = reason;
    return false;
  }

  static int FreePort() { return FreeLoopbackPort(); }

  bool Answers() const {
    const int fd = ConnectLoopback(port_);
    if (fd >= 0) close(fd);
    return fd >= 0;
  }

  void WriteConfig() const {
    std::ofstream conf(root_ + "/cupsd.conf");
    conf << "Listen 127.0.0.1:" << port_ << "\n"
         << "LogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
         << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
         << "  </Limit>\n</Policy>\n";
    std::ofstream files(root_ + "/cups-files.conf");
    files << "ServerRoot " << root_ << "\nRequestRoot " << root_ << "/spool\n"
          << "TempDir " << root_ << "/spool/tmp\nCacheDir " << root_ << "/cache\n"
          << "StateDir " << root_ << "/state\nAccessLog " << root_ << "/log/access_log\n"
          << "ErrorLog " << root_ << "/log/error_log\nPageLog " << root_ << "/log/page_log\n"
          << "FileDevice Yes\nSandboxing Relaxed\n";
    if (geteuid() != 0) files << "User " << getuid() << "\nGroup " << getgid() << "\n";
  }

  // The program with CUPS_SERVER set (inherited); true when it exits with 0.
  static bool Run(const std::string& program, const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child == 0) {
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      if (freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    if (child < 0) return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string root_;
  std::string server_;
  std::string reason_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace kp::test

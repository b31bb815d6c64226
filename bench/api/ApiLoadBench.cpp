// REST API load: Kestrelpad print servers on ports of their own, and N client threads that
// together send TOTAL print requests, each printing one bench label (100 x 50 mm, three texts
// bound to the record, an EAN-13 and a QR code) to a PDF file. A warm-up of WARMUP requests comes
// first and is not counted. Prints requests per second, the latency percentiles, the servers' CPU
// time per request and their memory through the run (flat RSS after the warm-up: nothing kept
// per request). Run by hand from the build folder:
//   bench/api/kp_api_load_bench --clients 8 --requests 20000
//   bench/api/kp_api_load_bench --servers 1,2,4      # each count behind HAProxy, in turn
//   bench/api/kp_api_load_bench [--program PATH] [--clients N] [--requests TOTAL] [--warmup N]
//                               [--port P] [--servers LIST] [--haproxy PATH]
//                               [--haproxy-config FILE] [--work DIR] [--keep] [-- SERVER-ARGS...]
// --servers runs HAProxy (Debian package haproxy) with the repository's configuration
// (resources/haproxy/kestrelpad.cfg, or --haproxy-config) bound to 127.0.0.1 and its server line
// repeated for each server, all on the loopback; then the scaling is printed. --port is then
// HAProxy's. Requests come from 127.0.0.1 without a key or an Origin header, so they run as the
// administrator. Each answer must be 200 with a fileRef and the PDF must exist (it is deleted
// then); one request in 100 also fetches its fileRef (with the print's cookie, which leads
// HAProxy to the server that printed it) and checks that it is a PDF. The work folder (a new one
// under the build folder unless --work names an empty one) holds the label, the records, a data
// folder and a log per server, and HAProxy's configuration and log; it is removed at the end
// unless --keep is given or the run failed. The servers run with QT_QPA_PLATFORM=offscreen
// unless that is set. Exits with 1 when a request failed or a server did not start, or did not
// exit with 0 within 30 s of SIGTERM; 2 for a wrong command line.
#include "ApiLoadBench.h"

#include "support/HttpKit.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

extern char** environ;

namespace kp::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr auto kServerTimeout = 30s;  // to come up, and to stop after SIGTERM
constexpr long kRequestTimeoutMs = 60000;
constexpr int kFetchEvery = 100;  // requests per printed file fetched back
constexpr int kRecords = 100;     // distinct records, sent in turn
constexpr std::size_t kFailuresShown = 5;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }
double MiB(std::int64_t kib) { return static_cast<double>(kib) / 1024; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// At most a line's worth of an answer, for a failure text.
std::string Shorten(std::string text) {
  if (text.size() > 200) text = text.substr(0, 200) + "...";
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

std::string ExitText(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by signal ") + strsignal(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

// A child running args, stdin from /dev/null, stdout and stderr to log; -1 with error set when it
// cannot start (glibc's posix_spawn reports a failed exec too).
pid_t Spawn(const std::vector<std::string>& args, const fs::path& log, std::string& error) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = -1;
  const int result = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result == 0) return child;
  error = "cannot start " + args[0] + ": " + std::strerror(result);
  return -1;
}

// Waits up to timeout for child to exit; false when it still runs.
bool WaitFor(pid_t child, Clock::duration timeout, int& status) {
  const auto end = Clock::now() + timeout;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::int64_t ProcessKiB(pid_t process, std::string_view key) {
  return StatusKiB(ReadFile("/proc/" + std::to_string(process) + "/status"), key);
}

struct TReply {
  long status = 0;
  std::string body;
  std::string cookie;  // the name=value of the answer's first Set-Cookie line
  std::string error;   // the transport's failure; then there is no status
};

// One client's connection maker: a new connection per request, as the server closes each one.
class THttp {
 public:
  THttp() : curl_(curl_easy_init()) {}
  ~THttp() { curl_easy_cleanup(curl_); }
  THttp(const THttp&) = delete;
  THttp& operator=(const THttp&) = delete;

  // With the cookie (name=value) of an earlier answer, when one is given.
  TReply Get(const std::string& url, long timeoutMs, const std::string& cookie = {}) {
    return Send(url, nullptr, timeoutMs, cookie);
  }
  TReply PostJSON(const std::string& url, const std::string& body) {
    return Send(url, &body, kRequestTimeoutMs, {});
  }

 private:
  static std::size_t Append(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
  }
  static std::size_t Header(char* data, std::size_t size, std::size_t count, void* target) {
    std::string& cookie = *static_cast<std::string*>(target);
    const std::string_view line(data, size * count);
    constexpr std::string_view kName = "set-cookie:";
    if (cookie.empty() && line.size() > kName.size() &&
        std::equal(kName.begin(), kName.end(), line.begin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
      std::string_view value = line.substr(kName.size());
      value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
      cookie = value.substr(0, value.find_first_of(";\r\n"));
    }
    return size * count;
  }

  TReply Send(const std::string& url, const std::string* body, long timeoutMs,
              const std::string& cookie) {
    TReply reply;
    if (!curl_) {
      reply.error = "curl_easy_init failed";
      return reply;
    }
    char errorText[CURL_ERROR_SIZE] = "";
    curl_slist* headers = nullptr;
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &THttp::Append);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &THttp::Header);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &reply.cookie);
    if (!cookie.empty()) curl_easy_setopt(curl_, CURLOPT_COOKIE, cookie.c_str());
    if (body) {
      headers = curl_slist_append(headers, "Content-Type: application/json");
      headers = curl_slist_append(headers, "Expect:");  // no wait for a 100 Continue
      curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body->data());
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    const CURLcode code = curl_easy_perform(curl_);
    if (code == CURLE_OK)
      curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
    else
      reply.error = *errorText ? errorText : curl_easy_strerror(code);
    // The handle points at both; nothing of this call may stay in it.
    curl_easy_reset(curl_);
    curl_slist_free_all(headers);
    return reply;
  }

  CURL* curl_;
};

// What the clients share. The atomics hand out and count requests; the rest is set before the
// clients start and only read while they run, except failures.
struct TLoad {
  int requests = 0;
  int first = 0;     // the number of the first request (after the warm-up's)
  std::string base;  // http://127.0.0.1:<port>/api/v2
  std::string label;
  fs::path outFolder;
  std::vector<Json> records;
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::atomic<int> failed{0};
  std::atomic<int> fetched{0};
  std::mutex failuresLock;            // guards failures
  std::vector<std::string> failures;  // the first kFailuresShown
};

// Request n, printing to output, and its latency in ms; the failure text, empty on success.
std::string PrintOne(TLoad& load, THttp& http, int n, const fs::path& output, double& latencyMs) {
  const Json body = {
      {"label", load.label},
      {"printer", "printToPdf"},
      {"outputFile", output.string()},
      {"printData",
       {{"source", "ready"}, {"data", Json::array({load.records[n % load.records.size()]})}}}};
  const auto start = Clock::now();
  const TReply reply = http.PostJSON(load.base + "/labels/print", body.dump());
  latencyMs = Seconds(Clock::now() - start) * 1000;
  if (!reply.error.empty()) return reply.error;
  if (reply.status != 200)
    return "HTTP " + std::to_string(reply.status) + ": " + Shorten(reply.body);
  const Json answer = Json::parse(reply.body, nullptr, false);
  if (!answer.is_object() || !answer.contains("fileRef") || !answer["fileRef"].is_string())
    return "no fileRef in the answer " + Shorten(reply.body);
  const std::string fileRef = answer["fileRef"].get<std::string>();
  std::error_code error;
  if (fs::file_size(output, error) == 0 || error)
    return output.string() + " is missing or empty, fileRef " + fileRef;
  if (n % kFetchEvery != 0) return {};
  // Behind HAProxy the print's cookie leads back to the server that knows the reference.
  const TReply file = http.Get(load.base + fileRef, kRequestTimeoutMs, reply.cookie);
  if (!file.error.empty()) return "GET " + fileRef + ": " + file.error;
  if (file.status != 200 || file.body.rfind("%PDF", 0) != 0)
    return "GET " + fileRef + ": HTTP " + std::to_string(file.status) +
           ", no PDF: " + Shorten(file.body);
  ++load.fetched;
  return {};
}

void Client(TLoad& load, int client, std::vector<double>& latenciesMs) {
  THttp http;
  for (int i = load.next++; i < load.requests; i = load.next++) {
    const int n = load.first + i;
    const fs::path output =
        load.outFolder / ("out-" + std::to_string(client) + '-' + std::to_string(n) + ".pdf");
    double latencyMs = 0;
    const std::string error = PrintOne(load, http, n, output, latencyMs);
    latenciesMs.push_back(latencyMs);
    std::error_code ignored;  // a failed request may have written nothing
    fs::remove(output, ignored);
    if (!error.empty()) {
      ++load.failed;
      const std::lock_guard lock(load.failuresLock);
      if (load.failures.size() < kFailuresShown)
        load.failures.push_back("request " + std::to_string(n) + ": " + error);
    }
    ++load.done;
  }
}

// The servers' VmRSS (summed) every 100 ms until stop is set.
void SampleMemory(const std::vector<pid_t>& servers, const std::atomic<int>& done,
                  const std::atomic<bool>& stop, std::vector<TRssSample>& samples) {
  for (auto tick = Clock::now(); !stop; tick += 100ms) {
    std::int64_t sum = 0;
    for (const pid_t server : servers) sum += std::max<std::int64_t>(ProcessKiB(server, "VmRSS:"), 0);
    samples.push_back({done.load(), sum});
    std::this_thread::sleep_until(tick + 100ms);
  }
}

// Runs a helper program to its end; the error text with its output, empty on success.
std::string RunTool(const std::vector<std::string>& args, const fs::path& log) {
  std::string error;
  const pid_t child = Spawn(args, log, error);
  if (child < 0) return error;
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return args[0] + " " + args[1] + " failed (" + ExitText(status) + "): " + ReadFile(log);
}

// The label and kRecords records.
std::string Prepare(const fs::path& work, TLoad& load) {
  fs::create_directories(load.outFolder);
  const fs::path recordsFile = work / "records.json";
  const std::string writer = KP_BENCH_LABEL_WRITER;
  std::string error = RunTool({writer, "--write-label", load.label}, work / "prepare.log");
  if (error.empty())
    error = RunTool({writer, "--write-data", recordsFile, "--records", std::to_string(kRecords)},
                    work / "prepare.log");
  if (!error.empty()) return error;
  const Json records = Json::parse(ReadFile(recordsFile), nullptr, false);
  if (!records.is_array() || records.empty()) return recordsFile.string() + " holds no records";
  load.records.assign(records.begin(), records.end());
  return {};
}

// Waits for a 204 on /server/test; the error text, empty once it answers. For a server (pid
// given), exited is set when it is gone (and reaped, with its status).
std::string WaitUntilUp(pid_t process, const std::string& base, bool& exited, int& status) {
  THttp http;
  const auto end = Clock::now() + kServerTimeout;
  for (;;) {
    if (waitpid(process, &status, WNOHANG) == process) {
      exited = true;
      return "it stopped before it answered: " + ExitText(status);
    }
    const TReply reply = http.Get(base + "/server/test", 1000);
    if (reply.error.empty() && reply.status == 204) return {};
    if (Clock::now() >= end)
      return "no 204 from /server/test within 30 s; last: " +
             (reply.error.empty() ? "HTTP " + std::to_string(reply.status) : reply.error);
    std::this_thread::sleep_for(100ms);
  }
}

// Sends SIGTERM; the error text, empty when the process exited with 0 in time.
std::string StopProcess(pid_t process, double& seconds) {
  const auto start = Clock::now();
  kill(process, SIGTERM);
  int status = 0;
  const bool exited = WaitFor(process, kServerTimeout, status);
  seconds = Seconds(Clock::now() - start);
  if (!exited) {
    kill(process, SIGKILL);
    waitpid(process, &status, 0);
    return "still running, killed";
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::string() : ExitText(status);
}

void DataFolderSize(const fs::path& folder, int& files, double& mib) {
  files = 0;
  std::uintmax_t bytes = 0;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error)) continue;
    ++files;
    bytes += entry.file_size(error);
  }
  mib = static_cast<double>(bytes) / (1024 * 1024);
}

// A program name without a folder as the shell finds it, also in the system folders that a
// user's PATH may lack (Debian installs haproxy in /usr/sbin).
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin";
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const fs::path candidate = fs::path(path.substr(start, end - start)) / name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return name;
}

std::int64_t CpuTicks(pid_t process) {
  return StatCpuTicks(ReadFile("/proc/" + std::to_string(process) + "/stat"));
}

// A started process and where its output goes.
struct TProcess {
  pid_t pid = -1;
  int port = 0;
  fs::path log;
};

// What one round of the load gave.
struct TRound {
  int servers = 0;  // behind HAProxy; 0: one server without it
  double requestsPerSec = 0, p50 = 0, p99 = 0;
  int failed = 0;
  double cpuMsPerRequest = 0, growthPercent = 0;
};

// Starts the process (its log and port set) and waits until its port answers /server/test; the
// error text, with what the process wrote, names it as what.
std::string SpawnUntilUp(const std::vector<std::string>& args, const std::string& what,
                         TProcess& process) {
  std::string error;
  process.pid = Spawn(args, process.log, error);
  if (process.pid < 0) return error;
  bool exited = false;
  int status = 0;
  error = WaitUntilUp(process.pid, "http://127.0.0.1:" + std::to_string(process.port) + "/api/v2",
                      exited, status);
  if (exited) process.pid = -1;
  return error.empty() ? error : what + ' ' + error + '\n' + ReadFile(process.log);
}

// Starts a server on its own data folder; the error text.
std::string StartServer(const TLoadOptions& options, const fs::path& data, bool several,
                        TProcess& server) {
  fs::create_directories(data);
  std::ofstream(data / "config.json") << "{\"iAgreeToTheEULA\": true}\n";
  std::vector<std::string> args = {options.program,   "printServerDesktop",
                                   "--apiServerPort", std::to_string(server.port),
                                   "--dataFolder",    data.string()};
  // Several desktop print servers of one user run side by side only when told so.
  if (several) args.push_back("--dontCheckIfAlreadyOpened");
  args.insert(args.end(), options.serverArgs.begin(), options.serverArgs.end());
  server.log = data.parent_path() / (data.filename().string() + "-server.log");
  return SpawnUntilUp(args, "the server", server);
}

// Runs HAProxy in front of the servers, from the repository's configuration.
std::string StartHaproxy(const TLoadOptions& options, const fs::path& work,
                         const std::vector<TProcess>& servers, TProcess& proxy) {
  const std::string source = ReadFile(options.haproxyConfig);
  if (source.empty()) return "cannot read " + options.haproxyConfig;
  std::vector<int> ports;
  for (const TProcess& server : servers) ports.push_back(server.port);
  std::string error;
  const std::string config = HaproxyConfig(source, proxy.port, ports, error);
  if (!error.empty()) return options.haproxyConfig + ": " + error;
  const fs::path file = work / ("haproxy-" + std::to_string(servers.size()) + ".cfg");
  std::ofstream(file) << config;
  proxy.log = work / ("haproxy-" + std::to_string(servers.size()) + ".log");
  return SpawnUntilUp({FindProgram(options.haproxy), "-db", "-f", file.string()}, "HAProxy", proxy);
}

// The clients through one run of requests; the latencies sorted.
std::vector<double> Drive(const TLoadOptions& options, TLoad& load) {
  std::vector<std::vector<double>> latencies(options.clients);
  std::vector<std::thread> clients;
  for (int client = 0; client < options.clients; ++client)
    clients.emplace_back(Client, std::ref(load), client, std::ref(latencies[client]));
  for (std::thread& client : clients) client.join();
  std::vector<double> all;
  for (const auto& one : latencies) all.insert(all.end(), one.begin(), one.end());
  std::sort(all.begin(), all.end());
  return all;
}

// One round: servers (behind HAProxy when count > 0), the warm-up, the measured requests.
// False when something failed.
bool RunRound(const TLoadOptions& options, const fs::path& work, TLoad& load, int count,
              TRound& round) {
  round.servers = count;
  const fs::path folder = work / (count == 0 ? "direct" : "servers-" + std::to_string(count));
  std::vector<TProcess> servers(std::max(count, 1));
  TProcess proxy;
  std::string error;
  const auto startup = Clock::now();
  for (std::size_t i = 0; i < servers.size() && error.empty(); ++i) {
    servers[i].port = i == 0 && count == 0 && options.port != 0 ? options.port
                                                                : kp::test::FreeLoopbackPort();
    error = StartServer(options, folder / ("data-" + std::to_string(i + 1)), servers.size() > 1,
                        servers[i]);
  }
  if (error.empty() && count > 0) {
    proxy.port = options.port != 0 ? options.port : kp::test::FreeLoopbackPort();
    error = StartHaproxy(options, folder, servers, proxy);
  }
  const int port = count > 0 ? proxy.port : servers[0].port;
  const auto stopAll = [&](bool report) {
    double seconds = 0;
    bool ok = true;
    if (proxy.pid > 0) StopProcess(proxy.pid, seconds);
    for (const TProcess& server : servers) {
      if (server.pid <= 0) continue;
      const std::string stopError = StopProcess(server.pid, seconds);
      if (report)
        std::printf("server stop    %s (%.2f s after SIGTERM)\n",
                    stopError.empty() ? "exit code 0" : stopError.c_str(), seconds);
      ok = ok && stopError.empty();
    }
    return ok;
  };
  if (!error.empty()) {
    stopAll(false);
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  std::vector<pid_t> pids;
  for (const TProcess& server : servers) pids.push_back(server.pid);
  std::printf("\n%d server%s%s up in %.2f s, port %d, %d clients, %d requests after %d warm-up\n",
              static_cast<int>(servers.size()), servers.size() == 1 ? "" : "s",
              count > 0 ? " behind HAProxy" : "", Seconds(Clock::now() - startup), port,
              options.clients, options.requests, options.warmup);
  load.base = "http://127.0.0.1:" + std::to_string(port) + "/api/v2";
  load.failures.clear();
  std::int64_t idleKiB = 0;
  for (const pid_t pid : pids) idleKiB += ProcessKiB(pid, "VmRSS:");

  // The warm-up fills the caches and the servers' first allocations.
  load.requests = options.warmup;
  load.first = 0;
  load.next = load.done = load.failed = load.fetched = 0;
  if (options.warmup > 0) Drive(options, load);
  const int warmupFailed = load.failed;

  std::int64_t warmKiB = 0, ticksBefore = 0;
  for (const pid_t pid : pids) {
    warmKiB += ProcessKiB(pid, "VmRSS:");
    ticksBefore += CpuTicks(pid);
  }
  const std::int64_t proxyTicksBefore = proxy.pid > 0 ? CpuTicks(proxy.pid) : 0;
  load.requests = options.requests;
  load.first = options.warmup;
  load.next = load.done = load.failed = load.fetched = 0;
  std::vector<TRssSample> samples;
  std::atomic<bool> stopSampling{false};
  std::thread sampler(SampleMemory, std::cref(pids), std::cref(load.done),
                      std::cref(stopSampling), std::ref(samples));
  const auto start = Clock::now();
  const std::vector<double> all = Drive(options, load);
  const double wallSec = Seconds(Clock::now() - start);
  stopSampling = true;
  sampler.join();
  std::int64_t endKiB = 0, ticksAfter = 0, peakKiB = 0;
  for (const pid_t pid : pids) {
    endKiB += ProcessKiB(pid, "VmRSS:");
    ticksAfter += CpuTicks(pid);
    peakKiB += ProcessKiB(pid, "VmHWM:");
  }
  const std::int64_t proxyTicks = proxy.pid > 0 ? CpuTicks(proxy.pid) - proxyTicksBefore : 0;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  round.requestsPerSec = load.done / wallSec;
  round.p50 = Percentile(all, 50);
  round.p99 = Percentile(all, 99);
  round.failed = load.failed;
  round.cpuMsPerRequest = (ticksAfter - ticksBefore) / tick * 1000 / std::max(load.done.load(), 1);
  round.growthPercent = warmKiB > 0 ? 100.0 * (endKiB - warmKiB) / warmKiB : 0;

  std::printf("requests       %d: %d failed, %d printed files fetched and checked; warm-up %d "
              "failed\n",
              load.done.load(), load.failed.load(), load.fetched.load(), warmupFailed);
  for (const std::string& failure : load.failures) std::printf("  %s\n", failure.c_str());
  std::printf("wall time      %.2f s, %.1f requests/s\n", wallSec, round.requestsPerSec);
  std::printf("latency ms     p50 %.1f, p90 %.1f, p99 %.1f, max %.1f\n", round.p50,
              Percentile(all, 90), round.p99, all.empty() ? 0 : all.back());
  std::printf("server CPU     %.2f ms a request (user + system over the measured run)",
              round.cpuMsPerRequest);
  if (proxy.pid > 0)
    std::printf("; HAProxy %.2f ms", proxyTicks / tick * 1000 / std::max(load.done.load(), 1));
  std::printf("\n");
  std::printf(
      "server memory  RSS idle %.1f, after warm-up %.1f, at 50%% %.1f, end %.1f MiB: %+.1f %% "
      "after warm-up; peak (VmHWM) %.1f MiB%s\n",
      MiB(idleKiB), MiB(warmKiB), MiB(RssAtProgress(samples, 0.5, load.requests)), MiB(endKiB),
      round.growthPercent, MiB(peakKiB), servers.size() > 1 ? " (all servers)" : "");
  int dataFiles = 0;
  double dataMiB = 0;
  DataFolderSize(folder, dataFiles, dataMiB);
  std::printf("data folders   %d files, %.1f MiB\n", dataFiles, dataMiB);
  const bool stopped = stopAll(true);
  return load.failed == 0 && warmupFailed == 0 && stopped;
}

int Run(const TLoadOptions& options, const fs::path& work) {
  TLoad load;
  load.label = (work / "bench.ktpl").string();
  load.outFolder = work / "out";
  if (const std::string error = Prepare(work, load); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<TRound> rounds;
  bool ok = true;
  for (const int count : options.servers.empty() ? std::vector<int>{0} : options.servers) {
    TRound round;
    ok = RunRound(options, work, load, count, round) && ok;
    rounds.push_back(round);
  }
  if (!options.servers.empty()) {
    std::printf("\nscaling behind HAProxy (%d clients, %d requests each)\n", options.clients,
                options.requests);
    std::printf("servers  requests/s  x first  p50 ms  p99 ms  failed  CPU ms/request\n");
    for (const TRound& round : rounds)
      std::printf("%7d  %10.1f  %7.2f  %6.1f  %6.1f  %6d  %14.2f\n", round.servers,
                  round.requestsPerSec,
                  rounds[0].requestsPerSec > 0 ? round.requestsPerSec / rounds[0].requestsPerSec : 0,
                  round.p50, round.p99, round.failed, round.cpuMsPerRequest);
  }
  return ok ? 0 : 1;
}

void Usage(std::FILE* to) {
  std::fprintf(to,
               "Usage: kp_api_load_bench [--program PATH] [--clients N] [--requests TOTAL] "
               "[--warmup N] [--port P] [--servers 1,2,4] [--haproxy PATH] [--haproxy-config "
               "FILE] [--work DIR] [--keep] [-- SERVER-ARGS...]\n");
}

}  // namespace
}  // namespace kp::bench

int main(int argc, char** argv) {
  using namespace kp::bench;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  TLoadOptions options;
  options.program = KP_BENCH_PROGRAM;
  options.haproxyConfig = KP_BENCH_HAPROXY_CONFIG;
  if (const std::string error = ParseLoadOptions(argc, argv, options); !error.empty()) {
    std::fprintf(stderr, "kp_api_load_bench: %s\n", error.c_str());
    Usage(stderr);
    return 2;
  }
  if (options.help) {
    Usage(stdout);
    return 0;
  }
  fs::path work;
  std::error_code error;
  if (options.work.empty()) {
    std::string pattern = KP_BENCH_BUILD_DIR "/api-load-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "kp_api_load_bench: cannot make %s: %s\n", pattern.c_str(),
                   std::strerror(errno));
      return 1;
    }
    work = pattern;
  } else {
    work = fs::absolute(options.work);
    if (!fs::is_empty(work, error) && !error) {
      std::fprintf(stderr, "kp_api_load_bench: %s is not empty\n", work.c_str());
      return 2;
    }
  }
  // The server has no display of its own here.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  signal(SIGPIPE, SIG_IGN);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int result = 1;
  try {
    result = Run(options, work);
  } catch (const std::exception& e) {  // a file system error while preparing the work folder
    std::fprintf(stderr, "kp_api_load_bench: %s\n", e.what());
  }
  curl_global_cleanup();
  if (options.keep || result != 0)
    std::printf("files kept in %s\n", work.c_str());
  else
    fs::remove_all(work, error);
  return result;
}

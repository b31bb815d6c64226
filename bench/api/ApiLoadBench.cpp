// REST API load: a Kestrelpad print server on a port of its own, and N client threads that
// together send TOTAL print requests, each printing one bench label (100 x 50 mm, three texts
// bound to the record, an EAN-13 and a QR code) to a PDF file. Prints requests per second, the
// latency percentiles and the server's memory through the run (flat RSS: nothing kept per
// request). Run by hand from the build folder:
//   bench/api/kp_api_load_bench --clients 8 --requests 10000
//   bench/api/kp_api_load_bench [--program PATH] [--clients N] [--requests TOTAL] [--port P]
//                               [--work DIR] [--keep] [-- SERVER-ARGS...]
// Requests come from 127.0.0.1 without a key or an Origin header, so they run as the
// administrator. Each answer must be 200 with a fileRef and the PDF must exist (it is deleted
// then); one request in 100 also fetches its fileRef and checks that it is a PDF. The work
// folder (a new one under the build folder unless --work names an empty one) holds the label,
// the records, the data folder and server.log; it is removed at the end unless --keep is given or
// the run failed. The server runs with QT_QPA_PLATFORM=offscreen unless that is set. Exits with 1
// when a request failed or the server did not start, or did not exit with 0 within 30 s of
// SIGTERM; 2 for a wrong command line.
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

#include <atomic>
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
  std::string error;  // the transport's failure; then there is no status
};

// One client's connection maker: a new connection per request, as the server closes each one.
class THttp {
 public:
  THttp() : curl_(curl_easy_init()) {}
  ~THttp() { curl_easy_cleanup(curl_); }
  THttp(const THttp&) = delete;
  THttp& operator=(const THttp&) = delete;

  TReply Get(const std::string& url, long timeoutMs) { return Send(url, nullptr, timeoutMs); }
  TReply PostJSON(const std::string& url, const std::string& body) {
    return Send(url, &body, kRequestTimeoutMs);
  }

 private:
  static std::size_t Append(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
  }

  TReply Send(const std::string& url, const std::string* body, long timeoutMs) {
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
  const TReply file = http.Get(load.base + fileRef, kRequestTimeoutMs);
  if (!file.error.empty()) return "GET " + fileRef + ": " + file.error;
  if (file.status != 200 || file.body.rfind("%PDF", 0) != 0)
    return "GET " + fileRef + ": HTTP " + std::to_string(file.status) +
           ", no PDF: " + Shorten(file.body);
  ++load.fetched;
  return {};
}

void Client(TLoad& load, int client, std::vector<double>& latenciesMs) {
  THttp http;
  for (int n = load.next++; n < load.requests; n = load.next++) {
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

// The server's VmRSS every 100 ms until stop is set.
void SampleMemory(pid_t server, const std::atomic<int>& done, const std::atomic<bool>& stop,
                  std::vector<TRssSample>& samples) {
  for (auto tick = Clock::now(); !stop; tick += 100ms) {
    const std::int64_t kib = ProcessKiB(server, "VmRSS:");
    if (kib >= 0) samples.push_back({done.load(), kib});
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

// The label, kRecords records and a data folder whose licence agreement is accepted.
std::string Prepare(const fs::path& work, TLoad& load) {
  fs::create_directories(work / "data");
  fs::create_directories(load.outFolder);
  std::ofstream(work / "data" / "config.json") << "{\"iAgreeToTheEULA\": true}\n";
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

// Waits for the server's 204 on /server/test; the error text, empty once it answers. exited is
// set when the server is gone (and reaped, with its status).
std::string WaitUntilUp(pid_t server, const std::string& base, bool& exited, int& status) {
  THttp http;
  const auto end = Clock::now() + kServerTimeout;
  for (;;) {
    if (waitpid(server, &status, WNOHANG) == server) {
      exited = true;
      return "the server stopped before it answered: " + ExitText(status);
    }
    const TReply reply = http.Get(base + "/server/test", 1000);
    if (reply.error.empty() && reply.status == 204) return {};
    if (Clock::now() >= end)
      return "no 204 from /server/test within 30 s; last: " +
             (reply.error.empty() ? "HTTP " + std::to_string(reply.status) : reply.error);
    std::this_thread::sleep_for(100ms);
  }
}

// Sends SIGTERM; the error text, empty when the server exited with 0 in time.
std::string StopServer(pid_t server, double& seconds) {
  const auto start = Clock::now();
  kill(server, SIGTERM);
  int status = 0;
  const bool exited = WaitFor(server, kServerTimeout, status);
  seconds = Seconds(Clock::now() - start);
  if (!exited) {
    kill(server, SIGKILL);
    waitpid(server, &status, 0);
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

int Run(const TLoadOptions& options, const fs::path& work) {
  TLoad load;
  load.requests = options.requests;
  load.base = "http://127.0.0.1:" + std::to_string(options.port) + "/api/v2";
  load.label = (work / "bench.ktpl").string();
  load.outFolder = work / "out";
  if (const std::string error = Prepare(work, load); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }

  std::vector<std::string> args = {options.program,   "printServerDesktop",
                                   "--apiServerPort", std::to_string(options.port),
                                   "--dataFolder",    (work / "data").string()};
  args.insert(args.end(), options.serverArgs.begin(), options.serverArgs.end());
  const fs::path log = work / "server.log";
  std::string error;
  const pid_t server = Spawn(args, log, error);
  if (server < 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  bool exited = false;
  int status = 0;
  const auto startup = Clock::now();
  error = WaitUntilUp(server, load.base, exited, status);
  if (!error.empty()) {
    double seconds = 0;
    if (!exited) StopServer(server, seconds);
    std::fprintf(stderr, "%s\n%s:\n%s\n", error.c_str(), log.c_str(), ReadFile(log).c_str());
    return 1;
  }
  std::printf("server up in %.2f s on port %d (pid %d), %d clients, %d requests\n",
              Seconds(Clock::now() - startup), options.port, static_cast<int>(server),
              options.clients, options.requests);
  const std::int64_t idleKiB = ProcessKiB(server, "VmRSS:");

  std::vector<TRssSample> samples;
  std::atomic<bool> stopSampling{false};
  std::thread sampler(SampleMemory, server, std::cref(load.done), std::cref(stopSampling),
                      std::ref(samples));
  std::vector<std::vector<double>> latencies(options.clients);
  std::vector<std::thread> clients;
  const auto start = Clock::now();
  for (int client = 0; client < options.clients; ++client)
    clients.emplace_back(Client, std::ref(load), client, std::ref(latencies[client]));
  for (std::thread& client : clients) client.join();
  const double wallSec = Seconds(Clock::now() - start);
  stopSampling = true;
  sampler.join();
  if (const std::int64_t kib = ProcessKiB(server, "VmRSS:"); kib >= 0)
    samples.push_back({load.done.load(), kib});
  const std::int64_t peakKiB = ProcessKiB(server, "VmHWM:");

  double stopSec = 0;
  const std::string stopError = StopServer(server, stopSec);
  std::vector<double> all;
  for (const auto& one : latencies) all.insert(all.end(), one.begin(), one.end());
  std::sort(all.begin(), all.end());
  int dataFiles = 0;
  double dataMiB = 0;
  DataFolderSize(work / "data", dataFiles, dataMiB);

  std::printf("requests       %d: %d failed, %d printed files fetched and checked\n",
              load.done.load(), load.failed.load(), load.fetched.load());
  for (const std::string& failure : load.failures) std::printf("  %s\n", failure.c_str());
  std::printf("wall time      %.2f s, %.1f requests/s\n", wallSec, load.done / wallSec);
  std::printf("latency ms     p50 %.1f, p90 %.1f, p99 %.1f, max %.1f\n", Percentile(all, 50),
              Percentile(all, 90), Percentile(all, 99), all.empty() ? 0 : all.back());
  if (peakKiB < 0)
    std::printf("server memory  unknown: the server was gone at the end of the run\n");
  else
    std::printf(
        "server memory  peak (VmHWM) %.1f MiB; RSS idle %.1f, at 10%% %.1f, 50%% %.1f, "
        "100%% %.1f MiB\n",
        MiB(peakKiB), MiB(idleKiB), MiB(RssAtProgress(samples, 0.1, load.requests)),
        MiB(RssAtProgress(samples, 0.5, load.requests)),
        MiB(RssAtProgress(samples, 1, load.requests)));
  std::printf("data folder    %d files, %.1f MiB\n", dataFiles, dataMiB);
  std::printf("server stop    %s (%.2f s after SIGTERM)\n",
              stopError.empty() ? "exit code 0" : stopError.c_str(), stopSec);
  return load.failed == 0 && stopError.empty() ? 0 : 1;
}

void Usage(std::FILE* to) {
  std::fprintf(to,
               "Usage: kp_api_load_bench [--program PATH] [--clients N] [--requests TOTAL] "
               "[--port P] [--work DIR] [--keep] [-- SERVER-ARGS...]\n");
}

}  // namespace
}  // namespace kp::bench

int main(int argc, char** argv) {
  using namespace kp::bench;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  TLoadOptions options;
  options.program = KP_BENCH_PROGRAM;
  if (const std::string error = ParseLoadOptions(argc, argv, options); !error.empty()) {
    std::fprintf(stderr, "kp_api_load_bench: %s\n", error.c_str());
    Usage(stderr);
    return 2;
  }
  if (options.help) {
    Usage(stdout);
    return 0;
  }
  if (options.port == 0 && (options.port = kp::test::FreeLoopbackPort()) == 0) {
    std::fprintf(stderr, "kp_api_load_bench: no free port\n");
    return 1;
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

// The REST API load bench's options and figures: its command line, latency percentiles, the
// server's memory and CPU time read from /proc/<pid>, and the HAProxy configuration it runs
// several servers behind.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kp::bench {

struct TLoadOptions {
  std::string program;  // the Kestrelpad program that serves the API
  int clients = 8;
  int requests = 10000;  // in all, shared out among the clients
  int warmup = 1000;     // requests before the measured ones, not counted
  int port = 0;          // 0: a free one
  // Rounds of that many servers behind HAProxy, one after the other; empty: one server, no
  // HAProxy.
  std::vector<int> servers;
  std::string haproxy = "haproxy";  // the program
  std::string haproxyConfig;        // the configuration the bench's own is made from
  std::string work;      // empty: a new folder under the build folder
  bool keep = false;     // keep the work folder
  bool help = false;
  std::vector<std::string> serverArgs;  // after "--", passed on to the server
};

// A whole decimal number within [low, high].
inline bool ParseInt(std::string_view text, int low, int high, int& value) {
  int parsed = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, parsed);
  if (text.empty() || error != std::errc() || stop != end || parsed < low || parsed > high)
    return false;
  value = parsed;
  return true;
}

// Reads argv into options (whose defaults stay where nothing is given); the error text, empty on
// success.
inline std::string ParseLoadOptions(int argc, const char* const* argv, TLoadOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      options.serverArgs.assign(argv + i + 1, argv + argc);
      break;
    }
    if (arg == "--keep") {
      options.keep = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg != "--program" && arg != "--clients" && arg != "--requests" && arg != "--port" &&
        arg != "--work" && arg != "--warmup" && arg != "--servers" && arg != "--haproxy" &&
        arg != "--haproxy-config")
      return "unknown option " + std::string(arg);
    if (i + 1 >= argc) return std::string(arg) + " needs a value";
    const std::string_view value = argv[++i];
    if (value.empty()) return std::string(arg) + " needs a value";
    const auto number = [&](int low, int high, int& target) {
      return ParseInt(value, low, high, target)
                 ? std::string()
                 : std::string(arg) + " wants a number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not \"" + std::string(value) + '"';
    };
    std::string error;
    if (arg == "--program")
      options.program = value;
    else if (arg == "--work")
      options.work = value;
    else if (arg == "--clients")
      error = number(1, 1024, options.clients);
    else if (arg == "--requests")
      error = number(1, 100000000, options.requests);
    else if (arg == "--warmup")
      error = number(0, 100000000, options.warmup);
    else if (arg == "--haproxy")
      options.haproxy = value;
    else if (arg == "--haproxy-config")
      options.haproxyConfig = value;
    else if (arg == "--servers") {
      options.servers.clear();
      for (std::size_t start = 0; start <= value.size() && error.empty();) {
        std::size_t end = value.find(',', start);
        if (end == std::string_view::npos) end = value.size();
        int count = 0;
        if (ParseInt(value.substr(start, end - start), 1, 64, count))
          options.servers.push_back(count);
        else
          error = "--servers wants numbers from 1 to 64 separated by commas, not \"" +
                  std::string(value) + '"';
        start = end + 1;
      }
    } else
      error = number(1, 65535, options.port);
    if (!error.empty()) return error;
  }
  return {};
}

// The nearest-rank percentile (0 < percent <= 100) of values sorted ascending; 0 when empty.
inline double Percentile(const std::vector<double>& sorted, double percent) {
  if (sorted.empty()) return 0;
  const auto rank = static_cast<std::size_t>(std::ceil(percent / 100 * sorted.size()));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// The KiB of a "Name:  1234 kB" line of /proc/<pid>/status text (key with its colon); -1 when
// missing, as in a process that has exited.
inline std::int64_t StatusKiB(std::string_view status, std::string_view key) {
  for (std::size_t start = 0; start < status.size();) {
    std::size_t end = status.find('\n', start);
    if (end == std::string_view::npos) end = status.size();
    const std::string_view line = status.substr(start, end - start);
    if (line.substr(0, key.size()) == key) {
      std::string_view rest = line.substr(key.size());
      rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
      std::int64_t kib = 0;
      const auto [stop, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
      return error == std::errc() && stop != rest.data() ? kib : -1;
    }
    start = end + 1;
  }
  return -1;
}

// One reading of the server's resident memory, with how many requests had been answered.
struct TRssSample {
  int done = 0;
  std::int64_t rssKiB = 0;
};

// The resident memory once fraction (0..1] of total requests were answered: the first sample
// taken at or past that point, the last one when none is; 0 without samples.
inline std::int64_t RssAtProgress(const std::vector<TRssSample>& samples, double fraction,
                                  int total) {
  if (samples.empty()) return 0;
  const auto due = static_cast<int>(std::ceil(fraction * total));
  for (const TRssSample& sample : samples)
    if (sample.done >= due) return sample.rssKiB;
  return samples.back().rssKiB;
}

// The user plus system CPU time in clock ticks of /proc/<pid>/stat text; -1 when unreadable.
inline std::int64_t StatCpuTicks(std::string_view stat) {
  // The command name in parentheses may hold blanks and parentheses: the fields follow the last
  // ')'. utime and stime are the 14th and 15th fields, the 12th and 13th after it.
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return -1;
  std::istringstream fields{std::string(stat.substr(close + 1))};
  std::string field;
  std::int64_t ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i < 12) continue;
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || stop != field.data() + field.size()) return -1;
    ticks += value;
    if (i == 13) return ticks;
  }
  return -1;
}

// The bench's HAProxy configuration from the repository's: every "bind" line listens on
// 127.0.0.1:frontPort, and the backend's first "server" line is the pattern of one line per
// port ("server kpN 127.0.0.1:PORT" and the pattern's options, its cookie value kpN); the other
// server lines go. The error text names what the configuration lacks.
inline std::string HaproxyConfig(std::string_view config, int frontPort,
                                 const std::vector<int>& serverPorts, std::string& error) {
  std::string out;
  bool bound = false;
  bool served = false;
  for (std::size_t start = 0; start < config.size();) {
    std::size_t end = config.find('\n', start);
    if (end == std::string_view::npos) end = config.size();
    const std::string_view line = config.substr(start, end - start);
    start = end + 1;
    const std::size_t indent = std::min(line.find_first_not_of(" \t"), line.size());
    std::istringstream words{std::string(line.substr(indent))};
    std::string keyword;
    words >> keyword;
    if (keyword == "bind") {
      out.append(line.substr(0, indent)).append("bind 127.0.0.1:" + std::to_string(frontPort));
      out += '\n';
      bound = true;
      continue;
    }
    if (keyword != "server") {
      out.append(line).append("\n");
      continue;
    }
    if (served) continue;
    served = true;
    std::string name, address, option;
    words >> name >> address;
    std::vector<std::string> options;
    while (words >> option) options.push_back(option);
    for (std::size_t n = 0; n < serverPorts.size(); ++n) {
      const std::string id = "kp" + std::to_string(n + 1);
      std::string server = std::string(line.substr(0, indent)) + "server " + id +
                           " 127.0.0.1:" + std::to_string(serverPorts[n]);
      for (std::size_t i = 0; i < options.size(); ++i) {
        server += ' ' + options[i];
        if (options[i] == "cookie" && i + 1 < options.size()) server += ' ' + id, ++i;
      }
      out += server + '\n';
    }
  }
  if (!bound) error = "the HAProxy configuration has no bind line";
  if (!served) error = "the HAProxy configuration has no server line";
  return error.empty() ? out : std::string();
}

}  // namespace kp::bench

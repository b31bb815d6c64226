// The REST API load bench's options and figures: its command line, latency percentiles, and the
// server's memory read from /proc/<pid>/status.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kp::bench {

struct TLoadOptions {
  std::string program;  // the Kestrelpad program that serves the API
  int clients = 8;
  int requests = 10000;  // in all, shared out among the clients
  int port = 0;          // 0: a free one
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
        arg != "--work")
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
    else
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

}  // namespace kp::bench

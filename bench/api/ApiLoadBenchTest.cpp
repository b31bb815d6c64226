// The API load bench's command line and figures; the bench itself is run by hand.
#include "ApiLoadBench.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace kp::bench {
namespace {

// Checks the bench's option parser and its calculations on literal input, without starting a
// server. Parse puts the program name in front, as argv carries it at index 0, and returns the
// parser's message; an empty message means success, and the values come back through options. The
// figure tests hand over texts and samples and compare numbers, with -1 or 0 where there is
// nothing to read. The HAProxy test rewrites a small configuration and then the repository's own.
std::string Parse(std::vector<const char*> args, TLoadOptions& options) {
  args.insert(args.begin(), "kp_api_load_bench");
  return ParseLoadOptions(static_cast<int>(args.size()), args.data(), options);
}

TEST(ApiLoadBenchOptions, ValuesDefaultsAndServerArgs) {
  TLoadOptions defaults;
  // Set before parsing, to show that a preset program stays when --program is absent.
  defaults.program = "/built/Kestrelpad";
  ASSERT_EQ(Parse({}, defaults), "");
  EXPECT_EQ(defaults.program, "/built/Kestrelpad");
  EXPECT_EQ(defaults.clients, 8);
  EXPECT_EQ(defaults.requests, 10000);
  // 0 lies outside the 1 to 65535 that --port accepts, so it can only mean that no port was given.
  EXPECT_EQ(defaults.port, 0);
  EXPECT_FALSE(defaults.keep);

  TLoadOptions given;
  // The bare -- ends the bench's own options: the second --clients goes to serverArgs with its 9,
  // and clients stays 3. The values 1 and 65535 are the lowest request count and the highest port
  // accepted.
  ASSERT_EQ(Parse({"--clients", "3", "--keep", "--requests", "1", "--port", "65535", "--program",
                   "/p", "--work", "/w", "--", "--clients", "9"},
                  given),
            "");
  EXPECT_EQ(given.clients, 3);
  EXPECT_EQ(given.requests, 1);
  EXPECT_EQ(given.port, 65535);
  EXPECT_EQ(given.program, "/p");
  EXPECT_EQ(given.work, "/w");
  EXPECT_TRUE(given.keep);
  EXPECT_EQ(given.serverArgs, (std::vector<std::string>{"--clients", "9"}));
  EXPECT_EQ(given.warmup, 1000);
  EXPECT_TRUE(given.servers.empty());

  TLoadOptions behind;
  ASSERT_EQ(Parse({"--servers", "1,2,4", "--warmup", "0", "--haproxy", "/h", "--haproxy-config",
                   "/c.cfg"},
                  behind),
            "");
  EXPECT_EQ(behind.servers, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(behind.warmup, 0);
  EXPECT_EQ(behind.haproxy, "/h");
  EXPECT_EQ(behind.haproxyConfig, "/c.cfg");
}

TEST(ApiLoadBenchOptions, Errors) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  // A number must fill the whole value: a trailing letter, a leading blank or an empty list item
  // is refused, and the message quotes the text as given. An empty value counts as a missing one.
  const Case cases[] = {
      {{"--clinets", "3"}, "unknown option --clinets"},
      {{"--clients"}, "--clients needs a value"},
      {{"--work", ""}, "--work needs a value"},
      {{"--clients", "0"}, "--clients wants a number from 1 to 1024, not \"0\""},
      {{"--requests", "10k"}, "--requests wants a number from 1 to 100000000, not \"10k\""},
      {{"--requests", "-5"}, "--requests wants a number from 1 to 100000000, not \"-5\""},
      {{"--port", "65536"}, "--port wants a number from 1 to 65535, not \"65536\""},
      {{"--port", " 80"}, "--port wants a number from 1 to 65535, not \" 80\""},
      {{"--warmup", "-1"}, "--warmup wants a number from 0 to 100000000, not \"-1\""},
      {{"--servers", "1,,4"}, "--servers wants numbers from 1 to 64 separated by commas, not "
                              "\"1,,4\""},
      {{"--servers", "2,65"}, "--servers wants numbers from 1 to 64 separated by commas, not "
                              "\"2,65\""},
      {{"--servers", "2,"}, "--servers wants numbers from 1 to 64 separated by commas, not "
                            "\"2,\""},
  };
  for (const Case& c : cases) {
    TLoadOptions options;
    EXPECT_EQ(Parse(c.args, options), c.error) << c.args.front();
  }
}

TEST(ApiLoadBenchFigures, Percentile) {
  const std::vector<double> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    std::vector<double> sorted;
    double percent, expected;
  };
  // The rank is percent / 100 * count, rounded up: p99 of ten values gives 9.9, so the 10th, and
  // p50 of two gives rank 1, so 1 and not the mean 1.5. An empty list gives 0.
  const Case cases[] = {{ten, 50, 5},       {ten, 90, 9},   {ten, 99, 10}, {ten, 100, 10},
                        {ten, 1, 1},        {{7}, 50, 7},   {{7}, 99, 7},  {{}, 50, 0},
                        {{1, 2, 3}, 50, 2}, {{1, 2}, 50, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(Percentile(c.sorted, c.percent), c.expected)
        << c.sorted.size() << " values, p" << c.percent;
}

TEST(ApiLoadBenchFigures, StatusKiB) {
  const std::string status =
      "Name:\tKestrelpad\nVmPeak:\t  900 kB\nVmHWM:\t  812345 kB\nVmRSS:\t  654321 kB\n"
      "RssAnon:\t 1 kB\n";
  EXPECT_EQ(StatusKiB(status, "VmHWM:"), 812345);
  EXPECT_EQ(StatusKiB(status, "VmRSS:"), 654321);
  // A process that has exited keeps its status file without its memory lines.
  EXPECT_EQ(StatusKiB("Name:\tKestrelpad\nState:\tZ (zombie)\n", "VmRSS:"), -1);
  // A line without a number gives -1 like a missing line, so it can't pass for 0 KiB.
  EXPECT_EQ(StatusKiB("VmRSS:\t kB\n", "VmRSS:"), -1);
  EXPECT_EQ(StatusKiB("", "VmRSS:"), -1);
}

TEST(ApiLoadBenchFigures, RssAtProgress) {
  const std::vector<TRssSample> samples = {{0, 100}, {1, 105}, {2, 110}, {8, 150}, {15, 160}};
  struct Case {
    double fraction;
    int total;
    std::int64_t expected;
  };
  // 10% of 15 is 1.5 requests: the sample after the second answer, not the first.
  const Case cases[] = {{0.1, 15, 110}, {0.5, 15, 150}, {1, 15, 160}, {0.1, 10, 105}, {1, 20, 160}};
  // The answer is the first sample whose count reaches fraction * total: half of 15 is 7.5, so the
  // sample at 8 counts. Where no sample gets that far, as with 20 requests and the last sample at
  // 15, the last one is used.
  for (const Case& c : cases)
    EXPECT_EQ(RssAtProgress(samples, c.fraction, c.total), c.expected)
        << c.fraction << " of " << c.total;
  EXPECT_EQ(RssAtProgress({}, 0.5, 10), 0);
}

TEST(ApiLoadBenchFigures, StatCpuTicks) {
  // utime 120 and stime 30; the command name holds blanks and a parenthesis.
  const std::string stat =
      "4242 (Kest) (pad x) S 1 4242 4242 0 -1 4194560 500 0 0 0 120 30 0 0 20 0 15 0\n";
  // Fields have to be counted from behind the last closing parenthesis; from there 120 and 30 are
  // the 12th and 13th, and their sum is the result.
  EXPECT_EQ(StatCpuTicks(stat), 150);
  EXPECT_EQ(StatCpuTicks("4242 (Kestrelpad) S 1 2 3"), -1);
  EXPECT_EQ(StatCpuTicks("4242 (Kestrelpad) S 1 4242 4242 0 -1 4194560 500 0 0 0 x 30"), -1);
  EXPECT_EQ(StatCpuTicks(""), -1);
}

TEST(ApiLoadBenchHaproxy, ConfigOfTheBenchFromTheRepositorysOne) {
  const std::string config =
      "frontend f\n    bind :42100\nbackend b\n    cookie KPSERVER insert\n"
      "    server print1 192.0.2.11:42103 check maxconn 8 cookie print1\n"
      "    server print2 192.0.2.12:42103 check maxconn 8 cookie print2\n";
  std::string error;
  // Two server lines become three, one for each port in the list; each keeps the check and maxconn
  // settings and takes its new name as cookie. The bind line moves to the loopback address with
  // the given port.
  EXPECT_EQ(HaproxyConfig(config, 5000, {6001, 6002, 6003}, error),
            "frontend f\n    bind 127.0.0.1:5000\nbackend b\n    cookie KPSERVER insert\n"
            "    server kp1 127.0.0.1:6001 check maxconn 8 cookie kp1\n"
            "    server kp2 127.0.0.1:6002 check maxconn 8 cookie kp2\n"
            "    server kp3 127.0.0.1:6003 check maxconn 8 cookie kp3\n");
  EXPECT_EQ(error, "");
  EXPECT_EQ(HaproxyConfig("backend b\n  server a 1.2.3.4:1\n", 1, {2}, error), "");
  EXPECT_EQ(error, "the HAProxy configuration has no bind line");

  // The configuration in the repository is one the bench can use.
  std::ifstream in(KP_BENCH_HAPROXY_CONFIG);
  const std::string shipped{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(shipped.empty()) << KP_BENCH_HAPROXY_CONFIG;
  // The failed call above left its message here; clearing it makes the next check speak for this
  // call alone.
  error.clear();
  const std::string made = HaproxyConfig(shipped, 5000, {6001, 6002}, error);
  EXPECT_EQ(error, "");
  EXPECT_NE(made.find("server kp2 127.0.0.1:6002 "), std::string::npos) << made;
  EXPECT_EQ(made.find("192.0.2."), std::string::npos) << made;
}

}  // namespace
}  // namespace kp::bench

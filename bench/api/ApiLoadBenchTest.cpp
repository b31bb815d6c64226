// The API load bench's command line and figures; the bench itself is run by hand.
#include "ApiLoadBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace kp::bench {
namespace {

std::string Parse(std::vector<const char*> args, TLoadOptions& options) {
  args.insert(args.begin(), "kp_api_load_bench");
  return ParseLoadOptions(static_cast<int>(args.size()), args.data(), options);
}

TEST(ApiLoadBenchOptions, ValuesDefaultsAndServerArgs) {
  TLoadOptions defaults;
  defaults.program = "/built/Kestrelpad";
  ASSERT_EQ(Parse({}, defaults), "");
  EXPECT_EQ(defaults.program, "/built/Kestrelpad");
  EXPECT_EQ(defaults.clients, 8);
  EXPECT_EQ(defaults.requests, 10000);
  EXPECT_EQ(defaults.port, 0);
  EXPECT_FALSE(defaults.keep);

  TLoadOptions given;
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
}

TEST(ApiLoadBenchOptions, Errors) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--clinets", "3"}, "unknown option --clinets"},
      {{"--clients"}, "--clients needs a value"},
      {{"--work", ""}, "--work needs a value"},
      {{"--clients", "0"}, "--clients wants a number from 1 to 1024, not \"0\""},
      {{"--requests", "10k"}, "--requests wants a number from 1 to 100000000, not \"10k\""},
      {{"--requests", "-5"}, "--requests wants a number from 1 to 100000000, not \"-5\""},
      {{"--port", "65536"}, "--port wants a number from 1 to 65535, not \"65536\""},
      {{"--port", " 80"}, "--port wants a number from 1 to 65535, not \" 80\""},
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
  for (const Case& c : cases)
    EXPECT_EQ(RssAtProgress(samples, c.fraction, c.total), c.expected)
        << c.fraction << " of " << c.total;
  EXPECT_EQ(RssAtProgress({}, 0.5, 10), 0);
}

}  // namespace
}  // namespace kp::bench

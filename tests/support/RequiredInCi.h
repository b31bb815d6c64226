// Tests that need something outside the program (the tests' own cupsd, an outside workbook
// reader). Under CI=true, as .ci/run runs the tests, a missing one fails the test, so that a
// machine without it cannot pass by skipping; elsewhere the test skips with the reason.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace kp::test {

inline bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace kp::test

// Ends the test (or the fixture's SetUp) unless `ready`: a failure under CI, else a skip.
#define KP_REQUIRE_IN_CI(ready, reason)                                \
  do {                                                                 \
    if (!(ready)) {                                                    \
      if (::kp::test::RunningInCi()) {                                 \
        GTEST_FAIL() << (reason) << " (a test that CI=true must run)"; \
      } else {                                                         \
        GTEST_SKIP() << (reason);                                      \
      }                                                                \
    }                                                                  \
  } while (0)

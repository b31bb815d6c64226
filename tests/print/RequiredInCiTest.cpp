// A test whose cupsd (or other outside program) is missing skips on a developer's machine but
// fails under CI=true, so that CI cannot pass without the printer path.
#include "support/RequiredInCi.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace kp {
namespace {

void NeedsMissingServer() { KP_REQUIRE_IN_CI(false, "no cupsd here"); }
void NeedsRunningServer() { KP_REQUIRE_IN_CI(true, "no cupsd here"); }

TEST(RequiredInCiTest, FailsUnderCiAndSkipsElsewhere) {
  const QByteArray saved = qgetenv("CI");
  const bool hadCi = qEnvironmentVariableIsSet("CI");
  struct Case {
    const char* ci;  // nullptr: not set
    bool fails;
  };
  const Case cases[] = {{"true", true}, {nullptr, false}, {"false", false}, {"1", false}};
  for (const Case& c : cases) {
    if (c.ci)
      qputenv("CI", c.ci);
    else
      qunsetenv("CI");
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      NeedsMissingServer();
      NeedsRunningServer();
    }
    const char* label = c.ci ? c.ci : "(unset)";
    ASSERT_EQ(results.size(), 1) << label;
    const ::testing::TestPartResult& result = results.GetTestPartResult(0);
    EXPECT_EQ(result.fatally_failed(), c.fails) << label;
    EXPECT_EQ(result.skipped(), !c.fails) << label;
    EXPECT_NE(std::string(result.message()).find("no cupsd here"), std::string::npos) << label;
  }
  if (hadCi)
    qputenv("CI", saved);
  else
    qunsetenv("CI");
}

}  // namespace
}  // namespace kp

// The waiting, time-out and outcome rules of the service operations, on a scripted back end.
#include "platform/service/ServiceControl.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <deque>

namespace kp {
namespace {

// Answers each call with what the test set up; QueryStatus plays its statuses in order and
// then repeats the last one.
class FakeManager : public IServiceManager {
 public:
  // A default-constructed error means success, so a test sets only the calls that it wants to
  // fail.
  TServiceError open, create, remove, start, stop, query;
  // Must hold at least one status before a query can succeed, since front() on an empty deque is
  // undefined.
  std::deque<TServiceStatus> statuses;
  std::vector<TServiceConfig> created;
  int queries = 0;

  TServiceError Open(const QString&) override { return open; }
  TServiceError Create(const TServiceConfig& config) override {
    created.push_back(config);
    return create;
  }
  TServiceError Delete(const QString&) override { return remove; }
  TServiceError Start(const QString&) override { return start; }
  TServiceError Stop(const QString&) override { return stop; }
  TServiceError QueryStatus(const QString&, TServiceStatus& status) override {
    // Counted before the error check, so failed queries count as well.
    ++queries;
    if (!query.IsOk()) return query;
    // Copied before the pop. With {ssStopPending, ssStopped} the first query gives ssStopPending
    // and each later one ssStopped, so a polling loop never runs out of answers.
    status = statuses.front();
    if (statuses.size() > 1) statuses.pop_front();
    return {};
  }
};

// The order of the parameters differs from that of the struct: Status(ssStartPending, 0, 3000, 7)
// becomes {ssStartPending, 7, 0, 3000}, with the exit code second.
TServiceStatus Status(int state, quint32 checkPoint = 0, quint32 waitHintMs = 0, int exitCode = 0) {
  return {state, exitCode, checkPoint, waitHintMs};
}

class ServiceControlTest : public ::testing::Test {
 protected:
  ServiceControlTest() {
    auto owned = std::make_unique<FakeManager>();
    // Taken before the move, because the control owns the fake from then on; the pointer is good
    // as long as control lives.
    fake = owned.get();
    control = std::make_unique<TServiceControl>(std::move(owned), clock.Clock());
  }
  // Declared before control and so destroyed after it. The pauses of a wait are recorded in its
  // sleeps, in milliseconds.
  test::TVirtualClock clock;
  FakeManager* fake = nullptr;
  std::unique_ptr<TServiceControl> control;
};

TEST_F(ServiceControlTest, OutcomesThatNeedNoWaiting) {
  fake->start = TServiceError::Of(sekAlreadyRunning);
  EXPECT_EQ(control->StartServiceAndWait("s"), "");
  fake->start = TServiceError::Of(sekDoesNotExist);
  EXPECT_EQ(control->StartServiceAndWait("s"), kServiceDoesNotExistText);
  fake->stop = TServiceError::Of(sekNotActive);
  EXPECT_EQ(control->StopServiceAndWait("s"), "");
  fake->stop = TServiceError::Of(sekDoesNotExist);
  EXPECT_EQ(control->StopServiceAndWait("s"), "");
  // The error of the call itself decides all four outcomes, so the state is not queried and no
  // time passes.
  EXPECT_EQ(fake->queries, 0);
  EXPECT_TRUE(clock.sleeps.empty());

  QString error;
  fake->query = TServiceError::Of(sekDoesNotExist);
  EXPECT_EQ(control->GetServiceState("s", error), -1);
  EXPECT_EQ(error, kServiceDoesNotExistText);
  fake->query = {};
  fake->statuses = {Status(ssPaused)};
  // error still holds the text of the failed call; a successful one has to clear it.
  EXPECT_EQ(control->GetServiceState("s", error), ssPaused);
  EXPECT_EQ(error, "");
}

TEST_F(ServiceControlTest, StartPendingWithoutProgressGivesUpAfterTheWaitHint) {
  // The only status, repeated for every poll: its check point stays 0, so nothing counts as
  // progress.
  fake->statuses = {Status(ssStartPending, 0, 3000, 7)};
  EXPECT_EQ(control->StartServiceAndWait("s"), "Service not started. CurrentState=2, ExitCode=7");
  // A tenth of 3000 ms is below the 1000 ms floor; the fourth poll ends past the hint.
  EXPECT_EQ(clock.sleeps, (std::vector<int>{1000, 1000, 1000, 1000}));
}

TEST_F(ServiceControlTest, AGrowingCheckPointKeepsTheWaitGoing) {
  // Each higher check point starts the time-out anew. A tenth of 2000 ms is raised to the 1000 ms
  // floor, so no more than 1000 ms pass between two signs of progress.
  fake->statuses = {Status(ssStartPending, 1, 2000), Status(ssStartPending, 2, 2000),
                    Status(ssStartPending, 3, 2000), Status(ssStartPending, 4, 2000),
                    Status(ssRunning)};
  EXPECT_EQ(control->StartServiceAndWait("s"), "");
  EXPECT_EQ(clock.sleeps.size(), 4u);  // 4 s in all, twice the hint, yet never stuck
}

TEST_F(ServiceControlTest, PollIntervalIsATenthOfTheHintWithinBounds) {
  struct Case {
    quint32 waitHintMs;
    int expectedMs;
  };
  // 200000 gives 20000, cut to 10000, and 0 is raised to 1000. The two odd hints fix the rounding
  // of halves to the even number: 1234.5 becomes 1234 and 1235.5 becomes 1236.
  const Case cases[] = {{25000, 2500}, {200000, 10000}, {12345, 1234}, {12355, 1236}, {0, 1000}};
  for (const auto& c : cases) {
    clock.sleeps.clear();
    // Pending once and then stopped, which makes exactly one pause to measure.
    fake->statuses = {Status(ssStopPending, 0, c.waitHintMs), Status(ssStopped)};
    EXPECT_EQ(control->StopServiceAndWait("s"), "") << c.waitHintMs;
    ASSERT_EQ(clock.sleeps.size(), 1u) << c.waitHintMs;
    EXPECT_EQ(clock.sleeps[0], c.expectedMs) << c.waitHintMs;
  }
}

TEST_F(ServiceControlTest, StopThatDoesNotEndFailsWithItsState) {
  fake->statuses = {Status(ssStopPending, 0, 1500)};
  EXPECT_EQ(control->StopServiceAndWait("s"), "Service not stopped. CurrentState=3, ExitCode=0");
  fake->statuses = {Status(ssStopPending, 0, 1500)};
  // An error of the query itself ends the wait and is returned as it is, in place of the text with
  // the state.
  fake->query = TServiceError::Other("query failed");
  EXPECT_EQ(control->StopServiceAndWait("s"), "query failed");
}

TEST_F(ServiceControlTest, InstallSetsThreeRestartsAndAcceptsAnExistingService) {
  fake->create = TServiceError::Of(sekExists);
  // A service that exists already counts as installed, though Create was still called with the
  // full configuration.
  EXPECT_EQ(control->InstallService("s", "", "pw", "\"/opt/x\"", "S", "d"), "");
  ASSERT_EQ(fake->created.size(), 1u);
  EXPECT_EQ(fake->created[0].restartDelaysMs, (std::vector<int>{10000, 10000, 10000}));
  EXPECT_EQ(fake->created[0].binaryPath, "\"/opt/x\"");
  fake->create = TServiceError::Other("disk full");
  EXPECT_EQ(control->InstallService("s", "", "", "\"/opt/x\"", "S", "d"), "disk full");
}

TEST_F(ServiceControlTest, RemoveWaitsForTheDeletion) {
  fake->remove = TServiceError::Of(sekDoesNotExist);
  EXPECT_EQ(control->RemoveService("s"), "");

  // Marked for deletion and never going: the first pause past 30 s ends the wait.
  fake->remove = TServiceError::Of(sekMarkedForDelete);
  // Open is what the wait polls: the service counts as gone once Open answers sekDoesNotExist.
  fake->open = TServiceError::Of(sekMarkedForDelete);
  EXPECT_EQ(control->RemoveService("s"),
            "The service is still marked for deletion. Close Services window or reboot Windows.");
  // After 60 pauses of 500 ms exactly 30000 ms have passed, which is not yet past the limit; the
  // 61st makes 30500. The count also shows that the first removal did not pause.
  EXPECT_EQ(clock.sleeps.size(), 61u);
  EXPECT_EQ(clock.sleeps.front(), 500);

  // The full stop and the space at the end are cut from the text of the error.
  fake->open = TServiceError::Other("Access denied. ");
  EXPECT_EQ(control->WaitForServiceDeletion("s", 1000), "Access denied");
  fake->open = TServiceError::Of(sekDoesNotExist);
  EXPECT_EQ(control->WaitForServiceDeletion("s", 1000), "");
}

}  // namespace
}  // namespace kp

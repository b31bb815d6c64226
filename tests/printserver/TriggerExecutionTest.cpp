/*
 * Checks how a trigger execution is counted, logged and reported back to the running
 * configuration. A runner works on its own copy of a trigger, while the configuration installed as
 * the print server context holds the original, and the tests compare the two after BeginExecution
 * and EndExecution. Log rows go to a collector in memory instead of a database. The last two tests
 * add threads: many runners reporting at once, and a daemon that fails to start.
 */
#include "model/SettingsTestSupport.h"

#include "foundation/ProgramCriticalSection.h"
#include "printserver/PrintServerContext.h"
#include "printserver/config/PrintServerParams.h"
#include "printserver/config/PrintServerTriggerKinds.h"
#include "printserver/triggers/PrintServerTriggerDaemon.h"
#include "printserver/triggers/TriggerRunner.h"

#include <thread>
#include <vector>

namespace kp {
namespace {

// Collects the rows a trigger writes; the connection opens on first use.
class RowCollector : public ITriggerLogConnection, public ITriggerLogInsert {
 public:
  bool IsConnected() const override { return connected; }
  // Counts its calls, so a test can tell that the runner connects only when it is not connected
  // yet. The empty result means success.
  QString Connect() override {
    ++connects;
    connected = true;
    return {};
  }
  // Stores a copy of the row, so it can be examined after the call.
  QString Execute(const TTriggerLogRow& row) override {
    rows.push_back(row);
    return {};
  }
  bool connected = false;
  int connects = 0;
  std::vector<TTriggerLogRow> rows;
};

class TriggerExecutionTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // The context points at the fixture's own parameters, and through it the runner's counts reach
    // the configured trigger.
    InstallPrintServerContext({&runningParams});
    auto configured = std::make_unique<TPrintServerTrigger_File>();
    configured->Name = "Drop";
    configured->Path = "/srv/drop";
    // The raw pointer is taken before ownership moves into runningParams, which keeps the trigger
    // alive.
    running = configured.get();
    runningParams.Triggers.push_back(std::move(configured));
    // The thread's own copy, as the print server makes it.
    trigger.Assign(*running);
    runner.LogConnection = &log;
    runner.LogQuery = &log;
    trigger.LogPriorities = 7;
  }
  QString LastError(const TPrintServerTrigger& t) const {
    return t.Variables.GetValue(fields->printserver_LastError).toString();
  }

  void TearDown() override {
    // Removes the pointer to runningParams before that member is destroyed.
    InstallPrintServerContext({});
    SettingsTest::TearDown();
  }

  // The running configuration, as the print server's service installs it.
  TPrintServerParams runningParams;
  TPrintServerTrigger_File* running = nullptr;
  // Must come before the runner, which is constructed with a reference to it.
  TPrintServerTrigger_File trigger;
  TTriggerRunner runner{trigger};
  RowCollector log;
};

TEST_F(TriggerExecutionTest, ASuccessfulExecutionIsCountedLoggedAndWrittenAsOneRow) {
  ScopedLog programLog(dir.filePath("run.log"));
  ASSERT_EQ(runner.BeginExecution(), "");
  const QString id = runner.ExecutionId;
  EXPECT_EQ(id.size(), 36);
  EXPECT_NE(id, TPrintServerTrigger::NewIdText(true));
  EXPECT_EQ(runner.EndExecution(QString(), QString()), "");

  ASSERT_EQ(log.rows.size(), 1u);
  const TTriggerLogRow& row = log.rows[0];
  EXPECT_EQ(row.Id, id);
  EXPECT_EQ(row.Priority, 0);
  EXPECT_EQ(row.Description, "Trigger was executed.");
  EXPECT_EQ(row.Timestamp, FormatDateTimeText(false, true, true, runner.ExecutionStart));
  EXPECT_EQ(row.ElementName, "Drop");
  EXPECT_EQ(row.ElementId, "file");
  EXPECT_EQ(row.ElementType, "trigger");
  EXPECT_EQ(row.ParentId, "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(row.ActionId, "");
  EXPECT_EQ(log.connects, 1);

  EXPECT_EQ(trigger.EventCount, 1);
  // The runner was given only the copy, so this count arrived by way of the installed context.
  EXPECT_EQ(running->EventCount, 1);
  EXPECT_EQ(running->LastEventDateTime, trigger.LastEventDateTime);
  EXPECT_EQ(running->ErrorCount, 0);
  EXPECT_TRUE(programLog.Text().contains(
      "INFO  Trigger \"Drop\" was executed.::triggerType=file::triggerName=\"Drop\""));
}

// Executes the same trigger twice, first without and then with an error, to show that an error
// passed to EndExecution keeps the actions from running.
TEST_F(TriggerExecutionTest, AFailedExecutionCountsItsErrorAndRunsNoAction) {
  ScopedLog programLog(dir.filePath("run.log"));
  auto action = std::make_unique<TPrintServerTriggerAction_FileOperation>();
  action->Enabled = true;
  action->Operation = foRewriteFile;
  action->Path = DataPath("must-not-exist.txt");
  trigger.Actions.push_back(std::move(action));
  // Bit 4 is 1 << 2, the bit of priority 2. A success has priority 0 and would need bit 1.
  trigger.LogPriorities = 4;  // errors only

  runner.BeginExecution();
  EXPECT_EQ(runner.EndExecution(QString(), QString()), "");
  EXPECT_TRUE(log.rows.empty());  // a success at information level is not kept
  EXPECT_TRUE(QFileInfo::exists(DataPath("must-not-exist.txt")));
  // Without this the file from the first execution would hide whether the second one ran the
  // action.
  QFile::remove(DataPath("must-not-exist.txt"));

  runner.BeginExecution();
  // The second argument is detail for the row and the program log only; the returned error and
  // LastError leave it out.
  EXPECT_EQ(runner.EndExecution("Printer offline", "File: a.json"), "Printer offline");
  EXPECT_FALSE(QFileInfo::exists(DataPath("must-not-exist.txt")));
  ASSERT_EQ(log.rows.size(), 1u);
  EXPECT_EQ(log.rows[0].Priority, 2);
  EXPECT_EQ(log.rows[0].Id, runner.ExecutionId);
  EXPECT_EQ(log.rows[0].Description,
            "Trigger was executed with error: Printer offline. File: a.json");
  EXPECT_EQ(trigger.ErrorCount, 1);
  EXPECT_EQ(running->ErrorCount, 1);
  // Both executions count as events, including the one whose row was not kept and the one that
  // failed.
  EXPECT_EQ(running->EventCount, 2);
  EXPECT_EQ(LastError(trigger), "Printer offline");
  EXPECT_EQ(LastError(*running), "Printer offline");
  EXPECT_TRUE(programLog.Text().contains(
      "ERROR  Trigger \"Drop\" was executed with error: Printer offline. File: a.json"
      "::triggerType=file"));

  // The next execution starts with the last error cleared.
  runner.BeginExecution();
  EXPECT_EQ(LastError(trigger), "");
}

// Calls WriteLogEntry without an action, which makes trigger rows. A row that is filtered out
// still returns an empty text, so only the collector shows the difference.
TEST_F(TriggerExecutionTest, RowsAreWrittenOnlyWithADatabaseAndForTheChosenPriorities) {
  EXPECT_EQ(runner.WriteLogEntry(nullptr, "warn", false, 0, 1), "");
  // With mask 5, priority 1 fails because its bit 2 is missing, and priority 3 has no bit in the
  // mask either.
  trigger.LogPriorities = 1 | 4;
  EXPECT_EQ(runner.WriteLogEntry(nullptr, "warn", false, 0, 1), "");
  EXPECT_EQ(runner.WriteLogEntry(nullptr, "bad priority", false, 0, 3), "");
  ASSERT_EQ(log.rows.size(), 1u);  // only the first, at warning level with its bit set
  // The two calls that wrote nothing left ExecutionId alone, so it still names the first row.
  const QString kept = runner.ExecutionId;
  EXPECT_EQ(log.rows[0].Id, kept);
  runner.WriteLogEntry(nullptr, "info", false, 0, 0);
  EXPECT_NE(runner.ExecutionId, kept);  // a trigger row not kept makes a new identifier
  // With no query to write through, the next call adds nothing, and the total stays at the "warn"
  // row and the first "info" row.
  runner.LogQuery = nullptr;
  runner.WriteLogEntry(nullptr, "info", false, 0, 0);
  EXPECT_EQ(log.rows.size(), 2u);
}

// Each thread has its own trigger and runner, so the configured trigger is where their counts
// meet. An update lost between threads would make the totals too low.
TEST_F(TriggerExecutionTest, CountsFromManyThreadsAllReachTheRunningConfiguration) {
  constexpr int kThreads = 4;
  constexpr int kExecutions = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this] {
      TPrintServerTrigger_File own;  // each connection works on its own copy
      own.Assign(*running);
      TTriggerRunner ownRunner(own);
      for (int i = 0; i < kExecutions; ++i) {
        ownRunner.BeginExecution();
        // Fails for i = 0, 4, 8 and so on, which is 50 of 200 executions in each thread, or 200
        // errors in 800 events.
        ownRunner.EndExecution(i % 4 == 0 ? QStringLiteral("failed") : QString(), QString());
      }
    });
  // A reader takes copies while the threads report.
  for (int i = 0; i < 50; ++i) {
    TPrintServerParams copy;
    copy.AssignUnderLock(runningParams);
    ASSERT_EQ(copy.Triggers.size(), 1u);
    // An execution adds its event and its error together under the lock. A copy taken halfway
    // through could show more errors than events.
    EXPECT_GE(copy.Triggers[0]->EventCount, copy.Triggers[0]->ErrorCount);
  }
  // The totals are final only after every thread has ended.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(running->EventCount, kThreads * kExecutions);
  EXPECT_EQ(running->ErrorCount, kThreads * kExecutions / 4);
}

TEST_F(TriggerExecutionTest, ADaemonThatCannotStartShowsWhyInTheRunningConfiguration) {
  class FailingDaemon : public TPrintServerTriggerDaemon {
   public:
    explicit FailingDaemon(const TPrintServerTrigger& configured) {
      // The daemon owns this copy, so the configured trigger changes only through the report.
      Server = std::make_unique<TPrintServerTrigger_File>();
      Server->Assign(configured);
    }
    // The thread runs the Execute of this class, so it has to end before this part of the object
    // is destroyed. The test has already waited by then, so WaitFor must bear a second call.
    ~FailingDaemon() override {
      Terminate();
      WaitFor();
    }

   protected:
    // Runs on the daemon's thread. The one call fills ErrorCode and ErrorText of the daemon and
    // ConfigurationError of the configured trigger.
    void Execute() override { ReportStartError("Address already in use", 98); }
  };
  FailingDaemon daemon(*running);
  daemon.Start();
  // The results are written by the other thread, so they are read only after it has finished.
  daemon.WaitFor();
  EXPECT_TRUE(daemon.Finished());
  EXPECT_EQ(daemon.ErrorCode, 98u);
  EXPECT_EQ(daemon.ErrorText, "Address already in use");
  // The running configuration is shared, so it is read under the program's lock.
  const TProgramLock lock(ProgramCriticalSection());
  EXPECT_EQ(running->ConfigurationError, "Address already in use");
}

}  // namespace
}  // namespace kp

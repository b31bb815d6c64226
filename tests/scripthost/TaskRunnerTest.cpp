// Running tasks: each kind of task and its answer, the rights it needs, the end action that
// exits the program, and the start-up tasks with their question.
#include "TestScriptEngine.h"

#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "model/settings/Task.h"
#include "model/users/AccessRights.h"
#include "print/job/PrintResult.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportSettings.h"
#include "scripthost/TaskRunner.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kp {

namespace {

using test::TTestScriptEngine;

// Saves tasks as JSON files in a temporary folder, runs them by path or from the user's start-up
// list, and compares the answer string: empty for success, otherwise an error text or
// kNeedToExitProgram. The fixture replaces the script engine with named C++ functions, so a script
// such as "#pascal#taskBody" calls a lambda that records the run in the fixture's fields. Dialogs
// go to a scripted object that keeps their texts, and task windows are replaced by callbacks that
// a test installs. The engine and the windows are installed globally, so TearDown has to undo both
// after each test.
class TaskRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    objects.Fields();
    objects.TaskTypes();
    settings = &objects.Settings();
    // The administrator is the starting user, so a test meets a refusal only after it narrows
    // Roles itself.
    settings->Users.CurrentUser = settings->Users.GetAdministrator();
    auto owned = std::make_unique<TScriptedInteraction>();
    // The raw pointer is taken before ownership moves to objects; it is for inspection only and
    // must not be deleted here.
    dialogs = owned.get();
    objects.UserInteraction(std::move(owned));
    TTestScriptEngine::Install(objects);
    // Counts its runs and copies what the script context holds during the call, so a test can
    // check the context after the task has ended. It captures this, so it must not be called once
    // the fixture is gone.
    TTestScriptEngine::Define(QStringLiteral("taskBody"), [this](TScript& s) {
      ++scriptRuns;
      callerName = s.ScriptContext.Caller.Task ? s.ScriptContext.Caller.Task->Name() : QString();
      hasPrintData = s.ScriptContext.PrintData != nullptr;
    });
    // Leaves scriptRuns alone, so a failing task shows up only through its answer, "task exit".
    TTestScriptEngine::Define(QStringLiteral("failingTask"),
                              [](TScript& s) { s.FuncSetExitCode("task exit"); });
  }
  void TearDown() override {
    // Callbacks installed by a test capture its local variables by reference, and those are gone
    // by now; clearing them keeps a later call from reaching dead variables.
    InstallTaskWindows({});
    TTestScriptEngine::Reset();
    TTestScriptEngine::Uninstall(objects);
  }

  // A task of the type saved as <name>.json in the test's folder; its path.
  QString Save(const QString& name, const TTaskType* type,
               const std::function<void(TTask&)>& setUp = {}) {
    TTask task;
    task.SetTaskType(type);
    task.Script = QStringLiteral("#pascal#taskBody");
    // Runs after the defaults are set, so a caller can replace the script as well as add to the
    // task.
    if (setUp) setUp(task);
    const QString path = dir.path() + u'/' + name + QStringLiteral(".json");
    // SaveToFile answers with an error text. Comparing with QString() accepts an empty string too,
    // since Qt treats null and empty strings as equal.
    EXPECT_EQ(task.SaveToFile(path, satSaveCopy), QString());
    return path;
  }

  // Dereferences the global table without a null check, so it may be used only after SetUp has
  // called objects.TaskTypes().
  const TAllTaskTypesMain& Types() const { return *AllTaskTypesMain(); }

  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TAppSettings* settings = nullptr;
  TScriptedInteraction* dialogs = nullptr;
  int scriptRuns = 0;
  QString callerName;
  bool hasPrintData = false;
};

// Runs one table of tasks in order, then checks the traces they left together: the script count,
// the last caller and the arguments each window received. Adding or moving a row can therefore
// change the expectations after the loop.
TEST_F(TaskRunnerTest, EachKindOfTaskAnswersWithItsResult) {
  QStringList formLabels;
  QStringList batchSources;
  objects.ImportSettingsTypes();
  // Shared import settings with a CSV source, for the batch printing tasks.
  const auto sharedSettings = [&](const QString& name) {
    TImportSettings shared;
    auto source = std::make_unique<TImportDataSource>(&shared);
    source->SetImportSettingsType(AllImportSettingsTypesMain()->edtCSV);
    // Only the path is recorded and no CSV file is written. The window callback later recognises
    // the settings by this name: "orders" gives "orders.csv".
    source->ConnStr = dir.path() + u'/' + name + QStringLiteral(".csv");
    shared.Items.push_back(std::move(source));
    const QString path = dir.path() + u'/' + name + QStringLiteral(".json");
    EXPECT_EQ(shared.SaveToFile(path, satSaveCopy), QString());
    return path;
  };
  TTaskWindows windows;
  // The window gets the loaded settings; a watched file named "fails" closes it with an error.
  windows.RunBatchPrinting = [&](TVisualLabel* label, TImportSettings* settings) {
    TResult result;
    // Stays empty for null settings or settings without items, so front() is never called on an
    // empty list.
    const QString watched =
        settings && !settings->Items.empty() ? settings->Items.front()->ConnStr : QString();
    batchSources << (label ? QStringLiteral("label") : QFileInfo(watched).fileName());
    if (watched.endsWith(QStringLiteral("fails.csv"))) result.ErrS = QStringLiteral("watch failed");
    return result;
  };
  windows.RunDataEntryForm = [&](TAPIParams& request) {
    formLabels << request.LabelName;
    TPrintResult result;
    // The first letter picks the outcome: "x.ktpl" gives a real error, while "a.ktpl|b.ktpl" and
    // an empty name count as a cancel by the user.
    result.NonPrintJobError = request.LabelName.startsWith(u'x')
                                  ? QStringLiteral("label x not found")
                                  : kOperationCanceledByUser;
    return result;
  };
  InstallTaskWindows(windows);
  // With this end action a successful task answers kNeedToExitProgram instead of an empty string.
  const auto exitAtEnd = [](TTask& t) { t.ActionAtEnd = 1; };
  const QString good = Save(QStringLiteral("Good"), Types().ttScript);
  const QString missing = dir.path() + QStringLiteral("/None.json");
  const QString missingScript = dir.path() + QStringLiteral("/missing.js");
  struct Case {
    QString location;
    QString answer;
  };
  // The Save calls run while the table is being built, so the task files exist before the first
  // one is performed.
  const Case cases[] = {
      {good, QString()},
      {u"  " + dir.path() + QStringLiteral("/Good  "), QString()},  // trimmed, the extension added
      {QStringLiteral("  "), QStringLiteral("Task location is empty.")},
      {u' ' + missing, QStringLiteral("Task \"") + missing + QStringLiteral("\" does not exist.")},
      {Save(QStringLiteral("NoType"), nullptr), QStringLiteral("Task type is not specified.")},
      {Save(QStringLiteral("Failing"), Types().ttScript,
            [](TTask& t) { t.Script = QStringLiteral("#javascript#failingTask"); }),
       QStringLiteral("task exit")},
      // A failure keeps its error even when the task would end the program.
      {Save(QStringLiteral("FailingExit"), Types().ttScript,
            [&](TTask& t) {
              t.Script = QStringLiteral("#javascript#failingTask");
              exitAtEnd(t);
            }),
       QStringLiteral("task exit")},
      {Save(QStringLiteral("Exit"), Types().ttScript, exitAtEnd), kNeedToExitProgram},
      {Save(QStringLiteral("External"), Types().ttScript,
            [&](TTask& t) {
              t.UseExternalScript = true;
              // The leading space is deliberate: the expected message quotes the path without it.
              // The inline script is still set but must not run in place of the missing file.
              t.ScriptLocation = u' ' + missingScript;
            }),
       QStringLiteral("The script file \"") + missingScript + QStringLiteral("\" does not exist.")},
      // Batch printing needs a data source before its window opens.
      {Save(QStringLiteral("BatchLabel"), Types().ttBatchPrint,
            [&](TTask& t) { t.BatchPrintSettingsSourceLocation = dir.path() + "/none.ktpl"; }),
       GetLangConst(QStringLiteral("cBatchPrinting05"))},
      {Save(QStringLiteral("BatchShared"), Types().ttBatchPrint,
            [&](TTask& t) {
              t.BatchPrintSettingsSourceType = 1;
              t.BatchPrintSettingsSourceLocation = dir.path() + "/none.json";
            }),
       GetLangConst(QStringLiteral("cBatchPrinting05"))},
      // With a data source the window opens; its error is the answer.
      {Save(QStringLiteral("BatchRuns"), Types().ttBatchPrint,
            [&](TTask& t) {
              t.BatchPrintSettingsSourceType = 1;
              t.BatchPrintSettingsSourceLocation = sharedSettings(QStringLiteral("orders"));
              exitAtEnd(t);
            }),
       kNeedToExitProgram},
      {Save(QStringLiteral("BatchFails"), Types().ttBatchPrint,
            [&](TTask& t) {
              t.BatchPrintSettingsSourceType = 1;
              t.BatchPrintSettingsSourceLocation = sharedSettings(QStringLiteral("fails"));
            }),
       QStringLiteral("watch failed")},
      // The form: a cancel that ends the program exits; a failure is the answer.
      {Save(QStringLiteral("FormExit"), Types().ttForm,
            [&](TTask& t) {
              t.OpenFormLabelLocations = QStringLiteral("a.ktpl|b.ktpl");
              exitAtEnd(t);
            }),
       kNeedToExitProgram},
      {Save(QStringLiteral("FormCancel"), Types().ttForm), kOperationCanceledByUser},
      {Save(QStringLiteral("FormFails"), Types().ttForm,
            [&](TTask& t) {
              t.OpenFormLabelLocations = QStringLiteral("x.ktpl");
              exitAtEnd(t);
            }),
       QStringLiteral("label x not found")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PerformTaskByLocation(c.location), c.answer) << c.location.toStdString();
  // The last row that reaches taskBody is "Exit"; the later rows open windows or stop earlier.
  EXPECT_EQ(callerName, QStringLiteral("Exit"));
  EXPECT_TRUE(hasPrintData);
  // Good by its full path, Good by the untrimmed path, and Exit make three.
  EXPECT_EQ(scriptRuns, 3);  // the missing script file started nothing
  // The whole "a.ktpl|b.ktpl" string arrives in one request, and a task without locations still
  // opens the form with an empty name.
  EXPECT_EQ(formLabels, (QStringList{"a.ktpl|b.ktpl", "", "x.ktpl"}));
  // Two entries for four batch tasks: the two without a data source never reached the window.
  EXPECT_EQ(batchSources, (QStringList{"orders.csv", "fails.csv"}));

  // Without the window the kinds that show one say so.
  InstallTaskWindows({});
  // This task has the exit action, yet the error wins over the request to exit.
  EXPECT_EQ(PerformTaskByLocation(dir.path() + QStringLiteral("/FormExit.json")),
            QStringLiteral("The data entry form is not available in this program."));
}

// Changes the roles of the current user between runs of the same saved task, so only the rights
// can explain a different answer.
TEST_F(TaskRunnerTest, TasksNeedTheRightToRunCommands) {
  const QString good = Save(QStringLiteral("Good"), Types().ttScript);
  TUser& user = *settings->Users.CurrentUser;
  // Each role is set alone, which shows that either one is enough.
  for (const TUserRole role : {urCLIandAPI, urAllRights}) {
    user.Roles = RoleBit(role);
    EXPECT_EQ(PerformTaskByLocation(good), QString()) << role;
  }
  user.Roles = RoleBit(urPrint) | RoleBit(urDesigner);
  EXPECT_EQ(PerformTaskByLocation(good), GetInsufficientRightsText(&user));
  // One run for each role in the loop; the refused attempt adds none.
  EXPECT_EQ(scriptRuns, 2);
  EXPECT_TRUE(dialogs->Texts.isEmpty());  // silent: the caller shows it
}

// The steps share one user, one dialog log and one run counter, so scriptRuns is a running total:
// 2 after the first list, 4 after the second, and unchanged from there on.
TEST_F(TaskRunnerTest, StartupTasksRunInTheirOrderAfterTheQuestion) {
  TUser& user = *settings->Users.CurrentUser;
  // None: no question.
  EXPECT_EQ(RunAutorunTasks(), QString());
  EXPECT_TRUE(dialogs->Texts.isEmpty());

  // An exit request of the first task is replaced by the answer of the second.
  const QString exit =
      Save(QStringLiteral("Exit"), Types().ttScript, [](TTask& t) { t.ActionAtEnd = 1; });
  const QString good = Save(QStringLiteral("Good"), Types().ttScript);
  user.StartupTasks = {exit, good};
  bool splashClosed = false;
  TTaskWindows windows;
  windows.CloseSplash = [&] { splashClosed = true; };
  InstallTaskWindows(windows);
  EXPECT_EQ(RunAutorunTasks(), QString());
  EXPECT_EQ(scriptRuns, 2);
  EXPECT_TRUE(splashClosed);
  ASSERT_EQ(dialogs->Texts.size(), 1);
  EXPECT_EQ(dialogs->Texts[0],
            QStringLiteral("Tasks launched at program start were found. Run tasks?"));
  // The question is passed a time of 5 seconds.
  EXPECT_EQ(dialogs->Last.seconds, 5);
  // The same two tasks reversed: now the exit request comes last and survives as the answer.
  user.StartupTasks = {good, exit};
  EXPECT_EQ(RunAutorunTasks(), kNeedToExitProgram);

  // No: nothing runs.
  dialogs->Answers = {mrNo};
  EXPECT_EQ(RunAutorunTasks(), QString());
  EXPECT_EQ(scriptRuns, 4);

  // An error is shown and ends the loop.
  const QString failing = Save(QStringLiteral("Failing"), Types().ttScript, [](TTask& t) {
    t.Script = QStringLiteral("#javascript#failingTask");
  });
  user.StartupTasks = {failing, good};
  // Cleared so that the last text and type checked below can only come from this run.
  dialogs->Texts.clear();
  dialogs->Types.clear();
  EXPECT_EQ(RunAutorunTasks(), QStringLiteral("task exit"));
  // Still 4: the failing task does not count itself, and good, second in the list, was never
  // started.
  EXPECT_EQ(scriptRuns, 4);
  EXPECT_EQ(dialogs->Texts.last(), QStringLiteral("task exit"));
  EXPECT_EQ(dialogs->Types.back(), dtError);

  // Without the right to run them: the rights text and no question.
  user.Roles = RoleBit(urPrint);
  dialogs->Texts.clear();
  EXPECT_EQ(
      RunAutorunTasks(),
      QStringLiteral("There are tasks in autorun, but the user does not have launch rights."));
  EXPECT_TRUE(dialogs->Texts.isEmpty());
}

}  // namespace

}  // namespace kp

// The designer's side of the service tool against a fake tool (a script that records its
// commands file and writes the answer it is given), and the print server service operations.
#include "gui/settings/ServiceToolClient.h"

#include "support/DataFolder.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"

#include "foundation/Result.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kp {
namespace {

// Checks a client that talks to its tool through two files: it writes the commands, starts the
// tool and polls for the answers. The fixture puts a shell script in the tool's place, so a test
// sets the reply with Answer, runs an operation and reads with Seen what the tool was given. Two
// tests without the fixture cover the splitting of command specs and the choice of elevation.
// FAKE_SLEEP, answer.txt and seen.txt stay in force from one run to the next within a test. An
// unreadable file gives the same empty array as an empty one.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces any earlier content. The file is closed before it can be run, because Linux refuses to
// execute a file that is still open for writing.
void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
  file.close();
  if (executable) ::chmod(qPrintable(path), 0755);
}

// Members are destroyed in reverse order, so the client goes first and the temporary folder last.
class ServiceToolClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    data = dir.path() + QStringLiteral("/data/");
    ASSERT_TRUE(test::UseDataFolder(objects.Settings(), data));
    auto owned = std::make_unique<TScriptedInteraction>();
    // The raw pointer is taken before the move empties owned. From then on objects owns the
    // interaction and the tests only look into it.
    interaction = owned.get();
    objects.UserInteraction(std::move(owned));
    // The fake tool: copies the commands file to seen.txt, sleeps $FAKE_SLEEP seconds, then
    // writes answer.txt of the test as its answers (nothing when there is none).
    tool = dir.path() + QStringLiteral("/fake-tool.sh");
    // The script finds its folder from its own path, so the working directory does not matter. It
    // copies the commands before it sleeps, so Seen is filled early. The closing exit 0 makes a
    // run without answer.txt end as a success that simply wrote nothing.
    WriteFile(
        tool,
        "#!/bin/sh\n"
        "cp \"$1\" \"$(dirname \"$0\")/seen.txt\"\n"
        "sleep \"${FAKE_SLEEP:-0}\"\n"
        "[ -f \"$(dirname \"$0\")/answer.txt\" ] && cp \"$(dirname \"$0\")/answer.txt\" \"$2\"\n"
        "exit 0\n",
        true);
    client = std::make_unique<TServiceToolClient>(dir.path() + u'/', data);
    client->ToolProgram = tool;
    // 30 polls of 100 ms give a wait of about 3 seconds, which the time limit in the no-answer
    // test relies on.
    client->AnswerPolls = 30;
    client->AnswerPollIntervalMs = 100;
    client->StartWaitSteps = 2;
    client->StartWaitStepMs = 10;
    // Hands the command back unchanged, with the elevation and error fields empty, so the script
    // runs directly under the test's own account.
    client->Elevate = [](const QString& program, const QStringList& arguments) {
      return TElevatedCommand{program, arguments, {}, {}};
    };
  }
  // The environment belongs to the whole process. A test that ends early would otherwise leave the
  // fake tool slow for the tests after it.
  void TearDown() override { qunsetenv("FAKE_SLEEP"); }

  // Only prepares the reply: the tool copies it on every later run until it is overwritten, so one
  // call can serve several operations.
  void Answer(const QByteArray& bytes) {
    WriteFile(dir.path() + QStringLiteral("/answer.txt"), bytes);
  }
  // Empty until the tool has run once; after that it keeps the commands of the latest run.
  QByteArray Seen() const { return ReadAll(dir.path() + QStringLiteral("/seen.txt")); }

  QTemporaryDir dir;
  QString data, tool;
  test::TTestCoreObjects objects;
  TScriptedInteraction* interaction = nullptr;
  std::unique_ptr<TServiceToolClient> client;
};

TEST(ServiceCommandLinesTest, EachServiceAndCommandPairIsOneLineInTheOrderWritten) {
  // In the fourth case semicolons part the services, a colon parts name from commands, and commas
  // part the commands. Blank pieces are dropped and spaces trimmed, so A gives -x and -y. For B
  // the text after the second colon is ignored, which leaves -z.
  const struct {
    const char* spec;
    QStringList lines;
  } cases[] = {
      {"Kestrelpad26PrintServer:-install,-start;",
       {"-install\tKestrelpad26PrintServer", "-start\tKestrelpad26PrintServer"}},
      {"Kestrelpad26PrintServer:-stop", {"-stop\tKestrelpad26PrintServer"}},
      {"Kestrelpad26PrintServer:-stop;Kestrelpad26PrintServer:-remove",
       {"-stop\tKestrelpad26PrintServer", "-remove\tKestrelpad26PrintServer"}},
      {" ; A : -x , ,-y ;; B:-z:ignored ; ", {"-x\tA", "-y\tA", "-z\tB"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    // The old entry proves that the list is replaced and not added to, even for the empty spec.
    QStringList lines{"stale"};
    EXPECT_EQ(ServiceCommandLines(QString::fromLatin1(c.spec), lines), QString()) << c.spec;
    EXPECT_EQ(lines, c.lines) << c.spec;
  }
  QStringList lines;
  // A piece without a colon makes the whole spec an error, although the piece before it is well
  // formed.
  EXPECT_FALSE(ServiceCommandLines(QStringLiteral("A:-stop;B"), lines).isEmpty());
}

TEST(ElevatedToolCommandTest, RootRunsTheToolItselfOthersGoThroughPkexecOrSudo) {
  const QStringList args{"/d/c.txt", "/d/a.txt"};
  // Stands in for the search for installed programs, so the result does not depend on this
  // machine. The inner lambda copies the list, since it outlives the parameter.
  const auto finder = [](QStringList installed) {
    return [installed](const QString& name) {
      return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    };
  };
  // pkexec can be found here and is still not used, because the third argument says the caller is
  // root.
  TElevatedCommand root = ElevatedToolCommand("/p/KestrelpadSvc", args, true, finder({"pkexec"}));
  EXPECT_EQ(root.program, "/p/KestrelpadSvc");
  EXPECT_EQ(root.arguments, args);
  EXPECT_TRUE(root.elevation.isEmpty());

  // With both installed, pkexec wins over sudo, and the tool's path becomes its first argument.
  TElevatedCommand pkexec =
      ElevatedToolCommand("/p/KestrelpadSvc", args, false, finder({"pkexec", "sudo"}));
  EXPECT_EQ(pkexec.program, "/usr/bin/pkexec");
  EXPECT_EQ(pkexec.arguments, QStringList({"/p/KestrelpadSvc", "/d/c.txt", "/d/a.txt"}));

  // The arguments expected below are those for an environment without this variable, so a value
  // from the user's session must not leak in. The two dashes end sudo's own options before the
  // tool's path.
  qunsetenv("SUDO_ASKPASS");
  TElevatedCommand sudo = ElevatedToolCommand("/p/KestrelpadSvc", args, false, finder({"sudo"}));
  EXPECT_EQ(sudo.program, "/usr/bin/sudo");
  // Never waits for a password on a terminal the program does not have.
  EXPECT_EQ(sudo.arguments, QStringList({"-n", "--", "/p/KestrelpadSvc", "/d/c.txt", "/d/a.txt"}));

  // With no way to elevate, the program stays empty and the error is filled, so a caller has to
  // look before starting anything.
  TElevatedCommand none = ElevatedToolCommand("/p/KestrelpadSvc", args, false, finder({}));
  EXPECT_TRUE(none.program.isEmpty());
  EXPECT_FALSE(none.error.isEmpty());
}

// The comparison is case-sensitive: "ok" fails, while an ERROR row below a first line of "OK"
// passes.
TEST_F(ServiceToolClientTest, WritesTheCommandsFileAndJudgesOnlyTheExactFirstLine) {
  const struct {
    QByteArray answer;
    bool ok;
  } cases[] = {
      {"OK\r\nOK\t2026-01-01 10:00:00\t-stop\tKestrelpad26PrintServer\r\n", true},
      {"OK\r\nERROR\t2026-01-01 10:00:00\t-stop\tX\r\n", true},  // only the first line counts
      {"ok\r\nOK\t2026-01-01 10:00:00\t-stop\tX\r\n", false},
      {"\xEF\xBB\xBFOK\r\n", true},  // a byte-order mark is honoured
      {"Service not started. CurrentState=1, ExitCode=1\r\nERROR\t-\t-start\tX\r\n", false},
  };
  for (const auto& c : cases) {
    Answer(c.answer);
    // The old text shows that a successful run clears the error and does not just leave it alone.
    QString error = "stale";
    client->RunServiceToolCommands({"-stop\tKestrelpad26PrintServer", "-remove\tX"}, error);
    EXPECT_EQ(error.isEmpty(), c.ok) << c.answer.constData() << " -> " << error.toStdString();
    if (!c.ok) {
      EXPECT_EQ(error, QString::fromLatin1(c.answer));  // the whole text, each line CR LF
    }
    // Every command ends in CR LF, the last one included.
    EXPECT_EQ(Seen(), "-stop\tKestrelpad26PrintServer\r\n-remove\tX\r\n");
  }
  // The tool refuses commands others could have changed.
  struct stat st {};
  ASSERT_EQ(::stat(qPrintable(client->CommandsPath()), &st), 0);
  // Masks the rights of group and others: 0600 gives 0, while 0644 would leave 0044 and fail.
  EXPECT_EQ(st.st_mode & 0077, 0u);
  // The name is not derived from ToolProgram, which is fake-tool.sh here.
  EXPECT_EQ(QFileInfo(client->CommandsPath()).fileName(), "KestrelpadSvc.exe_commands.txt");
  EXPECT_EQ(QFileInfo(client->AnswersPath()).fileName(), "KestrelpadSvc.exe_answer.txt");
}

TEST_F(ServiceToolClientTest, NoAnswerIsAServServicesFailureAndAnOldAnswerNeverCounts) {
  // An answer of an earlier run is deleted first; a tool that then writes none fails at its end.
  WriteFile(client->AnswersPath(), "OK\r\n");
  QString error;
  QElapsedTimer clock;
  clock.start();
  client->RunServiceToolCommands({"-stop\tX"}, error);
  EXPECT_TRUE(error.startsWith("Serv services. ")) << error.toStdString();
  EXPECT_TRUE(error.contains("without an answer")) << error.toStdString();
  // Waiting through all the polls would take about 3000 ms, so staying under 2500 shows that the
  // tool's end was noticed.
  EXPECT_LT(clock.elapsed(), 2500);  // told at the tool's end, not after the whole wait
  EXPECT_FALSE(QFile::exists(client->AnswersPath()));

  // A tool slower than the wait: its late answer stays for the next run to delete.
  Answer("OK\r\n");
  // The tool now sleeps 1 second, while 3 polls of 100 ms give up after about 300 ms.
  qputenv("FAKE_SLEEP", "1");
  client->AnswerPolls = 3;
  client->RunServiceToolCommands({"-stop\tX"}, error);
  EXPECT_TRUE(error.startsWith("Serv services. ")) << error.toStdString();
  EXPECT_TRUE(error.contains("no answer within")) << error.toStdString();
  // The tool is not stopped by the timeout and still writes its answer. Waiting for it also keeps
  // that late file out of the next step, which uses the same path.
  EXPECT_TRUE(WaitFor([&] { return QFile::exists(client->AnswersPath()); }, 5000));

  // A second run while the first waits is refused; the first goes on.
  Answer("OK\r\n");
  client->AnswerPolls = 30;
  QString nested;
  // Fires while the call below is waiting, since that wait lets timers run. The tool still sleeps
  // 1 second, so at 300 ms the first run is surely unfinished.
  QTimer::singleShot(300, [&] { client->RunServiceToolCommands({"-remove\tX"}, nested); });
  client->RunServiceToolCommands({"-stop\tX"}, error);
  EXPECT_EQ(error, QString());
  EXPECT_TRUE(nested.contains("Another service operation")) << nested.toStdString();
  // A second start of the tool would have replaced this with the -remove line.
  EXPECT_EQ(Seen(), "-stop\tX\r\n");

  // An empty answers file.
  qunsetenv("FAKE_SLEEP");
  // Creates answer.txt with no bytes, so the tool does write an answers file, unlike the case
  // where there is none.
  Answer("");
  client->RunServiceToolCommands({"-stop\tX"}, error);
  EXPECT_TRUE(error.startsWith("Serv services. The answers file is empty")) << error.toStdString();
}

TEST_F(ServiceToolClientTest, ARefusedOrMissingElevationSaysSo) {
  const QString refuse = dir.path() + QStringLiteral("/pkexec");
  // Takes pkexec's place and never starts the tool it is given. Its message on stderr has to turn
  // up in the client's error.
  WriteFile(refuse, "#!/bin/sh\necho 'Not authorized.' >&2\nexit 126\n", true);
  client->Elevate = [&](const QString& program, const QStringList& arguments) {
    return TElevatedCommand{refuse, QStringList{program} + arguments, QStringLiteral("pkexec"), {}};
  };
  QString error;
  client->RunServiceToolSpec(QStringLiteral("Kestrelpad26PrintServer:-stop"), error);
  // RunServiceToolSpec puts the spec and a full stop before the client's own text, so the user can
  // see which operation failed.
  EXPECT_TRUE(
      error.startsWith("Kestrelpad26PrintServer:-stop. Serv services. The administrator "
                       "rights were refused"))
      << error.toStdString();
  EXPECT_TRUE(error.contains("Not authorized.")) << error.toStdString();
  EXPECT_TRUE(Seen().isEmpty());  // the tool never ran

  // An empty program with an error text: there is nothing to start, and the text comes through
  // unchanged behind the two prefixes.
  client->Elevate = [](const QString&, const QStringList&) {
    return TElevatedCommand{{}, {}, {}, QStringLiteral("neither pkexec nor sudo")};
  };
  client->RunServiceToolSpec(QStringLiteral("Kestrelpad26PrintServer:-stop"), error);
  EXPECT_EQ(error, "Kestrelpad26PrintServer:-stop. Serv services. neither pkexec nor sudo");
}

TEST_F(ServiceToolClientTest, OperationsAskShowTheOutcomeAndACancelTouchesNothing) {
  // Cancelled: no file written, the tool not started, the cancel message.
  interaction->Answers = {mrCancel};
  QString error;
  client->InstallAndStartPrintServerService(false, false, error);
  EXPECT_EQ(error, kOperationCanceledByUser);
  // Holds only because this is the first operation on a fresh fixture; later runs leave a commands
  // file behind.
  EXPECT_FALSE(QFile::exists(client->CommandsPath()));
  EXPECT_TRUE(Seen().isEmpty());
  ASSERT_EQ(interaction->Texts.size(), 2);
  EXPECT_TRUE(interaction->Texts[0].startsWith("The Print Server will be added"));
  EXPECT_EQ(interaction->Texts[1], "Operation canceled by user.");
  EXPECT_EQ(interaction->Types[1], dtInfo);

  // Each operation's commands, and its "completed" message.
  Answer("OK\r\n");
  // Member pointers let the same checks run over all three operations. The order of the commands
  // is part of the check: install before start, and stop before remove.
  const struct {
    void (TServiceToolClient::*run)(bool, bool, QString&);
    QByteArray commands;
    const char* done;
  } operations[] = {
      {&TServiceToolClient::InstallAndStartPrintServerService,
       "-install\tKestrelpad26PrintServer\r\n-start\tKestrelpad26PrintServer\r\n",
       "Add Print Server to the list of services and then start - completed"},
      {&TServiceToolClient::StopPrintServerService, "-stop\tKestrelpad26PrintServer\r\n",
       "Stopping Print Server - completed"},
      {&TServiceToolClient::RemovePrintServerService,
       "-stop\tKestrelpad26PrintServer\r\n-remove\tKestrelpad26PrintServer\r\n",
       "Removing Print Server - completed"},
  };
  for (const auto& operation : operations) {
    // The texts pile up from call to call, so without clearing them the count of two, the question
    // and the outcome, would not hold.
    interaction->Texts.clear();
    interaction->Types.clear();
    (client.get()->*operation.run)(false, false, error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(Seen(), operation.commands);
    ASSERT_EQ(interaction->Texts.size(), 2);
    EXPECT_EQ(interaction->Texts[1], QString::fromLatin1(operation.done));
  }

  // A failing tool: its text as an error; silent and without the question: nothing shown.
  Answer("Unknown service name: X\r\n");
  interaction->Texts.clear();
  interaction->Types.clear();
  client->StopPrintServerService(false, false, error);
  ASSERT_EQ(interaction->Texts.size(), 2);
  EXPECT_EQ(interaction->Types[1], dtError);
  EXPECT_EQ(interaction->Texts[1], error);
  // The tool's answer follows the spec of the failed operation, here the one for -stop.
  EXPECT_TRUE(error.startsWith("Kestrelpad26PrintServer:-stop. Unknown service name: X"));
  interaction->Texts.clear();
  // With both flags set nothing is shown, so the returned error is the caller's only sign of the
  // failure.
  client->StopPrintServerService(true, true, error);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(interaction->Texts.isEmpty());
}

}  // namespace
}  // namespace kp

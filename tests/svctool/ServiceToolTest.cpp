// Runs of the service tool: commands file in, answers file out, services through the supervisor.
#include "svctool/ServiceTool.h"

#include "TestSupport.h"
#include "foundation/CodePages.h"
#include "platform/service/ServiceControl.h"
#include "platform/service/SupervisorServiceManager.h"
#include "svctool/ServiceAccount.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace kp {
namespace {

// A name that the tool knows by itself, so -install needs no path after it.
const QString kPrintServer = QStringLiteral("Kestrelpad26PrintServer");

// Time stamps replaced by "<ts>"; only the ISO form with milliseconds and offset matches.
QString Stamped(QString line) {
  static const QRegularExpression stamp(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d))");
  return line.replace(stamp, QStringLiteral("<ts>"));
}

// Runs the tool in this process on a supervisor whose files lie in the temporary folder. The hooks
// collect what would be shown, printed or slept. Installed services, messages, output and sleeps
// carry over from one Run to the next within a test, so expectations at the end of a loop cover
// all its runs.
class ServiceToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The slash at the end matters: file names are appended to this folder directly.
    programFolder = dir.filePath("program") + '/';
    data = dir.filePath("data");
    QDir().mkpath(programFolder);
    QDir().mkpath(data);
    commands = data + "/KestrelpadSvc.exe_commands.txt";
    answers = data + "/KestrelpadSvc.exe_answer.txt";
    test::CopyTestService(programFolder, "KestrelpadPrintServer");
    auto owned = std::make_unique<TSupervisorServiceManager>(dir.filePath("services"));
    // Taken before the move; control owns the supervisor, and the tests use this pointer to look
    // at records and processes.
    supervisor = owned.get();
    control = std::make_unique<TServiceControl>(std::move(owned), test::FastClock());
    TServiceTool::THooks hooks;
    hooks.showMessage = [this](const QString& text) { messages.append(text); };
    hooks.writeStandardOutput = [this](const QByteArray& bytes) { standardOutput += bytes; };
    // Only records the time, so even the longest -sleep costs a test nothing.
    hooks.sleep = [this](int ms) { sleeps.push_back(ms); };
    // No account is made here: the print server runs as the supervisor does.
    hooks.serviceAccount = [](const QString&, QString& account) {
      account.clear();
      return QString();
    };
    tool = std::make_unique<TServiceTool>(*control, programFolder, hooks);
  }
  // A test that fails halfway can leave the service running, and the process would outlive the
  // test. The members still exist at this point, so the supervisor can be asked for the pid.
  void TearDown() override { test::KillByPid(supervisor->RunningPid(kPrintServer)); }

  // Writes the commands, runs the tool and returns the answers' lines (time stamps as <ts>).
  QStringList Run(const QStringList& lines, const QStringList& extraArguments = {}) {
    // Written anew for each run, since the tool deletes the file once it has carried it out.
    test::WriteFile(commands, lines.join("\r\n").toLatin1());
    // The exit code is 0 even when a command fails; the outcome stands in the first line of the
    // answers.
    EXPECT_EQ(tool->ExecuteServiceCommands(QStringList{commands, answers} + extraArguments), 0);
    return AnswerLines();
  }
  QStringList AnswerLines() {
    const QString text = CodePageToUnicode(test::ReadAll(answers), kAnsiCodePage);
    EXPECT_TRUE(text.endsWith("\r\n")) << text.toStdString();
    // The final CR LF leaves an empty piece after the split, which is dropped: "OK\r\n\r\n" gives
    // "OK", "", "" and then "OK", "". An empty line that the tool wrote is thus kept.
    QStringList lines = text.split("\r\n");
    lines.removeLast();
    for (QString& line : lines) line = Stamped(line);
    return lines;
  }
  // In quotes, as the tool echoes it, so that arguments can follow the program.
  QString BinaryPath() const { return '"' + programFolder + "KestrelpadPrintServer\""; }

  QTemporaryDir dir;
  QString programFolder, data, commands, answers;
  // Points into what control owns, so it must not be used once control is gone.
  TSupervisorServiceManager* supervisor = nullptr;
  std::unique_ptr<TServiceControl> control;
  // Works on *control by reference and is declared after it, so it is destroyed first.
  std::unique_ptr<TServiceTool> tool;
  QStringList messages;
  QByteArray standardOutput;
  std::vector<int> sleeps;
};

TEST_F(ServiceToolTest, EmptyCommandsFileAnswersOkAndAnEmptyLine) {
  // Comments and blank lines get no answer of their own, so both files end in the same two lines.
  for (const QStringList& lines : {QStringList{}, QStringList{"# only a comment", "", "  \t "}}) {
    EXPECT_EQ(Run(lines), (QStringList{"OK", ""}));
    EXPECT_EQ(test::ReadAll(answers), "OK\r\n\r\n");
    EXPECT_FALSE(QFile::exists(commands));  // carried out once
  }
}

TEST_F(ServiceToolTest, InstallStartStateStopRemoveThroughTheSupervisor) {
  const QStringList answered =
      Run({"-install\t" + kPrintServer + "\t\t",  // trailing tabs go
           "-start\t" + kPrintServer, "-state\t" + kPrintServer, "-stop\t" + kPrintServer,
           "-state\t" + kPrintServer, "-remove\t" + kPrintServer});
  // The first line is the result of the whole run, then comes one line for each command. -state
  // puts the state before the echoed command, 4 after the start and 1 after the stop, and -install
  // adds the path that it took from the table.
  const QStringList expected = {"OK",
                                "OK\t<ts>\t-install\t" + kPrintServer + "\t(" + BinaryPath() + ")",
                                "OK\t<ts>\t-start\t" + kPrintServer,
                                "OK\t<ts>\t4\t-state\t" + kPrintServer,
                                "OK\t<ts>\t-stop\t" + kPrintServer,
                                "OK\t<ts>\t1\t-state\t" + kPrintServer,
                                "OK\t<ts>\t-remove\t" + kPrintServer};
  EXPECT_EQ(answered, expected);
  EXPECT_FALSE(QFile::exists(supervisor->RecordFileName(kPrintServer)));
}

// A run that installed a service and then fails removes that service again; a service that was
// there before the run stays.
TEST_F(ServiceToolTest, AFailedStartRemovesTheServiceThatTheRunInstalled) {
  // A print server that cannot be run fails its start every time (one that ends at once may
  // still run when the start is judged).
  test::WriteFile(programFolder + "KestrelpadPrintServer", "#!/bin/sh\nexit 3\n");
  // Without an execute right for anyone, even root cannot run the file; the script's own exit code
  // never comes into play.
  QFile::setPermissions(programFolder + "KestrelpadPrintServer",
                        QFile::ReadOwner | QFile::WriteOwner);
  const QStringList failed = Run({"-install\t" + kPrintServer, "-start\t" + kPrintServer});
  // The result, the install, the failed start, and a -remove that was not in the commands but that
  // the tool adds when it undoes the install.
  ASSERT_EQ(failed.size(), 4) << failed.join("\n").toStdString();
  EXPECT_TRUE(failed[0].startsWith("Permission denied")) << failed[0].toStdString();
  // The notice about the removal is appended to the error of the start, so the first line tells
  // both.
  EXPECT_TRUE(failed[0].endsWith("The service " + kPrintServer +
                                 " that this run installed was removed again."));
  EXPECT_EQ(failed[2], "ERROR\t<ts>\t-start\t" + kPrintServer);
  EXPECT_EQ(failed[3], "OK\t<ts>\t-remove\t" + kPrintServer);
  EXPECT_FALSE(QFile::exists(supervisor->RecordFileName(kPrintServer)));

  // Installed by an earlier run: the failed start leaves it installed.
  EXPECT_EQ(Run({"-install\t" + kPrintServer}).value(0), "OK");
  // The -install is answered with OK although the service exists already, but it does not count as
  // an install of this run. So there are three lines and no -remove.
  const QStringList again = Run({"-install\t" + kPrintServer, "-start\t" + kPrintServer});
  EXPECT_EQ(again.size(), 3) << again.join("\n").toStdString();
  EXPECT_TRUE(QFile::exists(supervisor->RecordFileName(kPrintServer)));
}

TEST_F(ServiceToolTest, KnownServicesInstallFromTheTable) {
  const QString firebird = "Kestrelpad26FBServer";
  // Only the program is in quotes; its arguments follow the closing quote.
  const QString firebirdPath =
      '"' + programFolder + "fbserver/bin/fbserver\" -s -n Kestrelpad26FBServer";
  EXPECT_EQ(Run({"-install\t" + firebird, "-install\t" + kPrintServer}),
            (QStringList{"OK", "OK\t<ts>\t-install\t" + firebird + "\t(" + firebirdPath + ")",
                         "OK\t<ts>\t-install\t" + kPrintServer + "\t(" + BinaryPath() + ")"}));
  // The display name and the description from the table end up in the supervisor's record.
  const QByteArray record = test::ReadAll(supervisor->RecordFileName(firebird));
  EXPECT_TRUE(record.contains("Kestrelpad26 - Firebird Server")) << record.constData();
  EXPECT_TRUE(record.contains("Firebird Database Server for Kestrelpad26; www.firebirdsql.org"));
  const QByteArray printServerText =
      ("Kestrelpad26 Print Server - " + TServiceTool::ProductWebSiteHost()).toUtf8();
  EXPECT_TRUE(test::ReadAll(supervisor->RecordFileName(kPrintServer)).contains(printServerText));
}

// The print server's service may write to its data folder and to the folders its configuration
// writes to: those its file triggers watch and those of their file actions (absolute paths only).
TEST_F(ServiceToolTest, TheFoldersAPrintServerWritesToByItsConfiguration) {
  // Without a configuration file the list is empty.
  EXPECT_EQ(TServiceAccount::ConfiguredWriteFolders(data), QStringList());
  // "Drop" gives /srv/drop from its pattern, /srv/done from the file's path and /srv/archive/b b
  // without the final slash. The relative path is skipped, and so is the dataChange trigger.
  // "Again" shows that the type is matched without regard to case, and that a folder found twice
  // is listed once.
  test::WriteFile(data + "/printserver_config.json", R"({"triggers": [
      {"name": "REST", "type": "apiServer", "port": 42103},
      {"name": "Drop", "type": "file", "path": "/srv/drop/*.json", "actions": [
          {"type": "fileOperation", "path": "/srv/done/a.txt", "pathTo": "/srv/archive/b b/"},
          {"type": "fileOperation", "path": "relative/c.txt"}]},
      {"name": "Data", "type": "dataChange", "path": "/srv/data/records.csv"},
      {"name": "Again", "type": "File", "path": "/srv/drop/other.json"}]})");
  EXPECT_EQ(TServiceAccount::ConfiguredWriteFolders(data),
            (QStringList{"/srv/archive/b b", "/srv/done", "/srv/drop"}));
}

TEST_F(ServiceToolTest, TheDataFolderOfTheServiceAccount) {
  EXPECT_EQ(TServiceTool::ServiceDataFolder("root", programFolder), "/var/lib/Kestrelpad26");
  // An account that does not exist gives an empty folder name, not a guess.
  EXPECT_EQ(TServiceTool::ServiceDataFolder("no-such-user-kp26", programFolder), "");
  // The empty name gives root's folder when the tool itself runs as root, so this part holds for
  // root only.
  if (geteuid() == 0) {
    EXPECT_EQ(TServiceTool::ServiceDataFolder("", programFolder), "/var/lib/Kestrelpad26");
    // Another account's run has its own home and none of our environment.
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    EXPECT_EQ(TServiceTool::ServiceDataFolder("nobody", programFolder),
              QFile::decodeName(nobody->pw_dir) + "/.local/share/Kestrelpad26");
  }
  // A portable install keeps its data beside the program, for every account.
  ASSERT_TRUE(QDir().mkpath(programFolder + "ProgramData"));
  EXPECT_EQ(TServiceTool::ServiceDataFolder("root", programFolder), programFolder + "ProgramData");
}

TEST_F(ServiceToolTest, AnUnknownServiceNameEndsTheRun) {
  struct Case {
    QString line;
    QString name;
    QString echo;
  };
  // The third name begins with a space, which is not trimmed, so it matches no known service. The
  // last line shows that giving a program and texts does not make an unknown name acceptable, and
  // that its password is left out of the echo.
  const Case cases[] = {
      {"-install\tNoSuch", "NoSuch", "-install\tNoSuch"},
      {"-stop\tNoSuch", "NoSuch", "-stop\tNoSuch"},
      {"-start\t " + kPrintServer, " " + kPrintServer, "-start\t " + kPrintServer},
      {"-install\tNoSuch\tu\tpw\t/x\tX\tY", "NoSuch", "-install\tNoSuch\tu\t\t/x\tX\tY"},
  };
  for (const auto& c : cases) {
    // There is no answer for the -sleep, which shows that the run ended at the line before it.
    EXPECT_EQ(Run({c.line, "-sleep\t0"}),
              (QStringList{"Unknown service name: " + c.name, "ERROR\t<ts>\t" + c.echo}))
        << c.line.toStdString();
  }
  EXPECT_TRUE(sleeps.empty());
}

TEST_F(ServiceToolTest, ABadLineEndsTheRunWithTheConversionText) {
  struct Case {
    QString line;
    QString error;
  };
  // A missing field is reported as index 1 out of bounds. The field is read before the command is
  // recognised: "-Start" alone fails here, while "-Start" with a name is merely answered with
  // UNKNOWN.
  const Case cases[] = {{"-sleep\tabc", "'abc' is not a valid integer value"},
                        {"-sleep\t1.5", "'1.5' is not a valid integer value"},
                        {"-sleep", "List index out of bounds (1)"},
                        {"-Start", "List index out of bounds (1)"}};
  for (const auto& c : cases) {
    // The line before the bad one was carried out and keeps its OK; the one after it gets no
    // answer.
    EXPECT_EQ(Run({"-sleep\t1", c.line, "-sleep\t2"}),
              (QStringList{c.error, "OK\t<ts>\t-sleep\t1", "ERROR\t<ts>\t" + c.line}))
        << c.line.toStdString();
  }
  // One pause of 1 ms from each of the four runs, and none of 2 ms.
  EXPECT_EQ(sleeps, (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(ServiceToolTest, SleepIsBoundedAndUnknownCommandsAreSkipped) {
  // Commands are matched with regard to case, so "-Start" is unknown; it is answered as such
  // without ending the run or spoiling its OK. "$10" is hexadecimal, 16 ms. The answers repeat the
  // numbers as they were written, not as they were bounded.
  EXPECT_EQ(Run({"-sleep\t-5", "-Start\t" + kPrintServer, "-sleep\t999999", "-sleep\t$10"}),
            (QStringList{"OK", "OK\t<ts>\t-sleep\t-5", "UNKNOWN\t<ts>\t-Start\t" + kPrintServer,
                         "OK\t<ts>\t-sleep\t999999", "OK\t<ts>\t-sleep\t$10"}));
  // The negative time made no pause at all, and 999999 was cut to the maximum.
  EXPECT_EQ(sleeps, (std::vector<int>{TServiceTool::kMaxSleepMs, 16}));
}

TEST_F(ServiceToolTest, StartIfExistsSucceedsForAMissingServiceWhereStartFails) {
  // Both commands meet the same missing service, but only -start turns it into an error, which
  // then becomes the result of the run.
  EXPECT_EQ(Run({"-startifexists\t" + kPrintServer, "-start\t" + kPrintServer}),
            (QStringList{kServiceDoesNotExistText, "OK\t<ts>\t-startifexists\t" + kPrintServer,
                         "ERROR\t<ts>\t-start\t" + kPrintServer}));
}

TEST_F(ServiceToolTest, ThePasswordIsNeverWrittenBack) {
  const QString me = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
  const QStringList answered =
      Run({"-install\t" + kPrintServer + "\t" + me + "\tsecret"}, {"-show"});
  // The field of the password stays in the echo but is empty, hence the two tabs after the
  // account.
  EXPECT_EQ(answered, (QStringList{"OK", "OK\t<ts>\t-install\t" + kPrintServer + "\t" + me +
                                             "\t\t(" + BinaryPath() + ")"}));
  // With -show each command is shown with its fields on lines of their own, and then the result.
  // The line end after the account belongs to the emptied password.
  EXPECT_EQ(messages, (QStringList{"-install\n" + kPrintServer + "\n" + me + "\n", "OK"}));
  EXPECT_FALSE(test::ReadAll(supervisor->RecordFileName(kPrintServer)).contains("secret"));
}

TEST_F(ServiceToolTest, AProgramFromTheLineMustLieInTheProgramFolder) {
  // The link lies in the program folder but leads out of it, so the check has to follow links and
  // not just compare the beginning of the path.
  QFile::link("/bin/sh", programFolder + "shell");
  const QString outside = "-install\t" + kPrintServer + "\tu\t\t\"/bin/sh\"\tX\tY";
  const QString linked = "-install\t" + kPrintServer + "\tu\t\t" + programFolder + "shell\tX\tY";
  // Ends at the account and is refused for lack of a path. The line in
  // ThePasswordIsNeverWrittenBack has a password field as well, and there the path comes from the
  // table.
  const QString noPath = "-install\t" + kPrintServer + "\tu";
  for (const QString& line : {outside, linked, noPath}) {
    const QStringList answered = Run({line});
    // Stops the test here if a line is missing, since both are read by index below.
    ASSERT_EQ(answered.size(), 2) << line.toStdString();
    EXPECT_TRUE(answered[0].startsWith("Path to service exe is not in the program folder:"))
        << answered[0].toStdString();
    EXPECT_EQ(answered[1], "ERROR\t<ts>\t" + line);
  }
  // The path is checked before the supervisor is asked for anything, so a refused line leaves no
  // record.
  EXPECT_FALSE(QFile::exists(supervisor->RecordFileName(kPrintServer)));

  const QString inside = BinaryPath() + " --note=x";
  // Arguments after the program are allowed. As the line names its path itself, the answer does
  // not add it in brackets.
  EXPECT_EQ(Run({"-install\t" + kPrintServer + "\t\t\t" + inside + "\tMy name\tMy text"}),
            (QStringList{"OK", "OK\t<ts>\t-install\t" + kPrintServer + "\t\t\t" + inside +
                                   "\tMy name\tMy text"}));
  EXPECT_TRUE(test::ReadAll(supervisor->RecordFileName(kPrintServer)).contains("My name"));
}

TEST_F(ServiceToolTest, ACommandsFileOthersCanWriteIsRefused) {
  for (const QFile::Permissions extra : {QFile::WriteGroup, QFile::WriteOther}) {
    test::WriteFile(commands, ("-install\t" + kPrintServer).toLatin1(),
                    QFile::ReadOwner | QFile::WriteOwner | extra);
    // Called directly, because Run would write the file again without the extra permission.
    tool->ExecuteServiceCommands({commands, answers});
    EXPECT_EQ(AnswerLines(),
              (QStringList{"The file of commands can be changed by other users: " + commands, ""}));
    // A refused file is left in place, unlike one that was carried out.
    EXPECT_TRUE(QFile::exists(commands));
    EXPECT_FALSE(QFile::exists(supervisor->RecordFileName(kPrintServer)));
  }
}

TEST_F(ServiceToolTest, AMissingCommandsFileIsAnsweredInTheAnswersFile) {
  // The earlier answers path is a link: it is replaced, the file it pointed to stays.
  const QString other = data + "/other.txt";
  test::WriteFile(other, "kept");
  QFile::link(other, answers);
  // Again not through Run, which would create a file of commands.
  tool->ExecuteServiceCommands({data + "/missing.txt", answers});
  EXPECT_EQ(AnswerLines(),
            (QStringList{"Path to file of text not exists: " + data + "/missing.txt", ""}));
  EXPECT_FALSE(QFileInfo(answers).isSymLink());
  EXPECT_EQ(test::ReadAll(other), "kept");
  // Hidden files are included, so a temporary file left beside the answers would be found under
  // either kind of name.
  EXPECT_EQ(QDir(data).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList{});
  EXPECT_TRUE(standardOutput.isEmpty());
}

TEST_F(ServiceToolTest, WithoutArgumentsTheUsageTextIsShownAndWritten) {
  const QString usage = TServiceTool::UsageText();
  const QStringList usageLines = usage.split("\r\n");
  ASSERT_EQ(usageLines.size(), 23);  // 22 lines, each ended by CR LF
  // The first letter is the Cyrillic U+0421, which looks just like a Latin C; retyping the word in
  // the usage text with a Latin letter would break this line.
  EXPECT_EQ(usageLines[11], QString("* ") + QChar(0x0421) + "ommands are executed sequentially");
  // The samples in the usage text have stamps without the T, the milliseconds and the offset,
  // unlike the real answers that Stamped recognises.
  EXPECT_EQ(usageLines[16], "OK\t2021-03-05 23:10:25\t4\t-state\t" + kPrintServer);
  EXPECT_EQ(usageLines[17], "OK\t2021-03-05 23:10:27\t-sleep 2000");

  EXPECT_EQ(tool->ExecuteServiceCommands({}), 0);
  EXPECT_EQ(messages, QStringList{usage});
  // The message shows the text as it is, while standard output gets it trimmed, then ended by one
  // CR LF, followed by an empty line, all in the ANSI code page.
  const QByteArray expected = UnicodeToCodePage(usage.trimmed() + "\r\n" + "\r\n", kAnsiCodePage);
  EXPECT_EQ(standardOutput, expected);

  // The program itself: same output, exit code 0.
  QProcess program;
  program.start(KP_SVC_PROGRAM, {});
  // Also false when the program could not be started, in which case the values read below would
  // mean nothing.
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_EQ(program.readAllStandardOutput(), expected);
}

}  // namespace
}  // namespace kp

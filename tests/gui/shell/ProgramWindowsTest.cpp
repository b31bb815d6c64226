// The real program in its window modes under Xvfb: it starts, shows its main window, which a
// screenshot keeps, and ends cleanly when the window is closed as a window manager closes it;
// it ends by itself on the administrator's shutdown request, without starting again; and a user
// made in its user editor logs on at the next start.
#include "model/users/User.h"
#include "support/XvfbScript.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kp {

class ProgramWindowsTest : public test::XvfbProgramTest {
 protected:
  // Runs the script under a display of its own; its exit code, -1 when it hung.
  int RunUnderXvfb(const QString& script, const QStringList& extraEnvironment = {}) {
    QMap<QString, QString> variables = {
        {QStringLiteral("PROGRAM"), QStringLiteral(KP_PROGRAM)},
        {QStringLiteral("DATA"), data},
        {QStringLiteral("SHOTS"), QStringLiteral(KP_SCREENSHOT_DIR)},
        {QStringLiteral("CLOSE_WINDOW"), QStringLiteral(KP_CLOSE_WINDOW)}};
    for (const QString& entry : extraEnvironment)
      variables.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    QDir().mkpath(QStringLiteral(KP_SCREENSHOT_DIR));
    const test::TXvfbRun run = test::RunScriptUnderXvfb(dir.path(), script, variables);
    output = run.output;
    return run.exitCode;
  }

  // Starts the program, answers its log-on window with the keys, waits for the main window of
  // the user (a picture of it when a shot is named), closes it and checks that the program
  // ended well with the user logged on.
  void LogOn(const QString& keys, const QString& user, const QString& shot = QString()) {
    QFile::remove(data + QStringLiteral("Logs/log.log"));
    const QString script = QStringLiteral(R"(
"$PROGRAM" --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Log in')
[ -n "$wid" ] || { echo "no log-on window"; kill $pid; exit 3; }
sleep 1
# Focused first, so that press and release both go through the keyboard: the main window takes
# the focus before the release, and a release sent as an event leaves Return held and repeating.
xdotool windowfocus --sync "$wid"
%1
xdotool key Return
main=$(find_window 'Kestrelpad 20.*·.*%2')
[ -n "$main" ] || { echo "no main window of %2"; import -window root "$SHOTS/ProgramLogOnFailed.png"; kill $pid; exit 3; }
sleep 1
[ -z "%3" ] || import -window root "$SHOTS/%3.png"
close_and_confirm "$main"
wait $pid
echo "program exit code $?"
)")
                               .arg(keys, user, shot);
    ASSERT_EQ(RunUnderXvfb(script), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("program exit code 0"))) << output.toStdString();
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("User: \"%1\"").arg(user))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Main window opened.")));
  }

  QString output;
};

namespace {

// Starts the program with the arguments, waits for its main window, keeps a screenshot, closes
// the window, says Yes to the closing question and prints the program's exit code.
QString WindowRunScript(const QString& arguments, const QString& shot) {
  return QStringLiteral(R"(
"$PROGRAM" %1 --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; kill $pid; exit 3; }
sleep 1
import -window root "$SHOTS/%2.png"
close_and_confirm "$wid" "$SHOTS/%2Closing.png"
wait $pid
echo "program exit code $?"
)")
      .arg(arguments, shot);
}

}  // namespace

TEST_F(ProgramWindowsTest, WindowModesStartAndCloseCleanly) {
  struct Case {
    const char* arguments;
    const char* shot;
  };
  for (const Case& c :
       {Case{"", "ProgramMainWindow"}, Case{"printServerManager", "ProgramPrintServerManager"}}) {
    SCOPED_TRACE(c.shot);
    QFile::remove(data + QStringLiteral("Logs/log.log"));
    ASSERT_EQ(RunUnderXvfb(
                  WindowRunScript(QString::fromLatin1(c.arguments), QString::fromLatin1(c.shot))),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("program exit code 0"))) << output.toStdString();
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("Main window opened."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Exiting the program...")));
    EXPECT_TRUE(log.contains(QStringLiteral("Program exit completed.")));
    EXPECT_EQ(log.count(QStringLiteral("Running the program...")), 1);
  }
}

TEST_F(ProgramWindowsTest, ShutdownRequestEndsTheProgramWithoutANewStart) {
  ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("User settings")));
  QFile request(data + QStringLiteral("User settings/shutdown.json"));
  ASSERT_TRUE(request.open(QIODevice::WriteOnly));
  request.close();
  const QString script = QStringLiteral(R"(
"$PROGRAM" --dataFolder "$DATA" & pid=$!
find_window 'Kestrelpad 20.*·' > /dev/null
sleep 1.2
import -window root "$SHOTS/ProgramShutdownWarning.png"
start=$(date +%s)
wait $pid
echo "program exit code $? after $(( $(date +%s) - start )) s"
)");
  ASSERT_EQ(RunUnderXvfb(script, {QStringLiteral("KESTRELPAD_SHUTDOWN_CHECK_MS=500"),
                                  QStringLiteral("KESTRELPAD_SHUTDOWN_WARNING_S=3")}),
            0)
      << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("program exit code 0"))) << output.toStdString();
  const QString log = Log();
  EXPECT_TRUE(log.contains(QStringLiteral("The administrator has requested to close the program")))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Program exit completed.")));
  EXPECT_EQ(log.count(QStringLiteral("Running the program...")), 1);
}

// With a second account that has a password, a window mode starts with the log-on window:
// Escape ends the run as cancelled by the user, Return logs on the preselected account (the
// administrator, who has no password) and opens the main window.
TEST_F(ProgramWindowsTest, WindowModesAskForTheLogOnFirst) {
  ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("Users")));
  TUser operatorUser;
  operatorUser.Guid = QStringLiteral("{6C1F2A8E-1B0D-4C56-9F3E-2D7A4B5C6E01}");
  operatorUser.SetPassword(QStringLiteral("secret"));
  QFile file(data + QStringLiteral("Users/Operator.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(operatorUser.ToJSON().toUtf8());
  file.close();

  const QString cancelled = QStringLiteral(R"(
"$PROGRAM" --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Log in')
[ -n "$wid" ] || { echo "no log-on window"; kill $pid; exit 3; }
sleep 1
import -window root "$SHOTS/ProgramLogOn.png"
xdotool key --window "$wid" Escape
wait $pid
echo "program exit code $?"
)");
  ASSERT_EQ(RunUnderXvfb(cancelled), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("program exit code"))) << output.toStdString();
  EXPECT_TRUE(Log().contains(QStringLiteral("LogonCanceledByUser"))) << Log().toStdString();
  EXPECT_FALSE(Log().contains(QStringLiteral("Main window opened.")));

  LogOn(QString(), QStringLiteral("Administrator"));
}

// A user made in the user editor, reached from the catalogue's users view of the main menu,
// logs on with the password given there at the next start; the users file keeps no password.
TEST_F(ProgramWindowsTest, ANewUserOfTheEditorLogsOnWithItsPassword) {
  const QString made = QStringLiteral(R"(
"$PROGRAM" --dataFolder "$DATA" & pid=$!
wid=$(find_window 'Kestrelpad 20.*·')
[ -n "$wid" ] || { echo "no main window"; kill $pid; exit 3; }
sleep 1
xdotool windowfocus --sync "$wid"
xdotool key F10; sleep 0.5
xdotool key Down Right; sleep 0.5     # Catalogs, its first entry: Users
xdotool key Return
catalog=$(find_window '^Users$')
[ -n "$catalog" ] || { echo "no users catalogue"; import -window root "$SHOTS/ProgramNewUserFailed.png"; kill $pid; exit 3; }
sleep 1
eval $(xdotool getwindowgeometry --shell $catalog)
xdotool mousemove $((X + 110)) $((Y + 15)) click 1     # Add
editor=$(find_window '^User$')
[ -n "$editor" ] || { echo "no user editor"; import -window root "$SHOTS/ProgramNewUserFailed.png"; kill $pid; exit 3; }
sleep 1
xdotool type --delay 40 "Zoe"
eval $(xdotool getwindowgeometry --shell $editor)
xdotool mousemove $((X + 391)) $((Y + 136)) click 1    # Password
xdotool type --delay 40 "Tern-5ky"
xdotool mousemove $((X + 391)) $((Y + 165)) click 1    # Confirmation
xdotool type --delay 40 "Tern-5ky"
sleep 0.5
import -window root "$SHOTS/ProgramNewUser.png"
xdotool key ctrl+Return
sleep 1
xdotool search --onlyvisible --name '^User$' >/dev/null || echo "editor closed"
xdotool key Escape
sleep 1
close_and_confirm "$wid"
wait $pid
echo "first run exit code $?"
)");
  ASSERT_EQ(RunUnderXvfb(made), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("editor closed"))) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("first run exit code 0"))) << output.toStdString();
  QFile file(data + QStringLiteral("Users/Zoe.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << output.toStdString();
  const QByteArray stored = file.readAll();
  EXPECT_FALSE(stored.contains("Tern-5ky")) << stored.toStdString();

  LogOn(QStringLiteral("xdotool key shift+Tab; xdotool type Z  # the account list: Zoe\n"
                       "xdotool key Tab; xdotool type --delay 40 \"Tern-5ky\"\n"
                       "sleep 0.5; import -window root \"$SHOTS/ProgramNewUserLogOn.png\""),
        QStringLiteral("Zoe"), QStringLiteral("ProgramNewUserMainWindow"));
}

}  // namespace kp

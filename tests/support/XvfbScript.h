// Runs a shell script of a program test under a display of its own (xvfb-run, 1600 x 1000),
// in a working folder with a runtime and a data home of its own, with the script's variables
// in its environment; for tests of the real program in its window modes, whose fixture base
// (XvfbProgramTest) gives them a data folder.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>

namespace kp::test {

struct TXvfbRun {
  int exitCode = -1;  // -1 when the script hung or could not start
  QString output;     // standard output, then standard error
};

// Shell functions for the scripts. `find_window NAME` prints the first visible window whose name
// matches, waiting up to 40 s (a window that goes away during a search is no error).
// `close_and_confirm WINDOW [SHOT]` closes the window as a window manager does, waits for the
// program's close question (a new window of the program's name), takes the screenshot when one
// is named, and answers with Return until the question is gone.
inline const char* const kScriptFunctions = R"sh(
find_window() {
  for i in $(seq 1 200); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.2
  done
  return 1
}
# `start_designer` starts "$PROGRAM" designer on "$LABEL" with "$DATA" (pid, wid) and answers the
# copied label's identity question; `set_up_csv_import FILE [SHOTS]` then sets up, with Ctrl+L on
# that label without a data source, a new CSV source for the file through the import settings
# window's test import and confirms it (pictures SHOTS1-Connection.png and SHOTS2-TestImport.png
# when SHOTS is given). Each fails with its message (and a picture) when a window does not show.
start_designer() {
  "$PROGRAM" designer --label "$LABEL" --dataFolder "$DATA" & pid=$!
  wid=$(find_window 'Kestrelpad 20.*·')
  [ -n "$wid" ] || { echo "no main window"; import -window root "${SHOTS}fail.png"; return 1; }
  sleep 2
  xdotool key Return     # the copied label takes a new identity
  sleep 1
}
set_up_csv_import() {
  xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
  xdotool key ctrl+l
  sleep 1.5
  xdotool key Return     # set up a connection first
  sleep 1
  xdotool key Return     # add a new data source
  isw=$(find_window '^Import settings$')
  [ -n "$isw" ] || { echo "no import settings window"; import -window root "${SHOTS}fail.png"; return 1; }
  sleep 1
  xdotool key alt+t; sleep 0.3; xdotool type --delay 60 "CS"; sleep 0.5
  xdotool key alt+f; sleep 0.3; xdotool type --delay 20 "$1"; sleep 0.5
  [ -z "$2" ] || import -window root "${2}1-Connection.png"
  for i in 1 2 3 4; do xdotool key ctrl+Next; sleep 0.4; done
  sleep 1.5
  [ -z "$2" ] || import -window root "${2}2-TestImport.png"
  xdotool key shift+Return
}
# `answer_until_gone PID` answers the program's questions with Return (the label's and the print
# data's save question: Save) until the program has ended, for 10 s at the most.
answer_until_gone() {
  for i in $(seq 1 10); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 1
    xdotool key Return
  done
}
close_and_confirm() {
  before=$(xdotool search --onlyvisible --name '^Kestrelpad$' 2>/dev/null)
  python3 "$CLOSE_WINDOW" "$1"
  q=""
  for i in $(seq 1 200); do
    q=$(xdotool search --onlyvisible --name '^Kestrelpad$' 2>/dev/null |
        grep -vxF -e "${before:-none}" | head -1)
    [ -n "$q" ] && break
    sleep 0.2
  done
  sleep 0.3
  [ -z "$2" ] || import -window root "$2"
  for t in 1 2 3 4 5; do
    xdotool key Return
    sleep 1
    [ -n "$q" ] && xdotool search --onlyvisible --name '^Kestrelpad$' 2>/dev/null |
      grep -qxF -e "$q" || break
  done
}
# `open_element_properties` clicks the element in the middle of the label in the designer
# window "$wid" and opens its property dialog with F4 ("$pw"); it fails with a picture when the
# dialog does not show.
open_element_properties() {
  xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
  eval $(xdotool getwindowgeometry --shell "$wid")
  xdotool mousemove $((X + WIDTH * 48 / 100)) $((Y + HEIGHT * 31 / 100)) click 1; sleep 0.6
  xdotool key --delay 120 F4; sleep 0.6
  pw=$(find_window 'Element properties')
  [ -n "$pw" ] || { echo "no property dialog"; import -window root "${SHOTS}fail.png"; return 1; }
  sleep 1
}
# `save_close_and_print` saves the label of the designer window "$wid" (program "$pid"), ends the
# program, then prints "$LABEL" with the one record {"Shelf": "A1"} to "$PDF"; it echoes
# "designer exit code N" and "print exit code N".
save_close_and_print() {
  xdotool windowactivate --sync "$wid" 2>/dev/null; xdotool windowfocus --sync "$wid"
  xdotool key ctrl+s; sleep 1
  close_and_confirm "$wid"
  for i in $(seq 1 10); do kill -0 $pid 2>/dev/null || break; sleep 1; xdotool key Return; done
  wait $pid
  echo "designer exit code $?"
  echo '[{"Shelf": "A1"}]' > "$DATA/one.json"
  "$PROGRAM" print --label "$LABEL" --printer printToPdf --outputFile "$PDF" --dataFolder "$DATA" \
    --printDataSource ready --data "$DATA/one.json"
  echo "print exit code $?"
}
)sh";

// The text of a PDF file as pdftotext gives it; empty when it cannot be read.
inline QString PrintedPdfText(const QString& pdf) {
  QProcess pdftotext;
  pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  if (!pdftotext.waitForFinished(30000)) return QString();
  return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// The first of the tools that is not installed; empty when all are.
inline QString MissingTool(std::initializer_list<const char*> tools) {
  for (const char* tool : tools)
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      return QString::fromLatin1(tool);
  return {};
}

// A data folder whose config has the EULA agreed, and a writable copy of a label, for a run of
// the designer; false when either cannot be made.
inline bool PrepareDesignerRun(const QString& dataFolder, const QString& sourceLabel,
                               const QString& label) {
  if (!QDir().mkpath(dataFolder)) return false;
  QFile config(dataFolder + QStringLiteral("config.json"));
  if (!config.open(QIODevice::WriteOnly) || config.write(R"({"iAgreeToTheEULA": true})") < 0)
    return false;
  config.close();
  if (!QFile::copy(sourceLabel, label)) return false;
  return QFile::setPermissions(label, QFile::ReadOwner | QFile::WriteOwner);
}

// The script goes to <folder>/run.sh, after the shell functions above; XDG_RUNTIME_DIR is
// <folder>/run (made private to its owner) and XDG_DATA_HOME <folder>/xdg. Waits at most 90 s.
inline TXvfbRun RunScriptUnderXvfb(const QString& folder, const QString& script,
                                   const QMap<QString, QString>& variables) {
  TXvfbRun result;
  const QString run = folder + QStringLiteral("/run");
  QDir().mkpath(run);
  QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile file(folder + QStringLiteral("/run.sh"));
  if (!file.open(QIODevice::WriteOnly)) {
    result.output = QStringLiteral("run.sh cannot be written");
    return result;
  }
  file.write(QByteArray(kScriptFunctions) + script.toUtf8());
  file.close();
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
  env.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/xdg"));
  for (auto it = variables.begin(); it != variables.end(); ++it) env.insert(it.key(), it.value());
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(folder);
  // Tests run side by side: each starts its search for a free display at a number of its own,
  // so that two do not pick the same free number at once. The server does not reset when its
  // last client leaves (as a desktop's, which its window manager holds): a program that restarts
  // in its process would otherwise find it refusing connections while it resets.
  const QString firstDisplay = QString::number(200 + QCoreApplication::applicationPid() % 20000);
  process.start(QStringLiteral("xvfb-run"),
                {QStringLiteral("-a"), QStringLiteral("-n"), firstDisplay, QStringLiteral("-s"),
                 QStringLiteral("-screen 0 1600x1000x24 -noreset"), QStringLiteral("sh"),
                 file.fileName()});
  if (!process.waitForFinished(90000)) {
    process.kill();
    process.waitForFinished();
    result.output =
        QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError()) +
        QStringLiteral("\nthe program hung");
    return result;
  }
  result.output =
      QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
  result.exitCode = process.exitCode();
  return result;
}

// A test of the real program under Xvfb: skipped without the tools; a data folder of its own
// whose agreement is accepted, and the log the program writes there.
class XvfbProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const QString tool = MissingTool({"xvfb-run", "xdotool", "import", "python3"});
        !tool.isEmpty())
      GTEST_SKIP() << tool.toStdString() << " is not installed (scripts/debian-packages.txt)";
    ASSERT_TRUE(dir.isValid());
    data = dir.path() + QStringLiteral("/data/");
    ASSERT_TRUE(QDir().mkpath(data));
    QFile config(data + QStringLiteral("config.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"iAgreeToTheEULA": true})");
  }

  // Runs a script that ends with save_close_and_print on the label: its variables PROGRAM, DATA,
  // LABEL, PDF (shelf.pdf in the test's folder), SHOTS and CLOSE_WINDOW are set. The run ended,
  // and both the designer and the print ended with 0, or the test fails.
  TXvfbRun RunShelfScript(const QString& script, const QString& program, const QString& label,
                          const QString& shots, const QString& closeWindow) {
    const TXvfbRun run =
        RunScriptUnderXvfb(dir.path(), script,
                           {{QStringLiteral("PROGRAM"), program},
                            {QStringLiteral("DATA"), data},
                            {QStringLiteral("LABEL"), label},
                            {QStringLiteral("PDF"), dir.path() + QStringLiteral("/shelf.pdf")},
                            {QStringLiteral("SHOTS"), shots},
                            {QStringLiteral("CLOSE_WINDOW"), closeWindow}});
    EXPECT_NE(run.exitCode, -1) << "the program did not end: " << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("designer exit code 0")))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("print exit code 0")))
        << run.output.toStdString();
    return run;
  }

  // The program's log; empty when there is none.
  QString Log() const {
    QFile file(data + QStringLiteral("Logs/log.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QTemporaryDir dir;
  QString data;
};

}  // namespace kp::test

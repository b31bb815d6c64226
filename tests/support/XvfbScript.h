// Runs a shell script of a program test under a display of its own (xvfb-run, 1600 x 1000),
// in a working folder with a runtime and a data home of its own, with the script's variables
// in its environment; for tests of the real program in its window modes, whose fixture base
// (XvfbProgramTest) gives them a data folder.
#pragma once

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
)sh";

// The first of the tools that is not installed; empty when all are.
inline QString MissingTool(std::initializer_list<const char*> tools) {
  for (const char* tool : tools)
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      return QString::fromLatin1(tool);
  return {};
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
  process.start(QStringLiteral("xvfb-run"),
                {QStringLiteral("-a"), QStringLiteral("-s"),
                 QStringLiteral("-screen 0 1600x1000x24"), QStringLiteral("sh"), file.fileName()});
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

  // The program's log; empty when there is none.
  QString Log() const {
    QFile file(data + QStringLiteral("Logs/log.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QTemporaryDir dir;
  QString data;
};

}  // namespace kp::test

// The autostart entry in a configuration home of the test's own: what is written, what is read
// back as set, the older entry, the port in the command, and switching it off.
#include "gui/printserverdesktop/DesktopAutostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kp {
namespace {

class DesktopAutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    saved_ = qgetenv("XDG_CONFIG_HOME");
    hadSaved_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
  }
  void TearDown() override {
    if (hadSaved_)
      qputenv("XDG_CONFIG_HOME", saved_);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }
  QString Entry(const char* name) const {
    return dir.path() + QStringLiteral("/autostart/") + QString::fromLatin1(name) +
           QStringLiteral(".desktop");
  }
  QString Read(const char* name) const {
    QFile file(Entry(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  void Write(const char* name, const QString& text) const {
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/autostart")));
    QFile file(Entry(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }

  QTemporaryDir dir;
  const QString program = QStringLiteral("/opt/kestrelpad/bin/Kestrelpad");

 private:
  QByteArray saved_;
  bool hadSaved_ = false;
};

TEST_F(DesktopAutostartTest, TheEntryRunsTheProgramAndReadsBackAsSet) {
  struct Case {
    quint32 port;
    const char* exec;
  };
  const Case cases[] = {
      {42103, "Exec=\"/opt/kestrelpad/bin/Kestrelpad\" printServerDesktop\n"},
      {42200, "Exec=\"/opt/kestrelpad/bin/Kestrelpad\" printServerDesktop --apiServerPort 42200\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    EXPECT_EQ(AutostartFolder(), dir.path() + QStringLiteral("/autostart/"));
    ASSERT_TRUE(SetAutostart(true, program, c.port));
    const QString entry = Read(kAutostartEntryName);
    EXPECT_TRUE(entry.startsWith(QLatin1String("[Desktop Entry]\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QLatin1String("Type=Application\n")));
    EXPECT_TRUE(entry.contains(QLatin1String(c.exec))) << entry.toStdString();
    EXPECT_TRUE(IsAutostartSet(program, c.port));
    // Another port or another program is not this entry.
    EXPECT_FALSE(IsAutostartSet(program, c.port + 1));
    EXPECT_FALSE(IsAutostartSet(QStringLiteral("/usr/bin/Other"), c.port));
  }
  // Off removes the entry.
  ASSERT_TRUE(SetAutostart(false, program, 42200));
  EXPECT_FALSE(QFile::exists(Entry(kAutostartEntryName)));
  EXPECT_FALSE(IsAutostartSet(program, 42200));
  // Off without an entry is no failure.
  EXPECT_TRUE(SetAutostart(false, program, 42200));
}

TEST_F(DesktopAutostartTest, TheOlderEntryCountsUntilItIsSwitchedOff) {
  ASSERT_NO_FATAL_FAILURE(
      Write(kOlderAutostartEntryName,
            QStringLiteral("[Desktop Entry]\nType=Application\n"
                           "Exec=\"/OPT/kestrelpad/bin/Kestrelpad\" APIServer\n")));
  EXPECT_TRUE(IsAutostartSet(program, 42103));
  // The older entry names the older command word only.
  ASSERT_NO_FATAL_FAILURE(
      Write(kOlderAutostartEntryName, QStringLiteral("[Desktop Entry]\nExec=\"/opt/kestrelpad/bin/"
                                                     "Kestrelpad\" printServerDesktop\n")));
  EXPECT_FALSE(IsAutostartSet(program, 42103));
  ASSERT_NO_FATAL_FAILURE(
      Write(kOlderAutostartEntryName, QStringLiteral("[Desktop Entry]\nExec=\"/opt/kestrelpad/bin/"
                                                     "Kestrelpad\" apiserver\n")));
  // Where both exist, the new one decides: a hidden one is switched off.
  ASSERT_NO_FATAL_FAILURE(
      Write(kAutostartEntryName, QStringLiteral("[Desktop Entry]\nExec=\"/opt/kestrelpad/bin/"
                                                "Kestrelpad\" printServerDesktop\nHidden=true\n")));
  EXPECT_FALSE(IsAutostartSet(program, 42103));
  ASSERT_TRUE(SetAutostart(false, program, 42103));
  EXPECT_FALSE(QFile::exists(Entry(kAutostartEntryName)));
  EXPECT_FALSE(QFile::exists(Entry(kOlderAutostartEntryName)));
  EXPECT_FALSE(IsAutostartSet(program, 42103));
}

TEST_F(DesktopAutostartTest, APathIsQuotedAsTheExecKeyWantsIt) {
  const QString odd = QStringLiteral("/opt/a \"b\" $c 100%/Kestrelpad");
  ASSERT_TRUE(SetAutostart(true, odd, 42103));
  EXPECT_TRUE(Read(kAutostartEntryName)
                  .contains(QLatin1String(
                      R"(Exec="/opt/a \\"b\\" \\$c 100%%/Kestrelpad" printServerDesktop)")))
      << Read(kAutostartEntryName).toStdString();
  EXPECT_TRUE(IsAutostartSet(odd, 42103));
  // A line break would add a key of its own: refused, and the entry stays as it was.
  EXPECT_FALSE(SetAutostart(true, QStringLiteral("/opt/x\nHidden=true"), 42103));
  EXPECT_TRUE(IsAutostartSet(odd, 42103));
}

}  // namespace
}  // namespace kp

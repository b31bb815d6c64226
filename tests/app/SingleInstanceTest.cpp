// The single-instance lock: a window-mode instance holds it, a second window-mode start is
// refused, one-shot commands run beside it, and "dontCheckIfAlreadyOpened" takes no lock. The
// other instance is this test process holding the lock; the second start is the program.
#include "app/SingleInstance.h"
#include "model/settings/AppSettings.h"
#include "support/TestCoreObjects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kp {

namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    settings = &objects.Settings();
  }
  void TearDown() override {
    locks.Release();
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
  }
  void Start(TLaunchMode mode, bool dontCheck = false) {
    settings->StartParams.LaunchMode = mode;
    settings->StartParams.DontCheckIfAlreadyOpened = dontCheck;
  }

  // The program started in a window mode beside this process; its exit code and messages.
  std::pair<int, QString> SecondStart(const QStringList& args) {
    const QString data = dir.path() + QStringLiteral("/data/");
    QDir().mkpath(data);
    QFile config(data + QStringLiteral("config.json"));
    if (!config.exists() && config.open(QIODevice::WriteOnly))
      config.write(R"({"iAgreeToTheEULA": true})");
    config.close();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KP_PROGRAM), QStringList(args)
                                                  << QStringLiteral("--dataFolder") << data);
    if (!process.waitForFinished(60000)) return {-1, QString()};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
  }

  QTemporaryDir dir;
  QByteArray savedRuntime;
  test::TTestCoreObjects objects;
  TAppSettings* settings = nullptr;
  TRunState run;
  TInstanceLocks locks;
};

TEST_F(SingleInstanceTest, ASecondWindowModeStartIsRefused) {
  Start(lmMainWindow);
  ASSERT_EQ(CheckSingleInstance(kDesignerStart, run, locks), QString());
  EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/Kestrelpad") +
                            QString::number(settings->MajorVersion) +
                            QStringLiteral("_Mutex__general.lock")));
  EXPECT_TRUE(IsMutexPresent(QStringLiteral("general")));
  EXPECT_FALSE(IsMutexPresent(QStringLiteral("apiserver")));

  // Window modes are refused; one-shot commands and the print server program are not.
  for (TLaunchMode mode : {lmDesigner, lmPrintServerDesktop, lmBatch, lmMainWindow}) {
    Start(mode);
    EXPECT_EQ(CheckAlreadyRunning(run, locks), QStringLiteral("Program window is already open."))
        << int(mode);
  }
  Start(lmDesigner);
  EXPECT_EQ(CheckSingleInstance(kPrintServerStart, run, locks), QString());
  for (TLaunchMode mode : {lmPrint, lmLabels, lmLastPrintTime, lmAllInOneFile, lmUserGuide}) {
    Start(mode);
    EXPECT_EQ(CheckAlreadyRunning(run, locks), QString()) << int(mode);
  }

  const auto [code, message] = SecondStart({QStringLiteral("designer")});
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(message.contains(QLatin1String("Program window is already open.")))
      << message.toStdString();

  locks.Release();
  EXPECT_FALSE(IsMutexPresent(QStringLiteral("general")));
}

TEST_F(SingleInstanceTest, TheDesktopPrintServerIsNamedAndAnUncheckedStartTakesNoLock) {
  Start(lmPrintServerDesktop);
  ASSERT_EQ(CheckSingleInstance(kDesignerStart, run, locks), QString());
  EXPECT_TRUE(IsMutexPresent(QStringLiteral("apiserver")));
  Start(lmForm);
  EXPECT_EQ(CheckSingleInstance(kDesignerStart, run, locks).left(40),
            QStringLiteral("Program is already running in Print Server (Desktop) mode.").left(40));
  EXPECT_TRUE(run.InstanceConflict);
  EXPECT_EQ(run.RunningInstanceKind, QStringLiteral("apiserver"));
  locks.Release();

  Start(lmMainWindow, true);
  EXPECT_EQ(CheckSingleInstance(kDesignerStart, run, locks), QString());
  EXPECT_FALSE(IsMutexPresent(QStringLiteral("general")));
}

TEST(RuntimeFolderTest, ASharedFolderOthersMayEnterIsNotUsed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString shared = dir.path() + QStringLiteral("/shared");
  const QString home = dir.path() + QStringLiteral("/home/runtime");
  // A missing runtime folder: the shared folder is made for this user alone.
  EXPECT_EQ(RuntimeFolderOf(QString(), shared, home), shared + u'/');
  EXPECT_EQ(QFileInfo(shared).permissions() &
                (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup),
            QFile::Permissions());
  // Opened to others, or a link, it is passed over for the home folder.
  ASSERT_TRUE(QFile::setPermissions(shared, QFile::Permissions(0x7755)));
  EXPECT_EQ(RuntimeFolderOf(QString(), shared, home), home + u'/');
  const QString link = dir.path() + QStringLiteral("/link");
  ASSERT_TRUE(QFile::link(home, link));
  EXPECT_EQ(RuntimeFolderOf(QString(), link, home), home + u'/');
  EXPECT_EQ(RuntimeFolderOf(dir.path(), shared, home), dir.path() + u'/');
}

}  // namespace

}  // namespace kp

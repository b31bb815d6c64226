// The update window against a local stand-in for the update service: a check that finds a
// version downloads its signed package and offers to install it through the package manager;
// errors, "nothing newer" and site messages close the window with their text.
#include "gui/updates/frmUpdate.h"

#include "gui/shell/ShellPass.h"
#include "gui/updates/UpdateCycle.h"

#include "support/HttpKit.h"
#include "support/Screenshot.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"
#include "support/UpdateSigning.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace kp {
namespace {

// Checks the update window from the first query to the installer, with a local HTTP server in
// place of the update service. Publish and Reply fill a table of bodies by path, the server's
// handler answers from that table, and Engine builds an update engine that asks this server and
// checks packages with the test signer's key. The window moves on only when TimerTick is called,
// so TickUntil drives it. Messages the window shows land in the scripted interaction, where the
// tests read them.
class UpdateWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs without a
    // folder for the package.
    ASSERT_TRUE(dir_.isValid());
    auto owned = std::make_unique<TScriptedInteraction>();
    // Ownership goes to objects_ on the next line; this plain pointer stays behind for reading the
    // recorded messages.
    interaction_ = owned.get();
    objects_.UserInteraction(std::move(owned));
  }
  // A second call for the same path replaces the body, so a test can swap one file and leave the
  // rest as published.
  void Reply(const std::string& path, const std::string& body) {
    std::lock_guard lock(lock_);
    replies_[path] = body;
  }
  void Publish(const std::string& package) {
    Reply("/pkg.deb", package);
    // The signature covers exactly these bytes. A package replaced later through Reply keeps the
    // old signature and no longer matches it.
    Reply("/pkg.deb.sig", signer_.Sign(package));
    Reply("/updates.php",
          "1\r\n[version=2607]\r\n[infotype=0]\r\nFaster printing\r\n[FileForUpdate]\r\n" +
              server_.Url("/pkg.deb") + "\r\n");
  }

  std::unique_ptr<TUpdate> Engine() {
    auto engine = std::make_unique<TUpdate>();
    engine->ProgramSite = QString::fromStdString(server_.Url());
    engine->QueryKey = QStringLiteral("k3y!");
    // Lower than the 2607 that Publish announces, so the published package counts as newer.
    engine->RunningVersion = 2605;
    engine->PublicKey = signer_.PublicKey();
    engine->UpdateFilePath = dir_.path() + u'/';
    engine->UpdateFileName = UpdatePackageName(QStringLiteral("2026"));
    engine->FileVersion = test::FirstLineVersion;
    return engine;
  }

  // Ticks the window until the condition holds (the engine's jobs run meanwhile).
  static bool TickUntil(TfrmUpdate& window, const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    // Gives up after 20 seconds. The condition is evaluated once more on return, so a change made
    // by the last tick still counts.
    while (!done() && timer.elapsed() < 20000) {
      window.TimerTick();
      QTest::qWait(20);
    }
    return done();
  }

  QTemporaryDir dir_;
  test::TTestCoreObjects objects_;
  TScriptedInteraction* interaction_ = nullptr;
  test::TestSigner signer_;
  std::mutex lock_;
  std::map<std::string, std::string> replies_;
  // Declared after the lock and the table because members are destroyed in reverse order: the
  // server goes first, and its handler uses both.
  test::LocalHttpServer server_{[this](const test::HttpRequest& request) {
    std::lock_guard lock(lock_);
    // The query string is cut off before the lookup, so "/updates.php?a=b" finds "/updates.php".
    // Without a question mark, find gives npos and substr keeps the whole target.
    const auto found = replies_.find(request.target.substr(0, request.target.find('?')));
    return found == replies_.end() ? test::HttpReply::Text("gone", 404, "Not Found")
                                   : test::HttpReply::Text(found->second);
  }};
};

TEST_F(UpdateWindowTest, ANewVersionIsDownloadedWithProgressAndOfferedForInstall) {
  Publish("2607\n" + std::string(200000, 'p'));
  TfrmUpdate window(Engine());
  window.show();
  test::SaveScreenshot(window, QStringLiteral("update-checking"));
  // Both states are accepted because a download from the local server can finish between two looks
  // at the state.
  ASSERT_TRUE(TickUntil(window, [&] {
    return window.Engine().UpdateState() == usDownloading ||
           window.Engine().UpdateState() == usDownloaded;
  }));
  EXPECT_EQ(window.PanelIndex(), 1);

  // The download ends; the window is not ticked meanwhile, so it still shows the bar.
  QElapsedTimer waited;
  waited.start();
  while (window.Engine().UpdateState() != usDownloaded && waited.elapsed() < 20000)
    QTest::qWait(20);
  ASSERT_EQ(window.Engine().UpdateState(), usDownloaded);

  // The bar follows the bytes received.
  window.Engine().SetUpdateState(usDownloading);
  // 50 of 200 bytes gives the 25 percent expected below. The state was set back to downloading by
  // hand so that the tick updates the bar.
  window.Engine().FileLength.store(200);
  window.Engine().FilePos.store(50);
  window.TimerTick();
  EXPECT_EQ(window.ProgressBar()->value(), 25);
  test::SaveScreenshot(window, QStringLiteral("update-downloading"));
  window.Engine().SetUpdateState(usDownloaded);

  window.TimerTick();
  EXPECT_EQ(window.Engine().Err, QString());
  EXPECT_EQ(window.PanelIndex(), 2);
  // Version 2607 is shown as 26.7: the last two digits are the minor part, without the leading
  // zero.
  EXPECT_EQ(window.InstallButton()->text(), QStringLiteral("Install update (26.7)"));
  test::SaveScreenshot(window, QStringLiteral("update-install"));

  // The verified package goes to the package manager, with the rights it needs.
  QString program;
  QStringList arguments;
  // The launcher is shared by the whole program. It is kept here and put back at the end, since
  // the replacement refers to local variables of this test.
  const TUpdateInstallerStart saved = UpdateInstallerStart();
  UpdateInstallerStart() = [&](const QString& p, const QStringList& a) {
    program = p;
    arguments = a;
    // An empty string means the start succeeded, and Install passes that on as its own result.
    return QString();
  };
  EXPECT_EQ(window.Install(), QString());
  EXPECT_TRUE(arguments.contains(window.Engine().UpdateFile()));
  EXPECT_TRUE(arguments.contains(QStringLiteral("install")));

  // A package changed after the download is not handed on.
  QFile package(window.Engine().UpdateFile());
  ASSERT_TRUE(package.open(QIODevice::Append));
  package.write("tampered");
  package.close();
  // Emptied so that arguments from the first install cannot be mistaken for a second start.
  arguments.clear();
  EXPECT_NE(window.Install(), QString());
  EXPECT_TRUE(arguments.isEmpty());
  UpdateInstallerStart() = saved;
  ShellPass() = TShellPass();
}

TEST_F(UpdateWindowTest, ErrorsNothingNewAndSiteMessagesCloseTheWindowWithTheirText) {
  // The first line of each answer picks the outcome: -1 is an error, 0 is nothing newer, 1 is a
  // find. The last case starts with 1 and names a higher version, but with infotype 3 and no
  // package it ends as a plain message.
  const struct {
    const char* name;
    const char* answer;
    const char* text;
    TDlgType type;
  } cases[] = {
      {"service error", "-1\r\nNo such product\r\n", "Error checking update.No such product",
       dtError},
      {"nothing newer", "0\r\nYou have the newest version.\r\n", "You have the newest version.",
       dtAuto},
      {"site message", "1\r\n[version=2700]\r\n[infotype=3]\r\n[id=4]\r\nPrices change in May\r\n",
       "Prices change in May", dtInfo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply("/updates.php", c.answer);
    // The interaction outlives each case, so its records are emptied to let the count of one
    // message below hold per case.
    interaction_->Texts.clear();
    interaction_->Types.clear();
    TfrmUpdate window(Engine());
    window.show();
    ASSERT_TRUE(TickUntil(window, [&] { return !window.isVisible(); }));
    EXPECT_EQ(window.result(), QDialog::Rejected);
    ASSERT_EQ(interaction_->Texts.size(), 1);
    EXPECT_EQ(interaction_->Texts.at(0), QString::fromUtf8(c.text));
    EXPECT_EQ(interaction_->Types.at(0), c.type);
  }
}

TEST_F(UpdateWindowTest, ADownloadThatDoesNotVerifyIsReportedAndNothingIsOffered) {
  Publish("2607\nreal");
  // Only the package changes; the signature served is still the one for "2607\nreal".
  Reply("/pkg.deb", "2607\nreplaced on the way");
  TfrmUpdate window(Engine());
  window.show();
  ASSERT_TRUE(TickUntil(window, [&] { return !window.isVisible(); }));
  ASSERT_EQ(interaction_->Texts.size(), 1);
  EXPECT_TRUE(interaction_->Texts.at(0).contains(QLatin1String("does not verify")))
      << interaction_->Texts.at(0).toStdString();
  // The rejected package must not stay on disk under the name an install would use.
  EXPECT_FALSE(QFile::exists(window.Engine().UpdateFile()));
}

}  // namespace
}  // namespace kp

// The update cycle and the main window's update command against a local stand-in for the
// update service: automatic checks download without asking and ask only to install, a declined
// question keeps later automatic checks of the run silent, checks by the user ask and report,
// site messages store their number, and the install hands the verified package on.
#include "gui/updates/MainUpdateCommand.h"
#include "gui/updates/UpdateCycle.h"

#include "foundation/UserInteraction.h"
#include "gui/shell/ShellPass.h"
#include "maintenance/MaintenanceContext.h"
#include "maintenance/Update.h"
#include "model/settings/AppSettings.h"
#include "support/HttpKit.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"
#include "support/UpdateSigning.h"

#include <QAction>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace kp {
namespace {

// Records the questions; a modeless one stays open until the test answers it.
class TQuestionDesk : public THeadlessUserInteraction {
 public:
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    // The copy is made first, because a modeless record is moved away below. Asked therefore keeps
    // the full history of questions, also of those already answered.
    Asked.push_back(*record);
    // A modal question is answered at once, by the next scripted button or, without a script, by
    // its default button. A modeless one returns mrNone, as its answer comes later through Answer.
    if (!record->IsModeless()) return Modal.empty() ? record->DefaultButtonResult() : Next();
    Open.push_back(std::move(record));
    return mrNone;
  }
  // Takes the answers in the order they were scripted. Modal must not be empty, which the caller
  // checks.
  int Next() {
    const int answer = Modal.front();
    Modal.erase(Modal.begin());
    return answer;
  }
  // Closes the oldest open question with the button.
  void Answer(int button) {
    // The record leaves the list before its callback runs, because the callback may ask the next
    // question and so add to Open. There must be an open question.
    std::unique_ptr<TQRecord> record = std::move(Open.front());
    Open.erase(Open.begin());
    record->QCallbackProc(button, record->Txt, 0, record->ObjectsReferenceList);
  }
  std::vector<TQRecord> Asked;
  std::vector<std::unique_ptr<TQRecord>> Open;
  std::vector<int> Modal;
};

class UpdateCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    auto owned = std::make_unique<TQuestionDesk>();
    // The core objects own the desk; this pointer only watches it and is valid as long as they
    // keep it.
    desk_ = owned.get();
    objects_.UserInteraction(std::move(owned));
    TAppSettings& settings = objects_.Settings();
    settings.NetParams.UpdateServiceAddress = QString::fromStdString(server_.Url());
    TUser* admin = settings.Users.GetAdministrator();
    settings.Users.CurrentUser = admin;
    engine_.QueryKey = QStringLiteral("k3y!");
    // Lower than the 2607 that Publish offers, so the service's package counts as newer.
    engine_.RunningVersion = 2605;
    engine_.PublicKey = signer_.PublicKey();
    engine_.UpdateFilePath = dir_.path() + u'/';
    engine_.UpdateFileName = UpdatePackageName(QStringLiteral("2026"));
    // The package of these tests is plain text and no Debian archive. Its version is taken from
    // its first line, which is why Publish begins it with 2607.
    engine_.FileVersion = test::FirstLineVersion;
    // The functions of the cycle take only the bar and the timer, so they reach the engine through
    // this context.
    InstallMaintenanceContext({&engine_});
    ShellPass() = TShellPass();
    savedStart_ = UpdateInstallerStart();
    // Replaces the start of the real installer, so that no test installs anything. The command is
    // recorded, and startError_ is the result: empty means started, any text is the reason it
    // failed.
    UpdateInstallerStart() = [this](const QString& program, const QStringList& arguments) {
      started_ << program + u' ' + arguments.join(u' ');
      return startError_;
    };
  }
  void TearDown() override {
    while (!desk_->Open.empty()) desk_->Answer(mrCancel);
    // The context lets go of the engine before the fixture destroys it. The open questions are
    // answered before that, since their callbacks may still need the engine.
    InstallMaintenanceContext({});
    UpdateInstallerStart() = savedStart_;
    ShellPass() = TShellPass();
  }
  void Reply(const std::string& path, const std::string& body) {
    // The server's handler reads the map on another thread while the test writes to it.
    std::lock_guard lock(lock_);
    replies_[path] = body;
  }
  void Publish() {
    const std::string package = "2607\n" + std::string(100000, 'p');
    // Package and signature are set before the reply that names them, so a check never learns of a
    // package that is not there yet.
    Reply("/pkg.deb", package);
    Reply("/pkg.deb.sig", signer_.Sign(package));
    Reply("/updates.php",
          "1\r\n[version=2607]\r\n[infotype=0]\r\nFaster printing\r\n[EULA=the terms]\r\n"
          "[FileForUpdate]\r\n" +
              server_.Url("/pkg.deb") + "\r\n");
  }
  // Steps the cycle as the timer would until the condition holds.
  bool StepUntil(const std::function<bool()>& done, bool automatic) {
    QElapsedTimer clock;
    clock.start();
    // The limit of 20 seconds turns a cycle that hangs into a failed test.
    while (!done() && clock.elapsed() < 20000) {
      // The automatic tick can begin a check by itself, while the plain step carries on one that
      // the user's command has started.
      if (automatic)
        UpdateTimerTick(&bar_, &timer_);
      else
        DoUpdateCheckStep(&bar_, &timer_);
      // Waits with the event loop running, so timers and queued signals are delivered between the
      // steps.
      QTest::qWait(20);
    }
    return done();
  }
  // In both states the background work has ended and the next step has to deal with its result.
  bool Finished() const {
    return engine_.UpdateState() == usChecked || engine_.UpdateState() == usDownloaded;
  }
  // Starts a check as the user's command does and steps it until its question or its end.
  void UserCheck() {
    ExecuteUpdateCommand(&bar_, &timer_);
    ASSERT_TRUE(StepUntil([&] { return Finished(); }, false));
    // StepUntil stops as soon as the state is reached, before any step has handled it. This last
    // step asks the question or reports the result.
    DoUpdateCheckStep(&bar_, &timer_);
  }

  QTemporaryDir dir_;
  test::TTestCoreObjects objects_;
  TQuestionDesk* desk_ = nullptr;
  test::TestSigner signer_;
  TUpdate engine_;
  QTimer timer_;
  QProgressBar bar_;
  QStringList started_;
  QString startError_;
  TUpdateInstallerStart savedStart_;
  std::mutex lock_;
  std::map<std::string, std::string> replies_;
  std::atomic<int> packageDelayMs_{0};
  // Declared last and so destroyed first: the handler uses the lock, the replies and the delay,
  // which must outlive the server.
  test::LocalHttpServer server_{[this](const test::HttpRequest& request) {
    // The prefix also fits /pkg.deb.sig, so the signature is held back as well. The wait comes
    // before the lock, so other requests and Reply are not held up by it.
    if (request.target.starts_with("/pkg.deb") && packageDelayMs_ > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(packageDelayMs_.load()));
    std::lock_guard lock(lock_);
    // The query is cut off, so "/updates.php?a=1" finds the entry "/updates.php". Without a
    // question mark the whole target is used.
    const auto found = replies_.find(request.target.substr(0, request.target.find('?')));
    return found == replies_.end() ? test::HttpReply::Text("gone", 404, "Not Found")
                                   : test::HttpReply::Text(found->second);
  }};
};

TEST_F(UpdateCycleTest, AnAutomaticCheckDownloadsWithoutAskingAndAsksOnlyToInstall) {
  Publish();
  packageDelayMs_ = 400;  // long enough to see the download run
  bar_.hide();
  // The steps look about every 20 ms, so a delay of 400 ms cannot slip through between two looks.
  ASSERT_TRUE(StepUntil([&] { return engine_.UpdateState() == usDownloading; }, true));
  EXPECT_TRUE(desk_->Asked.empty());
  EXPECT_FALSE(bar_.isHidden());
  EXPECT_EQ(timer_.interval(), kUpdateRunningInterval);
  ASSERT_TRUE(StepUntil([&] { return !desk_->Open.empty(); }, true));

  ASSERT_EQ(desk_->Asked.size(), 1u);
  const TQRecord& install = desk_->Asked.front();
  EXPECT_TRUE(
      install.Txt.startsWith(QStringLiteral("The update has been downloaded (version 26.7)")))
      << install.Txt.toStdString();
  EXPECT_TRUE(install.Txt.contains(QStringLiteral("Faster printing")));
  EXPECT_TRUE(install.Quest.contains(QStringLiteral("the terms")));
  EXPECT_EQ(install.Button1_text, QStringLiteral("Install"));
  EXPECT_EQ(install.Btns, dbYesCancel);
  EXPECT_EQ(install.DefaultBtn, 1);
  EXPECT_EQ(install.WTime, 0);
  EXPECT_TRUE(bar_.isHidden());
  EXPECT_EQ(timer_.interval(), kUpdateAfterJobInterval);

  // While the question is open the ticks neither check again nor ask again.
  for (int i = 0; i < 3; ++i) UpdateTimerTick(&bar_, &timer_);
  EXPECT_EQ(engine_.UpdateState(), usDownloaded);
  EXPECT_EQ(desk_->Asked.size(), 1u);

  desk_->Answer(mrOk);
  ASSERT_EQ(started_.size(), 1);
  // The file handed to the installer is the one the engine downloaded.
  EXPECT_TRUE(started_.front().contains(QStringLiteral("install --yes --reinstall ") +
                                        engine_.UpdateFile()))
      << started_.front().toStdString();
  EXPECT_TRUE(ShellPass().UpdateInstallerStarted);
}

TEST_F(UpdateCycleTest, AnInstallThatCannotStartKeepsTheQuestionForTheNextTick) {
  Publish();
  startError_ = QStringLiteral("no rights");
  ASSERT_TRUE(StepUntil([&] { return !desk_->Open.empty(); }, true));
  // The answer is Install, but the start fails. The state stays at usDownloaded, so the next tick
  // asks again without another download.
  desk_->Answer(mrOk);
  EXPECT_FALSE(ShellPass().UpdateInstallerStarted);
  EXPECT_EQ(engine_.UpdateState(), usDownloaded);
  UpdateTimerTick(&bar_, &timer_);
  EXPECT_EQ(desk_->Open.size(), 1u);
}

TEST_F(UpdateCycleTest, ADeclinedQuestionKeepsLaterAutomaticChecksSilentButTheUserIsAsked) {
  Publish();
  ASSERT_NO_FATAL_FAILURE(UserCheck());
  ASSERT_EQ(desk_->Open.size(), 1u);
  const TQRecord& download = desk_->Asked.back();
  // Only the text up to the first carriage return is compared; the notes of the release may follow
  // it.
  EXPECT_EQ(download.Txt.section(u'\r', 0, 0),
            QStringLiteral("A new version of Kestrelpad (26.7) is available."));
  EXPECT_EQ(download.Quest, QStringLiteral("Download the update now?"));
  EXPECT_EQ(download.Button1_text, QStringLiteral("Download"));
  desk_->Answer(mrCancel);
  EXPECT_EQ(engine_.UpdateState(), usWait);
  // This mark is what keeps the later automatic checks from asking; the user's own check does not
  // heed it.
  EXPECT_TRUE(engine_.WasUpdateQuestion);

  // Automatic: checked, nothing asked, nothing downloaded.
  UpdateTimerTick(&bar_, &timer_);
  // The tick before this line has moved the state away from usWait. Without it the condition would
  // hold at once and no check would have run.
  ASSERT_TRUE(StepUntil([&] { return engine_.UpdateState() == usWait; }, true));
  EXPECT_EQ(desk_->Asked.size(), 1u);
  EXPECT_FALSE(QFile::exists(engine_.UpdateFile()));

  // The user's own check asks again; this time the download runs and the install is asked.
  ASSERT_NO_FATAL_FAILURE(UserCheck());
  ASSERT_EQ(desk_->Open.size(), 1u);
  desk_->Answer(mrOk);
  // The callback starts the download itself, so the state has changed before any further step.
  EXPECT_EQ(engine_.UpdateState(), usDownloading);
  ASSERT_TRUE(StepUntil([&] { return !desk_->Open.empty(); }, false));
  EXPECT_EQ(desk_->Asked.back().Button1_text, QStringLiteral("Install"));
}

TEST_F(UpdateCycleTest, FinishedChecksAreReportedToTheUserAndOnlyLoggedWhenAutomatic) {
  const struct {
    const char* name;
    const char* answer;
    bool automatic;
    int questions;  // -1: the site message's question, answered
    TDlgType type;
    int interval;
  } cases[] = {
      {"error by the user", "-1\r\nNo such product\r\n", false, 1, dtError,
       kUpdateAfterErrorInterval},
      {"automatic error", "-1\r\nNo such product\r\n", true, 0, dtInfo, kUpdateAfterErrorInterval},
      {"nothing newer by the user", "0\r\nYou have the newest version.\r\n", false, 1, dtAuto,
       kUpdateAfterJobInterval},
      {"automatic nothing newer", "0\r\nYou have the newest version.\r\n", true, 0, dtAuto,
       kUpdateAfterJobInterval},
      {"site message", "1\r\n[version=2700]\r\n[infotype=3]\r\n[id=41]\r\nPrices change\r\n", true,
       -1, dtInfo, kUpdateAfterJobInterval},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reply("/updates.php", c.answer);
    desk_->Asked.clear();
    // Each case starts from the same point. A mark left from an earlier question would silence the
    // automatic cases.
    engine_.SetUpdateState(usWait);
    engine_.WasUpdateQuestion = false;
    if (c.automatic) {
      // The first tick starts the check, the loop waits for the service, and the tick after it
      // handles the answer.
      UpdateTimerTick(&bar_, &timer_);
      ASSERT_TRUE(StepUntil([&] { return Finished(); }, true));
      UpdateTimerTick(&bar_, &timer_);
    } else {
      ASSERT_NO_FATAL_FAILURE(UserCheck());
    }
    EXPECT_EQ(timer_.interval(), c.interval);
    if (c.questions < 0) {
      ASSERT_EQ(desk_->Open.size(), 1u);
      EXPECT_EQ(desk_->Asked.back().Txt.trimmed(), QStringLiteral("Prices change"));
      desk_->Answer(mrCancel);
      // The number is stored once the message is answered, here the 41 from the reply's id field.
      EXPECT_EQ(objects_.Settings().UserSettings.LastCheckUpdateID, 41);
    } else {
      ASSERT_EQ(desk_->Asked.size(), static_cast<std::size_t>(c.questions));
      // Without a question there is no last entry whose type could be read.
      if (c.questions) {
        EXPECT_EQ(desk_->Asked.back().DlgType, c.type);
      }
    }
    EXPECT_EQ(engine_.UpdateState(), usWait);
  }
}

TEST_F(UpdateCycleTest, TheDesktopPrintServerQuestionsCountDownAMinuteToCancel) {
  Publish();
  ShellPass().LaunchMode = lmPrintServerDesktop;
  ASSERT_NO_FATAL_FAILURE(UserCheck());
  ASSERT_EQ(desk_->Open.size(), 1u);
  EXPECT_EQ(desk_->Asked.back().WTime, 60);
  // A question nobody answers within the 60 seconds ends as Cancel, so nothing is downloaded
  // without consent.
  EXPECT_EQ(desk_->Asked.back().DefaultButtonResult(), mrCancel);
}

TEST_F(UpdateCycleTest, TheCommandFollowsTheEngineAndOffersToCancelADownload) {
  QWidget window;
  QAction command(QStringLiteral("Check for updates"), &window);
  const auto enable = AttachMainUpdateCommand(&window, &command, &bar_);
  enable(true);
  // The timer is created by the attach call as a child of the window, so its object name is the
  // way to reach it.
  auto* updateTimer = window.findChild<QTimer*>(QStringLiteral("timerUpdate"));
  ASSERT_NE(updateTimer, nullptr);
  EXPECT_TRUE(updateTimer->isActive());
  EXPECT_EQ(updateTimer->interval(), 5000);
  EXPECT_EQ(UpdateCommandCaption(&bar_), QStringLiteral("Check for updates"));

  // A slow download: the service answers the package only after a while.
  Publish();
  packageDelayMs_ = 3000;
  engine_.SetUpdateState(usWait);
  // The address is set by hand, so the download can start without a check before it.
  engine_.UpdateDownloadURL = QString::fromStdString(server_.Url("/pkg.deb"));
  engine_.DownloadUpdate();
  // The percentage in the caption comes from the bar, so a value set here shows up as 40%.
  bar_.setValue(40);
  EXPECT_EQ(UpdateCommandCaption(&bar_), QStringLiteral("Downloading update 40%"));
  // Scripts the consent to cancel. With an empty script the desk would give the default answer,
  // No, and the download would go on.
  desk_->Modal = {mrOk};
  command.trigger();
  const TQRecord& cancel = desk_->Asked.back();
  EXPECT_EQ(cancel.Txt, QStringLiteral("Cancel operation?"));
  EXPECT_EQ(cancel.Btns, dbYesNo);
  EXPECT_EQ(cancel.WTime, 10);
  EXPECT_EQ(cancel.DefaultButtonResult(), mrNo);
  // An aborted download ends in usDownloaded like a finished one; only the error text checked next
  // tells them apart.
  ASSERT_TRUE(WaitFor([&] { return engine_.UpdateState() == usDownloaded; }, 20000));
  EXPECT_EQ(engine_.Err, QStringLiteral("Download update aborted."));

  // Without all rights the command only says so.
  engine_.SetUpdateState(usWait);
  // Without a logged-on user there are no rights, so the trigger shows one message and leaves the
  // engine waiting.
  objects_.Settings().Users.CurrentUser = nullptr;
  desk_->Asked.clear();
  command.trigger();
  EXPECT_EQ(engine_.UpdateState(), usWait);
  EXPECT_EQ(desk_->Asked.size(), 1u);
  enable(false);
  EXPECT_FALSE(updateTimer->isActive());
}

}  // namespace
}  // namespace kp

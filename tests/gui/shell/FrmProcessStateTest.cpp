/*
 * Tests the progress window through its static calls, which find their window by handle, with 0
 * standing for the shared one. The tests cover opening and reusing windows, the limits of the bar,
 * calls that arrive after closing, the cancel marker and the auto-close timer. The last test
 * installs a fake splash and checks that reports go there while it shows. The splash, the program
 * title and the cancel marker are shared state, so the fixture resets them after each test.
 */
#include "gui/shell/frmProcessState.h"

#include "gui/shell/SplashHook.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kp {
namespace {

// Records what the progress routines hand to the splash.
struct TSplashCalls {
  bool showing = true;
  QStringList calls;
};

// Keeps only a reference to the record, because the fake itself is handed over to the core objects
// while the test still has to read the calls and switch showing.
class TFakeSplash : public ISplashHook {
 public:
  explicit TFakeSplash(TSplashCalls& calls) : calls_(calls) {}
  bool IsFormShowing() const override { return calls_.showing; }
  QRect Geometry() const override { return QRect(100, 50, 400, 200); }
  void Execute(const QString& txt, const QString& txtTitle, bool dontChangeTitle) override {
    // A bool passed to arg() is printed as 0 or 1, which is the form the expected strings use.
    calls_.calls.append(QString("Execute %1|%2|%3").arg(txt, txtTitle).arg(dontChangeTitle));
  }
  void IncPos(int by) override { calls_.calls.append(QString("IncPos %1").arg(by)); }
  void SetPos(int nowPos) override { calls_.calls.append(QString("SetPos %1").arg(nowPos)); }
  void SetMaxMinPos(int maxPos, int minPos, bool setPosToMin) override {
    calls_.calls.append(QString("SetMaxMinPos %1 %2 %3").arg(maxPos).arg(minPos).arg(setPosToMin));
  }
  void ShowFirstText() override { calls_.calls.append("ShowFirstText"); }

 private:
  TSplashCalls& calls_;
};

class FrmProcessStateTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The splash has to go first: CloseForm would otherwise report to the fake, whose record is a
    // local of the test body and no longer exists here.
    objects.Splash(nullptr);
    TfrmProcessState::CloseForm();
    // No event loop runs between tests, so deletions pending from deleteLater() are carried out
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetProgramTitle({});
    ClearProgressCancel();
  }

  test::TTestCoreObjects objects;
};

TEST_F(FrmProcessStateTest, ExecuteShowsCaptionTextAndCancelButton) {
  SetProgramTitle("Kestrelpad");
  // The fifth argument selects the window: false uses the shared one, which Find(0) also returns,
  // and true opens a separate one reached only by its handle.
  const TProgressHandle handle =
      TfrmProcessState::Execute("Import", "Reading rows", true, 0, false, 0, 0);
  TfrmProcessState* window = TfrmProcessState::Find(0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TfrmProcessState::Find(handle), window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Kestrelpad - Import");
  EXPECT_EQ(TfrmProcessState::GetCaption(), "Reading rows");
  EXPECT_TRUE(window->CancelButton()->isVisible());
  EXPECT_EQ(window->size(), QSize(624, 201));
  test::SaveScreenshot(*window, QStringLiteral("progress-window"));

  TfrmProcessState::SetCaption("Row 5");
  EXPECT_EQ(TfrmProcessState::GetCaption(handle), "Row 5");

  // The shared window is reused by the next Execute.
  TfrmProcessState::Execute("", "Again", false, 0, false, 0, 0);
  EXPECT_EQ(TfrmProcessState::Find(0), window);
  // Without a caption the title is the program title alone, with no dash left over from the
  // earlier "Kestrelpad - Import".
  EXPECT_EQ(window->windowTitle(), "Kestrelpad");
  EXPECT_FALSE(window->CancelButton()->isVisible());
}

TEST_F(FrmProcessStateTest, BarIsClampedToItsRangeAndNegativeRunsTheMarquee) {
  TfrmProcessState::Execute("", "", false, 0, false, 0, 0);
  TfrmProcessState* window = TfrmProcessState::Find(0);
  ASSERT_NE(window, nullptr);

  // The range starts out as 0 to 100, so 150 is cut to 100. Further down, 95 plus 10 is cut the
  // same way.
  TfrmProcessState::SetPos(150);
  EXPECT_EQ(window->Position(), 100);
  EXPECT_FALSE(window->IsMarquee());
  TfrmProcessState::SetPos(-1);
  EXPECT_TRUE(window->IsMarquee());
  TfrmProcessState::SetPos(95);
  EXPECT_FALSE(window->IsMarquee());
  TfrmProcessState::IncPos(10);
  EXPECT_EQ(window->Position(), 100);

  // A maximum below the minimum is raised to it: 5 and 10 give the range 10 to 10, which pulls the
  // position from 100 to 10.
  TfrmProcessState::SetMaxMinPos(5, 10, false);
  EXPECT_EQ(window->Minimum(), 10);
  EXPECT_EQ(window->Maximum(), 10);
  EXPECT_EQ(window->Position(), 10);
  // With the last argument true the position restarts at the minimum, so the following IncPos(7)
  // counts from 0.
  TfrmProcessState::SetMaxMinPos(50, 0, true);
  EXPECT_EQ(window->Position(), 0);
  TfrmProcessState::IncPos(7);
  EXPECT_EQ(window->Position(), 7);

  // A negative start position opens the window with the marquee.
  const TProgressHandle own = TfrmProcessState::Execute("", "", false, -1, true, 0, 0);
  EXPECT_TRUE(TfrmProcessState::Find(own)->IsMarquee());
  TfrmProcessState::CloseForm(own);
}

TEST_F(FrmProcessStateTest, ClosedOrMissingWindowsIgnoreEveryCall) {
  EXPECT_FALSE(TfrmProcessState::IsFormShowing());
  TfrmProcessState::SetPos(5);
  TfrmProcessState::IncPos(5);
  TfrmProcessState::SetMaxMinPos(10, 0, true);
  TfrmProcessState::SetCaption("nobody");
  EXPECT_EQ(TfrmProcessState::GetCaption(), "");
  EXPECT_FALSE(TfrmProcessState::CloseForm());

  const TProgressHandle own = TfrmProcessState::Execute("", "Own", false, 0, true, 0, 0);
  const TProgressHandle shared = TfrmProcessState::Execute("", "Shared", false, 0, false, 0, 0);
  EXPECT_NE(own, shared);
  // The result is false although a window was closed, just as it was above with no window open, so
  // false does not mean that nothing happened.
  EXPECT_FALSE(TfrmProcessState::CloseForm(own));
  EXPECT_EQ(TfrmProcessState::Find(own), nullptr);
  EXPECT_FALSE(TfrmProcessState::IsFormShowing(own));
  // A closed handle must not fall back to the shared window, or a late report would overwrite the
  // text of another task.
  TfrmProcessState::SetCaption("late", own);
  EXPECT_EQ(TfrmProcessState::GetCaption(own), "");
  // The shared window was not touched.
  EXPECT_EQ(TfrmProcessState::GetCaption(), "Shared");
  TfrmProcessState::CloseForm(shared);
  EXPECT_EQ(TfrmProcessState::Find(0), nullptr);
  EXPECT_FALSE(TfrmProcessState::IsFormShowing());
}

TEST_F(FrmProcessStateTest, CancelSetsTheMarkerAndClosingClearsIt) {
  // Clears any marker left from before, so that the check after the click can only see the click.
  ClearProgressCancel();
  TfrmProcessState::Execute("", "Working", true, 0, false, 0, 0);
  TfrmProcessState* window = TfrmProcessState::Find(0);
  window->CancelButton()->click();
  EXPECT_TRUE(ProgressCancelRequested());
  EXPECT_TRUE(TfrmProcessState::IsFormShowing());  // Cancel does not close the window
  TfrmProcessState::CloseForm();
  EXPECT_FALSE(ProgressCancelRequested());
}

TEST_F(FrmProcessStateTest, AutoCloseTimerClosesTheWindow) {
  QElapsedTimer clock;
  clock.start();
  const TProgressHandle handle = TfrmProcessState::Execute("", "Short", false, 0, true, 300, 0);
  ASSERT_TRUE(TfrmProcessState::IsFormShowing(handle));
  // The timer needs a running event loop, so events are processed by hand. The limit of 3000 ms
  // turns a window that never closes into a failed check instead of a hang.
  while (TfrmProcessState::IsFormShowing(handle) && clock.elapsed() < 3000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_FALSE(TfrmProcessState::IsFormShowing(handle));
  // The bound is 50 ms below the requested 300 because a coarse Qt timer may fire a little early.
  EXPECT_GE(clock.elapsed(), 250);
}

TEST_F(FrmProcessStateTest, WhileTheSplashShowsReportsGoToIt) {
  TSplashCalls splash;
  objects.Splash(std::make_unique<TFakeSplash>(splash));
  const TProgressHandle handle =
      TfrmProcessState::Execute("Start", "Loading catalogues", false, 0, false, 0, 0);
  // The window is created even though the splash takes the reports; it just stays hidden, so its
  // handle is valid.
  ASSERT_NE(TfrmProcessState::Find(handle), nullptr);
  EXPECT_FALSE(TfrmProcessState::Find(handle)->isVisible());
  EXPECT_TRUE(TfrmProcessState::IsFormShowing());
  TfrmProcessState::SetCaption("Fonts");
  TfrmProcessState::SetPos(3);
  TfrmProcessState::IncPos(2);
  TfrmProcessState::SetMaxMinPos(9, 1, true);
  TfrmProcessState::CloseForm();
  // SetCaption has no call of its own on the splash: it arrives as Execute with an empty title and
  // the flag to keep the present title. Execute also passes text before title, the reverse of the
  // window's order. Closing shows up as ShowFirstText.
  EXPECT_EQ(splash.calls,
            (QStringList{"Execute Loading catalogues|Start|0", "Execute Fonts||1", "SetPos 3",
                         "IncPos 2", "SetMaxMinPos 9 1 1", "ShowFirstText"}));

  // A splash that exists but is hidden: the window shows, 10 pixels below the splash.
  splash.showing = false;
  TfrmProcessState::Execute("", "Below", false, 0, false, 0, 0);
  TfrmProcessState* window = TfrmProcessState::Find(0);
  ASSERT_TRUE(window->isVisible());
  EXPECT_EQ(window->frameGeometry().top(), 50 + 200 + 10);
}

}  // namespace
}  // namespace kp

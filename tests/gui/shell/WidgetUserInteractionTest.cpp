#include "gui/shell/WidgetUserInteraction.h"

#include "DialogTestHelpers.h"
#include "gui/shell/frmProcessState.h"
#include "support/TestCoreObjects.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kp {
namespace {

class WidgetUserInteractionTest : public ::testing::Test {
 protected:
  void SetUp() override { objects.UserInteraction(std::make_unique<TWidgetUserInteraction>()); }
  void TearDown() override {
    Progress::CloseForm();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    objects.UserInteraction(nullptr);
    SetProgramTitle({});
  }

  test::TTestCoreObjects objects;
};

TEST_F(WidgetUserInteractionTest, QuestionRoutinesShowTheDialog) {
  SetProgramTitle("Kestrelpad");
  TResult r;
  r.ErrS = "The file could not be read.";
  r.ErrMsgType = dtError;
  WhenModal([](TfrmQ& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Kestrelpad - Open");
    const QImage error =
        dialog.style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(36, 36).toImage();
    EXPECT_EQ(dialog.findChild<QLabel*>("imgIcon")->pixmap().toImage(), error);
    dialog.findChild<QPushButton*>("btnOk")->click();
  });
  EXPECT_EQ(ShowResultQuestion("Open", r), mrOk);

  QString value = "old";
  WhenModal([](TfrmQ& dialog) { PressKey(FocusOf(dialog), Qt::Key_Escape); });
  EXPECT_EQ(ShowInputQuestion("Name", value), mrCancel);
}

TEST_F(WidgetUserInteractionTest, CallsFromAnotherThreadRunOnTheUserInterfaceThread) {
  std::atomic<bool> done{false};
  int result = -1;
  QThread* dialogThread = nullptr;
  WhenModal([&](TfrmQ& dialog) {
    dialogThread = dialog.thread();
    dialog.findChild<QPushButton*>("btnNo")->click();
  });
  std::thread worker([&] {
    result = ShowQuestion("Worker", "Go on?", "", dbYesNo);
    Progress::Execute("Worker", "Step 1", true);
    Progress::SetPos(40);
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  worker.join();
  EXPECT_EQ(result, mrNo);
  EXPECT_EQ(dialogThread, QCoreApplication::instance()->thread());
  ASSERT_NE(TfrmProcessState::Find(0), nullptr);
  EXPECT_EQ(TfrmProcessState::Find(0)->thread(), QCoreApplication::instance()->thread());
  EXPECT_EQ(TfrmProcessState::Find(0)->Position(), 40);
  EXPECT_TRUE(Progress::IsFormShowing());
}

}  // namespace
}  // namespace kp

/*
 * Opens the real modal dialogs behind the question, file and progress calls and answers them from
 * inside their own event loops. Each handler or polling timer is set up before the blocking call,
 * reads the dialog while it is up and then closes it, so that the call returns a result to
 * compare. The calls reach the widget implementation through the core objects, where the fixture
 * installs it before each test. The last test calls from a second thread while the main thread
 * keeps processing events, since widgets may live only there.
 */
#include "gui/shell/WidgetUserInteraction.h"

#include "DialogTestHelpers.h"
#include "gui/shell/frmProcessState.h"
#include "model/settings/AppSettings.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace kp {
namespace {

class WidgetUserInteractionTest : public ::testing::Test {
 protected:
  void SetUp() override { objects.UserInteraction(std::make_unique<TWidgetUserInteraction>()); }
  void TearDown() override {
    Progress::CloseForm();
    // No event loop runs between tests, so objects left to deleteLater would outlive this one.
    // Sending the deferred deletes here destroys them while the core objects still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    objects.UserInteraction(nullptr);
    // The title is not part of the fixture's objects, so it would carry over to the next test.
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
    // The expected picture is taken from the dialog's own style at the same 36 pixels, so the
    // comparison holds under whatever style the test runs with.
    const QImage error =
        dialog.style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(36, 36).toImage();
    EXPECT_EQ(dialog.findChild<QLabel*>("imgIcon")->pixmap().toImage(), error);
    dialog.findChild<QPushButton*>("btnOk")->click();
  });
  EXPECT_EQ(ShowResultQuestion("Open", r), mrOk);

  QString value = "old";
  WhenModal([](TfrmQ& dialog) { PressKey(FocusOf(dialog), Qt::Key_Escape); });
  EXPECT_EQ(ShowInputQuestion("Name", value), mrCancel);

  // An input box with its question, as the print dialog asks for a printer it does not list.
  value = "No such printer";
  WhenModal([](TfrmQ& dialog) {
    test::SaveScreenshot(dialog, QStringLiteral("input-box-with-question"));
    PressKey(FocusOf(dialog), Qt::Key_Escape);
  });
  EXPECT_EQ(ShowInputQuestion(QString(), value, "Printer:", dbYesCancel, 0, 0, dtNoIcon), mrCancel);
}

// The folder and the files a file dialog opens on: `open` runs the dialog, which is cancelled
// as soon as it shows.
struct TDialogStart {
  QString folder;
  QStringList files;
};
TDialogStart StartOfFileDialog(const std::function<void()>& open) {
  TDialogStart start;
  auto* poll = new QTimer;
  // The ticks run in the event loop of the dialog that open() starts, which is the only place to
  // act while open() blocks. Ticks before the dialog is up find no modal file dialog and leave the
  // timer running.
  QObject::connect(poll, &QTimer::timeout, [poll, &start] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->stop();
    // The timer is still delivering its signal here, so it may not be deleted directly.
    poll->deleteLater();
    // Folder and selection are read before reject(), while the dialog is still open. The reference
    // to start is valid because open() has not returned yet.
    start.folder = dialog->directory().absolutePath();
    start.files = dialog->selectedFiles();
    dialog->reject();
  });
  poll->start(5);
  open();
  return start;
}

// Every file dialog opens on a folder that is there: its folder macro expanded, a folder that is
// gone replaced by its nearest parent, a macro without a folder here by the home folder.
TEST_F(WidgetUserInteractionTest, FileDialogsOpenOnAFolderThatIsThere) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString labels = dir.path() + QStringLiteral("/Labels");
  ASSERT_TRUE(QDir().mkpath(labels));
  objects.Settings().Locations.Folders.Labels = labels + u'/';
  struct Case {
    QString folder;
    QString opened;
  };
  // The second case climbs two levels, from Deeper over Gone to the labels folder, the first one
  // that exists. The expected paths have no closing slash, although the setting has one, because
  // absolutePath() drops it.
  const Case cases[] = {
      {QStringLiteral("[Labels]"), labels},
      {QStringLiteral("[Labels]/Gone/Deeper"), labels},
      {QStringLiteral("[PredefinedLabels]"), QDir::homePath()},  // no resource folder here
      {dir.path() + QStringLiteral("/missing"), dir.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.toStdString());
    QString chosen;
    const TDialogStart start = StartOfFileDialog([&] {
      EXPECT_FALSE(UserInteraction().SelectFileToOpen(c.folder, QString(),
                                                      QStringLiteral("Labels|*.ktpl"), 0, chosen));
    });
    EXPECT_EQ(start.folder, c.opened);
  }
  // The save dialog proposes its file in the expanded folder.
  QString chosen;
  const TDialogStart save = StartOfFileDialog([&] {
    EXPECT_EQ(UserInteraction().SelectFileToSave(
                  QStringLiteral("[Labels]"), QStringLiteral("Box.ktpl"),
                  QStringLiteral("Labels|*.ktpl"), QStringLiteral(".ktpl"), QString(), 0, chosen),
              mrCancel);
  });
  EXPECT_EQ(save.folder, labels);
  EXPECT_EQ(save.files, QStringList{labels + QStringLiteral("/Box.ktpl")});
}

TEST_F(WidgetUserInteractionTest, CallsFromAnotherThreadRunOnTheUserInterfaceThread) {
  std::atomic<bool> done{false};
  int result = -1;
  QThread* dialogThread = nullptr;
  WhenModal([&](TfrmQ& dialog) {
    dialogThread = dialog.thread();
    dialog.findChild<QPushButton*>("btnNo")->click();
  });
  // The worker stays inside ShowQuestion until the main thread has shown the dialog and No was
  // clicked. The main thread therefore has to process events until done is set; joining at once
  // would leave each thread waiting for the other.
  std::thread worker([&] {
    result = ShowQuestion("Worker", "Go on?", "", dbYesNo);
    Progress::Execute("Worker", "Step 1", true);
    Progress::SetPos(40);
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  worker.join();
  // The plain int can be read without a lock because join() has ended the only thread that writes
  // it.
  EXPECT_EQ(result, mrNo);
  EXPECT_EQ(dialogThread, QCoreApplication::instance()->thread());
  ASSERT_NE(TfrmProcessState::Find(0), nullptr);
  EXPECT_EQ(TfrmProcessState::Find(0)->thread(), QCoreApplication::instance()->thread());
  EXPECT_EQ(TfrmProcessState::Find(0)->Position(), 40);
  EXPECT_TRUE(Progress::IsFormShowing());
}

}  // namespace
}  // namespace kp

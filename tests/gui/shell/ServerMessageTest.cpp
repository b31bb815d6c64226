// Messages of the maker's web service: the leave-review window's answers and usage keys, and a
// message shown once, at its own moment, remembered in the history file, its link opened when
// the user agrees to leave a review.
#include "ShellTestFixture.h"

#include "gui/shell/ServerMessages.h"
#include "gui/shell/frmLeaveReview.h"
#include "model/settings/UsageInfo.h"
#include "support/Screenshot.h"
#include "support/ScriptedInteraction.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace kp {
namespace {

// Collects the addresses the desktop was asked to open.
class TOpenedLinks : public QObject {
  Q_OBJECT
 public:
  // Filled in order of arrival; a test compares it with the links it expects.
  QStringList opened;
 public Q_SLOTS:
  // QDesktopServices calls this by name, so it has to remain a slot with a QUrl parameter.
  void Open(const QUrl& url) { opened.append(url.toString()); }
};

// Builds a complete review request in which only the number varies, because the history tells a
// new message from one already shown by its number.
TServerMessage ReviewRequest(int number) {
  TServerMessage message;
  message.MessageType = mtLeaveReview;
  message.Number = number;
  message.Header = QStringLiteral("Do you like Kestrelpad?");
  message.Text =
      QStringLiteral("Tell other users what you think of the program: it takes a minute.");
  message.ButtonCaption = QStringLiteral("Write a review now");
  message.Link = QStringLiteral("https://reviews.example/kestrelpad");
  return message;
}

// Replaces the two ways out of the program, questions to the user and opening links, with
// recorders, so that a test can read what would have been shown or opened.
class ServerMessageTest : public test::ShellWindowTest {
 protected:
  // The base class goes first, since the steps after it change the objects it prepares.
  void SetUp() override {
    test::ShellWindowTest::SetUp();
    auto scripted = std::make_unique<TScriptedInteraction>();
    ui_ = scripted.get();
    objects.UserInteraction(std::move(scripted));
    for (const char* scheme : {"http", "https"})
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &links_, "Open");
  }
  // The handlers are removed while links_ still exists; left registered, they would point to a
  // destroyed object in the next test.
  void TearDown() override {
    for (const char* scheme : {"http", "https"})
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    test::ShellWindowTest::TearDown();
  }
  // Clicks the button of the leave-review window once it shows.
  static void ClickWhenShown(const char* button) {
    // Has to be called before the modal window opens, because the call that shows it does not
    // return until it is answered. The timer then fires inside the window's own loop. The button
    // name is captured as a pointer, which is fine for the string literals passed here.
    QTimer::singleShot(50, [button] {
      if (QWidget* window = QApplication::activeModalWidget())
        if (auto* found = window->findChild<QPushButton*>(QString::fromLatin1(button)))
          found->click();
    });
  }

  // Not owned: the object belongs to objects once SetUp has handed it over.
  TScriptedInteraction* ui_ = nullptr;
  TOpenedLinks links_;
};

TEST_F(ServerMessageTest, TheLeaveReviewWindowAnswersWithTheButtonAndRecordsItsUsage) {
  const TServerMessage message = ReviewRequest(3);
  {
    TfrmLeaveReview window(message);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(684, 211));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestrelpad"));
    EXPECT_EQ(window.ReviewButton()->text(), message.ButtonCaption);
    // As the default button it also answers to Enter.
    EXPECT_TRUE(window.ReviewButton()->isDefault());
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblHeader"))->text(), message.Header);
    test::SaveScreenshot(window, QStringLiteral("leave-review"));
  }
  // Escape counts as "remind me later" and is recorded as such, while closing the window gives no
  // answer; a null usage means that nothing may be recorded.
  const struct {
    const char* name;
    std::function<void(TfrmLeaveReview&)> press;
    TAskedResult answer;
    const char* usage;
  } cases[] = {
      {"review", [](TfrmLeaveReview& w) { w.ReviewButton()->click(); }, arYes, "leaveReview:yes"},
      {"later", [](TfrmLeaveReview& w) { w.RemindButton()->click(); }, arRemindLater,
       "leaveReview:remindLater"},
      {"escape", [](TfrmLeaveReview& w) { QTest::keyClick(&w, Qt::Key_Escape); }, arRemindLater,
       "leaveReview:remindLater"},
      {"never", [](TfrmLeaveReview& w) { w.DontAskButton()->click(); }, arDontAskAgain,
       "leaveReview:dontAskAgain"},
      {"closed", [](TfrmLeaveReview& w) { w.close(); }, arNone, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the list of recorded usages, so that each case counts only its own.
    TakeUsages();
    TfrmLeaveReview window(message);
    window.show();
    c.press(window);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Answer(), c.answer);
    // Read after the window has closed: an answer must leave exactly one entry, neither none nor a
    // double one.
    const std::vector<TUsageInfo> usages = RecordedUsages();
    if (c.usage) {
      ASSERT_EQ(usages.size(), 1u);
      EXPECT_EQ(usages[0].UsageType, QString::fromLatin1(c.usage));
    } else {
      EXPECT_TRUE(usages.empty());
    }
  }
}

TEST_F(ServerMessageTest, AMessageIsShownOnceAtItsMomentAndRemembered) {
  TServerMessagesHistory& history = objects.Settings().ServerMessagesHistory;
  TServerMessage regular;
  regular.Number = 5;
  regular.Text = QStringLiteral("Version 27 is out.");
  regular.ShowAtExit = true;

  // The message is meant for the exit, so at the start it is refused and must not be remembered,
  // or the call at the exit would find it already shown.
  EXPECT_FALSE(ShowServerMessage(regular, smAtStart, history));
  EXPECT_TRUE(ui_->Texts.isEmpty());
  EXPECT_TRUE(ShowServerMessage(regular, smAtExit, history));
  ASSERT_EQ(ui_->Texts, QStringList{regular.Text});
  EXPECT_EQ(ui_->Types.at(0), dtAuto);
  // The answer is written back into the message passed in, which is why it is not const here.
  EXPECT_EQ(regular.AskedResult, arYes);
  EXPECT_EQ(history.Regular.Number, 5);
  EXPECT_TRUE(QFile::exists(history.GetFileName()));
  // Shown already: neither shown nor remembered again.
  EXPECT_FALSE(ShowServerMessage(regular, smAtExit, history));
  EXPECT_EQ(ui_->Texts.size(), 1);

  // A review request opens its link when the user agrees; the history file keeps its number.
  TServerMessage review = ReviewRequest(2);
  ClickWhenShown("btnYes");
  // Number 2 is shown although 5 is already remembered, because the history counts regular
  // messages and review requests separately.
  EXPECT_TRUE(ShowServerMessage(review, smAtStart, history));
  EXPECT_EQ(review.AskedResult, arYes);
  EXPECT_EQ(links_.opened, QStringList{review.Link});
  // A fresh object read from the file proves that both numbers were saved and not just kept in
  // memory.
  TServerMessagesHistory reread;
  ASSERT_EQ(reread.LoadFromFile(), QString());
  EXPECT_EQ(reread.LeaveReview.Number, 2);
  EXPECT_EQ(reread.Regular.Number, 5);

  // "Remind me later" opens nothing.
  TServerMessage next = ReviewRequest(3);
  // Number 3 differs from the remembered 2, so the window appears again and the other button can
  // be tried.
  ClickWhenShown("btnRemindLater");
  EXPECT_TRUE(ShowServerMessage(next, smAtStart, history));
  EXPECT_EQ(next.AskedResult, arRemindLater);
  // Still only the link from the review accepted before.
  EXPECT_EQ(links_.opened.size(), 1);
}

}  // namespace
}  // namespace kp

#include "ServerMessageTest.moc"

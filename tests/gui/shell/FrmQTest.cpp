/*
 * Tests the message dialog by filling a request record, running it through TfrmQ::Execute and
 * checking both the open dialog and the result. Without an answer callback Execute blocks, so the
 * checks run inside WhenModal, which a timer calls once the dialog is up; the request stays with
 * the caller and carries the results back. With a callback Execute returns mrNone at once, the
 * window takes the request over, and the answer arrives through the callback. Countdown tests
 * mostly call the timer routine directly instead of waiting for real seconds.
 */
#include "gui/shell/frmQ.h"

#include "DialogTestHelpers.h"
#include "support/Screenshot.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace kp {
namespace {

// Gives the tests a common starting point with a title, a text and a question. WTime is 0, so no
// countdown can answer a dialog unless a test asks for one.
std::unique_ptr<TQRecord> Request(TDlgButtons btns, int defaultBtn = 0,
                                  TDlgInputType input = ditNone) {
  auto r = std::make_unique<TQRecord>();
  r->Title = "Kestrelpad - Test";
  r->Txt = "Main text";
  r->Quest = "Question?";
  r->Btns = btns;
  r->DefaultBtn = defaultBtn;
  r->DlgInputType = input;
  r->WTime = 0;
  return r;
}

QPushButton* Button(TfrmQ& dialog, const char* name) {
  return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Captions of the visible buttons from left to right.
QStringList VisibleButtons(TfrmQ& dialog) {
  // The names are listed in a fixed order, so sorting by x is what makes the result show the real
  // layout on screen.
  QList<QPushButton*> shown;
  for (const char* name : {"btnOk", "btnNo", "btnCancel"})
    if (Button(dialog, name)->isVisible()) shown.append(Button(dialog, name));
  std::sort(shown.begin(), shown.end(),
            [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
  QStringList captions;
  for (QPushButton* button : shown) captions.append(button->text());
  return captions;
}

// Anchors of a text box: (anchor text, href) in order.
QList<std::pair<QString, QString>> Anchors(QTextBrowser* box) {
  QList<std::pair<QString, QString>> anchors;
  for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor())
        anchors.append({it.fragment().text(), it.fragment().charFormat().anchorHref()});
  return anchors;
}

TEST(FrmQTest, ButtonsDefaultAndCancelAnswersOfEachButtonSet) {
  struct Case {
    TDlgButtons btns;
    // 0 is the first button and 1 the last one shown, which is Cancel or, with dbYesNo, No. The
    // value 2 picks No in the set of three.
    int defaultBtn;
    TDlgInputType input;
    QStringList buttons;  // left to right
    QString defaultCaption;
    int enterResult;
    // Escape gives mrCancel even for a lone Close button; only dbYesNo, which has no way to
    // cancel, answers mrNo.
    int escapeResult;
  };
  const Case cases[] = {
      {dbYes, 0, ditNone, {"Close"}, "Close", mrOk, mrCancel},
      {dbYesCancel, 0, ditNone, {"Yes", "Cancel"}, "Yes", mrOk, mrCancel},
      {dbYesCancel, 1, ditNone, {"Yes", "Cancel"}, "Cancel", mrCancel, mrCancel},
      {dbYesNoCancel, 2, ditNone, {"Yes", "No", "Cancel"}, "No", mrNo, mrCancel},
      {dbYesNoCancel, 1, ditNone, {"Yes", "No", "Cancel"}, "Cancel", mrCancel, mrCancel},
      {dbYesNo, 0, ditNone, {"Yes", "No"}, "Yes", mrOk, mrNo},
      {dbYesNo, 1, ditNone, {"Yes", "No"}, "No", mrNo, mrNo},
      {dbYesCancel, 0, ditInput, {"OK", "Cancel"}, "OK", mrOk, mrCancel},
      {dbYes, 0, ditSelect, {"Close"}, "Close", mrOk, mrCancel},
  };
  for (const auto& c : cases) {
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
      // A fresh request is built for each key because Execute writes its results into it. The list
      // matters only to the ditSelect case.
      auto r = Request(c.btns, c.defaultBtn, c.input);
      r->SelectList = {"a", "b"};
      WhenModal([&](TfrmQ& dialog) {
        EXPECT_EQ(VisibleButtons(dialog), c.buttons) << c.btns << "/" << c.defaultBtn;
        EXPECT_EQ(dialog.DefaultButton()->text(), c.defaultCaption);
        EXPECT_TRUE(dialog.DefaultButton()->isDefault());
        EXPECT_EQ(dialog.windowTitle(), "Kestrelpad - Test");
        // Enter is sent to the default button itself and Escape to whatever has the focus, so the
        // test does not depend on the platform activating the window.
        QWidget* target =
            key == Qt::Key_Return ? static_cast<QWidget*>(dialog.DefaultButton()) : FocusOf(dialog);
        PressKey(target, key);
      });
      EXPECT_EQ(TfrmQ::Execute(r), key == Qt::Key_Return ? c.enterResult : c.escapeResult)
          << c.btns << "/" << c.defaultBtn << " key " << key;
    }
  }
}

TEST(FrmQTest, ButtonRowIsCentredWithCustomCaptions) {
  auto r = Request(dbYesNoCancel);
  r->Button1_text = "Print";
  r->Button2_text = "Skip";
  WhenModal([](TfrmQ& dialog) {
    EXPECT_EQ(VisibleButtons(dialog), (QStringList{"Print", "Skip", "Cancel"}));
    EXPECT_EQ(dialog.width(), 694);
    const int left = Button(dialog, "btnOk")->x();
    const int right = Button(dialog, "btnCancel")->geometry().right();
    // The right edge is the last pixel inside the button, which shifts the middle by half a pixel;
    // the tolerance absorbs that and rounding.
    EXPECT_NEAR((left + right) / 2.0, dialog.width() / 2.0, 2.0);
    // QRect::right() is x + width - 1, so a difference of 11 means 10 free pixels between the two
    // buttons.
    EXPECT_EQ(Button(dialog, "btnNo")->x() - Button(dialog, "btnOk")->geometry().right(), 11);
    test::SaveScreenshot(dialog, QStringLiteral("message-dialog-custom-buttons"));
    Button(dialog, "btnNo")->click();
  });
  EXPECT_EQ(TfrmQ::Execute(r), mrNo);
}

TEST(FrmQTest, SelectionSwitchesFromRadioButtonsToDropDownAbove11Items) {
  // 11 is the last count shown as radio buttons and 12 the first that gets the drop-down list.
  for (const int count : {11, 12}) {
    auto r = Request(dbYesCancel, 0, ditSelect);
    for (int i = 0; i < count; ++i) r->SelectList.append(QString("item %1").arg(i));
    // The field works both ways: it preselects item 3 here and holds the user's choice once
    // Execute returns.
    r->SelectResult = 3;
    WhenModal([count](TfrmQ& dialog) {
      auto* combo = dialog.findChild<QComboBox*>("cbSelect");
      const QList<QRadioButton*> radios = dialog.findChildren<QRadioButton*>();
      if (count <= 11) {
        // A failed ASSERT leaves only this lambda. The dialog is then still open, and WhenModal
        // cancels it so that Execute can return.
        ASSERT_EQ(combo, nullptr);
        ASSERT_EQ(radios.size(), 11);
        EXPECT_TRUE(radios[3]->isChecked());
        EXPECT_EQ(dialog.focusWidget(), radios[3]);
        radios[5]->setChecked(true);
      } else {
        ASSERT_NE(combo, nullptr);
        EXPECT_TRUE(radios.isEmpty());
        EXPECT_EQ(combo->currentIndex(), 3);
        combo->setCurrentIndex(7);
      }
      Button(dialog, "btnOk")->click();
    });
    EXPECT_EQ(TfrmQ::Execute(r), mrOk);
    EXPECT_EQ(r->SelectType, count <= 11 ? stRadioGroup : stComboBox);
    EXPECT_EQ(r->SelectResult, count <= 11 ? 5 : 7) << count;
  }

  // An invalid pre-selection selects the first item.
  auto r = Request(dbYesCancel, 0, ditSelect);
  r->SelectList = {"a", "b"};
  // 9 lies outside the two items, so the dialog starts on index 0 and OK returns that.
  r->SelectResult = 9;
  WhenModal([](TfrmQ& dialog) { Button(dialog, "btnOk")->click(); });
  TfrmQ::Execute(r);
  EXPECT_EQ(r->SelectResult, 0);
}

TEST(FrmQTest, MultiSelectionReturnsCheckedIndicesAscending) {
  auto r = Request(dbYesCancel, 0, ditSelectMulti);
  r->SelectList = {"a", "b", "c", "d"};
  // The list is both input and output and is passed by pointer, so it must outlive Execute. It is
  // unsorted on purpose: 3 and 1 start checked, the user adds 0 and clears 3, and the result is 0,
  // 1 in list order.
  QList<int> checked{3, 1};
  r->SelectResultList = &checked;
  WhenModal([](TfrmQ& dialog) {
    auto* list = dialog.findChild<QListWidget*>("clbSelect");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
    list->item(0)->setCheckState(Qt::Checked);
    list->item(3)->setCheckState(Qt::Unchecked);
    // The text is taken before OK is pressed, so it must follow the present check marks and not
    // the list in the request.
    EXPECT_EQ(dialog.ClipboardText(),
              "Kestrelpad - Test\r\nMain text\r\nQuestion?\r\n"
              "SELECT LIST:\r\na\r\nb\r\nc\r\nd\r\n\r\n"
              "SELECTED:\r\na\r\nb");
    Button(dialog, "btnOk")->click();
  });
  EXPECT_EQ(TfrmQ::Execute(r), mrOk);
  EXPECT_EQ(checked, (QList<int>{0, 1}));
}

TEST(FrmQTest, InputIsTrimmedUnlessAskedAndTakesTheGs1Separator) {
  for (const bool dontTrim : {false, true}) {
    auto r = Request(dbYesCancel, 0, ditInput);
    // For input dialogs Txt is the initial value of the edit line and later the value entered, not
    // a message text.
    r->Txt = "start";
    r->DontTrim = dontTrim;
    r->GS1InputMode = true;
    WhenModal([](TfrmQ& dialog) {
      auto* edit = dialog.findChild<QLineEdit*>("edTxt");
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(dialog.focusWidget(), edit);
      EXPECT_EQ(edit->text(), "start");
      edit->setText(" 01 ");
      // Ctrl+] inserts the character 0x1D at the cursor, which setText() has left at the end.
      PressKey(edit, Qt::Key_BracketRight, Qt::ControlModifier);
      EXPECT_EQ(edit->cursorPosition(), edit->text().size());
      edit->setText(edit->text() + "x ");
      PressKey(edit, Qt::Key_Return);
    });
    EXPECT_EQ(TfrmQ::Execute(r), mrOk);
    // The edit line holds " 01 \x1dx " when Enter is pressed. Trimming removes the outer spaces
    // only; the one before the separator stays. The escape ends before the x because x is not a
    // hex digit.
    EXPECT_EQ(r->Txt, dontTrim ? QString(" 01 \x1dx ") : QString("01 \x1dx"));
  }
}

TEST(FrmQTest, PasswordInputIsMaskedAndNeverCopied) {
  auto r = Request(dbYesCancel, 0, ditInput);
  r->Txt = "secret1";
  r->IsPassword = true;
  WhenModal([](TfrmQ& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>("edTxt");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    edit->setText("secret2");
    // The key goes to the edit line, yet the clipboard receives the dialog's summary. The text
    // line is left out of it because Txt holds the password here.
    PressKey(edit, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, "Kestrelpad - Test\r\nQuestion?");
    EXPECT_FALSE(copied.contains("secret"));
    Button(dialog, "btnOk")->click();
  });
  EXPECT_EQ(TfrmQ::Execute(r), mrOk);
  // Masking affects only display and copying; the caller still gets the plain value.
  EXPECT_EQ(r->Txt, "secret2");
}

TEST(FrmQTest, CopyButtonCopiesTheSelectionDialog) {
  auto r = Request(dbYesCancel, 0, ditSelect);
  r->SelectList = {"one", "two"};
  r->SelectResult = 1;
  // The lambda presses no answer button, so WhenModal cancels the dialog after the check.
  WhenModal([](TfrmQ& dialog) {
    dialog.findChild<QToolButton*>("btnCopyToClipboard")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Kestrelpad - Test\r\nMain text\r\nQuestion?\r\nSELECT LIST:\r\none\r\ntwo\r\n"
              "\r\nSELECTED:\r\ntwo");
  });
  TfrmQ::Execute(r);
}

TEST(FrmQTest, CountdownTicksOnTheDefaultButtonAndAnswers) {
  auto r = Request(dbYesNoCancel, 2);
  r->WTime = 3;
  WhenModal([](TfrmQ& dialog) {
    QPushButton* no = Button(dialog, "btnNo");
    EXPECT_EQ(dialog.CountdownButton(), no);
    EXPECT_TRUE(dialog.CountdownRunning());
    QStringList captions;
    for (int i = 0; i < 3; ++i) {
      // Each call stands for one second. With WTime 3 the captions run 2, 1, 0, and the third tick
      // presses the button.
      dialog.timerMainTimer();
      captions.append(no->text());
    }
    EXPECT_EQ(captions, (QStringList{"No (2)", "No (1)", "No (0)"}));
  });
  // WhenModal would cancel a dialog that is still open, so mrNo proves that the countdown itself
  // gave the answer.
  EXPECT_EQ(TfrmQ::Execute(r), mrNo);

  // The real timer: one second without activity answers with the default button.
  r = Request(dbYesCancel, 0);
  // No WhenModal here: nothing touches the dialog, and the test really waits for the timer.
  r->WTime = 1;
  EXPECT_EQ(TfrmQ::Execute(r), mrOk);
}

TEST(FrmQTest, UserActivityStopsTheCountdownUnlessAskedNotTo) {
  for (const bool dontStop : {false, true}) {
    auto r = Request(dbYesCancel, 0);
    r->WTime = 10;
    r->DontStopTimer = dontStop;
    WhenModal([dontStop](TfrmQ& dialog) {
      dialog.timerMainTimer();
      EXPECT_EQ(dialog.CountdownButton()->text(), "Yes (9)");
      // A window opening under the resting pointer is no activity.
      QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      // The event goes to the Cancel button while the countdown is on Yes, so activity is looked
      // for beyond the counting button.
      QApplication::sendEvent(Button(dialog, "btnCancel"), &enter);
      EXPECT_EQ(dialog.CountdownButton()->text(), "Yes (9)");
      QMouseEvent move(QEvent::MouseMove, QPointF(6, 6), QPointF(6, 6), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QApplication::sendEvent(Button(dialog, "btnCancel"), &move);
      // The number disappears in both runs. With DontStopTimer only the caption is reset and the
      // timer goes on, as the next check shows.
      EXPECT_EQ(dialog.CountdownButton()->text(), "Yes");
      EXPECT_EQ(dialog.CountdownRunning(), dontStop);
      PressKey(FocusOf(dialog), Qt::Key_Escape);
    });
    EXPECT_EQ(TfrmQ::Execute(r), mrCancel);
  }
}

// With true as the second argument of Execute the countdown moves away from the default button: to
// Cancel if there is one, otherwise to the other button of Yes and No. A dialog with one button
// has no alternative and so gets no countdown.
TEST(FrmQTest, CountdownNeverPressesADestroyingAnswer) {
  struct Case {
    TDlgButtons btns;
    int defaultBtn;
    const char* countdownButton;  // null: no countdown
    // For dbYes the mrCancel comes from the Escape key sent below, not from a countdown.
    int result;
  };
  const Case cases[] = {{dbYesCancel, 0, "btnCancel", mrCancel},
                        {dbYesNoCancel, 2, "btnCancel", mrCancel},
                        {dbYesNo, 0, "btnNo", mrNo},
                        {dbYesNo, 1, "btnOk", mrOk},
                        {dbYes, 0, nullptr, mrCancel}};
  for (const auto& c : cases) {
    auto r = Request(c.btns, c.defaultBtn);
    r->WTime = 2;
    WhenModal([&c](TfrmQ& dialog) {
      if (!c.countdownButton) {
        EXPECT_EQ(dialog.CountdownButton(), nullptr);
        EXPECT_FALSE(dialog.CountdownRunning());
        PressKey(FocusOf(dialog), Qt::Key_Escape);
        return;
      }
      ASSERT_EQ(dialog.CountdownButton(), Button(dialog, c.countdownButton));
      EXPECT_NE(dialog.CountdownButton(), dialog.DefaultButton());
      dialog.timerMainTimer();
      EXPECT_TRUE(dialog.CountdownButton()->text().endsWith(" (1)"));
      // WTime is 2, so the first tick shows (1) and this second one answers.
      dialog.timerMainTimer();
    });
    EXPECT_EQ(TfrmQ::Execute(r, true), c.result) << c.btns << "/" << c.defaultBtn;
  }
}

TEST(FrmQTest, ModelessDialogAnswersItsCallbackOnceAndFreesTheRequest) {
  struct Case {
    TDlgButtons btns;
    int expected;
  };
  for (const Case c : {Case{dbYesCancel, mrCancel}, Case{dbYesNo, mrNo}}) {
    int calls = 0, button = -1;
    TObjectsReferenceList objects{nullptr};
    TObjectsReferenceList* handedBack = nullptr;
    // Serves as a probe for the lifetime of the request: the QEvent closure keeps a copy, so the
    // weak pointer expires only when the request and its closure are destroyed.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> alive = token;
    auto r = Request(c.btns);
    r->ObjectsReferenceList = &objects;
    r->QEvent = [token](const QString&) {};
    r->QCallbackProc = [&](int btn, const QString& txt, int index, TObjectsReferenceList* list) {
      ++calls;
      button = btn;
      handedBack = list;
      EXPECT_EQ(txt, "Main text");
      EXPECT_EQ(index, -1);
    };
    // Drops the test's own reference, leaving the closure in the request as the owner.
    token.reset();

    EXPECT_EQ(TfrmQ::Execute(r), mrNone);
    EXPECT_EQ(r, nullptr);  // the window holds the request now
    QPointer<TfrmQ> dialog = OpenModelessDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isModal());
    dialog->close();  // the window's close box
    // A closed window lives on until its deferred deletion, so a second close is possible and must
    // not call the callback again.
    if (dialog) dialog->close();
    EXPECT_EQ(calls, 1);
    // Closing the window counts as the same answer as Escape: mrCancel, or mrNo where there is no
    // Cancel button.
    EXPECT_EQ(button, c.expected);
    EXPECT_EQ(handedBack, &objects);
    // Runs the pending deletion of the window, which also frees the request it holds. The two
    // checks below depend on this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(alive.expired());
  }
}

TEST(FrmQTest, ModelessInputAndSelectionCallbacks) {
  QString value;
  int inputButton = -1;
  auto r = Request(dbYesCancel, 0, ditInput);
  r->Txt = "  typed  ";
  r->InputCallbackProc = [&](int btn, const QString& val) {
    inputButton = btn;
    value = val;
  };
  TfrmQ::Execute(r);
  ASSERT_NE(OpenModelessDialog(), nullptr);
  Button(*OpenModelessDialog(), "btnOk")->click();
  EXPECT_EQ(inputButton, mrOk);
  // The callback receives the trimmed value, as a modal dialog would return it in Txt.
  EXPECT_EQ(value, "typed");

  int selected = -1, selectButton = -1;
  r = Request(dbYesCancel, 0, ditSelect);
  r->SelectList = {"a", "b", "c"};
  r->SelectResult = 2;
  r->WTime = 1;
  r->SelectCallbackProc = [&](int btn, int index) {
    selectButton = btn;
    selected = index;
  };
  TfrmQ::Execute(r);
  // The first dialog may still await deletion, but it is hidden, and OpenModelessDialog skips
  // hidden windows.
  ASSERT_NE(OpenModelessDialog(), nullptr);
  // WTime is 1, so a single tick presses the default button and hands over the preselected index 2
  // unchanged.
  OpenModelessDialog()->timerMainTimer();  // the countdown runs out
  EXPECT_EQ(selectButton, mrOk);
  EXPECT_EQ(selected, 2);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(FrmQTest, LongTextsAreCutToThreeFifthsOfTheScreenAndScroll) {
  auto r = Request(dbYes);
  QStringList lines;
  for (int i = 0; i < 300; ++i) lines.append(QString("line %1").arg(i));
  r->Txt = lines.join("\r\n");
  r->Quest = "Short question?";
  r->WTime = 30;
  WhenModal([](TfrmQ& dialog) {
    const QRect screen = dialog.screen()->availableGeometry();
    auto* text = dialog.findChild<QTextBrowser*>("memoTxt");
    auto* quest = dialog.findChild<QTextBrowser*>("memoQuest");
    // On a screen with 1000 usable pixels the box may be at most 600 high. The next check asks for
    // more than 500, so a box that was cut far too short fails as well.
    EXPECT_LE(text->height(), screen.height() * 3 / 5);
    EXPECT_GT(text->height(), screen.height() / 2);
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The short question keeps its line beside the long text.
    EXPECT_GE(quest->height(), quest->fontMetrics().height());
    EXPECT_EQ(quest->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_LE(dialog.frameGeometry().bottom(), screen.bottom());
    EXPECT_EQ(text->verticalScrollBar()->value(), 0);  // shown from its first line
    // Filling and laying out the text must not count as activity; only the scrolling below may
    // stop the countdown.
    EXPECT_TRUE(dialog.CountdownRunning());
    text->verticalScrollBar()->setValue(20);  // the user scrolls
    EXPECT_FALSE(dialog.CountdownRunning());
  });
  TfrmQ::Execute(r);
}

TEST(FrmQTest, IconFollowsTheMessageKind) {
  struct Case {
    TDlgType type;
    // Matters only for dtAuto, where the buttons choose the icon: Yes and Cancel give the question
    // mark, Yes and No the information sign.
    TDlgButtons btns;
    QStyle::StandardPixmap icon;
  };
  const Case cases[] = {{dtInfo, dbYes, QStyle::SP_MessageBoxInformation},
                        {dtError, dbYes, QStyle::SP_MessageBoxCritical},
                        {dtFace_Sad, dbYes, QStyle::SP_MessageBoxWarning},
                        {dtAuto, dbYesCancel, QStyle::SP_MessageBoxQuestion},
                        {dtAuto, dbYesNo, QStyle::SP_MessageBoxInformation}};
  for (const auto& c : cases) {
    auto r = Request(c.btns);
    r->DlgType = c.type;
    WhenModal([&c](TfrmQ& dialog) {
      auto* icon = dialog.findChild<QLabel*>("imgIcon");
      ASSERT_NE(icon, nullptr);
      // Two pixmaps cannot be compared directly, so both are turned into images, rendered at the
      // same 36 by 36 size.
      EXPECT_EQ(icon->pixmap().toImage(),
                dialog.style()->standardIcon(c.icon).pixmap(36, 36).toImage())
          << c.type;
    });
    TfrmQ::Execute(r);
  }
  auto r = Request(dbYes);
  r->DlgType = dtNoIcon;
  WhenModal([](TfrmQ& dialog) { EXPECT_EQ(dialog.findChild<QLabel*>("imgIcon"), nullptr); });
  TfrmQ::Execute(r);
}

// Collects the addresses the desktop was asked to open.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public Q_SLOTS:
  // QDesktopServices calls this slot by its name, so it needs the meta-object code from the moc
  // file included at the end, and renaming it means changing the string in SetUp too.
  void Open(const QUrl& url) { opened.append(url); }
};

// Redirects opened addresses to the catcher, so no browser or mail program starts. The schemes
// that must be refused are registered as well; otherwise a wrongly opened file: address would go
// unnoticed.
class FrmQLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
  }
  void TearDown() override {
    // The handlers apply to the whole process and point to the catcher, which is destroyed with
    // the fixture.
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
  }
  static constexpr const char* kSchemes[] = {"http", "https", "mailto", "file", "javascript"};
  TUrlCatcher catcher;
};

TEST_F(FrmQLinkTest, QEventLinksCallBackAndOnlyWebAddressesOpen) {
  QStringList events;
  auto r = Request(dbYes);
  r->Txt = "Retry with DoQEvent:retry or read https://example.com/help.";
  r->Quest = "Write to mailto:support@example.com, not file:///etc/passwd or DoQEvent:no";
  r->QEvent = [&](const QString& link) { events.append(link); };
  WhenModal([](TfrmQ& dialog) {
    for (const char* name : {"memoTxt", "memoQuest"}) {
      auto* box = dialog.findChild<QTextBrowser*>(name);
      // Emitting the signal for every anchor found stands in for mouse clicks, so no positions in
      // the text are needed.
      for (const auto& [text, href] : Anchors(box)) Q_EMIT box->anchorClicked(QUrl(href));
    }
  });
  TfrmQ::Execute(r);
  // The question box never calls the link handler; file: and DoQEvent: addresses never open.
  EXPECT_EQ(events, QStringList{"DoQEvent:retry"});
  // The text box yields the web address and the question box the mail address, without the full
  // stop and comma that follow them in the text.
  EXPECT_EQ(catcher.opened,
            (QList<QUrl>{QUrl("https://example.com/help"), QUrl("mailto:support@example.com")}));
}

TEST_F(FrmQLinkTest, LinkLabelUnderstandsOnlyLinkMarkup) {
  QStringList events;
  auto r = Request(dbYes);
  r->UseLinkLabelInsteadOfMemoForTheText = true;
  r->Txt = "Open <a href=\"DoQEvent:open\">the folder</a> or <a>https://example.com</a> <b>x</b>";
  r->QEvent = [&](const QString& link) { events.append(link); };
  WhenModal([](TfrmQ& dialog) {
    auto* label = dialog.findChild<QLabel*>("lblTxt");
    ASSERT_NE(label, nullptr);
    // Markup other than links is escaped and appears as typed, so a message cannot bring in
    // formatting of its own.
    EXPECT_TRUE(label->text().contains("&lt;b&gt;x&lt;/b&gt;"));
    EXPECT_EQ(dialog.findChild<QTextBrowser*>("memoTxt"), nullptr);
    // The label's hrefs are indices into the collected links: 0 is the DoQEvent address, and 1 the
    // second anchor, which has no href and uses its text as the address.
    Q_EMIT label->linkActivated("0");
    Q_EMIT label->linkActivated("1");
  });
  TfrmQ::Execute(r);
  EXPECT_EQ(events, QStringList{"DoQEvent:open"});
  EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl("https://example.com")});
}

}  // namespace
}  // namespace kp

#include "FrmQTest.moc"

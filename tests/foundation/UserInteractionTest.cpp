/*
 * Checks the question functions without showing a window. They describe a question in a TQRecord
 * and hand it to the current interaction object, whose answer comes back as a button and through
 * changes to the record. Some tests rely on the headless rules for choosing a button, another
 * installs a recorder to see what was asked.
 */
#include "foundation/UserInteraction.h"
#include "support/TestCoreObjects.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

// Records the request and answers with a fixed button.
class RecordingInteraction : public THeadlessUserInteraction {
 public:
  int answer = mrOk;
  TQRecord seen;
  // The fields are copied before the record is changed, so seen holds the request and not the
  // answer. Writing to Txt or SelectResult is how typed text and a chosen item get back to the
  // caller.
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    seen.Title = record->Title;
    seen.Txt = record->Txt;
    seen.DlgType = record->DlgType;
    seen.SelectList = record->SelectList;
    if (record->DlgInputType == ditInput) record->Txt = "typed";
    if (record->DlgInputType == ditSelect) record->SelectResult = 1;
    return answer;
  }
};

class UserInteractionTest : public ::testing::Test {
 protected:
  // The program title outlives the fixture and would otherwise end up in the captions of later
  // tests.
  void TearDown() override { SetProgramTitle({}); }

  test::TTestCoreObjects objects;
};

TEST_F(UserInteractionTest, HeadlessAnswersWithTheDefaultButton) {
  struct Case {
    TDlgButtons btns;
    int defaultBtn;
    int expected;
  };
  // The default is a position counted from 0, and Cancel comes before No: with three buttons, 1 is
  // mrCancel and 2 is mrNo. Yes answers mrOk.
  const Case cases[] = {{dbYes, 0, mrOk},         {dbYesCancel, 1, mrCancel},
                        {dbYesNoCancel, 2, mrNo}, {dbYesNoCancel, 1, mrCancel},
                        {dbYesNo, 1, mrNo},       {dbYesNo, 0, mrOk}};
  for (const auto& c : cases)
    EXPECT_EQ(ShowQuestion("c", "t", "", c.btns, 0, c.defaultBtn), c.expected);

  QString value = " kept ";
  EXPECT_EQ(ShowInputQuestion("c", value), mrOk);
  EXPECT_EQ(value, "kept");
  int index = 5;
  ShowSelectQuestion("c", "q", {"a", "b"}, index);
  EXPECT_EQ(index, 0);  // an invalid pre-selection falls back to the first item
}

TEST_F(UserInteractionTest, HeadlessNeverAnswersADestroyingDefault) {
  struct Case {
    TDlgButtons btns;
    int defaultBtn;
    int expected;
  };
  // When the default would destroy something, Cancel is chosen if there is one, otherwise No. A
  // lone Yes leaves no alternative and still answers mrOk.
  const Case cases[] = {{dbYesCancel, 0, mrCancel},
                        {dbYesNo, 0, mrNo},
                        {dbYesNoCancel, 2, mrCancel},
                        {dbYes, 0, mrOk}};
  for (const auto& c : cases) {
    auto r = std::make_unique<TQRecord>();
    r->Btns = c.btns;
    r->DefaultBtn = c.defaultBtn;
    r->DefaultAnswerDestroys = true;
    EXPECT_EQ(UserInteraction().ExecuteQuestion(r), c.expected);
  }
}

TEST_F(UserInteractionTest, ModelessCallsTheCallbackOnce) {
  int calls = 0, button = -1;
  // Passing a callback makes the call return mrNone; the button, here No at position 1, arrives
  // through the callback. The counter is read right afterwards, so the callback has to run before
  // ShowQuestion returns.
  const int result = ShowQuestion("c", "t", "", dbYesNo, 0, 1, dtAuto, {},
                                  [&](int btn, const QString&, int, TObjectsReferenceList*) {
                                    ++calls;
                                    button = btn;
                                  });
  EXPECT_EQ(result, mrNone);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(button, mrNo);
}

TEST_F(UserInteractionTest, CaptionsAndResultsReachTheImplementation) {
  auto owned = std::make_unique<RecordingInteraction>();
  // Ownership moves to objects, so this pointer is good only while objects keeps the recorder.
  RecordingInteraction* impl = owned.get();
  objects.UserInteraction(std::move(owned));

  ShowQuestion("Caption", "t");
  EXPECT_EQ(impl->seen.Title, "Caption");
  SetProgramTitle("Kestrelpad");
  ShowQuestion("Caption", "t");
  EXPECT_EQ(impl->seen.Title, "Kestrelpad - Caption");
  ShowQuestion("", "t");
  EXPECT_EQ(impl->seen.Title, "Kestrelpad");

  TResult r;
  r.ErrS = "failed";
  r.ErrMsgType = dtError;
  ShowResultQuestion("c", r);
  EXPECT_EQ(impl->seen.Txt, "failed");
  EXPECT_EQ(impl->seen.DlgType, dtError);
  // With no message type set, the dialog falls back to information, although the error text is
  // still there.
  r.ErrMsgType = 0;
  ShowResultQuestion("c", r);
  EXPECT_EQ(impl->seen.DlgType, dtInfo);

  QString value;
  ShowInputQuestion("c", value);
  EXPECT_EQ(value, "typed");
  int index = -1;
  // The text is split at "\n" alone, so "one" keeps its "\r", and the final line break adds no
  // empty item. The index 1 comes from the recorder.
  ShowSelectQuestionFromText("c", "q", "one\r\ntwo\n", index);
  EXPECT_EQ(impl->seen.SelectList, QStringList({"one\r", "two"}));
  EXPECT_EQ(index, 1);
}

}  // namespace
}  // namespace kp

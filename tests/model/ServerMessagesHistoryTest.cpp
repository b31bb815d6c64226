/*
 * Checks which server messages count as new, how the last message of each type is remembered and
 * filed, and how usages are recorded. A message passes from IsNewMessage to Remember, which keeps
 * it in the slot of its type; the file holds only a brief form without the texts. Usages go
 * through RegisterUsage into a store that outlives a single test, and TakeUsages returns and
 * empties it. The usage tests therefore drain the store before they start.
 */
#include "SettingsTestSupport.h"

#include "model/settings/ServerMessagesHistory.h"
#include "model/settings/UsageInfo.h"

namespace kp {
namespace {

// Sets just the parts that decide whether a message is valid and new. Leaving out the link makes
// an mtLeaveReview message invalid, which some cases use on purpose.
TServerMessage Message(TMessageType type, int number, QString text, QString link = {}) {
  TServerMessage message;
  message.MessageType = type;
  message.Number = number;
  message.Text = std::move(text);
  message.Link = std::move(link);
  return message;
}

class ServerMessagesHistoryTest : public SettingsTest {};

TEST_F(ServerMessagesHistoryTest, OnlyValidAndHigherNumberedMessagesAreNew) {
  TServerMessagesHistory& history = settings->ServerMessagesHistory;
  // An empty slot answers with number -1, so even a message numbered 0 is new.
  EXPECT_EQ(history.GetMessage(mtRegular).Number, -1);
  EXPECT_EQ(history.GetMessage(mtLeaveReview).Number, -1);
  EXPECT_TRUE(history.IsNewMessage(Message(mtRegular, 0, "Hello")));

  struct Case {
    TServerMessage message;
    bool isNew;
  };
  // The regular slot now stands at 4 while the review slot is still empty. A number must be
  // strictly higher, so 4 again is not new, and 9 does not help a message whose text is blank.
  history.Remember(Message(mtRegular, 4, "Spring sale"));
  const Case cases[] = {
      {Message(mtRegular, 5, "Summer sale"), true},
      {Message(mtRegular, 4, "Again"), false},
      {Message(mtRegular, 9, "   "), false},          // a blank text is invalid
      {Message(mtLeaveReview, 1, "Rate us"), false},  // a review request needs a link
      {Message(mtLeaveReview, 1, "Rate us", "https://reviews.example/kp"), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(history.IsNewMessage(c.message), c.isNew)
        << c.message.ToJSONText(false).toStdString();

  history.Remember(Message(mtLeaveReview, 3, "Rate us"));  // invalid: ignored
  EXPECT_EQ(history.GetMessage(mtLeaveReview).Number, -1);
  // Replaces number 4 in the regular slot; the review slot is not affected.
  history.Remember(Message(mtRegular, 5, "Summer sale"));
  EXPECT_EQ(history.GetMessage(mtRegular).Text, "Summer sale");
  EXPECT_EQ(history.GetMessage(mtLeaveReview).Number, -1);

  // The history is a reference into the settings, so clearing them empties the history seen here.
  settings->Clear();
  EXPECT_EQ(history.GetMessage(mtRegular).Number, -1);
}

TEST_F(ServerMessagesHistoryTest, FileKeepsTheBriefFormOfEachSlot) {
  TServerMessagesHistory& history = settings->ServerMessagesHistory;
  TServerMessage message = Message(mtRegular, 7, "New templates", "https://example.test/n");
  message.Header = "News";
  message.ShowAtExit = true;
  message.AskedResult = arRemindLater;
  history.Remember(message);
  ASSERT_EQ(history.SaveToFile(), "");
  EXPECT_EQ(history.GetFileName(), DataPath("Local user settings/server_messages_history.json"));
  // The keys are the numbers of the message types, and flags are written as 0 or 1. The empty slot
  // "0" is written too, with type 1 and number -1, so "type" does not always match the key.
  EXPECT_EQ(ReadBytes(history.GetFileName()),
            "\xEF\xBB\xBF{\"0\":{\"type\":1,\"number\":-1,\"showAtExit\":0,\"askedResult\":0},"
            "\"1\":{\"type\":1,\"number\":7,\"showAtExit\":1,\"askedResult\":2}}\r\n");

  TServerMessagesHistory reread;
  ASSERT_EQ(reread.LoadFromFile(), "");
  const TServerMessage& regular = reread.GetMessage(mtRegular);
  EXPECT_EQ(regular.Number, 7);
  EXPECT_TRUE(regular.ShowAtExit);
  EXPECT_EQ(regular.AskedResult, arRemindLater);
  EXPECT_EQ(regular.Text, "");  // texts are not kept
  EXPECT_EQ(reread.GetMessage(mtLeaveReview).Number, -1);
}

TEST_F(ServerMessagesHistoryTest, ReadingFailures) {
  TServerMessagesHistory history;
  history.Remember(Message(mtRegular, 2, "x"));
  // Slot "1" is well formed, yet the bad slot "0" spoils the whole read: the regular number ends
  // as -1, neither the new 3 nor the earlier 2.
  EXPECT_EQ(history.FromJSONText(R"({"0":"text","1":{"type":1,"number":3}})"),
            "Error reading ServerMessagesHistory: A remembered message is not an object.");
  EXPECT_EQ(history.GetMessage(mtRegular).Number, -1);  // cleared, not read
  EXPECT_EQ(history.FromJSONText("[]"), "Error reading ServerMessagesHistory: Error parsing JSON");

  // No history file was saved in this test, so both loads below fail. The flag decides only
  // whether the failure is logged, not whether it is returned.
  settings->UserSettings.FirstRun = false;
  {
    // The inner block ends this log before the second one starts with a file of its own.
    ScopedLog log(DataPath("log.log"));
    EXPECT_FALSE(history.LoadFromFile().isEmpty());
    EXPECT_TRUE(log.Text().contains("ERROR  Error to load ServerMessagesHistory: "));
  }
  settings->UserSettings.FirstRun = true;
  ScopedLog log(DataPath("log2.log"));
  EXPECT_FALSE(history.LoadFromFile().isEmpty());
  EXPECT_FALSE(log.Text().contains("ServerMessagesHistory"));
}

TEST_F(ServerMessagesHistoryTest, MessageFromTheService) {
  struct Case {
    const char* json;
    TMessageType type;
    bool atExit;
    TAskedResult asked;
  };
  // Flags are read from true, "1" and "0", while "yes" counts as false. Type 5 and asked result 9
  // lie outside their enumerations and become mtLeaveReview and arNone, as does a missing type or
  // result.
  const Case cases[] = {
      {R"({"type":1,"showAtExit":"1","askedResult":3})", mtRegular, true, arDontAskAgain},
      {R"({"type":0,"showAtExit":true})", mtLeaveReview, true, arNone},
      {R"({"type":5,"showAtExit":"0","askedResult":9})", mtLeaveReview, false, arNone},
      {R"({"showAtExit":"yes"})", mtLeaveReview, false, arNone},
  };
  for (const Case& c : cases) {
    TServerMessage message;
    ASSERT_EQ(message.FromJSONText(c.json), "") << c.json;
    EXPECT_EQ(message.MessageType, c.type) << c.json;
    EXPECT_EQ(message.ShowAtExit, c.atExit) << c.json;
    EXPECT_EQ(message.AskedResult, c.asked) << c.json;
    EXPECT_EQ(message.Number, -1) << c.json;
  }

  TServerMessage full;
  ASSERT_EQ(full.FromJSONText(R"({"type":0,"number":12,"header":"Enjoying it?","text":"Tell us",
      "buttonCaption":"Review","link":"https://reviews.example/kp"})"),
            "");
  EXPECT_TRUE(full.IsValid());
  TServerMessage copy;
  copy.Assign(&full);
  // Comparing the full JSON form covers the header, text, caption and link as well, which the
  // brief form in the next check leaves out.
  EXPECT_EQ(copy.ToJSONText(false), full.ToJSONText(false));
  EXPECT_EQ(copy.ToJSONText(true), R"({"type":0,"number":12,"showAtExit":0,"askedResult":0})");
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Number, -1);
  // A failed read clears the message first, so the text read earlier is gone.
  EXPECT_EQ(full.FromJSONText("nope"), "Error reading ServerMessage: Error parsing JSON");
  EXPECT_EQ(full.Text, "");
}

TEST_F(ServerMessagesHistoryTest, UsagesRecordedWhenAllowed) {
  // Empties what earlier tests may have recorded; otherwise the count of 1 below would not hold.
  TakeUsages();
  // A stamp taken in local time would lie five hours before the lower bound and fail the check.
  const ScopedTimeZone zone("EST5");  // local time five hours behind UTC
  ScopedLog log(DataPath("log.log"));
  settings->UserSettings.SendUsageInfo = true;
  // One second of slack on either side allows for rounding when the times are encoded.
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
  RegisterUsage("printToPDF");
  settings->UserSettings.SendUsageInfo = false;
  // Sending is off by now, so this usage is not recorded, but the second argument forces it into
  // the log.
  RegisterUsage("exportExcel", true);
  const std::vector<TUsageInfo> usages = TakeUsages();
  ASSERT_EQ(usages.size(), 1u);
  EXPECT_EQ(usages[0].UsageType, "printToPDF");
  const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
  EXPECT_GE(usages[0].UsageDateTime, EncodeDateTime(before.date(), before.time()));
  EXPECT_LE(usages[0].UsageDateTime, EncodeDateTime(after.date(), after.time()));
  EXPECT_TRUE(RecordedUsages().empty());
  const QString text = log.Text();
  EXPECT_TRUE(text.contains("Feature used: exportExcel"));
  EXPECT_FALSE(text.contains("printToPDF"));  // logged only when forced or at debug level
}

TEST_F(ServerMessagesHistoryTest, UsagesKeptBetweenSendingsAreBounded) {
  TakeUsages();
  settings->UserSettings.SendUsageInfo = true;
  // Keys long enough to fill many of the store's blocks, the oldest of which are let go.
  const QString padding(100, QChar(0x00C4));
  const auto key = [&](std::size_t i) -> QString {
    return QStringLiteral("print::%1 ").arg(i) + padding;
  };
  // Registers one more than twice the limit, keys 0 to 2 * kMaxRecordedUsages, so the store has to
  // let old ones go.
  for (std::size_t i = 0; i <= 2 * kMaxRecordedUsages; ++i) RegisterUsage(key(i));
  const std::vector<TUsageInfo> usages = TakeUsages();
  // Only an upper bound is checked, as dropping whole blocks may leave fewer than the limit.
  EXPECT_LE(usages.size(), kMaxRecordedUsages);
  ASSERT_FALSE(usages.empty());
  EXPECT_NE(usages.front().UsageType, key(0));
  // The newest ones, whole and in order.
  const std::size_t first = 2 * kMaxRecordedUsages + 1 - usages.size();
  // If the limit were 10, keys 0 to 20 would be registered; with 8 left, first is 21 - 8 = 13, and
  // the run has to end at key 20 without a gap.
  for (std::size_t i = 0; i < usages.size(); ++i)
    ASSERT_EQ(usages[i].UsageType, key(first + i)) << i;
  EXPECT_TRUE(RecordedUsages().empty());
  // The store must still accept entries after blocks were dropped and the rest was taken.
  // RecordedUsages only looks, so it can be called twice.
  RegisterUsage(QStringLiteral("after"));
  ASSERT_EQ(RecordedUsages().size(), 1u);
  EXPECT_EQ(RecordedUsages().front().UsageType, QStringLiteral("after"));
  // Leaves the shared store empty for whichever test comes next.
  TakeUsages();
}

}  // namespace
}  // namespace kp

/*
 * Problem codes are put in a list, which is then asked for the worst severity, for matching
 * entries and for a text to show. A code alone fixes the group, severity and message of its entry,
 * so the tests add bare numbers and check what the list derives from them. Group, severity and
 * code act as filters, with wildcard values that let everything through. The expected texts come
 * from the same language table by key, so the tests hold whatever the wording of most messages.
 */
#include "PrintTestSupport.h"

#include "foundation/LangConst.h"
#include "print/settings/ErrorUnitStorage.h"

namespace kp {

namespace {

QString Msg(const char* key) { return GetLangConst(QString::fromLatin1(key)); }

TEST(ErrorUnitStorageTest, ACodeIsStoredOnceAndRemovedByIndex) {
  TErrorUnitStorage list;
  list.Add(1);
  list.Add(3);
  list.Add(3);
  EXPECT_EQ(list.Count(), 2);
  // Remove takes a code and returns the zero-based place it had: 3 stood after 1, so the answer is
  // 1. A code that is not there gives -1 and leaves the list alone.
  EXPECT_EQ(list.Remove(3), 1);
  EXPECT_EQ(list.Remove(3), -1);
  EXPECT_EQ(list.Count(), 1);
}

TEST(ErrorUnitStorageTest, SeverityByGroup) {
  struct Case {
    std::vector<std::uint8_t> codes;
    int group;
    TErrorUnitType severity;
    bool hasErrors;
  };
  // Code 4 is a warning in group 1 and code 0 an error in group 0. A group without entries gives
  // esetUnknown, while HasErrors looks at the whole list whatever the group: the first row has
  // only a warning in its group and still reports errors.
  const Case cases[] = {
      {{4, 0}, 1, esetWarning, true},
      {{4, 0}, 0, esetError, true},
      {{4, 0}, 3, esetUnknown, true},
      {{4, 5}, kAnyErrorGroup, esetWarning, false},
      {{5, 2}, kAnyErrorGroup, esetError, true},
      {{9}, 4, esetError, true},
  };
  for (const Case& c : cases) {
    TErrorUnitStorage list;
    for (std::uint8_t code : c.codes) list.Add(code);
    EXPECT_EQ(list.GetSeverity(c.group), c.severity) << c.group;
    EXPECT_EQ(list.HasErrors(), c.hasErrors) << c.group;
    EXPECT_TRUE(list.HasAny());
  }
  TErrorUnitStorage warnings;
  warnings.Add(4);
  warnings.Add(5);
  // Without an error the last warning is the most severe.
  EXPECT_EQ(warnings.FindMostSevere(kAnyErrorGroup)->Code, 5);
  // Code 5 is the entry of group 3. Code 4 is in the list too, but as a warning, so asking for it
  // as an error finds nothing.
  EXPECT_TRUE(warnings.Exists(kAnyErrorCode, 3, esetWarning));
  EXPECT_FALSE(warnings.Exists(4, kAnyErrorGroup, esetError));
}

TEST(ErrorUnitStorageTest, TextOfTheMatchingProblems) {
  TErrorUnitStorage list;
  list.Add(0);
  list.Add(1);
  list.Add(4);
  // The last argument picks the list style: 0 numbers the lines, 1 puts a dash before each. Code 4
  // is a warning and is left out by the severity filter.
  EXPECT_EQ(list.ToText(kAnyErrorGroup, esetError, 0),
            "1. " + Msg("cMsg116") + "\r\n2. " + Msg("cMsg115"));
  EXPECT_EQ(list.ToText(kAnyErrorGroup, esetError, 1),
            "- " + Msg("cMsg116") + "\r\n- " + Msg("cMsg115"));
  // One message stands alone; the line break inside the barcode warning stays.
  EXPECT_EQ(list.ToText(1, esetUnknown, 0), Msg("cMsg638").trimmed());
  EXPECT_TRUE(list.ToText(1, esetUnknown, 0).contains(QStringLiteral("\r\nFor reliable")));
  // No stored code belongs to group 3, which gives an empty text and no placeholder.
  EXPECT_EQ(list.ToText(3, esetUnknown, 0), QString());

  TErrorUnitStorage offPage;
  offPage.Add(2);
  offPage.Add(3);
  // Codes 2 and 3 share one message, and it appears twice: entries are told apart by code, not by
  // text. As a filter, esetUnknown lets every severity through.
  EXPECT_EQ(offPage.ToText(kAnyErrorGroup, esetUnknown, 1),
            "- " + Msg("cMsg111") + "\r\n- " + Msg("cMsg111"));
  EXPECT_EQ(offPage.GetMessageByCode(5), QString());
  // A code without a meaning of its own falls into group 4 with a general message.
  TErrorUnit unknown(7);
  EXPECT_EQ(unknown.GetGroup(), 4);
  EXPECT_EQ(unknown.GetMessage(), QStringLiteral("Unknown error."));
}

TEST(ErrorUnitStorageTest, AssignKeepsTheCreationTimes) {
  TErrorUnitStorage source;
  source.Add(5);
  source.Add(2);
  TErrorUnitStorage copy;
  copy.Add(0);
  // Assign replaces the content: the code 0 added before must be gone, which leaves two entries
  // and not three.
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Items(0).Code, 5);
  EXPECT_EQ(copy.Items(1).Code, 2);
  EXPECT_EQ(copy.Items(0).CreationTime, source.Items(0).CreationTime);
  // Two unset times would also be equal, so the time must be above zero for the comparison before
  // to mean something.
  EXPECT_GT(copy.Items(0).CreationTime, 0);
}

}  // namespace

}  // namespace kp

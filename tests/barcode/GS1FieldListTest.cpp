/*
 * Checks the reading and rewriting of GS1 element strings, which are chains of an application
 * identifier (AI) and its data. The AI table and its lengths come first, because parsing depends
 * on them: they tell where a field ends when no bracket or separator does. Parsing then fills a
 * TGS1FieldList, and the rebuild and conversion tests turn such text into bracket notation. The
 * last tests cover what a scanner puts around the data.
 */
#include "barcode/GS1FieldList.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

// A string and not a character, so that it can be joined with literals in the tables.
const QString GS(1, QChar(kGS1GroupSeparator));

// The fields as "(AI)data" one after the other.
std::string Describe(const TGS1FieldList& list) {
  std::string text;
  for (const TGS1Field& f : list.items)
    text += "(" + f.AI.toStdString() + ")" + f.data.toStdString();
  return text;
}

TEST(GS1FieldListTest, AITableHoldsTheKnownAIsWithTheirLengths) {
  const std::vector<QString>& table = GS1AITable();
  ASSERT_EQ(table.size(), 480u);
  int fixed = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(table[i - 1], table[i]);
    }
    for (size_t j = 0; j < table.size(); ++j) {
      if (i != j) {
        // No AI may be the beginning of another. That lets an AI be read from plain text without a
        // delimiter, since at most one entry can match.
        ASSERT_FALSE(table[j].startsWith(table[i])) << table[i].toStdString();
      }
    }
    // Whether an element has a fixed length is decided by the first two digits of its AI alone; -1
    // stands for a variable length.
    if (GetGS1ElementLength(table[i].left(2)) > 0) ++fixed;
  }
  EXPECT_EQ(fixed, 336);

  struct Case {
    const char* text;
    const char* ai;
    int length;
  };
  // The length includes the AI itself: 01 has 2 + 14 = 16 characters and 3103 has 4 + 6 = 10. It
  // is the nominal length and not what the text holds, so "00123" still gives 20.
  const Case cases[] = {{"0112345678901231", "01", 16},
                        {"00123", "00", 20},
                        {"10ABC", "10", -1},
                        {"17200101", "17", 8},
                        {"3103000123", "3103", 10},
                        {"8200http", "8200", -1},
                        {"99x", "99", -1}};
  for (const auto& c : cases) {
    const std::optional<TGS1Field> field = FindGS1AI(c.text);
    ASSERT_TRUE(field) << c.text;
    EXPECT_EQ(field->AI, c.ai) << c.text;
    EXPECT_EQ(field->AI_length, QString(c.ai).size()) << c.text;
    EXPECT_EQ(field->length, c.length) << c.text;
    // FindGS1AI only identifies the field; cutting out its data is left to the parser.
    EXPECT_TRUE(field->data.isEmpty());
  }
  EXPECT_FALSE(FindGS1AI("5ABC"));
  // Sharing the first two digits with a known AI such as 3103 is not enough.
  EXPECT_FALSE(FindGS1AI("3106"));
  EXPECT_EQ(GetGS1ElementLength("04"), 18);
  EXPECT_EQ(GetGS1ElementLength("41"), 16);
  EXPECT_EQ(GetGS1ElementLength("37"), -1);
}

TEST(GS1FieldListTest, ParsesTheThreeNotations) {
  struct Case {
    QString text;
    std::string expected;
  };
  // In plain text a fixed field ends by its length, so "10ABC" can follow the 16 characters of
  // field 01 directly. The variable field 10 runs on to the next separator, so 17 can follow it
  // only after a GS.
  const Case cases[] = {
      {"0112345678901231", "(01)12345678901231"},
      {"(01)12345678901231(10)ABC", "(01)12345678901231(10)ABC"},
      {"[01]12345678901231[10]ABC", "(01)12345678901231(10)ABC"},
      {"0112345678901231" + QString("10ABC"), "(01)12345678901231(10)ABC"},
      {"(10)ABC", "(10)ABC"},
      {"(10)ABC(17)200101", "(10)ABC(17)200101"},
      {"[10]ABC[17]200101", "(10)ABC(17)200101"},
      {"10ABC" + GS + "17200101", "(10)ABC(17)200101"},
      {GS + "10ABC" + GS, "(10)ABC"},  // outer separators are trimmed away
      {"  (01)12345678901231 ", "(01)12345678901231"},
      {"01123", "(01)123"},                  // a short fixed field takes what there is
      {"(10)A[B]C(21)X", "(10)A[B]C(21)X"},  // brackets of the other kind are data
      {"", ""},
  };
  for (const auto& c : cases) {
    TGS1FieldList list;
    // Starts with a text so that the test fails if a successful parse does not clear an earlier
    // error.
    QString error = "stale";
    ParseGS1String(c.text, list, error);
    EXPECT_TRUE(error.isEmpty()) << c.text.toStdString() << ": " << error.toStdString();
    EXPECT_EQ(Describe(list), c.expected) << c.text.toStdString();
  }

  TGS1FieldList list;
  QString error;
  ParseGS1String("0112345678901231", list, error);
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].AI_length, 2);
  EXPECT_EQ(list.items[0].length, 16);
}

TEST(GS1FieldListTest, ErrorsKeepTheFieldsParsedBeforeTheFault) {
  struct Case {
    QString text;
    const char* error;
    std::string parsed;
  };
  // Two separators in a row are an error, while the fields before them stay in the list. For an
  // unknown AI the notation matters: plain text keeps field 01 read before the fault, but with
  // brackets the list is empty.
  const Case cases[] = {
      {"10ABC" + GS + GS + "17200101", "Wrong GS1 string.", "(10)ABC"},
      {"5ABC", "Wrong GS1 string. No AI.", ""},
      {"(5)ABC", "Wrong GS1 string. No AI.", ""},
      {"(01)12345678901231(5)ABC", "Wrong GS1 string. No AI.", ""},
      {"0112345678901231" + QString("5X"), "Wrong GS1 string. No AI.", "(01)12345678901231"},
  };
  for (const auto& c : cases) {
    TGS1FieldList list;
    QString error;
    ParseGS1String(c.text, list, error);
    EXPECT_EQ(error, c.error) << c.text.toStdString();
    EXPECT_EQ(Describe(list), c.parsed) << c.text.toStdString();
  }
}

TEST(GS1FieldListTest, FieldByAI) {
  TGS1FieldList list;
  QString error;
  ParseGS1String("(01)12345678901231(10)ABC", list, error);
  const TGS1Field* batch = list.GetGS1FieldByAI("10");
  ASSERT_NE(batch, nullptr);
  EXPECT_EQ(batch->data, "ABC");
  EXPECT_EQ(list.GetGS1FieldByAI("99"), nullptr);
  // The whole AI has to match; "1" does not find field 10.
  EXPECT_EQ(list.GetGS1FieldByAI("1"), nullptr);
}

TEST(GS1FieldListTest, RebuildAndConversionToSquareBrackets) {
  QString text = "0112345678901231" + QString("10ABC") + GS + "17200101";
  QString error;
  // Works in place and takes plain text as input. The brackets now mark where fields begin, so the
  // separator after ABC disappears.
  RebuildGS1String(text, "(", ")", error);
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(text, "(01)12345678901231(10)ABC(17)200101");

  QString broken = "5ABC";
  RebuildGS1String(broken, "[", "]", error);
  EXPECT_EQ(error, "Wrong GS1 string. No AI.");
  // On an error the text stays as it was, so a caller can go on using it.
  EXPECT_EQ(broken, "5ABC");

  struct Case {
    QString text;
    int notation;
    QString expected;
  };
  // This conversion has no error argument: text that cannot be parsed, like "5ABC", and an unknown
  // notation, like 7, return the input unchanged.
  const Case cases[] = {
      {"(01)12345678901231(10)ABC", kAINotationRoundBrackets, "[01]12345678901231[10]ABC"},
      {"0112345678901231", kAINotationAsIs, "[01]12345678901231"},
      {"10ABC" + GS + "17200101", kAINotationAsIs, "[10]ABC[17]200101"},
      {"5ABC", kAINotationAsIs, "5ABC"},
      {"[01]12345678901231", kAINotationSquareBrackets, "[01]12345678901231"},
      {"(01)1", 7, "(01)1"},
      {"", kAINotationRoundBrackets, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvertGS1ToSquareBrackets(c.text, c.notation), c.expected) << c.text.toStdString();
}

TEST(GS1FieldListTest, RemoveSymbologyIdentifier) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // An identifier is exactly three characters at the start and is case-sensitive. "]c1" and "]E0"
  // are not in the recognised set and stay, "]C" is too short, and "]C1" alone leaves an empty
  // string.
  const Case cases[] = {{"]C10112345678901231", "0112345678901231"},
                        {"]c10112345678901231", "]c10112345678901231"},
                        {"]C1", ""},
                        {"]d2X", "X"},
                        {"]Q3X", "X"},
                        {"]e0X", "X"},
                        {"]E0X", "]E0X"},
                        {"]C", "]C"},
                        {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(RemoveSymbologyIdentifier(c.text), c.expected) << c.text;
}

// What a scanner sends around the data: a line break after it, the identifier before it, group
// separators inside GS1 data; without GS1 input only the blanks go.
TEST(GS1FieldListTest, ScannedBarcodeText) {
  struct Case {
    const char* scanned;
    bool gs1;
    const char* expected;
  };
  // Blanks go first, otherwise the leading space in the third case would hide the identifier. A
  // separator between fields has to survive, as the parser needs it to end field 10. An octal
  // escape takes at most three digits, so "\03510" is the separator followed by "10".
  const Case cases[] = {{"0112345678901231\r\n", false, "0112345678901231"},
                        {"]C10112345678901231", false, "]C10112345678901231"},
                        {" ]C10112345678901231\r\n", true, "0112345678901231"},
                        {"]C101123\03510AB\035", true, "01123\03510AB\035"},  // \035: GS
                        {"]c1X", true, "]c1X"},
                        {"]C1 \r\n", true, ""},
                        {"", true, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(ScannedBarcodeText(QString::fromLatin1(c.scanned), c.gs1), c.expected)
        << c.scanned << (c.gs1 ? " gs1" : "");
}

}  // namespace
}  // namespace kp

/*
 * Exercises the JSON helpers from single members up to whole texts: reading values, finding
 * members by name, converting string lists and parsing. A test usually parses a short literal with
 * Parse, calls a helper on it and compares the result; where a failure is expected, Message turns
 * the raised EJSONError into plain text for the comparison. Variables passed by reference start
 * with a telltale value, so that a reader which leaves them alone can be told from one that writes
 * zero or an empty text. The floating-point test replaces the shared format settings and has to
 * put them back.
 */
#include "foundation/FormatSettings.h"
#include "foundation/JsonHelpers.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

Json Parse(const char* text) { return Json::parse(text); }

// Catches EJSONError alone, so an unrelated exception type still fails the test. A call that
// returns normally gives "no error", which matches none of the expected texts.
std::string Message(const std::function<void()>& call) {
  try {
    call();
  } catch (const EJSONError& e) {
    return e.what();
  }
  return "no error";
}

TEST(JsonGetters, IntegersFromStringsAndNumbers) {
  // 99999999999 does not fit into 32 bits, so "big" and "big2" go through the 64-bit getter, once
  // as a string and once as a number.
  const Json o = Parse(R"({"s":"12","n":12,"f":"12.0","e":"","big":"99999999999",
                           "big2":99999999999,"h":"0x1F"})");
  EXPECT_EQ(GetJSONInt(o, "s", 0, false), 12);
  EXPECT_EQ(GetJSONInt(o, "n", 0, false), 12);
  // Hexadecimal text is accepted: 0x1F is 1 * 16 + 15 = 31.
  EXPECT_EQ(GetJSONInt(o, "h", 0, false), 31);
  EXPECT_EQ(Message([&] { GetJSONInt(o, "f", 0, false); }), "impossible to get f");
  // With true as the last argument the default, here 7, takes the place of the exception. "12.0"
  // counts as unreadable because it is not integer text, although its value is whole.
  EXPECT_EQ(GetJSONInt(o, "f", 7, true), 7);
  EXPECT_EQ(Message([&] { GetJSONInt(o, "e", 0, false); }), "impossible to get e");
  EXPECT_EQ(Message([&] { GetJSONInt(o, "missing", 0, false); }), "Error: missing missing");
  EXPECT_EQ(GetJSONInt(o, "missing", 5, true), 5);
  EXPECT_EQ(GetJSONInt64(o, "big", 0, false), 99999999999LL);
  EXPECT_EQ(GetJSONInt64(o, "big2", 0, false), 99999999999LL);

  int v = 3;
  // The in-place reader words an empty string differently from the getter above, which says
  // "impossible to get e" for the same member.
  EXPECT_EQ(Message([&] { ReadJSONInt(o, "e", v, false); }), "empty value e");
  EXPECT_EQ(Message([&] { ReadJSONInt(o, "f", v, false); }), "impossible to get f");
  ReadJSONInt(o, "f", v, true);
  ReadJSONInt(o, "missing", v, true);
  EXPECT_EQ(v, 3);  // untouched when nothing is read
  ReadJSONInt(o, "s", v, false);
  EXPECT_EQ(v, 12);
  qint64 v64 = 0;
  ReadJSONInt64(o, "big", v64, false);
  EXPECT_EQ(v64, 99999999999LL);
}

TEST(JsonGetters, FloatsBooleansAndTexts) {
  // A copy taken before the loop below replaces the settings; it is written back after the loop so
  // that later tests see the former separators.
  const TFormatSettings saved = FormatSettings();
  const Json o = Parse(R"({"abc":"abc","c":"1,5","t":"TRUE","one":"1","b":true,"no":"no",
                           "nul":"x\u0000\u0000","null":null,"e":""})");
  // "1,5" has to read as 1.5 under both settings, even when the comma is the thousand separator.
  // The start value 9 shows that "abc" really stores 0 and is not just skipped.
  for (QChar ds : {QChar(','), QChar('.')}) {
    TFormatSettings s;
    s.decimalSeparator = ds;
    s.thousandSeparator = ds == ',' ? '.' : ',';
    SetFormatSettings(s);
    double d = 9;
    ReadJSONDouble(o, "abc", d, false);
    EXPECT_EQ(d, 0);
    ReadJSONDouble(o, "c", d, false);
    EXPECT_DOUBLE_EQ(d, 1.5);
  }
  SetFormatSettings(saved);
  double d = 9;
  EXPECT_EQ(Message([&] { ReadJSONDouble(o, "e", d, false); }), "empty value e");
  for (const char* name : {"t", "one", "b"})
    EXPECT_TRUE(GetJSONBool(o, name, false, false)) << name;
  // The default is true here, so false can only come from the text "no" itself.
  EXPECT_FALSE(GetJSONBool(o, "no", true, false));
  bool b = false;
  ReadJSONBool(o, "t", b, false);
  EXPECT_TRUE(b);
  EXPECT_FLOAT_EQ(GetJSONSingle(o, "c", 0, false), 1.5f);

  // The two NUL characters after the "x" are dropped from the result.
  EXPECT_EQ(GetJSONStr(o, "nul", "", false), "x");
  EXPECT_EQ(GetJSONStr(o, "b", "", false), "true");
  // A member that is present but null reads as empty text; the default "d" is kept for members
  // that are absent.
  EXPECT_EQ(GetJSONStr(o, "null", "d", false), "");
  EXPECT_EQ(GetJSONStr(o, "missing", "d", true), "d");
  QString s = "keep";
  ReadJSONStr(o, "missing", s, true);
  EXPECT_EQ(s, "keep");
  EXPECT_EQ(Message([&] { ReadJSONStr(o, "missing", s, false); }), "Error: missing missing");
}

TEST(JsonSearch, FindsArraysOnlyWithinDepth) {
  // The outer "items" matches by name but is an object, so the arrays-only search goes on inside
  // it, through the array "deeper", to the array "Items" with two elements.
  const Json o = Parse(R"({"items":{"x":1,"deeper":[{"Items":[1,2]}]}})");
  const Json* found = FindJSONValueByName(o, "ITEMS", jnsArrays);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->size(), 2u);

  // A holding object n levels below the root.
  auto nested = [](int levels) {
    // With levels at 0 this object is itself the root; each pass of the loop wraps it in one more
    // "o".
    Json inner = {{"target", Json::array({1})}};
    for (int i = 0; i < levels; ++i) inner = Json{{"o", inner}};
    return inner;
  };
  // Twenty levels down is the last depth searched. The tree is a temporary, so the result is
  // compared with null and not used afterwards.
  EXPECT_NE(FindJSONValueByName(nested(20), "target", jnsArrays), nullptr);
  EXPECT_EQ(FindJSONValueByName(nested(21), "target", jnsArrays), nullptr);
}

TEST(JsonLookup, MembersOfATypeAndSearchesByName) {
  const Json o = Parse(R"({"o":{},"a":[],"s":"x","n":null,"Items":5,"deep":{"ITEMS":[1]}})");
  EXPECT_NE(JSONMember(o, "n"), nullptr);
  EXPECT_EQ(JSONMember(o, "N"), nullptr);  // exact key
  // Only objects have members: an array gives null even for a name that looks like an index.
  EXPECT_EQ(JSONMember(Parse("[1]"), "0"), nullptr);
  EXPECT_NE(JSONObjectMember(o, "o"), nullptr);
  EXPECT_EQ(JSONObjectMember(o, "a"), nullptr);
  EXPECT_NE(JSONArrayMember(o, "a"), nullptr);
  EXPECT_EQ(JSONArrayMember(o, "s"), nullptr);
  EXPECT_NE(JSONStringMember(o, "s"), nullptr);
  EXPECT_EQ(JSONStringMember(o, "n"), nullptr);

  // Letter case is ignored; the arrays-only search passes the number over.
  EXPECT_EQ(*FindJSONValueByName(o, "items", jnsAnyValue), 5);
  EXPECT_EQ(FindJSONValueByName(o, "items", jnsArrays)->size(), 1u);
}

// One row per member: what the typed and the text readings of the lenient readers make of it.
// -1 / "unread" means the value was left alone and the reader answered false.
TEST(JsonLookup, LenientReadersTypedAndThroughText) {
  // 2.7 separates the two integer readings: typed cuts it to 2, the text reading gives 27, its
  // digits without the point. 3e9 is too large for an int, so typed leaves it unread and text
  // gives 0.
  const Json o = Parse(R"({"t":true,"n":2.7,"z":0,"s":"12abc","e":"","nul":null,"big":3e9,
                           "x":"x"})");
  struct Case {
    const char* key;
    int typedBool;  // 0, 1, or -1 for unread
    int textBool;
    int typedInt;
    int textInt;
  };
  const Case cases[] = {
      {"t", 1, 1, -1, 0},   {"n", 1, 1, 2, 27}, {"z", 0, 0, 0, 0},
      {"s", 1, 1, 12, 12},  {"e", 0, 0, 0, 0},  {"nul", -1, 0, -1, 0},
      {"big", 1, 1, -1, 0}, {"x", 0, 0, -1, 0}, {"missing", -1, -1, -1, -1},
  };
  const auto readBool = [&](const char* key, TJSONValueRead read) {
    bool value = false;
    if (!LenientJSONBool(o, key, value, read)) return -1;
    return value ? 1 : 0;
  };
  const auto readInt = [&](const char* key, TJSONValueRead read) {
    // No member holds -1, so a value still at -1 afterwards was not written; the check below ties
    // that to the reader's answer.
    int value = -1;
    const bool wasRead = LenientJSONInt(o, key, value, read);
    EXPECT_EQ(wasRead, value != -1) << key;
    return value;
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readBool(c.key, jvrTyped), c.typedBool) << c.key;
    EXPECT_EQ(readBool(c.key, jvrText), c.textBool) << c.key;
    EXPECT_EQ(readInt(c.key, jvrTyped), c.typedInt) << c.key;
    EXPECT_EQ(readInt(c.key, jvrText), c.textInt) << c.key;
  }

  double d = -1;
  EXPECT_TRUE(LenientJSONDouble(o, "n", d, jvrTyped));
  EXPECT_DOUBLE_EQ(d, 2.7);
  // The typed reading refuses null and leaves d at 2.7; the text reading then accepts the same
  // member and writes 0.
  EXPECT_FALSE(LenientJSONDouble(o, "nul", d, jvrTyped));
  EXPECT_TRUE(LenientJSONDouble(o, "nul", d, jvrText));
  EXPECT_EQ(d, 0);

  const Json texts = Parse(R"({"pad":" a ","list":[" b ","",3],"one":"c"})");
  QString text = "keep";
  EXPECT_FALSE(LenientJSONText(texts, "missing", text));
  EXPECT_EQ(text, "keep");
  ASSERT_TRUE(LenientJSONText(texts, "pad", text));
  EXPECT_EQ(text, " a ");
  ASSERT_TRUE(LenientJSONText(texts, "pad", text, jtfTrimmed));
  EXPECT_EQ(text, "a");
  QStringList list{"old"};
  LenientJSONTrimmedList(texts, "missing", list);
  EXPECT_EQ(list, QStringList{"old"});
  LenientJSONTrimmedList(texts, "list", list);
  // Elements are trimmed, the empty one is left out and the number 3 becomes text.
  EXPECT_EQ(list, QStringList({"b", "3"}));
  LenientJSONTrimmedList(texts, "one", list);
  // A member that is not an array empties the list, whereas a missing one left "old" in place
  // above.
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(TrimmedListToJSON({" x ", " ", "y"}).dump(), R"(["x","y"])");
}

// The strict forms raise on what the lenient ones leave alone; text and exception as callers
// report them.
TEST(JsonLookup, StrictFormsRaise) {
  const Json o = Parse(R"({"s":"12abc","n":"7"})");
  int v = -1;
  EXPECT_FALSE(StrictJSONInt(o, "missing", v));
  EXPECT_TRUE(StrictJSONInt(o, "n", v));
  EXPECT_EQ(v, 7);
  try {
    StrictJSONInt(o, "s", v);
    // Reached only if the strict call returned without raising.
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12abc' is not a valid integer value");
  }
  // The failed read must not have overwritten the 7 of the successful one.
  EXPECT_EQ(v, 7);
  // The same text raises EJSONError here, not EConvertError; with true as the last argument the
  // reader answers false instead.
  EXPECT_EQ(Message([&] { ReadJSONInt(o, "s", v, false); }), "impossible to get s");
  EXPECT_FALSE(ReadJSONInt(o, "s", v, true));
  EXPECT_TRUE(ReadJSONInt(o, "n", v, true));
}

TEST(JsonArrays, StringListsRoundTrip) {
  Json o = Json::object();
  AddJSONStringArray(o, "list", {"a", "b c", "ä"});
  EXPECT_EQ(o.dump(), R"({"list":["a","b c","ä"]})");
  QStringList list{"old"};
  ReadJSONStringArray(o, "list", list);
  EXPECT_EQ(list, QStringList({"a", "b c", "ä"}));
  const Json s = Parse(R"({"list":"text"})");
  ReadJSONStringArray(s, "list", list);
  // The three entries of the earlier read must not survive when the member turns out to be a
  // string.
  EXPECT_TRUE(list.isEmpty());
}

TEST(JsonText, ParseErrorsAndKeyOrder) {
  Json v;
  QString error;
  EXPECT_FALSE(ParseJSONText("{not json", v, error));
  EXPECT_EQ(error, "Error parsing JSON");
  // A leading byte-order mark is skipped. 9007199254740993 is 2^53 + 1, which a double cannot
  // hold, so it comes back unchanged only if it is kept as an integer.
  ASSERT_TRUE(ParseJSONText(QString(QChar(0xFEFF)) + R"({"z":1,"a":9007199254740993})", v, error));
  EXPECT_EQ(v.dump(), R"({"z":1,"a":9007199254740993})");
  EXPECT_EQ(JSONReadingError("TUser", "Error: missing name"),
            "Error reading TUser: Error: missing name");
}

// The reason names where the parser stopped; text nesting beyond 512 levels is refused before
// it is parsed (a deep value would overrun the stack when copied), brackets in strings aside.
TEST(JsonText, ReasonsAndTheNestingLimit) {
  Json v;
  QString reason;
  EXPECT_FALSE(ParseJSONTextWithReason("{\n\"a\":", v, reason));
  EXPECT_TRUE(reason.startsWith("line 2, column ")) << reason.toStdString();
  EXPECT_TRUE(reason.contains("syntax error")) << reason.toStdString();

  const auto nested = [](int depth) -> QString {
    // The innermost value is the string "[[[", whose brackets must not add to the depth.
    return QString(depth, u'[') + QStringLiteral("\"[[[\"") + QString(depth, u']');
  };
  // The object and 511 arrays make exactly 512 levels, the deepest text accepted, as do the 512
  // bare arrays below.
  ASSERT_TRUE(ParseJSONTextWithReason(QStringLiteral("{\"a\":") + nested(511) + u'}', v, reason))
      << reason.toStdString();
  EXPECT_TRUE(ParseJSONTextWithReason(nested(512), v, reason)) << reason.toStdString();
  const QString deep = QStringLiteral("{\"a\":") + nested(200000) + QStringLiteral(",\"b\":1}");
  EXPECT_FALSE(ParseJSONTextWithReason(deep, v, reason));
  // The opening {"a": fills columns 1 to 5 and is level 1. The arrays start at column 6, so column
  // 517 holds the 512th of them, which is level 513.
  EXPECT_EQ(reason, "line 1, column 517: the text nests deeper than 512 levels");
}

// Any text is read in time linear in its length: keys after deeply nested values and objects of
// many members (which the library's own parser copies or searches again for every member read)
// finish, duplicate keys keep the place of the first and the value of the last, and text
// nesting beyond 50,000 levels is refused.
TEST(JsonText, DeepAndWideTextIsReadWhole) {
  Json v;
  QString error;
  constexpr int kDepth = 49999;  // and the arrays inside the innermost object
  QString deep;
  for (int i = 0; i < kDepth; ++i) deep += QStringLiteral("{\"a\":");
  deep += u'1';
  // Each closing step adds three members after "a", so every object ends up with four. The array
  // "b" of the innermost object lies at level 50,000, exactly the limit.
  for (int i = 0; i < kDepth; ++i) deep += QStringLiteral(",\"b\":[1,2],\"c\":2,\"d\":3}");
  ASSERT_TRUE(ParseJSONText(deep, v, error));
  int depth = 0;
  // Goes down by pointer, without copying or recursion, and stops at the number 1 inside the
  // innermost object.
  for (const Json* level = &v; level->is_object(); level = &(*level)["a"]) {
    ASSERT_EQ(level->size(), 4u);
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  // 49,999 + 2 = 50,001 levels, one more than is allowed.
  EXPECT_FALSE(ParseJSONText(QString(kDepth + 2, u'[') + QString(kDepth + 2, u']'), v, error));
  EXPECT_EQ(error, "Error parsing JSON");

  QString wide = QStringLiteral("{");
  constexpr int kMembers = 300000;
  for (int i = 0; i < kMembers; ++i) wide += QStringLiteral("\"k%1\":%1,").arg(i);
  // Repeats two keys at the far end of the text: the count must stay at 300,000, with "k0" still
  // first and "k7" still at index 7, both holding their new values.
  wide += QStringLiteral("\"k7\":\"last\",\"k0\":[true]}");
  ASSERT_TRUE(ParseJSONText(wide, v, error));
  ASSERT_EQ(v.size(), static_cast<size_t>(kMembers));
  EXPECT_EQ(v.begin().key(), "k0");
  EXPECT_EQ(v["k0"].dump(), "[true]");
  EXPECT_EQ(std::next(v.begin(), 7).value(), "last");
  EXPECT_EQ(std::prev(v.end()).key(), "k" + std::to_string(kMembers - 1));
  ASSERT_TRUE(ParseJSONText(R"({"x":1,"y":2,"x":3})", v, error));
  EXPECT_EQ(v.dump(), R"({"x":3,"y":2})");
}

}  // namespace
}  // namespace kp

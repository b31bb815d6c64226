#include "FormulaTestSupport.h"

namespace kp {
namespace {

using FormulaParserTest = FormulaTest;

TEST_F(FormulaParserTest, ValuesCallsAndOperands) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"'abc' + 'def'", "'abc' +('def')"},
      {"1 + 2 * 3", "1 +(2) *(3)"},
      {"-5", "-5"},
      {"-[Qty]", "-[Qty]"},
      {"- 5 + 1", "-5 +(1)"},
      {"-(-5)", "5"},
      // Length takes no parameters: the argument written is dropped.
      {"If([A] = Length([B]), 'x', 'y')", "_ If([A] =(_ Length()); 'x'; 'y')"},
      {"If([A]; true; false)", "_ If([A]; true; false)"},
      {"If([A], TRUE, False)", "_ If([A]; true; false)"},
      {"Left()", "_ Left(_)"},
      {"COPY ([Code], 3)", "_ Copy([Code]; 3)"},
      {"[A] Trim", "[A] Trim(_)"},
      {"[A] +", "[A] +(_)"},
      {"[A] Empty", "[A] Empty()"},
      {"[A] Empty ()", "[A] Empty()"},
      {"[A] /* note */", "[A] /* note */"},
      {"[A] + Length([B]) * 2", "[A] +(_ Length()) *(2)"},
      {"[A] <= 5 And ([B] <> 'x')", "[A] <=(5) And([B] <>('x'))"},
      // A known name ends at a blank: a number or a name after it is its operand.
      {"true And 0", "true And(0)"},
      {"[A] EndsWith Length() + 1", "[A] EndsWith(_ Length()) +(1)"},
      {"[A] Length + 1", "[A] Length() +(1)"},
      {"[A] Left 3", "[A] Left(3)"},
      {"Format('0', Round = 1)", "_ Format('0'; Round=1)"},
      // A name that begins with a Boolean literal is a name: the part holds no value.
      {"If(trueX=1, 2, 3)", "_ If(trueX=1; 2; 3)"},
      {"5 * (-2)", "5 *(-2)"},
      {"(5)", "_ (5)"},
      {".5", "0.5"},
      {"Format('0.00', decimalSeparator=\",\")", "_ Format('0.00'; decimalSeparator=',')"},
      {"#formula#[A]", "[A]"},
      {"   ", "_"},
      {"", "_"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(*Parsed(c.text)), c.expected) << c.text;
}

TEST_F(FormulaParserTest, ErrorsCarryTheirColumn) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"Foo(1)", "Wrong function name=\"Foo\" [Col#4]"},
      {"[A] Foo", "Wrong function name=\"Foo\" [Col#7]"},
      {"5 * -2", "Wrong function name=\"* -\" [Col#6]"},
      {"Left(1, 2)", "Wrong number of function arguments: 2 [Col#10]"},
      {"Copy(, 3)", "Wrong number of function arguments: 1 [Col#6]"},
      {"'abc", "Unclosed string=\"abc\" [Col#4]"},
      {"\"ab\\\"", "Unclosed string=\"ab\"\" [Col#5]"},
      {"[Abc", "Unclosed data field=\"Abc\" [Col#4]"},
      {"1 /* note", "Unclosed comment=\" note\" [Col#9]"},
      {"'\\u00G1'", "Wrong character code=\"\\u00G1\" [Col#2]"},
      {"'x' + Left(Foo(1))", "Wrong function name=\"Foo\" [Col#15]"},
      // A value after a value or a call has no operator to take it.
      {"'ab' Padding(4, '*-'3, 'l')", "Missing operator before=\"3, 'l')\" [Col#21]"},
      {"[A] # [B]", "Missing operator before=\"[B]\" [Col#7]"},
      {"1 true", "Missing operator before=\"true\" [Col#3]"},
      {"[A] Trim() 'x'", "Missing operator before=\"'x'\" [Col#12]"},
      {"[A] + 'x''y'", "Missing operator before=\"'y'\" [Col#10]"},
      // After the first ';' a ',' is an ordinary character.
      {"If(true; 'a', 'b')", "Missing operator before=\"'b')\" [Col#15]"},
      // A call read without its parentheses keeps the argument counts of its argument list.
      {"'a.b' Split,'\\\\.', 2)", "Wrong number of function arguments: 1 [Col#12]"},
      {"'123' Padding,2,'0','R')", "Wrong number of function arguments: 1 [Col#14]"},
      {"If([A], Padding, 2)", "Wrong number of function arguments: 1 [Col#16]"},
      {"[A] Padding", "Wrong number of function arguments: 1 [Col#11]"},
      {"Split(trueX=, 2)", "Wrong number of function arguments: 1 [Col#13]"},
      // Text that no call takes in is refused, not dropped.
      {"+(*", "Unclosed parenthesis=\"(*\" [Col#3]"},
      {"2 > (()", "Unclosed parenthesis=\"(()\" [Col#7]"},
      {"Copy([A], 3", "Unclosed parenthesis=\"([A], 3\" [Col#11]"},
      {"'abc' Left, 3)", "Separator outside a function call=\", 3)\" [Col#11]"},
      {"[A] + 'x', 2", "Separator outside a function call=\", 2\" [Col#10]"},
      {"[A] Trim) + 1", "Unmatched parenthesis=\") + 1\" [Col#9]"},
      // The canonical text separates arguments with ',', which a name cannot hold.
      {"Format('0'; a,b=1)", "Wrong argument name=\"a,b\" [Col#16]"},
  };
  for (const auto& c : cases) {
    auto formula = Parsed(c.text);
    EXPECT_EQ(formula->InitValueType, ptError) << c.text;
    EXPECT_EQ(formula->InitValue.toString(), c.expected) << c.text;
  }
  // Calls attached before the error stay in the formula; evaluation shows the error alone.
  auto formula = Parsed("[A] Trim() Foo");
  EXPECT_EQ(formula->Functions.size(), size_t{1});
  TDataRec record;
  EXPECT_EQ(formula->GetOutStr(&record), "Wrong function name=\"Foo\" [Col#14]");
  // A known name ends at a blank; an unknown one runs on to the next word.
  EXPECT_EQ(Parsed("[A] Trim Foo")->InitValue.toString(), "Wrong function name=\"Foo\" [Col#12]");
  EXPECT_EQ(Parsed("[A] Foo 5")->InitValue.toString(), "Wrong function name=\"Foo 5\" [Col#9]");
}

TEST_F(FormulaParserTest, ErrorsQuoteAShortPieceOfALongText) {
  const QString longText(1000000, u'a');
  const QString head(40, u'a');
  struct Case {
    QString text;
    QString expected;
  };
  const Case cases[] = {
      {u'\'' + longText, "Unclosed string=\"" + head + "...\" [Col#1000001]"},
      {longText, "Wrong function name=\"" + head + "...\" [Col#1000000]"},
      {"1 /*" + longText, "Unclosed comment=\"" + head + "...\" [Col#1000004]"},
      {"1 " + longText.left(50) + "(", "Wrong function name=\"" + head + "...\" [Col#53]"},
      {"1 '" + longText + "'", "Missing operator before=\"'" + head.left(39) + "...\" [Col#3]"},
      // Words and blanks that make no name: read once, not once per word.
      {QStringLiteral("a ").repeated(100000),
       "Wrong function name=\"" + QStringLiteral("a ").repeated(20) + "...\" [Col#199999]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Parsed(c.text)->InitValue.toString(), c.expected) << c.expected.toStdString();
}

TEST_F(FormulaParserTest, AtMostNinetyNineParts) {
  const auto nested = [](int depth) {
    QString text(depth, u'(');
    text += u'1';
    text += QString(depth, u')');
    return text;
  };
  // 98 groupings make 99 parts: the outermost formula and 98 arguments.
  auto deepest = Parsed(nested(98));
  ASSERT_NE(deepest->InitValueType, ptError) << deepest->InitValue.toString().toStdString();
  TDataRec record;
  EXPECT_EQ(deepest->GetOutStr(&record), "1");
  EXPECT_EQ(Parsed(nested(99))->InitValue.toString(),
            "Maximum number of function calls: 100 [Col#100]");
}

TEST_F(FormulaParserTest, EscapesWithAndWithoutTheFlag) {
  struct Case {
    const char* text;
    const char* withEscapes;
    const char* withoutEscapes;
  };
  const Case cases[] = {
      {"'a\\nb'", "a\nb", "a\\nb"},
      {"'a\\tb\\rc\\bd'", "a\tb\rc\bd", "a\\tb\\rc\\bd"},
      {"'\\u0041z'", "Az", "\\u0041z"},
      {"'it\\'s'", "it's", "it's"},
      {"\"say \\\"hi\\\"\"", "say \"hi\"", "say \"hi\""},
      {"'a\\\\b'", "a\\b", "a\\\\b"},
      {"'a\\xb'", "a\\xb", "a\\xb"},
      {"\"it's\"", "it's", "it's"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Parsed(c.text, true)->InitValue.toString(), c.withEscapes) << c.text;
    EXPECT_EQ(Parsed(c.text, false)->InitValue.toString(), c.withoutEscapes) << c.text;
  }
  EXPECT_EQ(Parsed("[a\\]b\\[c]")->InitValue.toString(), "a]b[c");
}

TEST_F(FormulaParserTest, ParseArgsFillsTheCallNode) {
  TFormulaFunc node;
  node.Definition = catalogue->Left;
  EXPECT_EQ(node.ParseArgs("3", true, true), "");
  ASSERT_EQ(node.Args.size(), size_t{1});
  EXPECT_EQ(node.Args[0]->ParentFunction, &node);
  EXPECT_EQ(node.Args[0]->InitValue.toDouble(), 3.0);

  // Without wrapping, the text's first call gives its entry and arguments.
  EXPECT_EQ(node.ParseArgs("Copy(2, 5)", false, true), "");
  EXPECT_EQ(node.Definition, catalogue->Copy);
  ASSERT_EQ(node.Args.size(), size_t{2});
  EXPECT_EQ(node.GetFuncStr(), "Copy(2, 5)");
  EXPECT_EQ(node.ParseArgs("1, 2, 3", true, true),
            "Wrong number of function arguments: 3 [Col#13]");
}

}  // namespace
}  // namespace kp

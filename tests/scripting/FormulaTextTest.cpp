/*
 * Checks that a formula's written text, read again, gives the same formula, and tests what rests
 * on that text: escaping, field listing, default arguments and the undo history. Most cases follow
 * one path: Parsed reads a text with escapes converted, GetFormulaStr writes the canonical text,
 * and a second pass through both must reproduce it. Where equal texts are not proof enough,
 * Describe compares the parsed structure or GetOutStr the computed result. The tests share the
 * fixture's formula catalogue and record, and its tear-down puts back the global separators that a
 * test may change.
 */
#include "FormulaTestSupport.h"

#include "scripting/formula/FormulaUndo.h"

#include <iterator>
#include <string_view>

namespace kp {
namespace {

using FormulaTextTest = FormulaTest;

// The written text need not equal the text that was read, so two things are checked: the first
// writing against a fixed expectation, and a second writing against the first. Once a text is
// canonical, further passes must leave it alone.
TEST_F(FormulaTextTest, WritesWhatReadsBack) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"[A]+5", "[A] + 5"},
      {"[A] * ([B] + 1)", "[A] * ([B] + 1)"},
      {"[A] * (-2)", "[A] * (-2)"},
      {"[A] Empty", "[A] Empty ()"},
      {"[A] Trim", "[A] Trim()"},
      {"[a] left(3)trim('L')", "[a] Left(3) Trim('L')"},
      {"If([A]; 'x'; 'y')", "If([A], 'x', 'y')"},
      {"AddPercent(10, '')", "AddPercent(10)"},
      {"Replace('a', 'b', '')", "Replace('a', 'b')"},
      {"Left()", "Left()"},
      {"(5)", "(5)"},
      {"-5", "-5"},
      {"- 5 + 1", "-5 + 1"},
      {"-[Qty]", "-[Qty]"},
      {"0.1234567", "0.123457"},
      {"1000000000000", "1000000000000"},
      {"TRUE", "true"},
      {"[A] /* note */", "[A] /* note */"},
      {"'it\\'s'", "'it\\'s'"},
      {"[a\\]b]", "[a\\]b]"},
      {"Format('0.00', decimalSeparator=\",\")", "Format('0.00', decimalSeparator=',')"},
      {"[A] + Length([B]) * 2", "[A] + Length() * 2"},
      {"[A] +", "[A] + ()"},
      // A sign counts only where it is written: -0 is written 0, and a text's sign not at all.
      {"Or(-0)", "Or 0"},
      {"0 > (-0 > (-0))", "0 > (0 > 0)"},
      {"0 Or (Zero=-0)", "0 Or Zero=0"},
      {"[A] + (-'x')", "[A] + 'x'"},
      // Names and comments are read with the escapes converted, and comments run together.
      {"Format('0', a\\\\b=1)", "Format('0', a\\\\b=1)"},
      {"1 /* a *\\u002f b */", "1 /* a *\\u002f b */"},
      {"1 /* a **//*/ b */", "1 /* a *\\u002f b */"},
      // What follows an argument left out is not written, so it cannot keep an empty text.
      {"Format('', x=)", "Format()"},
      // A grouping after an operand that ends in a call is not taken into the operand.
      {"[A] + (Length()) (5)", "[A] + (Length()) (5)"},
      {"[A] + (Or Length()) (5)", "[A] + (Or Length()) (5)"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const QString written = Parsed(c.text)->GetFormulaStr();
    EXPECT_EQ(written, c.expected) << c.text;
    // Parses the written text afresh, so a writer that produced the expected text but one the
    // parser reads differently would still fail here.
    EXPECT_EQ(Parsed(written)->GetFormulaStr(), written) << c.text;
  }
  // The point stays the decimal separator whatever the locale.
  TFormatSettings comma;
  // These settings are global to the process. The change lasts until TearDown restores the saved
  // ones, so the check that depends on it comes last, after the table has run with the fixture's
  // point.
  comma.decimalSeparator = ',';
  comma.thousandSeparator = '.';
  SetFormatSettings(comma);
  // Both directions run under the comma settings: the point must be read as a decimal point
  // although it is now the thousand separator, and must be written as a point again.
  EXPECT_EQ(Parsed("1.5")->GetFormulaStr(), "1.5");
}

// Every text the writer produces reads back to the same formula: each operator with each kind
// of operand, and each catalogue entry called with its default arguments.
TEST_F(FormulaTextTest, EveryWrittenFormulaReadsBack) {
  // The fixed texts cover mixtures the generated ones below do not, such as signs inside
  // groupings, named arguments, comments and escaped quotes or brackets.
  QStringList texts = {
      "true And 0",
      "[A] EndsWith Length()",
      "[A] BeginsWith 'x' Or ([B] Empty ())",
      "[A] + Length() * 2",
      "[A] + (5) + ((5))",
      "[A] + ([B] = 5)",
      "If([A] EndsWith (= 5), 1, 2)",
      "[A] + () Trim()",
      "[A] And Not () Or false",
      "Left(3) /* a\\\\b \\\\n */",
      "Format('0.00', decimalSeparator=',', zero='-') + 'x'",
      "-[A] * (-2.5) - (-[B])",
      "(1 + 2) * 3",
      "'it\\'s' + [a\\]b] + 'C:\\\\new'",
  };
  // Walking the catalogue itself means that an entry added later is tested without a change here.
  for (const auto& entry : catalogue->Entries) {
    TFormulaFunc call;
    call.Definition = entry.get();
    // The argument nodes have to exist before defaults can be put in them, so this call comes
    // before SetDefaultArgValues.
    call.AddMissingArgs();
    call.SetDefaultArgValues();
    // The call is written by GetFuncStr and placed after a field, so AddPeriod gives "[A]
    // AddPeriod(0, 'YEAR')".
    texts.append(QStringLiteral("[A] ") + call.GetFuncStr());
    // An operand can follow the name without parentheses only for an operator that has a
    // parameter; other entries are covered by the default call alone.
    if (!entry->IsOperator || entry->Params.empty()) continue;
    // The closing Trim() tests where the operand ends. In "[A] + Length() Trim()" the operand is
    // Length() and Trim belongs to the outer formula; a writer that lost this boundary would move
    // Trim into the operand, and the Describe comparison would show it.
    for (const char* operand : {"5", "0.5", "true", "'x'", "[B]", "(-2)", "Length()", "Trim('L')",
                                "([B] + 1)", "(Not ())", "()"})
      texts.append(QStringLiteral("[A] ") + entry->Name + u' ' + QLatin1String(operand) +
                   QStringLiteral(" Trim()"));
  }
  for (const QString& text : texts) {
    auto parsed = Parsed(text);
    if (parsed->InitValueType == ptError) {
      // A text that fails to parse is reported and skipped, so one bad catalogue entry does not
      // hide the results of the others.
      ADD_FAILURE() << text.toStdString() << ": " << parsed->InitValue.toString().toStdString();
      continue;
    }
    const QString written = parsed->GetFormulaStr();
    auto back = Parsed(written);
    // Compares value kinds, signs, calls and nesting, which a comparison of texts could miss.
    // Describe prints numbers through QString::number, so they are compared to six significant
    // digits only.
    EXPECT_EQ(Describe(*back), Describe(*parsed))
        << text.toStdString() << " -> " << written.toStdString();
    EXPECT_EQ(back->GetFormulaStr(), written) << text.toStdString();
  }
}

// Texts a fuzzer found whose canonical text did not read back to itself, exactly as it gave
// them (control characters and all): each is now refused with the reason and the column given,
// or its canonical text reads back to itself and computes the same.
TEST_F(FormulaTextTest, FuzzedTextsAreRefusedOrReadBack) {
  using namespace std::string_view_literals;
  struct Case {
    // A view with its own length, because many of these texts contain U+0000, at which a plain
    // zero-terminated string would end.
    std::u16string_view text;
    const char* error;  // how the syntax error begins; none when the text is read
    // Counted from 1, with control characters included: in "AddPeriod,66" the comma is character
    // 10. Not used in rows without an error.
    int column;
  };
  const Case cases[] = {
      {u"('Replace(\u0000d00000000(\u0000\u0000>=\u0000d(' +(\ufffd<'('Replace"sv,
       "Wrong number of function arguments: 1", 44},
      {u"Padding,\u0009P\u0001'\ufffd\ufffd\ufffda;\ufffd\u0001d\u0001d"sv,
       "Wrong number of function arguments: 1", 8},
      {u"\u000110 Format (6)+Replace)."sv, "Wrong number of function arguments: 1", 23},
      {u"\u0000Or(-.\ufffd\ufffd\ufffd\ufffd\u0000\u0000\u0000\ufffd\ufffd\ufffd\ufffd\u0000:"
       u"\u0000\u0001\u0002\u0000"sv,
       "Unclosed parenthesis", 23},
      {u"\u0000Or(\u0000\ufffd\ufffd22\u0000#\u0001And(\u0000\u0000\u0000If"sv,
       "Wrong number of function arguments: 1", 21},
      {u"'\u0000@10e1\u0000-a'-false0\u001e\ufffd\ufffd\ufffd\ufffd\u0000\u0000\u0000\u0000"
       u"\u000e=<"sv,
       nullptr, 0},
      {u"Copy(\ufffd\u0001Copy"sv, "Wrong number of function arguments: 1", 11},
      {u"\u0001\u0000\u0002\u0000\ufffd\u0000If((\u0000\ufffd\ufffd\ufffd\ufffd(\u0004\u0000If"sv,
       "Wrong number of function arguments: 1", 20},
      {u"2\u0000\u0000\u0000\u0000\u0000Or -.>41\u0000\u0000\u0000\u0000\u0000Or(\u0001\u0000"
       u"\u0000\u0000\u0000\u00000.1\u0000\u000a-.>44>"sv,
       "Unclosed parenthesis", 39},
      {u"\ufffd-.>(\ufffd-.>(\ufffd-0\u0001"sv, "Unclosed parenthesis", 14},
      {u"0 Counter,/( 0, 11,' Trim(' 8 Co)/, 0<e 1, 8 Co)"sv,
       "Wrong number of function arguments: 1", 10},
      {u"0-.>2\ufffd\u0000\u0000-.>.>pe-\ufffd-7.>6\ufffd-..>.>pe->22<=-.="sv, nullptr, 0},
      {u"\u0000\u0000[When]\u0000\u0000\u0000\u0000\u0001\ufffdFormat(\ufffd\ufffd\ufffd.1"
       u"\u0008\u0000AddPeriod"sv,
       "Wrong number of function arguments: 1", 37},
      {u"\u0000\u0000\u0000\u0000\u0000\u0000\u0000%Or(\u0000\u0004\u0000\u0004\u0000If"sv,
       "Wrong number of function arguments: 1", 18},
      {u"(\ufffd\ufffd=true\ufffde=(\u0002\\Number()"sv, "Unclosed parenthesis", 22},
      {u"*0.10.33Padding)\ufffd33333333\u00013, 318"sv, "Wrong number of function arguments: 1",
       16},
      {u"0-Or(\u0000\u0000\u0000\u0000\u0000.>Or(\u0000\u0000\u0000\u0000\u0000-.\ufffd\ufffd"
       u"\u05ff\ufffd\ufffd\ufffd\ufffd"sv,
       "Unclosed parenthesis", 29},
      {u"\u0000_________]__Copy"sv, "Wrong number of function arguments: 1", 17},
      {u"If)\u001a-.>22\u0000.\u0000\u0000\u0000\u0000'words'\u0000\u0000\u0000"sv,
       "Wrong number of function arguments: 1", 3},
      {u"\u0001\ufffd\ufffd\u07a3\u0000\ufffd\ufffd\ufffd ' /(\\x\u0000\u0016a ' /(\u0008-'m"
       u"\\t\\\u068d\ufffd[P/n('!"sv,
       "Unclosed parenthesis", 39},
      {u"0-.>2(>6\ufffd-.>2$\u0000\u0000-.>.>22\ufffd\ufffd\ufffd\ufffd\ufffd(>6\ufffd-.>2Or("
       u"-.\ufffd\u0000er+o="sv,
       "Unclosed parenthesis", 48},
      {u"\u0002\u0000\u0000\u0004\u0000.If((\u0000\ufffdSetFieldValue"sv,
       "Wrong number of function arguments: 1", 25},
      {u"\u0000\u0000\ufffd\ufffd5>true\ufffd>=(!\ufffd\ufffd[W\ufffd\u0000\u0000>=(!\ufffd"
       u"\ufffd[\ufffdhen]Not(2\u0008"sv,
       "Unclosed parenthesis", 40},
      {u"\u0000Padding;(\u0019\u0019\u0019\u0000\u0000\u0000\u0000\u0000'\ufffd\ufffd\ufffd"
       u"\ufffd\u0000\u0000\u0000\u000a'<Or(=0.5"sv,
       "Wrong number of function arguments: 1", 9},
      {u"1\u0012 (\u000c\u000c\u00015 Counter\u000c\u000c"sv,
       "Wrong number of function arguments: 1", 16},
      {u"'\u000a\u000e\u000e\u0001(X\u000a\u000e\u000e\u0001(\u0001\u0000aP\u0000\u0000CXr(la"
       u"c' Replace,\ufffd  \ufffd''(:.'(:."sv,
       "Wrong number of function arguments: 1", 35},
      {u"0\ufffdOr(\ufffd\ufffd\ufffd\ufffd\ufffdZero=-0\ufffd\ufffd\ufffd"sv,
       "Unclosed parenthesis", 20},
      {u"0\ufffdOr(\ufffd\ufffd\ufffd\ufffd\ufffd-0\ufffd\ufffd\ufffd\ufffd\ufffd"sv,
       "Unclosed parenthesis", 17},
      {u"Or(-.\ufffd\ufffd\ufffd\ufffd~\u0000"sv, "Unclosed parenthesis", 11},
      {u"\u0002\u0000 \u0004\u0000If)(\u0000\ufffd\ufffd\ufffd\u0000\u0000\u0000\u0000\u0000"
       u"\u0000"sv,
       "Wrong number of function arguments: 1", 8},
      {u"9=4(\u0000true\u0000\u000099=Split(999"sv, "Unclosed parenthesis", 23},
      {u"[Pric\u0019\u0019\u0019\u0019\u0019\u0019\u0019\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd"
       u"\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd\ufffde]If)('\u0000+x\ufffd\u0003"
       u"\ufffd\ufffd\ufffd\ufffd\u000f'"sv,
       "Wrong number of function arguments: 1", 32},
      {u"'@\u0000\u0000\u0000a.b' Split)(\u0000dd\u0010ercent(SetProperty()"sv,
       "Wrong number of function arguments: 1", 16},
      {u"AddPeriod,66"sv, "Wrong number of function arguments: 1", 10},
      {u"\u0000If)))))))))))))))))))))((\u0000\u0000"sv, "Wrong number of function arguments: 1",
       4},
      {u"\u0000\u0000\u0000\ufffd\ufffd (+(\u0001\u0000\ufffd%[Qty] (\ufffd (+(\u0001\u0000"
       u"\ufffd%)\ufffd\ufffd+(\u0001\u000cAddPeriod "sv,
       "Wrong number of function arguments: 1", 45},
      {u"\ufffd\ufffd\ufffd\ufffd\ufffd\u0001\u0000\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd"
       u"0\ufffdCounter,\u0000\u0000\u0000nter(/, 0, 0, \ufffd)"sv,
       "Wrong number of function arguments: 1", 24},
      {u"'\u0000\u0000\u0000\u0000a.b' Split,'\\\\.', 2)"sv,
       "Wrong number of function arguments: 1", 16},
      {u"0-F>>=\u0000\u0000-.Fraction(\u0000\u0000\u0000\u0000\u0000\u0000\u0000"sv,
       "Unclosed parenthesis", 26},
      {u"0\ufffdOr(\ufffd\ufffd\ufffd\ufffd\ufffd\u0005\u0000-0\ufffd\u0000\u0000"sv,
       "Unclosed parenthesis", 17},
      {u"\u0000\u0000\u0000\u0000\u0000\u0002\u0000\u0000\u0000\u0000\u0004\u0000If(EndsWiTh "
       u"-.parator=(((((:(:(()(\ufffd\u0000"sv,
       "Unclosed parenthesis", 48},
      {u"Padding,\ufffd '\ufffd\ufffd"sv, "Wrong number of function arguments: 1", 8},
      {u"2\u0000\u0000\u0000\u0000\u0000Or(-."sv, "Unclosed parenthesis", 11},
      {u"\ufffdSetFieldValue((\u0000\u0004\u0000If"sv, "Wrong number of function arguments: 1", 21},
      {u"Split(true\u0000Lod X-.=\ufffd\ufffd\ufffd\ufffd\ufffd)"sv,
       "Wrong number of function arguments: 1", 25},
      {u"'ab' Padding, '', 'R'AddPercent()"sv, "Wrong number of function arguments: 1", 13},
  };
  // Failures are reported by row number, since the texts themselves hold characters that do not
  // print.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // The length is passed explicitly; without it fromUtf16 would stop at the first U+0000 and
    // test a shorter text.
    auto parsed = Parsed(QString::fromUtf16(c.text.data(), static_cast<qsizetype>(c.text.size())));
    if (c.error) {
      const QString error = parsed->InitValue.toString();
      EXPECT_EQ(parsed->InitValueType, ptError) << "row " << i;
      // Only the beginning and the end of the message are compared, which leaves out the piece of
      // text quoted by errors such as "Unclosed parenthesis".
      EXPECT_TRUE(error.startsWith(QLatin1String(c.error)))
          << "row " << i << ": " << error.toStdString();
      // The bracket and the Col# prefix belong to the compared ending, so an expected column 4
      // does not match 14.
      EXPECT_TRUE(error.endsWith(QStringLiteral(" [Col#%1]").arg(c.column)))
          << "row " << i << ": " << error.toStdString();
      continue;
    }
    // Stops the whole test at this row, because an error formula has no canonical text worth
    // reading back.
    ASSERT_NE(parsed->InitValueType, ptError) << "row " << i;
    const QString written = parsed->GetFormulaStr();
    auto back = Parsed(written);
    EXPECT_EQ(back->GetFormulaStr(), written) << "row " << i;
    // Equal texts could still hide a change of meaning made by the first writing, so both formulas
    // are also evaluated on the same record.
    EXPECT_EQ(back->GetOutStr(&record), parsed->GetOutStr(&record)) << "row " << i;
  }
}

TEST_F(FormulaTextTest, TextsKeepLineBreaksAndBackslashes) {
  struct Case {
    const char* value;  // the text literal's value
    const char* written;
  };
  // A line break stays a real line break between the quotes, while a backslash is doubled.
  // Undoubled, the \n in C:\new would be read back as a line break, and the last backslash of
  // "ends\" would escape the closing quote.
  const Case cases[] = {
      {"a\nb", "'a\nb'"},       {"C:\\new", "'C:\\\\new'"},
      {"ends\\", "'ends\\\\'"}, {"\\\\server\\share", "'\\\\\\\\server\\\\share'"},
      {"it's", "'it\\'s'"},
  };
  for (const auto& c : cases) {
    // Built by hand and not parsed, so the writer receives exactly the given value. The type has
    // to be set as well, since it decides between quotes and brackets.
    TFormula formula;
    formula.InitValueType = ptString;
    formula.InitValue = QString::fromUtf8(c.value);
    const QString written = formula.GetFormulaStr();
    EXPECT_EQ(written, c.written) << c.value;
    auto back = Parsed(written);
    EXPECT_EQ(back->InitValueType, ptString) << c.value;
    EXPECT_EQ(back->InitValue.toString(), c.value) << c.value;
  }
  TFormula field;
  field.InitValueType = ptParam;
  field.InitValue = QStringLiteral("dir\\[x]");
  // For a field the backslash is doubled and each bracket gets its own: dir\[x] becomes dir\\\[x\]
  // inside the outer brackets. A bare ] would end the name early.
  EXPECT_EQ(field.GetFormulaStr(), "[dir\\\\\\[x\\]]");
  EXPECT_EQ(Parsed(field.GetFormulaStr())->InitValue.toString(), "dir\\[x]");
}

// The type argument picks the characters concerned: quote and backslash for a text, brackets for a
// field, none for a number.
TEST_F(FormulaTextTest, EscapingRoutines) {
  EXPECT_EQ(TFormula::ReplaceSpecChars("a'b\\", ptString), "a\\'b\\\\");
  EXPECT_EQ(TFormula::ReplaceSpecChars("[x]", ptParam), "\\[x\\]");
  EXPECT_EQ(TFormula::ReplaceSpecChars("a'[", ptFloat), "a'[");
  // A CR LF pair becomes a single \n, while a CR on its own becomes \r, so the pair is not
  // restored when the text is read back.
  EXPECT_EQ(TFormula::ReplaceSpecCharsWithSlashX("a\r\nb\rc\nd\te\bf"), "a\\nb\\rc\\nd\\te\\bf");
  EXPECT_EQ(TFormula::RemoveParamsSpecChars("'abc'", ptString), "abc");
  EXPECT_EQ(TFormula::RemoveParamsSpecChars("'x'", ptDate), "x");
  // Brackets inside the name are dropped together with the outer pair, so unescaped inner brackets
  // are lost.
  EXPECT_EQ(TFormula::RemoveParamsSpecChars("[a[b]]", ptParam), "ab");
  EXPECT_EQ(TFormula::RemoveParamsSpecChars("'x'", ptFloat), "'x'");
}

// The outermost formula is level 1, the operand holding [B] level 2, the argument holding [C]
// level 3 and the grouping around [D] level 4. The second [A] adds nothing, as a name is listed
// once.
TEST_F(FormulaTextTest, FieldNamesByNestingDepth) {
  auto formula = Parsed("[A] + ([B] Left([C] + ([D]))) + [A]");
  QStringList names;
  formula->GetAllFields(&names, 10);
  EXPECT_EQ(names, QStringList({"A", "B", "C", "D"}));
  // The list still holds four names from the call before; getting just A and B shows that it is
  // emptied first and that level 2 is included in the limit.
  formula->GetAllFields(&names, 2);
  EXPECT_EQ(names, QStringList({"A", "B"}));
  // A null list is accepted; there is no result to compare, so the call only has to return.
  formula->GetAllFields(nullptr, 10);
}

TEST_F(FormulaTextTest, NewCallArguments) {
  TFormulaFunc call;
  call.Definition = catalogue->AddPeriod;
  call.AddMissingArgs();
  ASSERT_EQ(call.Args.size(), size_t{3});
  EXPECT_EQ(call.Args[2]->ParentFunction, &call);
  call.SetDefaultArgValues();
  // Three argument nodes exist but two are written: the last one, at its default, is left out of
  // the text.
  EXPECT_EQ(call.GetFuncStr(), "AddPeriod(0, 'YEAR')");

  TFormulaFunc split;
  split.Definition = catalogue->Split;
  split.AddMissingArgs();
  split.SetDefaultArgValues();
  // The default here is a field reference without a name, which is written as an empty pair of
  // brackets and keeps its place before the 0.
  EXPECT_EQ(split.Args[0]->InitValueType, ptParam);
  EXPECT_EQ(split.GetFuncStr(), "Split([], 0)");
}

// Follows one history through its states: the constructor records the first formula, so nothing
// can be undone until Add records a second.
TEST_F(FormulaTextTest, UndoHistory) {
  auto first = Parsed("[A] Left(1)");
  TFormulaUndo undo(first.get());
  EXPECT_FALSE(undo.CanUndo());
  auto second = Parsed("'x\\\\y' + [B]");
  undo.Add(second.get());
  auto third = Parsed("[C]");
  undo.Add(third.get());

  // Undo and Redo take the owning pointer and leave the restored formula in it, so ownership of
  // the newest state moves here first; third is null from now on.
  std::unique_ptr<TFormula> current = std::move(third);
  undo.Undo(current);
  // A state holding a backslash comes back unchanged.
  EXPECT_EQ(current->InitValue.toString(), "x\\y");
  EXPECT_EQ(current->GetFormulaStr(), "'x\\\\y' + [B]");
  undo.Undo(current);
  EXPECT_EQ(current->GetFormulaStr(), "[A] Left(1)");
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_TRUE(undo.CanRedo());
  undo.Redo(current);
  EXPECT_EQ(current->GetFormulaStr(), "'x\\\\y' + [B]");
  // A new state drops the redo states.
  undo.Add(Parsed("[D]").get());
  EXPECT_FALSE(undo.CanRedo());
  // [C] is gone because [D] was added while the history stood at the second state. States are kept
  // as canonical texts, which is why the temporary formula given to Add can end with its
  // statement.
  EXPECT_EQ(undo.Texts, QStringList({"[A] Left(1)", "'x\\\\y' + [B]", "[D]"}));
  undo.Add(nullptr);
  // Adding null changes nothing: the position stays at 3, the number of the newest state counted
  // from 1.
  EXPECT_EQ(undo.Position, 3);
}

}  // namespace
}  // namespace kp

#include "FormulaTestSupport.h"

#include "scripting/formula/FormulaUndo.h"

namespace kp {
namespace {

using FormulaTextTest = FormulaTest;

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
      {"", ""},
  };
  for (const auto& c : cases) {
    const QString written = Parsed(c.text)->GetFormulaStr();
    EXPECT_EQ(written, c.expected) << c.text;
    EXPECT_EQ(Parsed(written)->GetFormulaStr(), written) << c.text;
  }
  // The point stays the decimal separator whatever the locale.
  TFormatSettings comma;
  comma.decimalSeparator = ',';
  comma.thousandSeparator = '.';
  SetFormatSettings(comma);
  EXPECT_EQ(Parsed("1.5")->GetFormulaStr(), "1.5");
}

// Every text the writer produces reads back to the same formula: each operator with each kind
// of operand, and each catalogue entry called with its default arguments.
TEST_F(FormulaTextTest, EveryWrittenFormulaReadsBack) {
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
  for (const auto& entry : catalogue->Entries) {
    TFormulaFunc call;
    call.Definition = entry.get();
    call.AddMissingArgs();
    call.SetDefaultArgValues();
    texts.append(QStringLiteral("[A] ") + call.GetFuncStr());
    if (!entry->IsOperator || entry->Params.empty()) continue;
    for (const char* operand : {"5", "0.5", "true", "'x'", "[B]", "(-2)", "Length()", "Trim('L')",
                                "([B] + 1)", "(Not ())", "()"})
      texts.append(QStringLiteral("[A] ") + entry->Name + u' ' + QLatin1String(operand) +
                   QStringLiteral(" Trim()"));
  }
  for (const QString& text : texts) {
    auto parsed = Parsed(text);
    if (parsed->InitValueType == ptError) {
      ADD_FAILURE() << text.toStdString() << ": " << parsed->InitValue.toString().toStdString();
      continue;
    }
    const QString written = parsed->GetFormulaStr();
    auto back = Parsed(written);
    EXPECT_EQ(Describe(*back), Describe(*parsed))
        << text.toStdString() << " -> " << written.toStdString();
    EXPECT_EQ(back->GetFormulaStr(), written) << text.toStdString();
  }
}

TEST_F(FormulaTextTest, TextsKeepLineBreaksAndBackslashes) {
  struct Case {
    const char* value;  // the text literal's value
    const char* written;
  };
  const Case cases[] = {
      {"a\nb", "'a\nb'"},       {"C:\\new", "'C:\\\\new'"},
      {"ends\\", "'ends\\\\'"}, {"\\\\server\\share", "'\\\\\\\\server\\\\share'"},
      {"it's", "'it\\'s'"},
  };
  for (const auto& c : cases) {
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
  EXPECT_EQ(field.GetFormulaStr(), "[dir\\\\\\[x\\]]");
  EXPECT_EQ(Parsed(field.GetFormulaStr())->InitValue.toString(), "dir\\[x]");
}

TEST_F(FormulaTextTest, EscapingRoutines) {
  EXPECT_EQ(TFormula::ReplaceSpecChars("a'b\\", ptString), "a\\'b\\\\");
  EXPECT_EQ(TFormula::ReplaceSpecChars("[x]", ptParam), "\\[x\\]");
  EXPECT_EQ(TFormula::ReplaceSpecChars("a'[", ptFloat), "a'[");
  EXPECT_EQ(TFormula::ReplaceSpecCharsWithSlashX("a\r\nb\rc\nd\te\bf"), "a\\nb\\rc\\nd\\te\\bf");
  EXPECT_EQ(TFormula::RemoveParamsSpecChars("'abc'", ptString), "abc");
  EXPECT_EQ(TFormula::RemoveParamsSpecChars("'x'", ptDate), "x");
  EXPECT_EQ(TFormula::RemoveParamsSpecChars("[a[b]]", ptParam), "ab");
  EXPECT_EQ(TFormula::RemoveParamsSpecChars("'x'", ptFloat), "'x'");
}

TEST_F(FormulaTextTest, FieldNamesByNestingDepth) {
  auto formula = Parsed("[A] + ([B] Left([C] + ([D]))) + [A]");
  QStringList names;
  formula->GetAllFields(&names, 10);
  EXPECT_EQ(names, QStringList({"A", "B", "C", "D"}));
  formula->GetAllFields(&names, 2);
  EXPECT_EQ(names, QStringList({"A", "B"}));
  formula->GetAllFields(nullptr, 10);
}

TEST_F(FormulaTextTest, NewCallArguments) {
  TFormulaFunc call;
  call.Definition = catalogue->AddPeriod;
  call.AddMissingArgs();
  ASSERT_EQ(call.Args.size(), size_t{3});
  EXPECT_EQ(call.Args[2]->ParentFunction, &call);
  call.SetDefaultArgValues();
  EXPECT_EQ(call.GetFuncStr(), "AddPeriod(0, 'YEAR')");

  TFormulaFunc split;
  split.Definition = catalogue->Split;
  split.AddMissingArgs();
  split.SetDefaultArgValues();
  EXPECT_EQ(split.Args[0]->InitValueType, ptParam);
  EXPECT_EQ(split.GetFuncStr(), "Split([], 0)");
}

TEST_F(FormulaTextTest, UndoHistory) {
  auto first = Parsed("[A] Left(1)");
  TFormulaUndo undo(first.get());
  EXPECT_FALSE(undo.CanUndo());
  auto second = Parsed("'x\\\\y' + [B]");
  undo.Add(second.get());
  auto third = Parsed("[C]");
  undo.Add(third.get());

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
  EXPECT_EQ(undo.Texts, QStringList({"[A] Left(1)", "'x\\\\y' + [B]", "[D]"}));
  undo.Add(nullptr);
  EXPECT_EQ(undo.Position, 3);
}

}  // namespace
}  // namespace kp

// What bounds a script: texts, lists and Format widths have a largest size, the work of
// built-in routines counts against the step limit, and operations without a result (the
// lowest integer divided by -1, a freed object) are run-time errors.
#include "PascalTestSupport.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

// Checks where the interpreter stops a script and how it reports that. A table of failing scripts
// is run and compared by status, message with position, and exception class; the tests after it
// cover the other side of each boundary, catching such an error inside a script, and the step
// limit. The step tests drive TPascalEngine and TPascalRun directly instead of RunScript, because
// the limit must be set between compiling and Execute, and the globals are read afterwards.
struct LimitCase {
  const char* source;
  // Ends in line.column, both counted from 1, so changing the layout of a script changes this
  // text. The column marks the failing operation: in the second row 4.36 is the second plus sign.
  const char* outcome;
  const char* exceptionClass;
};

// Doubling 'x' reaches 2^24 = 16777216 characters, exactly the maximum, after 24 passes; pass 25
// asks for 33554432 and fails. With the extra '-' the lengths are 1, 3, 7 and so on, hence
// 33554431. A width passed through '*' is reported in full, but digits written in the format are
// reported as 1000001, one above the limit.
const LimitCase kLimitErrors[] = {
    {"var s: string; i: Integer;\nbegin\n  s := 'x';\n  for i := 1 to 40 do s := s + s;\nend.",
     "Text too long (33554432 characters, at most 16777216 allowed) at 4.23", "EOutOfMemory"},
    {"var s: string; i: Integer;\nbegin\n  s := 'x';\n  for i := 1 to 40 do s := '-' + s + s;\n"
     "end.",
     "Text too long (33554431 characters, at most 16777216 allowed) at 4.36", "EOutOfMemory"},
    {"begin\n  WriteLn(Format('%*d', [2000000000, 5]));\nend.",
     "Format '%*': width or precision 2000000000 too large (at most 1000000) at 2.11",
     "EConvertError"},
    {"begin\n  WriteLn(Format('%.9999999d', [5]));\nend.",
     "Format '%.9999999d': width or precision 1000001 too large (at most 1000000) at 2.11",
     "EConvertError"},
    {"begin\n  WriteLn(Length(StringOfChar('x', 200000000)));\nend.",
     "Text too long (200000000 characters, at most 16777216 allowed) at 2.18", "EOutOfMemory"},
    {"var s: string;\nbegin\n  s := StringOfChar('a', 1000000);\n"
     "  s := StringReplace(s, 'a', 'aaaaaaaaaaaaaaaaaaaa', [rfReplaceAll]);\nend.",
     "Text too long (20000000 characters, at most 16777216 allowed) at 4.8", "EOutOfMemory"},
    {"var a: array of array of Integer;\nbegin\n  SetLength(a, 100000, 100000);\nend.",
     "Too many elements (10000000000, at most 4194304 allowed) at 3.3", "EOutOfMemory"},
    {"var i: Integer;\nbegin\n  i := -2147483647 - 1;\n  i := i div -1;\nend.",
     "Integer overflow at 4.10", "EIntOverflow"},
    {"var i: Int64;\nbegin\n  i := -9223372036854775807 - 1;\n  i := i div -1;\nend.",
     "Integer overflow at 4.10", "EIntOverflow"},
    {"begin\n  WriteLn((-2147483648) div -1);\nend.", "Integer overflow at 2.25", "EIntOverflow"},
    {"var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Free;\n  sl.Add('x');\nend.",
     "Access violation: the object has been freed at 5.6", "Exception"},
    {"var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Add('x');\n  sl.Free;\n"
     "  WriteLn(sl.Count);\nend.",
     "Access violation: the object has been freed at 6.14", "Exception"},
};

TEST(PascalLimitsTest, OversizedOrUndefinedResultsAreRunTimeErrors) {
  for (const LimitCase& c : kLimitErrors) {
    const test::TScriptOutcome outcome = test::RunScript(QString::fromUtf8(c.source));
    // Ends the whole loop, so later rows are not tried once one fails to compile.
    ASSERT_TRUE(outcome.compiled) << c.source << "\n" << outcome.compileText.toStdString();
    EXPECT_EQ(outcome.result.status, TPascalRunStatus::Error) << c.source;
    EXPECT_EQ(outcome.result.OutcomeText().toStdString(), c.outcome) << c.source;
    EXPECT_EQ(outcome.result.exceptionClass.toStdString(), c.exceptionClass) << c.source;
  }
}

TEST(PascalLimitsTest, ResultsThatFitAreKept) {
  // Values right at the edge: as an Int64, -2147483648 can be negated, the lowest Integer mod -1
  // is 0 and no overflow, and a width of exactly 1000000 is accepted. A second Free does nothing,
  // and Free leaves the variable assigned.
  const test::TScriptOutcome outcome = test::RunScript(QStringLiteral(
      "var i: Int64; sl: TStringList;\nbegin\n  i := -2147483648;\n"
      "  WriteLn(i div -1, ' ', (-2147483647) div -1, ' ', (-2147483647 - 1) mod -1, ' ',\n"
      "    Length(Format('%1000000d', [1])));\n"
      "  sl := TStringList.Create;\n  sl.Free;\n  sl.Free;\n  WriteLn(Assigned(sl));\nend."));
  ASSERT_TRUE(outcome.compiled) << outcome.compileText.toStdString();
  EXPECT_TRUE(outcome.result.IsOk()) << outcome.result.OutcomeText().toStdString();
  EXPECT_EQ(outcome.output, test::Lines("2147483648 2147483647 0 1000000\nTrue"));
}

TEST(PascalLimitsTest, ScriptErrorsAboutLimitsCanBeCaught) {
  const test::TScriptOutcome outcome = test::RunScript(
      QStringLiteral("begin\n  try WriteLn(StringOfChar('x', 20000000)); except on E: "
                     "EOutOfMemory do WriteLn('caught'); end;\nend."));
  ASSERT_TRUE(outcome.compiled) << outcome.compileText.toStdString();
  EXPECT_EQ(outcome.output, QStringLiteral("caught"));
}

// Each call scans a text of a million characters: the step limit ends the loop after a few
// dozen passes, not after a third of its million.
TEST(PascalLimitsTest, WorkInsideBuiltInsCountsAgainstTheStepLimit) {
  const TPascalEngine engine;
  const TPascalCompileResult compiled = engine.Compile(
      QStringLiteral("var s: string; i, n: Integer;\nbegin\n  s := StringOfChar('x', 1000000);\n"
                     "  for i := 1 to 1000000 do n := n + Pos('y', s);\nend."));
  ASSERT_TRUE(compiled.IsOk());
  TPascalRun run(compiled.program);
  run.SetStepLimit(100000);
  const TPascalRunResult result = run.Execute();
  EXPECT_EQ(result.status, TPascalRunStatus::StepLimit);
  // The global keeps the value it had when the run was stopped, which shows how many passes were
  // made.
  EXPECT_LT(run.Global(QStringLiteral("i")).AsInt(), 100);

  // Doubling a text: the steps stop it long before the largest text is reached.
  const TPascalCompileResult doubling = engine.Compile(
      QStringLiteral("var s: string;\nbegin\n  s := 'x';\n  while True do s := s + s;\nend."));
  ASSERT_TRUE(doubling.IsOk());
  TPascalRun doublingRun(doubling.program);
  doublingRun.SetStepLimit(10000);
  EXPECT_EQ(doublingRun.Execute().status, TPascalRunStatus::StepLimit);
  // 4 * 1024 * 1024 is 2^22, a quarter of the largest text. If a pass cost the same whatever the
  // length, 10000 steps would allow the 25th doubling, and the run would end in Error instead of
  // StepLimit.
  EXPECT_LE(doublingRun.Global(QStringLiteral("s")).AsString().size(), 4 * 1024 * 1024);
}

}  // namespace
}  // namespace kp

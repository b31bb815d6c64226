// Compile errors and run-time errors: their texts, positions and outcome forms.
#include "PascalTestSupport.h"

#include <QThread>

#include <gtest/gtest.h>

namespace kp {
namespace {

using test::RunScript;

// Pins the complete text of a failed compile: the message line, the dashes, then the script echoed
// with uniform line ends and a closing one.
TEST(PascalErrorTest, UndeclaredFunctionGivesCompilerLinesSeparatorAndScript) {
  // The line ends are mixed on purpose. Both \r\n and a lone \n must count as one row, which puts
  // Foo at 3:3, and the echoed script must come back with \r\n throughout.
  const QString source = QStringLiteral("begin\r\n  WriteLn('a');\n  Foo(1);\r\nend.");
  const TPascalEngine engine;
  const TPascalCompileResult result = engine.Compile(source);
  ASSERT_FALSE(result.IsOk());
  ASSERT_EQ(result.messages.size(), 1u);
  EXPECT_EQ(result.messages[0].pos.row, 3);
  EXPECT_EQ(result.messages[0].pos.col, 3);
  EXPECT_EQ(result.OutcomeText(source).toStdString(),
            "Compiler: [Error] (3:3): Unknown identifier 'Foo'\r\n"
            "------------------\r\n"
            "begin\r\n  WriteLn('a');\r\n  Foo(1);\r\nend.\r\n");
}

// One script with a single expected error. Rows and columns start at 1, and text is the bare
// message without the position prefix.
struct CompileErrorCase {
  const char* source;
  int row;
  int col;
  const char* text;
};

// The column depends on the kind of error. A missing token is reported where the parser found
// something else: in "begin WriteLn(1) WriteLn(2); end." that is the second WriteLn, column 18,
// and a missing final period lies one past the text, column 22. An unterminated string or comment
// points at its opening character, a bad operand of div at the operator, and a surplus argument at
// the first one too many.
const CompileErrorCase kCompileErrors[] = {
    {"begin x := 1; end.", 1, 7, "Unknown identifier 'x'"},
    {"var i: Integer;\nbegin\n  i := 'ab';\nend.", 3, 8, "Type mismatch"},
    {"var s: string; begin s := 1 end.", 1, 27, "Type mismatch"},
    {"begin if 1 then WriteLn('x'); end.", 1, 10, "Type mismatch"},
    {"var d: Double; i: Integer; begin i := d; end.", 1, 39, "Type mismatch"},
    {"begin WriteLn(1) WriteLn(2); end.", 1, 18, "Semicolon (';') expected"},
    {"begin WriteLn(1); end", 1, 22, "Period ('.') expected"},
    {"begin while True WriteLn(1); end.", 1, 18, "'DO' expected"},
    {"begin\n  Break;\nend.", 2, 3, "Break or Continue outside of a loop"},
    {"var a: Integer;\n    a: string;\nbegin end.", 2, 5, "Duplicate identifier 'a'"},
    {"procedure P; forward;\nbegin P; end.", 1, 11, "Unsatisfied forward declaration: 'P'"},
    {"uses SysUtils, Controls;\nbegin end.", 1, 16, "Unknown unit 'Controls'"},
    {"begin WriteLn('abc); end.", 1, 15, "Unterminated string"},
    {"begin { open comment\nend.", 1, 7, "Unterminated comment"},
    {"function F(a: Integer): Integer; begin Result := a; end;\nbegin F(1, 2); end.", 2, 12,
     "Invalid number of parameters"},
    {"procedure P(var a: Integer); begin end;\nbegin P(3); end.", 2, 9, "Variable expected"},
    {"const C = 1;\nbegin C := 2; end.", 2, 7, "Left side cannot be assigned to"},
    {"begin 1 + 2; end.", 1, 7, "Statement expected"},
    {"var x: TUnknown; begin end.", 1, 8, "Unknown type 'TUnknown'"},
    {"var a: array[1..3] of Integer; begin a.X := 1; end.", 1, 40,
     "Record, object or class type required"},
    {"var sl: TStringList; begin sl.Missing; end.", 1, 31, "Unknown identifier 'Missing'"},
    {"begin WriteLn(1 div 'a'); end.", 1, 17, "Type mismatch"},
    {"begin goto done; end.", 1, 7, "Labels and goto are not supported"},
    {"type TProc = procedure(a: Integer);\nprocedure Q(s: string); begin end;\n"
     "var p: TProc;\nbegin\n  p := @Q;\nend.",
     5, 8, "Type mismatch"},
    {"procedure Nested;\n  procedure Inner; begin end;\n"
     "var p: procedure;\nbegin p := @Inner; end;\nbegin end.",
     4, 13, "Nested routines cannot be used as procedure values"},
    {"function F(a: Integer): Integer; forward;\nfunction F(a: string): Integer; begin end;\n"
     "begin end.",
     2, 10, "Declaration of 'F' differs from previous declaration"},
};

TEST(PascalErrorTest, CompileErrorsHaveTextAndPosition) {
  const TPascalEngine engine;
  for (const CompileErrorCase& c : kCompileErrors) {
    const TPascalCompileResult result = engine.Compile(QString::fromUtf8(c.source));
    ASSERT_FALSE(result.IsOk()) << c.source;
    // Exactly one message is expected, so an error must not set off follow-up errors. The check is
    // fatal because the next step reads element 0.
    ASSERT_EQ(result.messages.size(), 1u) << c.source;
    const TPascalMessage& m = result.messages[0];
    EXPECT_EQ(m.text.toStdString(), c.text) << c.source;
    EXPECT_EQ(m.pos.row, c.row) << c.source;
    EXPECT_EQ(m.pos.col, c.col) << c.source;
    // The text goes in with the last arg call, so a percent sign inside it could not be taken for
    // a placeholder.
    EXPECT_EQ(m.ToString().toStdString(),
              QStringLiteral("[Error] (%1:%2): %3").arg(c.row).arg(c.col).arg(c.text).toStdString())
        << c.source;
  }
}

TEST(PascalErrorTest, DeepNestingIsACompileErrorNotACrash) {
  // The parentheses balance, so depth is the one thing wrong with this script. A parser that
  // recursed without a limit could exhaust the native stack here.
  const QString source = QStringLiteral("begin WriteLn(") + QString(5000, QLatin1Char('(')) +
                         QStringLiteral("1") + QString(5000, QLatin1Char(')')) +
                         QStringLiteral("); end.");
  const test::TScriptOutcome outcome = RunScript(source);
  EXPECT_FALSE(outcome.compiled);
  // Looks for a fragment, which leaves the position and the exact wording around it free.
  EXPECT_TRUE(outcome.compileText.contains(QStringLiteral("nested too deeply")));
}

// One script that compiles but fails while running, with the outcome text and the exception class
// it must report.
struct RuntimeErrorCase {
  const char* source;
  const char* outcome;  // error text, " at ", row "." column
  const char* exceptionClass;
};

// Positions name the operation that failed, not the start of its statement: "i := 10 div i"
// reports div at 4.11, and an index error reports the opening bracket. The variant assignment is
// an exception and reports its target at 4.3. An error raised in a nested call keeps the place of
// the raise, 3.3, rather than that of the callers, and passing through finally does not move it
// either.
const RuntimeErrorCase kRuntimeErrors[] = {
    {"var i: Integer;\nbegin\n  i := 0;\n  i := 10 div i;\nend.", "Division by zero at 4.11",
     "EDivByZero"},
    {"begin\n  raise Exception.Create('boom');\nend.", "boom at 2.3", "Exception"},
    {"procedure Inner;\nbegin\n  raise EConvertError.Create('deep');\nend;\n"
     "procedure Outer; begin Inner; end;\nbegin\n  Outer;\nend.",
     "deep at 3.3", "EConvertError"},
    {"var a: array[1..3] of Integer;\nbegin\n  a[4] := 1;\nend.", "Index out of range (4) at 3.4",
     "ERangeError"},
    {"var s: string;\nbegin\n  s := 'abc';\n  WriteLn(s[0]);\nend.",
     "Index out of range (0) at 4.12", "ERangeError"},
    {"var d: array of Integer;\nbegin\n  WriteLn(d[0]);\nend.", "Index out of range (0) at 3.12",
     "ERangeError"},
    {"begin\n  WriteLn(StrToInt('12x'));\nend.", "'12x' is not a valid integer value at 2.11",
     "EConvertError"},
    {"var v: Variant; i: Integer;\nbegin\n  v := 'abc';\n  i := v;\nend.",
     "Could not convert variant of type (UnicodeString) into type (Integer) at 4.3",
     "EConvertError"},
    {"var sl: TStringList;\nbegin\n  sl.Add('x');\nend.",
     "Access violation: the object is nil at 3.6", "Exception"},
    {"var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  WriteLn(sl[2]);\nend.",
     "List index out of bounds (2) at 4.13", "EStringListError"},
    {"var o: TObject;\nbegin\n  o := TStringList.Create;\n  WriteLn((o as "
     "Exception).Message);\nend.",
     "Invalid class typecast at 4.14", "EInvalidCast"},
    {"procedure R(n: Integer);\nbegin\n  R(n + 1);\nend;\nbegin\n  R(0);\nend.",
     "Stack overflow at 3.3", "EStackOverflow"},
    {"begin\n  try\n    raise Exception.Create('first');\n  finally\n    WriteLn('cleanup');\n"
     "  end;\nend.",
     "first at 3.5", "Exception"},
};

TEST(PascalErrorTest, RuntimeErrorsReportTextClassAndPosition) {
  for (const RuntimeErrorCase& c : kRuntimeErrors) {
    const test::TScriptOutcome outcome = RunScript(QString::fromUtf8(c.source));
    // A script that fails to compile has no run result worth comparing, so the test ends here and
    // prints the compiler text.
    ASSERT_TRUE(outcome.compiled) << c.source << "\n" << outcome.compileText.toStdString();
    EXPECT_EQ(outcome.result.status, TPascalRunStatus::Error) << c.source;
    EXPECT_EQ(outcome.result.OutcomeText().toStdString(), c.outcome) << c.source;
    EXPECT_EQ(outcome.result.exceptionClass.toStdString(), c.exceptionClass) << c.source;
  }
}

// Exhausts the thread's stack instead of the call counter, and expects the same error text as the
// depth limit gives.
TEST(PascalErrorTest, DeepRecursionOnASmallStackStopsWithStackOverflow) {
  const TPascalEngine engine;
  const TPascalCompileResult compiled = engine.Compile(QStringLiteral(
      "function R(n: Integer): Integer;\nbegin\n  Result := R(n + 1);\nend;\nbegin R(0); end."));
  ASSERT_TRUE(compiled.IsOk());
  TPascalRunResult result;
  std::unique_ptr<QThread> thread(QThread::create([&] {
    TPascalRun run(compiled.program);
    // A million calls cannot fit in 256 KB of stack, so this limit is out of reach and the stack
    // check has to act first.
    run.SetMaxCallDepth(1000000);
    result = run.Execute();
  }));
  // The stack size takes effect only if it is set before start.
  thread->setStackSize(256 * 1024);
  thread->start();
  // The lambda writes result through a reference, so the thread must have ended before result is
  // read or the locals go away.
  thread->wait();
  EXPECT_EQ(result.OutcomeText().toStdString(), "Stack overflow at 3.13");
}

// An error must not discard what the script had already written. The raise starts at column 26 of
// the single row.
TEST(PascalErrorTest, OutputBeforeAnErrorIsKept) {
  const test::TScriptOutcome outcome =
      RunScript(QStringLiteral("begin WriteLn('before'); raise Exception.Create('x'); end."));
  EXPECT_EQ(outcome.output, QStringLiteral("before"));
  EXPECT_EQ(outcome.result.OutcomeText(), QStringLiteral("x at 1.26"));
}

// A bare raise passes the compiler, and the missing handler is noticed when the statement runs.
TEST(PascalErrorTest, BareRaiseOutsideAHandlerIsARuntimeError) {
  const test::TScriptOutcome outcome = RunScript(QStringLiteral("begin\n  raise;\nend."));
  EXPECT_EQ(outcome.result.OutcomeText().toStdString(),
            "Re-raising an exception is only allowed in an exception handler at 2.3");
}

}  // namespace
}  // namespace kp

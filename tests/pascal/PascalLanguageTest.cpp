// The language constructs, each shown by a small script and the output its WriteLn calls make.
#include "PascalTestSupport.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

using test::Lines;
using test::RunScript;

// Runs small Pascal scripts through the engine and compares what each one prints with a fixed
// text, one gtest case per table row. A row travels from kScripts through ValuesIn to GetParam(),
// its source goes to RunScript, and the outcome is checked in three stages: it compiled, it ended
// without a run-time error, it printed the expected lines. Rows share no script state, because
// RunScript builds a new engine and a new run for every call. The number separators are an outside
// setting that must be in place before the script runs.
struct ScriptCase {
  // Becomes the last part of the gtest name, so it has to be unique within the table and made of
  // letters and digits; gtest refuses duplicates and names with spaces or punctuation when it
  // registers the tests.
  const char* name;
  // Complete script text, decoded as UTF-8. The raw literals keep their line breaks and need no
  // escapes for double quotes, but a script in one must not contain a closing parenthesis directly
  // followed by a double quote, which would end the literal.
  const char* source;
  // The break comes before the text of a WriteLn, not after it: Write('a') followed by
  // WriteLn('b') gives two lines, while in ExitWithValueAndFinally the Write('p') after a WriteLn
  // stays on the same line, as "afp". A row therefore ends without a line break.
  const char* output;  // lines separated by "\n"
};

// Rows pack several rules into one printed line, so a wrong value has to be traced back to its
// expression. In IntegerOperatorsAndPrecedence, 10 div 3 mod 2 goes left to right as 3 mod 2 = 1,
// so 2 + 12 - 1 gives 13; stored values wrap to their type, so 250 + 10 in a Byte becomes 260 -
// 256 = 4. In LoopsBreakContinue the while loop stops at i = 9, the first odd value above 7, and n
// goes 3, 6, 9, 12. In StringBuildingInPlace, 6 characters double to 12 and AddTo makes 12 + 1 +
// 12 = 25.
const ScriptCase kScripts[] = {
    {"WriteLnSeparatesLinesWithCrLf", "begin WriteLn('a'); WriteLn('b'); end.", "a\nb"},
    {"WriteThenWriteLn", "begin Write('a'); WriteLn('b'); end.", "a\nb"},
    {"ProgramUsesConstVar",
     R"(program Test;
        uses SysUtils, Classes, DateUtils;
        const Greeting = 'Hi'; N = 3; Twice = 3.5 * 2; Mask = $0F;
        var k: Integer; s: string;
        begin
          for k := 1 to N do s := s + Greeting;
          WriteLn(s, ' ', Twice, ' ', Mask);
        end.)",
     "HiHiHi 7 15"},
    {"IntegerOperatorsAndPrecedence",
     R"(var i: Integer; b: Byte; w: Word;
        begin
          WriteLn(2 + 3 * 4 - 10 div 3 mod 2, ' ', (2 + 3) * 4, ' ', -7 div 2, ' ', -7 mod 2);
          WriteLn(1 shl 4, ' ', 256 shr 2, ' ', 12 and 10, ' ', 12 or 3, ' ', 12 xor 10, ' ', not 0);
          b := 250; b := b + 10; w := 0; w := w - 1;
          i := MaxInt; i := i + 1;
          WriteLn(b, ' ', w, ' ', i);
        end.)",
     "13 20 -3 -1\n16 64 8 15 6 -1\n4 65535 -2147483648"},
    {"FloatTypes",
     R"(var d: Double; c: Currency; e: Extended; s: Single;
        begin
          d := 1 / 4; c := 2.5 / 3; e := 10; s := 0.1;
          WriteLn(d, ' ', c, ' ', e / 4, ' ', 7 / 2 * 2, ' ', s = 0.1, ' ', 1e3);
        end.)",
     "0.25 0.8333 2.5 7 False 1000"},
    {"BooleansShortCircuit",
     R"(var calls: Integer;
        function Touch(v: Boolean): Boolean; begin Inc(calls); Result := v; end;
        begin
          if False and Touch(True) then WriteLn('no');
          if True or Touch(True) then WriteLn('yes');
          WriteLn(calls, ' ', True xor True, ' ', not False, ' ', 3 > 2);
        end.)",
     "yes\n0 False True True"},
    {"CharsAndStringIndexing",
     R"(var s, r: string; c: Char;
        begin
          s := 'abc';
          c := s[2];
          s[1] := 'X';
          for c := 'a' to 'c' do r := r + c;
          c := 'a'; Inc(c, 2);
          WriteLn(s, ' ', Ord('A'), ' ', Chr(66), ' ', r, ' ', c, ' ', Length(s), ' ', s[3]);
          WriteLn('a' < 'b', ' ', 'abc' = 'ab' + 'c', ' ', #72#105, ' ', 'It''s');
        end.)",
     "Xbc 65 B abc c 3 c\nTrue True Hi It's"},
    {"IfElseAndOrdinalCase",
     R"(var i: Integer; r: string;
        begin
          for i := 0 to 5 do
            case i of
              0: r := r + 'zero ';
              1, 2: r := r + 'small ';
              3..4: begin r := r + 'mid'; r := r + ' '; end;
            else
              r := r + 'big';
            end;
          if i = 5 then if r = '' then WriteLn('empty') else WriteLn(r);
        end.)",
     "zero small small mid mid big"},
    {"StringCase",
     R"(function Kind(s: string): string;
        begin
          case LowerCase(s) of
            'apple', 'pear': Result := 'fruit';
            'leek': Result := 'vegetable';
          else
            Result := 'unknown';
          end;
        end;
        begin WriteLn(Kind('Pear'), ' ', Kind('leek'), ' ', Kind('x')); end.)",
     "fruit vegetable unknown"},
    {"LoopsBreakContinue",
     R"(var i, n: Integer; r: string;
        begin
          for i := 5 downto 1 do r := r + IntToStr(i);
          for i := 3 to 1 do r := r + 'never';
          i := 0;
          while i < 10 do begin
            Inc(i);
            if i mod 2 = 0 then Continue;
            if i > 7 then Break;
            r := r + ',' + IntToStr(i);
          end;
          n := 0;
          repeat Inc(n, 3) until n > 10;
          WriteLn(r, ' ', n, ' ', i);
        end.)",
     "54321,1,3,5,7 12 9"},
    {"ParametersNestingForwardRecursion",
     R"(procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;
        procedure Init(out v: string); begin v := 'init'; end;
        function Outer(x: Integer): Integer;
          var base: Integer;
          function Inner(y: Integer): Integer; begin Result := base + y; end;
        begin base := 100; Result := Inner(x) * 2; end;
        function IsEven(n: Integer): Boolean; forward;
        function IsOdd(n: Integer): Boolean;
        begin if n = 0 then Result := False else Result := IsEven(n - 1); end;
        function IsEven(n: Integer): Boolean;
        begin if n = 0 then Result := True else Result := IsOdd(n - 1); end;
        function Sum(const a: array of Integer): Integer;
        var i: Integer;
        begin Result := 0; for i := 0 to High(a) do Result := Result + a[i]; end;
        function Twice(n: Integer = 21): Integer; begin Twice := n * 2; end;
        function Fact(n: Integer): Int64; begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1); end;
        var x, y: Integer; s: string;
        begin
          x := 1; y := 2; Swap(x, y); Init(s);
          WriteLn(x, y, ' ', s, ' ', Outer(5), ' ', IsEven(10), ' ', IsOdd(7));
          WriteLn(Sum([1, 2, 3, 4]), ' ', Twice, ' ', Twice(5), ' ', Fact(20));
        end.)",
     "21 init 210 True True\n10 42 10 2432902008176640000"},
    {"ExitWithValueAndFinally",
     R"(function Find(s: string; c: Char): Integer;
        var i: Integer;
        begin
          for i := 1 to Length(s) do if s[i] = c then Exit(i);
          Result := -1;
        end;
        function Guarded: string;
        begin Result := 'a'; try Exit; finally Result := Result + 'f'; end; Result := 'never'; end;
        procedure P; begin Write('p'); Exit; Write('never'); end;
        begin WriteLn(Find('hello', 'l'), ' ', Find('x', 'y'), ' ', Guarded); P; end.)",
     "3 -1 afp"},
    {"TryExceptFinallyRaise",
     R"(var log: string;
        procedure Fail(msg: string); begin raise Exception.Create(msg); end;
        begin
          try
            try Fail('inner'); finally log := log + 'finally;'; end;
          except
            on E: Exception do log := log + 'caught ' + E.Message + ';';
          end;
          try
            try StrToInt('abc');
            except on E: EConvertError do begin log := log + 'convert;'; raise; end; end;
          except
            log := log + 'outer ' + ExceptionMessage + ';';
          end;
          try
            raise EDivByZero.Create('custom');
          except
            on E: ERangeError do log := log + 'wrong;';
            on E: Exception do log := log + E.ClassName + ' ' + E.Message + ';';
          end;
          try
            log := log + IntToStr(10 div (Length(log) - Length(log)));
          except
            on E: EDivByZero do log := log + 'div;';
          else
            log := log + 'else;';
          end;
          WriteLn(log);
        end.)",
     "finally;caught inner;convert;outer 'abc' is not a valid integer value;EDivByZero "
     "custom;div;"},
    {"StaticDynamicMultiDimArraysAndRecords",
     R"(type
          TPoint = record X, Y: Integer; end;
          TGrid = array[1..2, 1..3] of Integer;
        var
          a: array[0..4] of Integer; d: array of string; g: TGrid; p, q: TPoint;
          pts: array of TPoint; m: array of array of Integer; i, j: Integer;
        begin
          for i := 0 to 4 do a[i] := i * i;
          SetLength(d, 3); d[0] := 'x'; d[2] := 'z';
          for i := 1 to 2 do for j := 1 to 3 do g[i, j] := i * 10 + j;
          p.X := 1; p.Y := 2; q := p; q.X := 99;
          SetLength(pts, 2); pts[1] := p; pts[1].Y := 7;
          SetLength(m, 2, 3); m[1][2] := 5;
          WriteLn(a[4], ' ', Length(d), ' ', d[0] + d[1] + d[2], ' ', g[2, 3], ' ', High(a), Low(a));
          WriteLn(p.X, ' ', q.X, ' ', pts[1].X, pts[1].Y, ' ', p.Y, ' ', Length(m[1]), m[1, 2]);
        end.)",
     "16 3 xz 23 40\n1 99 17 2 35"},
    {"DynamicArraysShareStaticArraysCopy",
     R"(type TThree = array[1..3] of Integer;
        var a, b: array of Integer; s, t: TThree; c: array of Integer;
        procedure Bump(v: TThree); begin v[1] := 100; end;
        begin
          SetLength(a, 2); b := a; b[0] := 5;
          s[1] := 1; t := s; t[1] := 2; Bump(s);
          c := Copy(a, 0, 2); c[1] := 9;
          WriteLn(a[0], ' ', s[1], ' ', t[1], ' ', a[1], ' ', c[1], ' ', Length(Copy(a, 1, 5)));
        end.)",
     "5 1 2 0 9 1"},
    {"EnumerationsAndSets",
     R"(type TColor = (Red, Green, Blue); TColors = set of TColor;
        var c: TColor; s: TColors; n: Integer; cs: set of Char;
        begin
          s := [Red, Blue];
          Include(s, Green); Exclude(s, Red);
          n := 0;
          for c := Red to Blue do if c in s then Inc(n);
          cs := ['a'..'f', 'x'];
          WriteLn(n, ' ', Ord(Blue), ' ', Green in s, ' ', 'c' in cs, ' ', 'g' in cs, ' ',
                  Succ(Red) = Green, ' ', High(TColor) = Blue);
          if s * [Red, Green] = [Green] then WriteLn('intersect');
          if ([Green] <= s) and (s - [Green, Blue] = []) then WriteLn('subset');
          if 5 in [1, 3..6] then WriteLn('range');
        end.)",
     "2 2 True True False True True\nintersect\nsubset\nrange"},
    {"VariantsAndImplicitConversions",
     R"(var v, w: Variant; i: Integer; s: string; d: Double;
        begin
          v := 10; w := '5';
          WriteLn(v + w, ' ', v * 2, ' ', v / 4);
          v := 'ab';
          WriteLn(v + 'cd');
          v := 2.5; d := v * 2; v := '42'; i := v;
          WriteLn(d, ' ', i + 1, ' ', v = 42, ' ', v > '4');
          v := Null;
          WriteLn(VarIsNull(v), ' ', VarIsNull(v + 1), ' ', v = Null);
          v := Unassigned; s := v;
          WriteLn('[' + s + ']', ' ', VarIsEmpty(v));
          v := True; d := 3; i := 7;
          WriteLn(v, ' ', d / 2, ' ', i / 2);
        end.)",
     "15 20 2.5\nabcd\n5 43 True True\nTrue True True\n[] True\nTrue 1.5 3.5"},
    {"WithRecordAndObject",
     R"(type TRec = record A: Integer; B: string; end;
        var r: TRec; sl: TStringList;
        begin
          with r do begin A := 5; B := 'five'; end;
          sl := TStringList.Create;
          try
            with sl do begin Add('x'); Add('y'); WriteLn(Count, ' ', Strings[1]); end;
          finally
            sl.Free;
          end;
          WriteLn(r.A, r.B);
        end.)",
     "2 y\n5five"},
    {"ProcedureValues",
     R"(type TFunc = function(x: Integer): Integer;
        function Doubled(x: Integer): Integer; begin Result := x * 2; end;
        function Apply(f: TFunc; v: Integer): Integer; begin Result := f(v); end;
        var f: TFunc;
        begin
          f := @Doubled;
          WriteLn(Apply(f, 4), ' ', f(5), ' ', Apply(Doubled, 1), ' ', Assigned(f));
          f := nil;
          WriteLn(Assigned(f));
        end.)",
     "8 10 2 True\nFalse"},
    {"ArrayOfConstFormat",
     R"(begin WriteLn(Format('%s=%d (%5.1f%%) [%-4s] %x %s', ['n', 7, 12.34, 'ab', 255, True])); end.)",
     "n=7 ( 12.3%) [ab  ] FF True"},
    {"TypedConstantsAndConstArrays",
     R"(const
          Names: array[0..2] of string = ('zero', 'one', 'two');
          Limit: Integer = 3;
          Origin: record X, Y: Integer; end = (X: 4; Y: 5);
        var i: Integer; s: string;
        begin
          for i := 0 to Limit - 1 do s := s + Names[i] + ' ';
          WriteLn(Trim(s), ' ', Origin.X + Origin.Y);
        end.)",
     "zero one two 9"},
    {"CommentsAndDirectives",
     "{$IFDEF X} (* block *) // line\nbegin { inner } WriteLn('ok'); (* end. *) end. trailing text",
     "ok"},
    {"ClassesIsAsAndTypecasts",
     R"(var o: TObject; sl: TStrings;
        begin
          o := TStringList.Create;
          WriteLn(o is TStringList, ' ', o is Exception, ' ', o.ClassName);
          sl := o as TStrings;
          sl.Add('q');
          WriteLn(TStringList(o).Count, ' ', sl[0], ' ', Integer(True), ' ', Byte(300), ' ', Char(65));
        end.)",
     "True False TStringList\n1 q 1 44 A"},
    {"StringListRoutines",
     R"(var sl: TStringList;
        begin
          sl := TStringList.Create;
          sl.CommaText := 'b,"a c",x=1';
          sl.Sorted := True;
          WriteLn(sl.Count, ' ', sl[0], '|', sl.Values['x'], '|', sl.IndexOf('B'), '|', sl.CommaText);
          sl.Sorted := False;
          sl.Text := 'one'#13#10'two'#10'three';
          sl.Delete(0);
          sl.Insert(0, 'zero');
          WriteLn(sl.Count, ' ', sl.Text = 'zero'#13#10'two'#13#10'three'#13#10);
          sl.Free;
        end.)",
     "3 a c|1|1|\"a c\",b,x=1\n3 True"},
    {"StringBuildingInPlace",
     R"(var s: string; i: Integer;
        procedure AddTo(var t: string; n: Integer); begin t := t + IntToStr(n) + t; end;
        begin
          for i := 1 to 3 do s := s + IntToStr(i) + ';';
          s := s + s;
          AddTo(s, 0);
          WriteLn(Length(s), ' ', Copy(s, 1, 7));
        end.)",
     "25 1;2;3;1"},
    {"LocalsStartFreshEachCall",
     R"(function Count(n: Integer): string;
        var s: string; i: Integer;
        begin for i := 1 to n do s := s + '*'; Result := s; end;
        begin WriteLn(Count(2), ' ', Count(3)); end.)",
     "** ***"},
    {"UnitForm",
     R"(unit LabelScript;
        interface
        function Greet(const Name: string): string;
        implementation
        function Greet(const Name: string): string; begin Result := 'Hello ' + Name; end;
        end.)",
     ""},
    {"FunctionReturningDynamicArrayAndRecord",
     R"(type TPt = record X, Y: Integer; end;
        function Squares(n: Integer): array of Integer;
        var i: Integer;
        begin SetLength(Result, n); for i := 0 to n - 1 do Result[i] := i * i; end;
        function Pt(x, y: Integer): TPt; begin Result.X := x; Result.Y := y; end;
        var p: TPt; sl: TStringList;
        begin
          p := Pt(3, 4);
          sl := nil;
          sl.Free;
          WriteLn(Squares(4)[3], ' ', Length(Squares(2)), ' ', p.X * p.Y, ' ', Pt(1, 2).Y, ' ',
                  VarType(1.5) = varDouble, ' ', VarType('x') = varUString);
        end.)",
     "9 2 12 2 True True"},
    {"HighLowOfTypes",
     R"(begin WriteLn(High(Byte), ' ', Low(ShortInt), ' ', High(Word), ' ', Ord(High(Char)), ' ', High(Boolean)); end.)",
     "255 -128 65535 65535 True"},
};

// Ties the TEST_P body to ScriptCase as its parameter type and adds no state. gtest copies the
// rows, which copies three pointers; that holds because they point to string literals, which live
// as long as the program. A row built from a temporary string would dangle.
class LanguageTest : public ::testing::TestWithParam<ScriptCase> {};

// The order matters: separators, then the script, then checks from coarse to fine, since a script
// that did not compile leaves an empty output and a default result. An example of what the last
// check pins down is DynamicArraysShareStaticArraysCopy: b := a shares the dynamic array, so b[0]
// := 5 shows up in a[0], whereas t := s and the value parameter of Bump copy the static array, so
// s[1] stays 1.
TEST_P(LanguageTest, ScriptPrintsExpectedOutput) {
  // Sets a decimal point and a thousands comma, so that texts such as 0.25 and 0.8333 in
  // FloatTypes do not depend on the regional settings. It has to be a named local: an unnamed
  // temporary would be destroyed at the end of its own statement, before the script ran.
  const test::ScopedSeparators separators(QLatin1Char('.'), QLatin1Char(','));
  const ScriptCase& c = GetParam();
  // This overload creates an engine just for the call, so declarations of one row do not reach the
  // next. Rows can reuse names: Twice is a constant in ProgramUsesConstVar and a function in
  // ParametersNestingForwardRecursion.
  const test::TScriptOutcome outcome = RunScript(QString::fromUtf8(c.source));
  // Ends this row when compiling failed, as nothing was run and the checks below would add
  // misleading failures. Each row is a test of its own, so the others still run.
  ASSERT_TRUE(outcome.compiled) << outcome.compileText.toStdString();
  // An exception that leaves the script fails here. TryExceptFinallyRaise still ends well because
  // its own handlers catch everything: its EDivByZero passes the ERangeError handler and is taken
  // by the one for the base class Exception. EXPECT instead of ASSERT lets the comparison below
  // show how far the output got.
  EXPECT_TRUE(outcome.result.IsOk()) << outcome.result.OutcomeText().toStdString();
  // Lines turns each "\n" of the row into the CR LF that scripts produce, so the table stays
  // readable while the comparison is exact, blanks included. Both sides become std::string so that
  // gtest can print them when they differ.
  EXPECT_EQ(outcome.output.toStdString(), Lines(c.output).toStdString());
}

// ValuesIn takes the number of rows from the array, so a new row needs no change here. The parts
// join to a full name such as Scripts/LanguageTest.ScriptPrintsExpectedOutput/FloatTypes, which is
// what a gtest filter matches.
INSTANTIATE_TEST_SUITE_P(Scripts, LanguageTest, ::testing::ValuesIn(kScripts),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) {
                           // Without this generator gtest would number the rows, and inserting one
                           // would rename those after it.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kp

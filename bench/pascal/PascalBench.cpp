// Run times of compiled Pascal scripts: 10 million integer additions, a string-building loop,
// and the per-record cost of running a small compiled script again.
#include "platform/pascal/PascalEngine.h"

#include <benchmark/benchmark.h>

namespace kp {
namespace {

// Times the Pascal engine on arithmetic, string growth, a short run per record, compiling and
// recursion. CompileOrSkip compiles with one engine shared by its callers and marks the benchmark
// as failed on a compile error; a caller that gets no program leaves before its loop. Except in
// BM_Compile, compiling happens once outside the timed loop, and each iteration makes a new
// TPascalRun on the same program, so one run's globals don't reach the next.
std::shared_ptr<const TPascalProgram> CompileOrSkip(benchmark::State& state, const char* source) {
  static const TPascalEngine engine;
  const TPascalCompileResult compiled = engine.Compile(QString::fromUtf8(source));
  if (!compiled.IsOk()) state.SkipWithError(qPrintable(compiled.OutcomeText(QString())));
  return compiled.program;
}

void BM_IntegerAdditions(benchmark::State& state) {
  const auto program = CompileOrSkip(state, R"(
    var i: Integer; sum: Int64;
    begin
      sum := 0;
      for i := 1 to 10000000 do sum := sum + i;
    end.)");
  if (!program) return;
  for (auto _ : state) {
    TPascalRun run(program);
    const TPascalRunResult result = run.Execute();
    // The sum of 1 to n is n * (n + 1) / 2, here 10000000 * 10000001 / 2 = 50000005000000. That is
    // more than 32 bits hold, hence Int64 in the script.
    if (!result.IsOk() || run.Global(QStringLiteral("sum")).AsInt() != 50000005000000LL)
      state.SkipWithError("wrong result");
  }
  state.SetItemsProcessed(state.iterations() * 10000000);
}
BENCHMARK(BM_IntegerAdditions)->Unit(benchmark::kMillisecond);

void BM_StringBuilding(benchmark::State& state) {
  // s ends with 588,895 characters: 488,895 digits for the numbers up to 100000 and a comma after
  // each.
  const auto program = CompileOrSkip(state, R"(
    var i: Integer; s: string;
    begin
      for i := 1 to 100000 do s := s + IntToStr(i) + ',';
    end.)");
  if (!program) return;
  for (auto _ : state) {
    TPascalRun run(program);
    run.Execute();
    benchmark::DoNotOptimize(run.Global(QStringLiteral("s")).AsString().size());
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_StringBuilding)->Unit(benchmark::kMillisecond);

// An element script as labels run it once per record: compiled once, run many times.
void BM_RunPerRecord(benchmark::State& state) {
  const auto program = CompileOrSkip(state, R"(
    var Price: Double; Qty: Integer;
    begin
      WriteLn(FormatFloat('#,##0.00', Price * Qty) + ' EUR');
    end.)");
  if (!program) return;
  int record = 0;
  for (auto _ : state) {
    TPascalRun run(program);
    run.SetGlobal(QStringLiteral("Price"), 1.25);
    // A new quantity each time, so the amount to format changes from run to run: 1.25, 2.50, 3.75.
    run.SetGlobal(QStringLiteral("Qty"), ++record);
    run.Execute();
    benchmark::DoNotOptimize(run.Output().size());
  }
}
BENCHMARK(BM_RunPerRecord);

void BM_Compile(benchmark::State& state) {
  const TPascalEngine engine;
  const QString source = QStringLiteral(R"(
    function Fib(n: Integer): Integer;
    begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;
    var i: Integer; s: string;
    begin
      for i := 1 to 10 do s := s + IntToStr(Fib(i)) + ' ';
      WriteLn(Trim(s));
    end.)");
  for (auto _ : state) benchmark::DoNotOptimize(engine.Compile(source).program.get());
}
BENCHMARK(BM_Compile);

void BM_RecursiveCalls(benchmark::State& state) {
  const auto program = CompileOrSkip(state, R"(
    function Fib(n: Integer): Integer;
    begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;
    var r: Integer;
    begin r := Fib(25); end.)");
  if (!program) return;
  for (auto _ : state) {
    TPascalRun run(program);
    run.Execute();
  }
  // Fib(n) takes 2 * Fib(n + 1) - 1 calls, the outer one included; Fib(26) is 121393, which gives
  // 242785.
  state.SetItemsProcessed(state.iterations() * 242785);  // calls of Fib(25)
}
BENCHMARK(BM_RecursiveCalls)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kp

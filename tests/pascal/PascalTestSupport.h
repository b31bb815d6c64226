// Helpers of the interpreter tests: compile and run a script, read its output.
#pragma once

#include "foundation/FormatSettings.h"
#include "platform/pascal/PascalEngine.h"

#include <QString>

namespace kp::test {

struct TScriptOutcome {
  bool compiled = false;
  QString compileText;  // the "Compiler: " outcome when compiling failed
  TPascalRunResult result;
  QString output;
};

inline TScriptOutcome RunScript(const TPascalEngine& engine, const QString& source) {
  TScriptOutcome outcome;
  const TPascalCompileResult compiled = engine.Compile(source);
  if (!compiled.IsOk()) {
    outcome.compileText = compiled.OutcomeText(source);
    return outcome;
  }
  outcome.compiled = true;
  TPascalRun run(compiled.program);
  outcome.result = run.Execute();
  outcome.output = run.Output();
  return outcome;
}

inline TScriptOutcome RunScript(const QString& source) {
  const TPascalEngine engine;
  return RunScript(engine, source);
}

// Expected output written with "\n" between lines; scripts separate lines with CR LF.
inline QString Lines(const char* text) {
  return QString::fromUtf8(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Sets the regional separators for one test and restores them afterwards.
class ScopedSeparators {
 public:
  ScopedSeparators(QChar decimal, QChar thousand, QChar time = QLatin1Char(':'))
      : saved_(FormatSettings()) {
    TFormatSettings s;
    s.decimalSeparator = decimal;
    s.thousandSeparator = thousand;
    s.timeSeparator = time;
    SetFormatSettings(s);
  }
  ~ScopedSeparators() { SetFormatSettings(saved_); }

 private:
  TFormatSettings saved_;
};

}  // namespace kp::test

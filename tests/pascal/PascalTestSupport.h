// Helpers of the interpreter tests: compile and run a script, read its output.
#pragma once

#include "support/ScopedEnvironment.h"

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

}  // namespace kp::test

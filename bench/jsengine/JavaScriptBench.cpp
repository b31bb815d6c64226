// Evaluations of a short element script (one field read, one string operation) through
// TScript::Evaluate on the program's JavaScript engine: each one hands the run to the script
// thread, hands the field read back to the caller and collects the garbage.
#include "jsengine/JavaScript.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "support/TestCoreObjects.h"

#include <benchmark/benchmark.h>

namespace kp {
namespace {

void BM_ElementScriptEvaluations(benchmark::State& state) {
  test::TTestCoreObjects objects;
  TAllFieldsMain& fields = objects.Fields();
  TDataRec record;
  record.SetValue(fields.GetOrAddField(QStringLiteral("Name"), QString(), ptString, fptTemplateVar),
                  QStringLiteral("kestrel"));
  TJavaScript::CreateProgramEngine();
  const TScriptContext context = TScriptContext::New().SetDataRecord(&record);
  const QString script =
      QStringLiteral("kestrelpad.write(kestrelpad.getFieldValue('Name').toUpperCase());");
  for (auto _ : state) {
    QString write;
    QString log;
    const QString outcome =
        TScript::Evaluate(ctJavaScript, script, false, QString(), write, log, false, context);
    if (!outcome.isEmpty() || write != QStringLiteral("KESTREL")) {
      state.SkipWithError("wrong result");
      break;
    }
  }
  TJavaScript::FreeProgramEngine();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ElementScriptEvaluations)
    ->Iterations(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kp

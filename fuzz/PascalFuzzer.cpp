// Pascal scripts: compiling, and running what compiles under a step limit, as hosts run
// scripts they did not write.
#include "FuzzSupport.h"

#include "platform/pascal/PascalEngine.h"

namespace {

// Enough for loops of a few thousand turns; a script that runs longer ends with StepLimit.
constexpr qint64 kStepLimit = 200000;

const kp::TPascalEngine* engine = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kp::fuzz::InitFuzzing(false);
  engine = new kp::TPascalEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString source = kp::fuzz::Text(data, size);
  const kp::TPascalCompileResult compiled = engine->Compile(source);
  if (!compiled.IsOk()) {
    compiled.OutcomeText(source);
    return 0;
  }
  kp::TPascalRun run(compiled.program);
  run.SetStepLimit(kStepLimit);
  run.Execute().OutcomeText();
  return 0;
}

#include "jsengine/JavaScript.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/Result.h"
#include "jsengine/JavaScriptApi.h"
#include "jsengine/JavaScriptCatalogue.h"
#include "jsengine/ScriptThread.h"
#include "platform/javascript/JsContext.h"

#include <QCoreApplication>
#include <QThread>

#include <vector>

namespace kp {

namespace {

constexpr size_t kMaxHeapBytes = 1073741824;  // 1 GiB per engine
constexpr size_t kScriptThreadStackBytes = size_t(16) << 20;
constexpr size_t kNativeStackQuotaBytes = size_t(12) << 20;
// How often a watched run (a test run, or one under a time limit) asks for an interrupt check.
constexpr int kInterruptPollMs = 20;

const QString kScriptFileName = QStringLiteral("Kestrelpad.js");
const QString kNotInitialized = QStringLiteral("JavaScript engine has not been initialized.");

// A caller's own run state on the one engine.
class TJavaScriptRun : public TScript {
 public:
  explicit TJavaScriptRun(TJavaScript* engine) : engine_(engine) {}
  TJavaScript* Engine() const { return engine_; }
  bool Busy() const { return busy_; }

 protected:
  bool ScriptExec(const QString& text, QString& errorText) override {
    busy_ = true;
    struct TIdle {
      bool& busy;
      ~TIdle() { busy = false; }
    } idle{busy_};
    return engine_->Execute(*this, text, errorText);
  }

 private:
  TJavaScript* engine_;
  bool busy_ = false;
};

// Set when the program's core objects are created, before other threads run scripts, and
// taken out before they are freed.
std::unique_ptr<TJavaScript>& ProgramEngine() {
  static std::unique_ptr<TJavaScript> engine;
  return engine;
}

void ProcessEventsOnCallerGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}

}  // namespace

TJavaScript::TJavaScript() {
  QString error;
  try {
    thread_ = std::make_unique<TScriptThread>(kScriptThreadStackBytes);
    thread_->Run([&] { StartEngine(error); });
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  if (!context_)
    AddToLog(QStringLiteral("Error while initializing the JavaScript engine. Error: ") + error,
             lmtError);
}

TJavaScript::~TJavaScript() {
  if (!thread_) return;
  const std::lock_guard<std::recursive_mutex> hold(runLock_);
  // The context goes on the thread that made it.
  thread_->Run([this] { context_.reset(); });
  thread_.reset();
}

bool TJavaScript::StartEngine(QString& error) {
  std::unique_ptr<js::TJsContext> context =
      js::TJsContext::Create(kMaxHeapBytes, kNativeStackQuotaBytes, error);
  if (!context) return false;
  context->HostData = this;
  context->Modules().AddBuiltIn(QStringLiteral("kestrelpad_ext"), ListOfRecordsModuleText());
  context->OnNewGlobal = [](JSContext* cx, JS::HandleObject global) {
    return DefineKestrelpadObject(cx, global);
  };
  context->SetInterruptHandler([this] { return OnInterrupt(); });
  if (!context->NewGlobal(error)) return false;
  context_ = std::move(context);
  return true;
}

void TJavaScript::SetModuleSearchPath(const QStringList& folders) {
  if (!context_) return;
  const std::lock_guard<std::recursive_mutex> hold(runLock_);
  thread_->Run([&] { context_->Modules().SetSearchPath(folders); });
}

// Script thread. current_ is written under runLock_ before the run is handed over.
bool TJavaScript::OnInterrupt() {
  TScript* run = current_;
  if (run == nullptr) return true;
  if (run->CancelRequested()) {
    run->ExitCode = kOperationCanceledByUser;
    return false;
  }
  if (run->TimeLimitExceeded()) {
    timeLimitHit_ = true;
    return false;
  }
  return true;
}

bool TJavaScript::ScriptExec(const QString& text, QString& errorText) {
  return Execute(*this, text, errorText);
}

bool TJavaScript::Execute(TScript& run, const QString& text, QString& errorText) {
  if (!context_) {
    errorText = kNotInitialized;
    return false;
  }
  const TProgramLock programLock(ProgramCriticalSection());
  const std::lock_guard<std::recursive_mutex> hold(runLock_);
  TScript* const outer = current_;
  const bool outerTimeLimitHit = timeLimitHit_;
  current_ = &run;
  timeLimitHit_ = false;
  struct TRestore {
    TJavaScript& engine;
    TScript* run;
    bool timeLimitHit;
    ~TRestore() {
      engine.current_ = run;
      engine.timeLimitHit_ = timeLimitHit;
    }
  } restore{*this, outer, outerTimeLimitHit};

  // The user's script starts on line 2, in strict mode, its declarations local to the function.
  const QString wrapped = QStringLiteral("function kestrelpadMainFunc() {'use strict';\r\n") +
                          text + QStringLiteral("\r\n};\r\nkestrelpadMainFunc();");
  const bool watched = run.IsTestMode || run.TimeLimitMs > 0;
  bool ok = false;
  js::TJsError error;
  QString setupError;
  std::function<void()> poll;
  if (watched)
    poll = [this, &run] {
      context_->RequestInterrupt();
      if (run.IsTestMode) ProcessEventsOnCallerGuiThread();
    };
  thread_->Run(
      [&] {
        // A test run starts from a fresh global object (not one nested in another run).
        if (run.IsTestMode && outer == nullptr && !context_->NewGlobal(setupError)) return;
        const bool outerWatched = context_->InterruptEnabled();
        context_->SetInterruptEnabled(watched);
        JS::RootedValue result(context_->Context());
        ok = context_->Evaluate(wrapped, kScriptFileName, 1, &result);
        if (!ok) error = context_->LastError();
        context_->SetInterruptEnabled(outerWatched);
        // A whole collection after a test run (the global it replaced goes), else one when the
        // heap asks for it: a full one after every run would cost more than the run.
        if (outer == nullptr) context_->GarbageCollect(run.IsTestMode);
      },
      poll, kInterruptPollMs);

  if (!setupError.isEmpty()) {
    errorText = setupError;
    return false;
  }
  if (ok) return true;
  if (error.Terminated) {
    // Cancellation ends the run with its exit code.
    if (run.ExitCode == kOperationCanceledByUser) return true;
    errorText = timeLimitHit_ ? run.TimeLimitText() : QStringLiteral("The script was stopped.");
    return false;
  }
  // The wrapper's first line comes off: positions are lines of the script as written.
  const QString line = QString::number(error.Line - 1);
  if (error.FileName.contains(kScriptFileName))
    errorText = QStringLiteral("Error: %1 (:%2)").arg(error.Message, line);
  else
    errorText = QStringLiteral("Error: %1 (%2:%3)").arg(error.Message, error.FileName, line);
  return false;
}

void TJavaScript::AddAllFunctions(bool addCaption) {
  if (ScriptTemplateList.empty()) FillCatalogue(ScriptTemplateList, addCaption);
}

void TJavaScript::FillCatalogue(std::vector<std::unique_ptr<TScriptTemplate>>& list,
                                bool addCaption) {
  FillJavaScriptCatalogue(list, addCaption);
}

TScript* TJavaScript::ScriptForCallingThread() {
  thread_local std::vector<std::unique_ptr<TJavaScriptRun>> runs;
  for (const std::unique_ptr<TJavaScriptRun>& run : runs)
    if (run->Engine() == this && !run->Busy()) return run.get();
  runs.push_back(std::make_unique<TJavaScriptRun>(this));
  return runs.back().get();
}

TScriptEngineProvider TJavaScript::CreateProgramEngine() {
  FreeProgramEngine();
  ProgramEngine() = std::make_unique<TJavaScript>();
  TJavaScript* engine = ProgramEngine().get();
  TScriptHostContext context = ScriptHostContext();
  context.JavaScriptEngineProvider = [engine] { return engine->ScriptForCallingThread(); };
  InstallScriptHostContext(context);
  return context.JavaScriptEngineProvider;
}

void TJavaScript::FreeProgramEngine() {
  TScriptHostContext context = ScriptHostContext();
  context.JavaScriptEngineProvider = {};
  InstallScriptHostContext(context);
  ProgramEngine().reset();
}

}  // namespace kp

#include "jsengine/JavaScript.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/Result.h"
#include "jsengine/JavaScriptApi.h"
#include "jsengine/JavaScriptCatalogue.h"
#include "jsengine/ScriptThread.h"
#include "platform/javascript/JsContext.h"

#include "foundation/UserInteraction.h"

#include <QCoreApplication>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace kp {

namespace {

constexpr size_t kMaxHeapBytes = 1073741824;  // 1 GiB per engine
constexpr size_t kScriptThreadStackBytes = size_t(16) << 20;
constexpr size_t kNativeStackQuotaBytes = size_t(12) << 20;
// How often a run asks for an interrupt check.
constexpr int kInterruptPollMs = 20;
constexpr int kGlobalsPerCollection = 8;

const QString kScriptFileName = QStringLiteral("Kestrelpad.js");
const QString kMainFunctionName = QStringLiteral("kestrelpadMainFunc");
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

// The process's resident memory, from /proc/self/statm; 0 when it cannot be read.
qint64 ResidentBytes() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  long long size = 0;
  long long resident = 0;
  if (std::sscanf(text, "%lld %lld", &size, &resident) != 2) return 0;
  return qint64(resident) * qint64(::sysconf(_SC_PAGESIZE));
}

// The engine's own out-of-memory error (its heap's ceiling reached).
bool IsOutOfMemory(const js::TJsError& error) {
  return error.Message.contains(QLatin1String("out of memory"));
}

void ProcessEventsOnCallerGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}

}  // namespace

TJavaScript::TJavaScript(TStart start) {
  if (start == TStart::Now) {
    const std::lock_guard<std::mutex> hold(startLock_);
    BeginStart();
  }
}

TJavaScript::~TJavaScript() {
  {
    // A start that was handed over ends before the context goes.
    const std::lock_guard<std::mutex> hold(startLock_);
    if (!thread_) return;
  }
  const std::lock_guard<std::recursive_mutex> hold(runLock_);
  // The context goes on the thread that made it.
  thread_->Run([this] { context_.reset(); });
  thread_.reset();
}

void TJavaScript::BeginStart() {
  if (startBegun_) return;
  startBegun_ = true;
  try {
    thread_ = std::make_unique<TScriptThread>(kScriptThreadStackBytes);
    thread_->Post([this] {
      QString error;
      if (!StartEngine(error))
        AddToLog(QStringLiteral("Error while initializing the JavaScript engine. Error: ") + error,
                 lmtError);
    });
  } catch (...) {
    thread_.reset();
    AddToLog(QStringLiteral("Error while initializing the JavaScript engine. Error: ") +
                 CurrentExceptionMessage(),
             lmtError);
  }
}

bool TJavaScript::IsInitialized() {
  const std::lock_guard<std::mutex> hold(startLock_);
  if (!startWaited_) {
    BeginStart();
    // The start was handed to the thread before anything else: what follows it waits for it.
    if (thread_) thread_->Run([] {});
    startWaited_ = true;
  }
  return context_ != nullptr;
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

// Script thread. The globals the print server's runs leave are collected a few at a time: a
// collection costs about as much as a few runs, and the engine does not collect them itself
// (each is small in a zone of its own).
void TJavaScript::PrepareFreshGlobal() {
  QString error;
  freshGlobalReady_ = context_->NewGlobal(error);
  if (++globalsSinceCollection_ >= kGlobalsPerCollection) {
    context_->GarbageCollect(true);
    globalsSinceCollection_ = 0;
  }
}

void TJavaScript::SetModuleSearchPath(const QStringList& folders) {
  if (!IsInitialized()) return;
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
  if (HeapLimitExceeded(*run)) {
    heapLimitHit_ = true;
    return false;
  }
  return true;
}

// Script thread. The engine's own figures lag behind some allocations (an array's elements
// grown in one call), so the process's growth since the run began counts too, at twice the
// limit: other threads' memory is not the script's.
bool TJavaScript::HeapLimitExceeded(const TScript& run) {
  if (run.HeapLimitBytes <= 0) return false;
  const qint64 grown = ResidentBytes() - residentAtStart_;
  if (context_->HeapBytes() <= run.HeapLimitBytes && grown <= 2 * run.HeapLimitBytes) return false;
  // What earlier globals left is no use of this run's: it goes before the figures count.
  context_->GarbageCollect(true);
  return context_->HeapBytes() > run.HeapLimitBytes ||
         ResidentBytes() - residentAtStart_ > 2 * run.HeapLimitBytes;
}

bool TJavaScript::ScriptExec(const QString& text, QString& errorText) {
  return Execute(*this, text, errorText);
}

bool TJavaScript::Execute(TScript& run, const QString& text, QString& errorText) {
  if (!IsInitialized()) {
    errorText = kNotInitialized;
    return false;
  }
  const TProgramLock programLock(ProgramCriticalSection());
  const std::lock_guard<std::recursive_mutex> hold(runLock_);
  TScript* const outer = current_;
  const bool outerTimeLimitHit = timeLimitHit_;
  const bool outerHeapLimitHit = heapLimitHit_;
  current_ = &run;
  timeLimitHit_ = false;
  heapLimitHit_ = false;
  struct TRestore {
    TJavaScript& engine;
    TScript* run;
    bool timeLimitHit;
    bool heapLimitHit;
    ~TRestore() {
      engine.current_ = run;
      engine.timeLimitHit_ = timeLimitHit;
      engine.heapLimitHit_ = heapLimitHit;
    }
  } restore{*this, outer, outerTimeLimitHit, outerHeapLimitHit};
  if (outer == nullptr) residentAtStart_ = ResidentBytes();

  // A test run, and in the print server every run, starts from a fresh global object (not one
  // nested in another run): nothing a script left there reaches the next one.
  const bool fresh = outer == nullptr && (run.IsTestMode || !UserInteraction().MayAsk());
  bool ok = false;
  js::TJsError error;
  QString setupError;
  // Every run is watched: its time limit, its heap limit and the program's end.
  const std::function<void()> poll = [this, &run] {
    context_->RequestInterrupt();
    if (run.IsTestMode) ProcessEventsOnCallerGuiThread();
  };
  thread_->Run(
      [&] {
        if (fresh && !freshGlobalReady_ && !context_->NewGlobal(setupError)) return;
        freshGlobalReady_ = false;
        const bool outerWatched = context_->InterruptEnabled();
        context_->SetInterruptEnabled(true);
        context_->SetGcHeapCeiling(std::max<size_t>(kMaxHeapBytes, size_t(run.HeapLimitBytes) * 2));
        // The user's script is the body of one function, compiled by the engine: it starts on
        // line 2 (as it did after the wrapper's first line), runs in strict mode, its
        // declarations are local to the function, and it cannot close the function.
        JS::RootedValue result(context_->Context());
        ok = context_->CallFunctionBody(kMainFunctionName, text, kScriptFileName, 2, &result);
        if (!ok) error = context_->LastError();
        context_->SetInterruptEnabled(outerWatched);
        // What a stopped run held goes with a new global (its variables with it).
        QString ignored;
        if (heapLimitHit_ && outer == nullptr) context_->NewGlobal(ignored);
        // A whole collection after a test run or a fresh start (the global it replaced goes),
        // else one when the heap asks for it: a full one after every run of the designer would
        // cost more than the run.
        if (outer == nullptr) context_->GarbageCollect(run.IsTestMode || heapLimitHit_);
      },
      poll, kInterruptPollMs);
  // The print server's next global is made while the caller goes on.
  if (fresh && !run.IsTestMode) thread_->Post([this] { PrepareFreshGlobal(); });

  if (!setupError.isEmpty()) {
    errorText = setupError;
    return false;
  }
  if (ok) return true;
  if (heapLimitHit_ || (!error.Terminated && IsOutOfMemory(error))) {
    errorText = run.HeapLimitText();
    return false;
  }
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

TScriptEngineProvider TJavaScript::CreateProgramEngine(TStart start) {
  FreeProgramEngine();
  ProgramEngine() = std::make_unique<TJavaScript>(start);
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

// The JavaScript engine of the script host: one SpiderMonkey context for the whole program on the
// engine's own script thread, the global object `kestrelpad` with the script API, the module
// "kestrelpad_ext", and the interrupt checks (cancellation, the script time and heap limits and
// the program's end). The designer keeps the global object from one run to the next (a test run
// starts afresh); the print server, which asks nobody, gives every run a fresh one.
//
// Threads and locks. Callers on any thread hand their run to the script thread and wait; the
// script API bodies a script calls are handed back to that caller and run on its thread. Lock
// order, outermost first:
//   1. the print API server's critical section (held by a REST print; never taken here),
//   2. the program-wide critical section (taken by every run: a caller that already holds it,
//      as the print path does, re-enters it),
//   3. runLock_ (the engine's state and the one run at a time; re-entered by a script run that
//      a host call of a run starts on the same thread),
//   4. the script thread's hand-off lock (held only while a task changes hands).
// The script thread itself never takes 1 to 3, so a caller that holds them while it waits
// cannot block the work it waits for.
#pragma once

#include "scripthost/Script.h"
#include "scripthost/ScriptHostContext.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace kp {

namespace js {
class TJsContext;
}
class TScriptThread;

class TJavaScript : public TScript {
 public:
  // When the engine starts: at once on its script thread, the caller going on meanwhile (the
  // first run waits for it), or only when a script first runs (a run that runs none never
  // starts it). A failed start is logged and every run then answers "JavaScript engine has not
  // been initialized.".
  enum class TStart { Now, OnFirstRun };
  explicit TJavaScript(TStart start = TStart::Now);
  ~TJavaScript() override;

  // Waits for the start (making it first when it has not begun); true when the engine runs.
  bool IsInitialized();

  // The object a run of TScript::Evaluate uses: one per calling thread and nesting depth, so
  // that runs of several threads keep their own output, log and context while they wait for
  // the engine. Every one of them runs on this engine.
  TScript* ScriptForCallingThread();
  // Runs the text (marker removed, not empty) for the run: the ScriptExec of this object and of
  // those ScriptForCallingThread hands out. False with the run's error text.
  bool Execute(TScript& run, const QString& text, QString& errorText);

  // The function catalogue of the script designer (once, while the list is empty): the listed
  // functions of `kestrelpad` with their insert texts and scopes, then the class ListOfRecords
  // (with addCaption also its insert text and description).
  void AddAllFunctions(bool addCaption);
  static void FillCatalogue(std::vector<std::unique_ptr<TScriptTemplate>>& list, bool addCaption);

  // Folders `require` searches for module names that are not relative.
  void SetModuleSearchPath(const QStringList& folders);

  // The program's engine: created as the last core object, its provider installed in the script
  // host's context (and handed back, for a program context that installs it again later); freed
  // (after it is taken out) at exit.
  static TScriptEngineProvider CreateProgramEngine(TStart start = TStart::Now);
  static void FreeProgramEngine();

  // ---- For the script API binding (script thread) ----
  TScript* CurrentRun() const { return current_; }
  TScriptThread& Thread() { return *thread_; }
  js::TJsContext& Context() { return *context_; }
  // The time limit stopped the current run.
  void MarkTimeLimitExceeded() { timeLimitHit_ = true; }

 protected:
  bool ScriptExec(const QString& text, QString& errorText) override;

 private:
  // Hands the engine's start to the script thread (starting the thread first), once; the
  // caller does not wait. Under startLock_.
  void BeginStart();
  bool StartEngine(QString& error);
  bool OnInterrupt();
  bool HeapLimitExceeded(const TScript& run);
  void PrepareFreshGlobal();

  // Guards thread_ until the start was waited for, and the start's flags.
  std::mutex startLock_;
  bool startBegun_ = false;
  bool startWaited_ = false;
  std::unique_ptr<TScriptThread> thread_;
  std::unique_ptr<js::TJsContext> context_;  // used on the script thread only
  // Guards current_, the limits' flags, residentAtStart_ and the context.
  std::recursive_mutex runLock_;
  TScript* current_ = nullptr;  // the run in progress (innermost when nested)
  bool timeLimitHit_ = false;
  bool heapLimitHit_ = false;
  qint64 residentAtStart_ = 0;  // the process's resident bytes when the outermost run began
  // Script thread only: the global object has not run a script since it was made, and how many
  // were made since the last whole collection.
  bool freshGlobalReady_ = false;
  int globalsSinceCollection_ = 0;
};

}  // namespace kp

// A SpiderMonkey context with one global object: evaluation with a file name and first line (of a
// text, or of a function body compiled through the engine), the last error's message and
// position, the heap's size, garbage collection, the interrupt callback and native functions. A
// context belongs to the thread that created it; only RequestInterrupt may be called from another
// thread.
#pragma once

#include "platform/javascript/JsModules.h"

#include <QString>
#include <QStringList>

#include <jsapi.h>

#include <atomic>
#include <functional>
#include <memory>

namespace kp::js {

struct TJsError {
  QString Message;
  QString FileName;
  int Line = 0;
  // The script was ended without an exception (the interrupt handler or a native said stop).
  bool Terminated = false;
};

class TJsContext {
 public:
  // The context on the calling thread with a fresh global object; none with the error text.
  // The engine library is initialised once per process and stays so until the process ends.
  static std::unique_ptr<TJsContext> Create(size_t maxHeapBytes, size_t nativeStackBytes,
                                            QString& error);
  ~TJsContext();
  TJsContext(const TJsContext&) = delete;
  TJsContext& operator=(const TJsContext&) = delete;

  // The object a context was created for (natives find it through the JSContext).
  static TJsContext* From(JSContext* cx);

  JSContext* Context() const { return cx_; }
  JSObject* Global() const;
  TJsModules& Modules() { return modules_; }

  // Runs on every new global object before scripts see it (after `require` is defined);
  // false fails the global's creation.
  std::function<bool(JSContext* cx, JS::HandleObject global)> OnNewGlobal;
  // Replaces the global object: what the old one held (variables, loaded modules) is gone.
  bool NewGlobal(QString& error);

  // Evaluates the text in the global object; false with LastError() filled.
  bool Evaluate(const QString& text, const QString& fileName, int firstLine,
                JS::MutableHandleValue result);
  // Compiles the text as the body of a function without arguments (in strict mode), the body's
  // first line numbered firstLine, and calls it on the global object: the text cannot end the
  // function and run outside it. False with LastError() filled.
  bool CallFunctionBody(const QString& name, const QString& body, const QString& fileName,
                        int firstLine, JS::MutableHandleValue result);
  // The bytes the engine holds for scripts: its garbage-collected heap and the memory that the
  // objects of the current global's zone took besides (elements, strings, buffers).
  qint64 HeapBytes();
  // The garbage-collected heap's own ceiling, past which allocations fail as out of memory.
  void SetGcHeapCeiling(size_t bytes);
  const TJsError& LastError() const { return lastError_; }
  // Turns the pending exception (or its absence: a termination) into LastError().
  void TakeError();

  // Full: a whole collection (about a millisecond even for a small heap); otherwise one only
  // when the heap has grown enough to want it.
  void GarbageCollect(bool full);

  // While enabled, the handler runs at the engine's interrupt points after RequestInterrupt;
  // false ends the script (it cannot be caught).
  void SetInterruptHandler(std::function<bool()> handler) {
    interruptHandler_ = std::move(handler);
  }
  void SetInterruptEnabled(bool enabled) { interruptEnabled_ = enabled; }
  bool InterruptEnabled() const { return interruptEnabled_; }
  // Any thread.
  void RequestInterrupt();

  // What the owner of the context keeps for its natives.
  void* HostData = nullptr;

 private:
  TJsContext() = default;
  static bool InterruptCallback(JSContext* cx);

  JSContext* cx_ = nullptr;
  std::unique_ptr<JS::PersistentRootedObject> global_;
  JS::Realm* outerRealm_ = nullptr;
  bool inRealm_ = false;
  TJsModules modules_;
  TJsError lastError_;
  std::function<bool()> interruptHandler_;
  std::atomic<bool> interruptEnabled_{false};
};

// The text compiled as the body of a function of the arguments named, its first line numbered
// firstLine (strict: in strict mode); none with the engine's error pending. The body cannot end
// the function early: it is parsed as a function body, not joined to a text around it.
JSFunction* CompileFunctionBody(JSContext* cx, const QString& name, const QStringList& argNames,
                                const QString& body, const QString& fileName, int firstLine,
                                bool strict);

}  // namespace kp::js

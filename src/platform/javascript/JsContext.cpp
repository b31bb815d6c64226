/*
 * Takes one engine context through its life. Create starts the library, the context, its
 * self-hosted code and the interrupt callback, but makes no global object, so NewGlobal has to
 * succeed before Evaluate or CallFunctionBody can run text. NewGlobal enters a realm that stays
 * entered until the next NewGlobal or the destructor. When text fails, TakeError moves the
 * engine's pending exception into lastError_ and leaves the context ready for the next run.
 */
#include "platform/javascript/JsContext.h"

#include "platform/javascript/JsValues.h"

#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Context.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GCAPI.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/SourceText.h>
#include <js/Stack.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace kp::js {

namespace {

const JSClass kGlobalClass = {
    "global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};

// JS_Init may run once per process, and JS_ShutDown ends the library for good: the library
// stays initialised until the process ends, so engines can be made again (tests make many). It
// is shut down at exit (its helper threads hold locks its own static destructors free), after
// the last context is gone.
bool InitLibraryOnce(QString& error) {
  // The first outcome is kept: after a failed JS_Init each later call gets the same false and the
  // same text, without another try.
  static std::once_flag once;
  static bool initialised = false;
  static QString initError;
  std::call_once(once, [] {
    initialised = JS_Init();
    if (initialised)
      std::atexit([] { JS_ShutDown(); });
    else
      initError = QStringLiteral("JS_Init failed.");
  });
  error = initError;
  return initialised;
}

}  // namespace

std::unique_ptr<TJsContext> TJsContext::Create(size_t maxHeapBytes, size_t nativeStackBytes,
                                               QString& error) {
  error.clear();
  if (!InitLibraryOnce(error)) return nullptr;
  // Plain new, because the constructor is private and std::make_unique cannot reach it.
  std::unique_ptr<TJsContext> context(new TJsContext());
  context->cx_ = JS_NewContext(static_cast<uint32_t>(maxHeapBytes));
  if (context->cx_ == nullptr) {
    error = QStringLiteral("JS_NewContext failed.");
    return nullptr;
  }
  JSContext* cx = context->cx_;
  // InterruptCallback and the natives find this object through the private pointer. It stays right
  // when the unique_ptr is handed on, as the object itself does not move.
  JS_SetContextPrivate(cx, context.get());
  JS_SetNativeStackQuota(cx, nativeStackBytes);
  // From here on a failed step just returns null: the destructor destroys the context made above.
  if (!JS::InitSelfHostedCode(cx)) {
    error = QStringLiteral("The engine's self-hosted code could not be initialised.");
    return nullptr;
  }
  if (!JS_AddInterruptCallback(cx, &TJsContext::InterruptCallback)) {
    error = QStringLiteral("The interrupt callback could not be added.");
    return nullptr;
  }
  context->global_ = std::make_unique<JS::PersistentRootedObject>(cx);
  return context;
}

// The order matters: leaving the realm and dropping the persistent root both need a live context,
// so JS_DestroyContext comes last. When JS_NewContext failed there is nothing to undo.
TJsContext::~TJsContext() {
  if (cx_ == nullptr) return;
  if (inRealm_) JS::LeaveRealm(cx_, outerRealm_);
  global_.reset();
  JS_DestroyContext(cx_);
}

TJsContext* TJsContext::From(JSContext* cx) {
  return static_cast<TJsContext*>(JS_GetContextPrivate(cx));
}

JSObject* TJsContext::Global() const { return global_ ? global_->get() : nullptr; }

// The old realm and global go first, so a failure leaves Global() null and text is refused until a
// later call succeeds. global_ takes the new object only after the standard classes, require and
// OnNewGlobal have all been set up.
bool TJsContext::NewGlobal(QString& error) {
  error.clear();
  if (inRealm_) {
    JS::LeaveRealm(cx_, outerRealm_);
    inRealm_ = false;
  }
  global_->set(nullptr);
  JS::RealmOptions options;
  JS::RootedObject global(
      cx_, JS_NewGlobalObject(cx_, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
  if (!global) {
    error = QStringLiteral("The global object could not be created.");
    return false;
  }
  // The setup below needs the new realm to be current. After a failed setup it stays entered, and
  // inRealm_ makes the next call or the destructor leave it.
  outerRealm_ = JS::EnterRealm(cx_, global);
  inRealm_ = true;
  bool ok = JS::InitRealmStandardClasses(cx_) && modules_.Install(cx_, global);
  if (ok && OnNewGlobal) ok = OnNewGlobal(cx_, global);
  if (!ok) {
    // Also takes the exception off the context, so that it does not surface in a later call.
    TakeError();
    error = QStringLiteral("The global object could not be set up: ") + lastError_.Message;
    return false;
  }
  global_->set(global);
  return true;
}

bool TJsContext::Evaluate(const QString& text, const QString& fileName, int firstLine,
                          JS::MutableHandleValue result) {
  lastError_ = {};
  if (!Global()) {
    lastError_.Message = QStringLiteral("There is no global object.");
    return false;
  }
  const QByteArray file = fileName.toUtf8();
  JS::CompileOptions options(cx_);
  options.setFileAndLine(file.constData(), unsigned(firstLine));
  // Borrowed below means that the engine reads the QString's own UTF-16 units, which have to live
  // until the evaluation returns.
  JS::SourceText<char16_t> source;
  if (!source.init(cx_, reinterpret_cast<const char16_t*>(text.constData()), size_t(text.size()),
                   JS::SourceOwnership::Borrowed) ||
      !JS::Evaluate(cx_, options, source, result)) {
    TakeError();
    return false;
  }
  return true;
}

bool TJsContext::CallFunctionBody(const QString& name, const QString& body, const QString& fileName,
                                  int firstLine, JS::MutableHandleValue result) {
  lastError_ = {};
  if (!Global()) {
    lastError_.Message = QStringLiteral("There is no global object.");
    return false;
  }
  JS::RootedObject global(cx_, Global());
  JS::RootedFunction function(cx_,
                              CompileFunctionBody(cx_, name, {}, body, fileName, firstLine, true));
  // A text that does not compile and one that throws end alike: the engine's exception is pending,
  // and TakeError reads it. The global object is the function's this.
  if (!function || !JS_CallFunction(cx_, global, function, JS::HandleValueArray::empty(), result)) {
    TakeError();
    return false;
  }
  return true;
}

// Adds gcBytes and the zone's mallocBytes from the engine's memory info object. With 3,000,000 and
// 1,000,000 the result is 4,000,000; a figure that cannot be read counts as 0. An exception
// pending before the call is pending again after it.
qint64 TJsContext::HeapBytes() {
  const auto number = [this](JS::HandleObject object, const char* name) {
    JS::RootedValue value(cx_);
    return JS_GetProperty(cx_, object, name, &value) && value.isNumber() ? value.toNumber() : 0.0;
  };
  // Its getters read the figures; they throw nothing that could reach a script.
  JS::AutoSaveExceptionState saved(cx_);
  JS::RootedObject info(cx_, ::js::gc::NewMemoryInfoObject(cx_));
  if (!info) return 0;
  double bytes = number(info, "gcBytes");
  JS::RootedValue zone(cx_);
  if (JS_GetProperty(cx_, info, "zone", &zone) && zone.isObject()) {
    JS::RootedObject zoneObject(cx_, &zone.toObject());
    bytes += number(zoneObject, "mallocBytes");
  }
  return qint64(bytes);
}

void TJsContext::SetGcHeapCeiling(size_t bytes) {
  // The engine's parameter has 32 bits, so larger values are held at its maximum: 5 GiB becomes
  // 4,294,967,295 instead of wrapping round to 1 GiB.
  JS_SetGCParameter(cx_, JSGC_MAX_BYTES, uint32_t(std::min<size_t>(bytes, UINT32_MAX)));
}

JSFunction* CompileFunctionBody(JSContext* cx, const QString& name, const QStringList& argNames,
                                const QString& body, const QString& fileName, int firstLine,
                                bool strict) {
  const QByteArray file = fileName.toUtf8();
  const QByteArray functionName = name.toUtf8();
  std::vector<QByteArray> names;
  std::vector<const char*> argv;
  for (const QString& arg : argNames) names.push_back(arg.toUtf8());
  // These pointers lead into the byte arrays of names, which therefore has to live until the
  // compilation is done.
  for (const QByteArray& arg : names) argv.push_back(arg.constData());
  JS::CompileOptions options(cx);
  // The engine numbers the function's head with the given line and starts the body on the next.
  options.setFileAndLine(file.constData(), unsigned(std::max(firstLine - 1, 1)));
  if (strict) options.setForceStrictMode();
  JS::SourceText<char16_t> source;
  if (!source.init(cx, reinterpret_cast<const char16_t*>(body.constData()), size_t(body.size()),
                   JS::SourceOwnership::Borrowed))
    return nullptr;
  // Left empty: the function sees no scope objects between itself and the global object.
  JS::RootedObjectVector scope(cx);
  return JS::CompileFunction(cx, scope, options, functionName.constData(), unsigned(argv.size()),
                             argv.data(), source);
}

// No pending exception means that the script was stopped, by the interrupt handler or a native
// that returned false, and only this case sets Terminated.
void TJsContext::TakeError() {
  lastError_ = {};
  if (!JS_IsExceptionPending(cx_)) {
    lastError_.Terminated = true;
    lastError_.Message = QStringLiteral("The script was terminated.");
    return;
  }
  // Stealing clears the exception from the context, so the report below can be built with none
  // pending.
  JS::ExceptionStack stack(cx_);
  if (!JS::StealPendingExceptionStack(cx_, &stack)) {
    lastError_.Message = QStringLiteral("The script's error could not be read.");
    return;
  }
  JS::ErrorReportBuilder report(cx_);
  // WithSideEffects lets the engine run script code to turn a thrown object into text. That code
  // can throw as well, hence the clearing on both ways out.
  if (!report.init(cx_, stack, JS::ErrorReportBuilder::WithSideEffects) || !report.report()) {
    JS_ClearPendingException(cx_);
    lastError_.Message = QStringLiteral("The script's error could not be read.");
    return;
  }
  const JSErrorReport* r = report.report();
  const char* message = r->message().c_str();
  // A report without a message of its own falls back to the text the builder made of the thrown
  // value.
  lastError_.Message = QString::fromUtf8(message ? message : report.toStringResult().c_str());
  lastError_.FileName = QString::fromUtf8(r->filename ? r->filename : "");
  lastError_.Line = int(r->lineno);
  JS_ClearPendingException(cx_);
}

void TJsContext::GarbageCollect(bool full) {
  if (full)
    JS_GC(cx_);
  else
    JS_MaybeGC(cx_);
}

void TJsContext::RequestInterrupt() { JS_RequestInterruptCallback(cx_); }

bool TJsContext::InterruptCallback(JSContext* cx) {
  TJsContext* self = From(cx);
  // True lets the script go on, so a request that arrives while interrupts are disabled, or with
  // no handler set, has no effect on it.
  if (self == nullptr || !self->interruptEnabled_ || !self->interruptHandler_) return true;
  return self->interruptHandler_();
}

}  // namespace kp::js

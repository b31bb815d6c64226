/*
 * Gives scripts a CommonJS require. Install defines it on a global object together with a new,
 * empty module cache. Require turns a name into a key and a source text, answers from the cache if
 * the key is there, and otherwise runs the text as a function body. Each module gets a require of
 * its own, whose reserved slots carry the module's folder and the shared cache, so relative names
 * start from the right place and a module is run once per global object unless it fails.
 */
#include "platform/javascript/JsModules.h"

#include "platform/javascript/JsContext.h"
#include "platform/javascript/JsValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Exception.h>
#include <js/SourceText.h>
#include <jsfriendapi.h>

namespace kp::js {

namespace {

// Reserved slots of a require function: the folder its relative names start from (undefined
// for the global one) and the module cache of its global object.
constexpr size_t kRequireFolderSlot = 0;
// Require reads this slot with toObject(), so it has to hold an object from the moment the
// function can be called.
constexpr size_t kRequireCacheSlot = 1;

// The module text is the body of a function of the CommonJS names, compiled by the engine. Its
// first line is numbered 2, as a script's is within its function.
const QStringList kModuleArguments = {QStringLiteral("exports"), QStringLiteral("require"),
                                      QStringLiteral("module"), QStringLiteral("__filename"),
                                      QStringLiteral("__dirname")};

// For "lib/a" this tries "lib/a", "lib/a.js" and "lib/a/index.js"; a folder called "lib/a" is
// passed over, as only files count. The canonical path resolves symbolic links, so a file reached
// by two names has one cache key. Empty when none exists.
QString FirstFile(const QString& path) {
  const QStringList candidates{path, path + QStringLiteral(".js"),
                               path + QStringLiteral("/index.js")};
  for (const QString& candidate : candidates) {
    const QFileInfo info(candidate);
    if (info.isFile()) return info.canonicalFilePath();
  }
  return {};
}

// The name goes in as UTF-16 with its length, so paths with characters outside ASCII work as keys.
bool GetUCProperty(JSContext* cx, JS::HandleObject obj, const QString& name,
                   JS::MutableHandleValue value) {
  return JS_GetUCProperty(cx, obj, reinterpret_cast<const char16_t*>(name.constData()),
                          size_t(name.size()), value);
}

bool DefineUCProperty(JSContext* cx, JS::HandleObject obj, const QString& name,
                      JS::HandleValue value) {
  return JS_DefineUCProperty(cx, obj, reinterpret_cast<const char16_t*>(name.constData()),
                             size_t(name.size()), value, JSPROP_ENUMERATE);
}

bool DefineText(JSContext* cx, JS::HandleObject obj, const char* name, const QString& text) {
  JS::RootedValue value(cx);
  JSString* str = NewJsString(cx, text);
  if (!str) return false;
  value.setString(str);
  return JS_DefineProperty(cx, obj, name, value, JSPROP_ENUMERATE);
}

}  // namespace

struct TJsModuleLoader {
  // The folder is a string for a module read from a file, and undefined for the global require and
  // for those of built-in modules. The cache must not be null.
  static JSFunction* NewRequire(JSContext* cx, const JS::Value& folder, JSObject* cache) {
    JSFunction* fn = ::js::NewFunctionWithReserved(cx, &Require, 1, 0, "require");
    if (!fn) return nullptr;
    JSObject* obj = JS_GetFunctionObject(fn);
    ::js::SetFunctionNativeReserved(obj, kRequireFolderSlot, folder);
    ::js::SetFunctionNativeReserved(obj, kRequireCacheSlot, JS::ObjectValue(*cache));
    return fn;
  }

  // The native behind each require function. False leaves an exception pending for the calling
  // script, or none if the module's run was terminated.
  static bool Require(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (args.length() < 1 || !args[0].isString()) {
      JS_ReportErrorUTF8(cx, "require needs the name of a module.");
      return false;
    }
    const QString name = ToQString(cx, args[0].toString());
    JS::RootedObject callee(cx, &args.callee());
    JS::RootedValue folderValue(cx, ::js::GetFunctionNativeReserved(callee, kRequireFolderSlot));
    JS::RootedObject cache(cx,
                           &::js::GetFunctionNativeReserved(callee, kRequireCacheSlot).toObject());
    TJsContext* context = TJsContext::From(cx);
    const TJsModules& modules = context->Modules();

    QString key;
    QString fileName;
    QString source;
    // Built-in modules come first and hide files of the same name. Their key is the bare name,
    // while a file's key is its canonical path.
    const auto builtIn = modules.builtIn_.constFind(name);
    if (builtIn != modules.builtIn_.constEnd()) {
      key = name;
      fileName = name + QStringLiteral(".js");
      source = builtIn.value();
    } else {
      const bool relative = name.startsWith(QLatin1String("./")) ||
                            name.startsWith(QLatin1String("../")) || name.startsWith(u'/');
      // From a module in /a/b, "./util" becomes /a/b/util. Without a folder the first search path
      // is the base, or the current folder if there are no search paths. A name that starts with a
      // slash is absolute already, and the base does not change it.
      if (relative) {
        QString base = folderValue.isString() ? ToQString(cx, folderValue.toString())
                                              : modules.searchPath_.value(0, QDir::currentPath());
        key = FirstFile(QDir(base).absoluteFilePath(name));
      } else {
        // The order of the search path decides: the first folder that has the module wins.
        for (const QString& folder : modules.searchPath_) {
          key = FirstFile(QDir(folder).absoluteFilePath(name));
          if (!key.isEmpty()) break;
        }
      }
      if (key.isEmpty()) {
        JS_ReportErrorUTF8(cx, "Cannot find module '%s'", name.toUtf8().constData());
        return false;
      }
      QFile file(key);
      if (!file.open(QIODevice::ReadOnly)) {
        JS_ReportErrorUTF8(cx, "Cannot read module '%s': %s", key.toUtf8().constData(),
                           file.errorString().toUtf8().constData());
        return false;
      }
      source = QString::fromUtf8(file.readAll());
      if (source.startsWith(QChar(0xFEFF))) source.remove(0, 1);
      fileName = key;
    }

    JS::RootedValue cached(cx);
    if (!GetUCProperty(cx, cache, key, &cached)) return false;
    // The exports property is read from the module object on each call, because a module may have
    // replaced module.exports while it ran.
    if (cached.isObject()) {
      JS::RootedObject module(cx, &cached.toObject());
      return JS_GetProperty(cx, module, "exports", args.rval());
    }

    JS::RootedObject module(cx, JS_NewPlainObject(cx));
    JS::RootedObject exports(cx, JS_NewPlainObject(cx));
    if (!module || !exports) return false;
    JS::RootedValue value(cx, JS::ObjectValue(*exports));
    if (!JS_DefineProperty(cx, module, "exports", value, JSPROP_ENUMERATE) ||
        !DefineText(cx, module, "id", key) || !DefineText(cx, module, "filename", fileName))
      return false;
    // Cached before it runs, so that modules that require each other see the part made so far.
    value.setObject(*module);
    if (!DefineUCProperty(cx, cache, key, value)) return false;

    JS::RootedValue function(cx);
    // Empty for a built-in module, which has no place on disk: its __dirname is then an empty
    // text, and its require gets an undefined folder.
    const QString folder =
        builtIn != modules.builtIn_.constEnd() ? QString() : QFileInfo(key).absolutePath();
    JS::RootedValue folderOfModule(cx);
    if (!folder.isEmpty()) {
      JSString* str = NewJsString(cx, folder);
      if (!str) return false;
      folderOfModule.setString(str);
    }
    JSFunction* compiled = CompileFunctionBody(cx, QStringLiteral("module"), kModuleArguments,
                                               source, fileName, 2, false);
    // From here failures are gathered in ok instead of returning at once, since the module is in
    // the cache by now and has to be taken out again below.
    bool ok = compiled != nullptr;
    if (ok) {
      function.setObject(*JS_GetFunctionObject(compiled));
      JSFunction* localRequire = NewRequire(cx, folderOfModule, cache);
      JS::RootedValueArray<5> callArgs(cx);
      JSString* fileStr = NewJsString(cx, fileName);
      JSString* folderStr = NewJsString(cx, folder);
      ok = localRequire && fileStr && folderStr;
      if (ok) {
        // The order has to match kModuleArguments: exports, require, module, __filename,
        // __dirname.
        callArgs[0].setObject(*exports);
        callArgs[1].setObject(*JS_GetFunctionObject(localRequire));
        callArgs[2].setObject(*module);
        callArgs[3].setString(fileStr);
        callArgs[4].setString(folderStr);
        JS::RootedValue ignored(cx);
        // The exports object is the module's this as well. The body's return value is dropped;
        // what counts is what it left in module.exports.
        ok = JS_CallFunctionValue(cx, exports, function, callArgs, &ignored);
      }
    }
    if (!ok) {
      // A module that failed is not cached: the next require runs it again.
      {
        // Keeps the module's error (or its absence, a termination) across the removal.
        JS::AutoSaveExceptionState saved(cx);
        JS::ObjectOpResult deleted;
        JS_DeleteUCProperty(cx, cache, reinterpret_cast<const char16_t*>(key.constData()),
                            size_t(key.size()), deleted);
      }
      return false;
    }
    // Read from the module rather than from the local exports, which is still the first object if
    // the module assigned a new one.
    return JS_GetProperty(cx, module, "exports", args.rval());
  }
};

// Only the reserved slots of the require functions hold the cache, so scripts cannot reach it by
// name and it lives as long as they do.
bool TJsModules::Install(JSContext* cx, JS::HandleObject global) const {
  JS::RootedObject cache(cx, JS_NewPlainObject(cx));
  if (!cache) return false;
  JSFunction* require = TJsModuleLoader::NewRequire(cx, JS::UndefinedValue(), cache);
  if (!require) return false;
  JS::RootedObject requireObject(cx, JS_GetFunctionObject(require));
  // With no attributes set, require stays out of the global's enumerable properties, and scripts
  // may overwrite it.
  return JS_DefineProperty(cx, global, "require", requireObject, 0);
}

}  // namespace kp::js

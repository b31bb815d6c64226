// A script engine for the host's tests: a script text names a C++ body registered by the test,
// which calls the script API on the running TScript as an engine's binding would.
#pragma once

#include "foundation/Exceptions.h"
#include "scripthost/Script.h"
#include "support/TestCoreObjects.h"

#include <QHash>

#include <functional>
#include <memory>

namespace kp::test {

class TTestScriptEngine : public TScript {
 public:
  using TBody = std::function<void(TScript& script)>;

  // The body that runs for the script text (marker removed, e.g. "#pascal#name" runs "name").
  static void Define(const QString& name, TBody body) { Bodies()[name] = std::move(body); }
  static void Reset() { Bodies().clear(); }

  // Installs the engine for both types through the test's core objects: Pascal makes one per
  // run, JavaScript shares one. Uninstall leaves both types without an engine.
  static void Install(TTestCoreObjects& objects) {
    objects.PascalEngineFactory([](bool) { return std::make_unique<TTestScriptEngine>(); });
    static TTestScriptEngine shared;
    objects.JavaScriptEngineProvider([] { return &shared; });
  }
  static void Uninstall(TTestCoreObjects& objects) {
    objects.PascalEngineFactory({});
    objects.JavaScriptEngineProvider({});
  }

 protected:
  bool ScriptExec(const QString& text, QString& errorText) override {
    const auto found = Bodies().constFind(text.trimmed());
    if (found == Bodies().constEnd()) {
      errorText = QStringLiteral("Unknown test script: ") + text.trimmed();
      return false;
    }
    try {
      found.value()(*this);
      return true;
    } catch (...) {
      errorText = CurrentExceptionMessage();
      return false;
    }
  }

 private:
  static QHash<QString, TBody>& Bodies() {
    static QHash<QString, TBody> bodies;
    return bodies;
  }
};

}  // namespace kp::test

/*
 * Runs a script with the engine of its type and turns the outcome, failures included, into a text.
 * Evaluate gets an engine object from the host context and hands the call to Run, which clears the
 * object's state, sets the limits, loads the text, calls the engine's ScriptExec and copies the
 * collected output back to the caller. Since the state lives in the object's members, an object
 * can serve one run at a time.
 */
#include "scripthost/Script.h"

#include "foundation/ContentType.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "model/settings/AppSettings.h"
#include "scripthost/ScriptHostContext.h"
#include "scripthost/ScriptLog.h"
#include "scripthost/ScriptTemplate.h"

#include <QFile>

namespace kp {

namespace {

QString EngineNotAvailableText(TContentType type) {
  return QStringLiteral("Script engine is not available: ") +
         (type == ctPascal ? QStringLiteral("Pascal Script.") : QStringLiteral("JavaScript."));
}

// Every run of every caller (element content, labels, print jobs, data sources, tasks) runs
// under the setting's limit; test runs, which the user can cancel, under the script designer's
// own (none unless set).
qint64 ScriptTimeLimitMs(bool isTestMode) {
  if (isTestMode) return TestRunTimeLimitMs();
  const TAppSettings* settings = AppSettings();
  const int seconds = settings ? settings->ScriptTimeLimitSeconds : 60;
  // Widened before the multiplication, because an int would overflow from 2147484 seconds up. The
  // default of 60 gives 60000; zero and negative settings give 0.
  return seconds > 0 ? qint64(seconds) * 1000 : 0;
}

qint64 ScriptHeapLimitBytes() {
  const TAppSettings* settings = AppSettings();
  const int mebibytes = settings ? settings->ScriptHeapLimitMiB : 256;
  // The default of 256 gives 268435456 bytes. From 2048 up the product no longer fits an int,
  // hence the widening first.
  return mebibytes > 0 ? qint64(mebibytes) * 1024 * 1024 : 0;
}

}  // namespace

// Defined here, as the destructor is, because the list of unique_ptr needs the complete
// TScriptTemplate, which the header only declares.
TScript::TScript() = default;

TScript::~TScript() = default;

QString TScript::Evaluate(TContentType scriptType, const QString& script, bool useScriptFromAFile,
                          const QString& scriptLocation, QString& aWriteResult, QString& aLogResult,
                          bool aIsTestMode, const TScriptContext& aScriptContext) {
  // Run clears these too, but the paths for another type or a missing engine return without
  // reaching it.
  aWriteResult.clear();
  aLogResult.clear();
  try {
    switch (scriptType) {
      case ctPascal: {
        const TScriptEngineFactory& factory = ScriptHostContext().PascalEngineFactory;
        // The plug-ins (controls, forms, databases) for every caller but a label element.
        const bool extended =
            !aScriptContext.Caller.IsNone() && aScriptContext.Caller.Element == nullptr;
        // Owned for this one run: the object and its state go when the function returns, after Run
        // has copied the output out.
        std::unique_ptr<TScript> engine = factory ? factory(extended) : nullptr;
        if (!engine) return EngineNotAvailableText(ctPascal);
        return engine->Run(script, useScriptFromAFile, scriptLocation, aWriteResult, aLogResult,
                           aIsTestMode, aScriptContext);
      }
      case ctJavaScript: {
        // The engine serialises its runs itself (it hands each one to the main thread).
        const TScriptEngineProvider& provider = ScriptHostContext().JavaScriptEngineProvider;
        // Not owned, so it is not deleted here, and it may still carry the state of its previous
        // run, which Run clears.
        TScript* engine = provider ? provider() : nullptr;
        if (engine == nullptr) return EngineNotAvailableText(ctJavaScript);
        return engine->Run(script, useScriptFromAFile, scriptLocation, aWriteResult, aLogResult,
                           aIsTestMode, aScriptContext);
      }
      default:
        return {};
    }
  } catch (...) {
    // An engine that could not be made.
    return CurrentExceptionMessage();
  }
}

QString TScript::Run(const QString& script, bool useScriptFromAFile, const QString& scriptLocation,
                     QString& aWriteResult, QString& aLogResult, bool aIsTestMode,
                     const TScriptContext& aScriptContext) {
  QString outcome;
  aWriteResult.clear();
  aLogResult.clear();
  ExitCode.clear();
  WriteResult.clear();
  LogResult.clear();
  IsTestMode = aIsTestMode;
  ScriptContext = aScriptContext;
  TimeLimitMs = ScriptTimeLimitMs(aIsTestMode);
  HeapLimitBytes = ScriptHeapLimitBytes();
  RunStartedMs = NowMs();

  try {
    QString text = script;
    bool readable = true;
    if (useScriptFromAFile) {
      QFile file(scriptLocation);
      if (file.open(QIODevice::ReadOnly)) {
        text = QString::fromUtf8(file.readAll());
        // A byte order mark left in front would keep the text from starting with its content type
        // marker.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
      } else {
        readable = false;
        outcome = QStringLiteral("The script file \"") + scriptLocation +
                  QStringLiteral("\" cannot be read: ") + file.errorString();
      }
    }
    if (readable) {
      text = StripContentTypeMarker(text);
      // A blank script is no error: the engine is not called and the outcome stays empty.
      if (!text.trimmed().isEmpty()) {
        QString errorText;
        bool ok = false;
        // Caught here and not left to the outer handler, so that a thrown error takes the same
        // path as a returned one and still reaches the test for cancellation.
        try {
          ok = ScriptExec(text, errorText);
        } catch (...) {
          errorText = CurrentExceptionMessage();
        }
        // A failure without a text gets a stock message, because an empty outcome would read as
        // success.
        if (ok)
          outcome = ExitCode;
        else
          outcome = errorText.isEmpty() ? QStringLiteral("The script failed.") : errorText;
        if (outcome == kOperationCanceledByUser) {
          // A failing log call is only reported; the outcome stays the cancellation text.
          try {
            FuncLog(QStringLiteral("Script execution is canceled by user."));
          } catch (...) {
            AddToLog(QStringLiteral("Script log error: ") + CurrentExceptionMessage(), lmtError);
          }
        }
      }
    }
  } catch (...) {
    outcome = CurrentExceptionMessage();
  }

  // Reached after failures as well, so the caller gets whatever the script wrote before it
  // stopped.
  aWriteResult = WriteResult;
  aLogResult = LogResult;
  AddToScriptLog(LogResult);
  CloseScriptProgressWindow();
  return outcome;
}

}  // namespace kp

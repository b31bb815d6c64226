// The engine-neutral script host: TScript runs a Pascal Script or JavaScript text against a
// script context (the object whose script it is, the record, the print data, the pages and the
// result of a print job) and keeps the run's output, log and exit code. It is the object the
// engines derive from; the script API's functions come with it from their classes, and
// ScriptApiTable.h describes how the engines bind them.
#pragma once

#include "foundation/ContentType.h"
#include "scripthost/ScriptDataFunctions.h"
#include "scripthost/ScriptOutputFunctions.h"
#include "scripthost/ScriptProperties.h"
#include "scripthost/ScriptSystemFunctions.h"
#include "scripthost/ScriptTextFunctions.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TScriptTemplate;

class TScript : public TScriptDataFunctions,
                public TScriptProperties,
                public TScriptOutputFunctions,
                public TScriptTextFunctions,
                public TScriptSystemFunctions {
 public:
  TScript();
  virtual ~TScript();
  TScript(const TScript&) = delete;
  TScript& operator=(const TScript&) = delete;

  // Runs the script with the engine of the type (nothing for other types); the outcome is
  // empty for success, "OperationCanceledByUser", "<SetError>..." or an error text. The engines
  // are the script host context's (ScriptHostContext.h): Pascal makes a new object per run,
  // JavaScript hands out an object of the program's one engine; none means the type cannot run.
  static QString Evaluate(TContentType scriptType, const QString& script, bool useScriptFromAFile,
                          const QString& scriptLocation, QString& aWriteResult, QString& aLogResult,
                          bool aIsTestMode, const TScriptContext& aScriptContext);

  // The engine's function catalogue (AddAllFunctions of the engines).
  std::vector<std::unique_ptr<TScriptTemplate>> ScriptTemplateList;

 protected:
  // The engine's run of the text (marker removed, not empty): false with the error text.
  virtual bool ScriptExec(const QString& text, QString& errorText) = 0;

 private:
  // The run protocol shared by both engines.
  QString Run(const QString& script, bool useScriptFromAFile, const QString& scriptLocation,
              QString& aWriteResult, QString& aLogResult, bool aIsTestMode,
              const TScriptContext& aScriptContext);
};

}  // namespace kp

// The Pascal Script engine of the script host: one TPascalScript per run compiles the script
// against the script API (its catalogue, the JSON classes, TListOfRecords) and runs it on our
// interpreter, with cancellation of test runs and the script time limit.
#pragma once

#include "scripthost/Script.h"
#include "scripthost/ScriptHostContext.h"

#include "platform/pascal/PascalValue.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kp {

struct TPascalScriptClasses;

class TPascalScript : public TScript {
 public:
  // With the extra plug-ins (for callers that are no label element) the units Controls,
  // StdCtrls, Forms (where somebody may be asked) and DB are there; without them they are
  // refused with their reason.
  explicit TPascalScript(bool addExtraPlugins);
  ~TPascalScript() override;

  // Builds the catalogue when it is still empty; with addCaption also the insert texts, the
  // kinds and the scopes that the script designer uses.
  void AddAllFunctions(bool addCaption);
  bool HasExtraPlugins() const { return addExtraPlugins_; }

  // For the script host context's PascalEngineFactory: a new object per run.
  static TScriptEngineFactory Factory();
  // Declarations of the catalogue that the interpreter refused (empty when all went in).
  static QString RegistrationErrors();

  // For the bindings while a run is on: the classes objects are made of, and a callback into a
  // script routine (none for nil) that a dialog may keep; it reaches the script only while this
  // run is on and is logged and dropped afterwards.
  const TPascalScriptClasses& Classes() const;
  std::function<void(const std::vector<TPascalValue>&)> Callback(const TPascalValue& routine);
  // An error raised by a script API operation: when it ends the run, the outcome is its text.
  void NoteApiError(const QString& message) { apiError_ = message; }

 protected:
  bool ScriptExec(const QString& text, QString& errorText) override;

 private:
  struct TLiveRun;

  bool addExtraPlugins_;
  std::shared_ptr<TLiveRun> live_;
  QString apiError_;
};

}  // namespace kp

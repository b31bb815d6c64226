// The script API on a run's output, log and outcome, and on the calling element's edit mode and
// word wrapping.
#pragma once

#include "scripthost/ScriptRunState.h"

#include <QString>
#include <QVariant>

namespace kp {

class TScriptOutputFunctions : public virtual TScriptRunState {
 public:
  void FuncWrite(const QVariant& v);
  void FuncWriteLn(const QVariant& v);
  // The run's log and the program log (naming the caller).
  void FuncLog(const QVariant& v);
  // The calling element's error mark, or the print job's error and outcome.
  void FuncSetError(const QVariant& text);
  void FuncSetExitCode(const QString& execResult);
  bool FuncIsTestRun() const;
  bool FuncIsEditorMode() const;
  void FuncSetWordWrappingCharacters(const QVariant& text);

 protected:
  ~TScriptOutputFunctions() = default;
};

}  // namespace kp

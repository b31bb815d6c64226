/*
 * Keeps one growing text in memory for the whole program; each of the three functions takes the
 * program lock before touching it, so threads cannot mix their entries.
 */
#include "scripthost/ScriptLog.h"

#include "foundation/ProgramCriticalSection.h"

namespace kp {

namespace {

// Guarded by the program-wide critical section.
QString& ScriptLogText() {
  static QString log;
  return log;
}

}  // namespace

void AddToScriptLog(const QString& text) {
  const TProgramLock lock(ProgramCriticalSection());
  // The break comes before the text, so a log that is not empty starts with one.
  ScriptLogText() += QStringLiteral("\r\n") + text;
}

void ClearScriptLog() {
  const TProgramLock lock(ProgramCriticalSection());
  ScriptLogText().clear();
}

QString GetScriptLog() {
  const TProgramLock lock(ProgramCriticalSection());
  // The copy for the caller is made before the lock is released.
  return ScriptLogText();
}

}  // namespace kp

// The program-wide script log: every run's log, one after the other, under the program-wide
// critical section.
#pragma once

#include <QString>

namespace kp {

// Adds a line break and the text.
void AddToScriptLog(const QString& text);
void ClearScriptLog();
QString GetScriptLog();

}  // namespace kp

// The event log of a design: the errors, warnings and log lines that drawing left on its
// elements, then the script log.
#pragma once

#include <QString>

namespace kp {

class TVisualDesign;

// One entry a line pair apart (CR LF): "Error. Element #<ID>: ...", "Warning. Element #<ID>:
// ..." (the unbound-field marker as its explanation) and "Log. Element #<ID>: ...", in the
// design's element order; a non-blank script log follows under "===SCRIPT LOG===".
QString DesignEventLog(const TVisualDesign& design, const QString& scriptLog);

}  // namespace kp

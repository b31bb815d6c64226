// Brings the content of a freshly read label up to date step by step (lengths, content-type
// markers, renamed built-in fields and script calls), guarded by the label's Version.
#pragma once

#include <QString>

namespace kp {

class TLabelTemplate;

// Each step runs only while Version is below its number and raises Version to it, so a second
// run changes nothing. A step that fails ends the upgrade with Version at the last completed
// step and its message as the error text (empty on success).
QString UpgradeLabelTemplate(TLabelTemplate& label);
// A Pascal Script or JavaScript with the formatting calls of older versions rewritten to the
// current ones; other texts unchanged.
QString ConvertOldFormatCalls(const QString& script, const TLabelTemplate& label);

}  // namespace kp

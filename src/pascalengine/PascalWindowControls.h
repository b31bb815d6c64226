// The units Controls, StdCtrls and Forms of Pascal scripts: TComponent, TControl, TWinControl,
// the standard controls and TForm, each bound to a control of the window seam
// (ScriptWindowControls.h), with the modal results and form positions as constants.
#pragma once

#include "platform/pascal/PascalEngine.h"

#include <QString>

namespace kp {

// Registers the classes, the event types and the constants. An error text, empty on success.
QString RegisterPascalWindowControls(TPascalEngine& engine);

}  // namespace kp

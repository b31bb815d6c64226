// Puts the data entry windows where the lower layers ask for them: the start-up's "form" mode
// and the script API's showEntryForm.
#pragma once

namespace kp {

// Once, after the program's composition and before it runs.
void InstallDataEntryWindows();

}  // namespace kp

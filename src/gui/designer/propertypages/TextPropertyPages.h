// Plugs the text, text formatting, border and background pages into the element property
// dialog. The program calls it once while it makes its core objects, before a dialog opens.
#pragma once

namespace kp {

void RegisterTextPropertyPages();

}  // namespace kp

// Registers the print layer with the layers below it when the program's core objects are made:
// labels get the print layer's settings and the fields and sources of their import settings,
// built-in printers their names for show.
#pragma once

namespace kp {

void RegisterPrintLayer();

}  // namespace kp

// The one entry through which print data is loaded from import settings: the choice of the
// sources, each source's loader and after-import processing, the filter or join of the first
// source, one value layout for all records and the record details.
#pragma once

#include "foundation/UserInteraction.h"

#include <QString>

namespace kp {

class TImportContext;

// Loads the context's print data from its import settings, whose sources are working copies
// the import writes into (load path, ranges, loaded fields, sheet). Without enableUI there is
// no progress window and no question: a choice that needs one is an error. Error text, empty
// on success, kOperationCanceledByUser when the user cancelled.
QString ImportData(TImportContext& context, TWindowHandle parentWindow, bool enableUI);

}  // namespace kp

// The steps that finish the records a data source produced: numbering, the filter formula,
// the after-import script, trimming, formula fields, relative paths, split values and the
// print quantity.
#pragma once

#include <QString>

namespace kp {

class TImportContext;

// The values these steps add to every record: the record counter and the print quantity. A
// reader keeps room for them in each record it makes, so that adding them moves no values
// (and leaves no freed blocks behind in a large load).
constexpr int kValuesAddedAfterImport = 2;

// Processes the records firstIndex to lastIndex (lastIndex below 0: all) of the context's
// print data for its current data source. Error text: empty, or kOperationCanceledByUser;
// other problems are logged. With showProgress the progress window follows the steps.
QString RunOnAfterImportScript(TImportContext& context, int firstIndex, int lastIndex,
                               bool showProgress);

}  // namespace kp

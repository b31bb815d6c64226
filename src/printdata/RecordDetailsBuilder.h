// Turning repeated column groups or runs of rows of loaded print data into the detail records
// of one master record, as the record-details settings of the import settings ask.
#pragma once

namespace kp {

class TImportContext;

// Builds the detail records of the context's whole print data; nothing unless record details
// are enabled and there are records.
void BuildRecordDetails(TImportContext& context);

}  // namespace kp

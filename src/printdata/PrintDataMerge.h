// Merging freshly loaded records into the print data already there, by the merge rule of the
// import settings, and completing one new record of print data.
#pragma once

#include <memory>

namespace kp {

class TDataRec;
class TImportContext;
class TTableProperties;

// The record's values in the order of the table's fields: a missing one is inserted empty,
// others move to their field's position; values of other fields follow in their order.
void AlignFieldValuesWithTable(TDataRec& record, const TTableProperties& table);

// Gives a record without print quantity the context's default, aligns it with the print-data
// table, marks it added with the next record index and appends it; the context counts as
// changed.
void InitNewPrintDataRow(std::unique_ptr<TDataRec> record, TImportContext& context);

// Merges the source's records into the target's by the source's rule, synchro and mutable
// fields and mark actions. The source is left as it was; the target's PrintDataChanged is set
// when anything changed.
void MergePrintData(const TImportContext& source, TImportContext& target);

}  // namespace kp

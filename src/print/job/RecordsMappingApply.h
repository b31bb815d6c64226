// Applying a label's records mapping to its print records: which record prints on which label
// design, by alternating parts, blocks or the user's own record=design lines.
#pragma once

namespace kp {

class TDataRecords;
class TLabelTemplate;

// Replaces the records by the mapped order, each with a PrintQuantity list of one entry per
// label design ("0, 1, 0": the second of three). Records that no pair names drop out. A custom
// line whose record number is below 1 is skipped; a record that several lines name stands once
// per line, each time as a copy of its own with that line's design.
void ApplyRecordsMapping(const TLabelTemplate& label, TDataRecords& records);

}  // namespace kp

// Writers of exported print data: a spreadsheet file (.xlsx, .ods) with a header row, one row per
// record and a footer, and a JSON file of the records in a chosen code page.
#pragma once

#include <QString>

#include <vector>

namespace kp {

class TDataRecords;
class TFieldProps;

// The columns are the first record's values whose field is a template variable, or is one of
// tableFields (every value when tableFields is empty); each record gives its value of those
// fields in that order. The format follows the extension (".xlsx", ".ods", ".xls" refused by
// the workbook writer; letter case ignored); another extension is an error. Runs the shared
// progress window with Cancel: a cancel saves nothing. Error text, empty on success.
QString ExportToSpreadsheet(const TDataRecords& records, const QString& fileName,
                            const std::vector<TFieldProps*>& tableFields);
// The records as one compact JSON array line with CR LF, in the code page with its byte-order
// mark (UTF-8 and UTF-16 have one). Error text, empty on success.
QString ExportToJSON(const TDataRecords& records, const QString& fileName, int codePage);

// The footer and the cancel texts of the spreadsheet export.
QString ExportFooterText();
QString ExportCancelledText();

}  // namespace kp

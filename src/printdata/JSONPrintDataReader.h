// Reading print data from JSON text: an array of records, the array a data source names, or a
// whole print request; records are appended after those already in the list.
#pragma once

#include <QString>

namespace kp {

class TDataRecords;
class TImportDataSource;

// Error text: "Error parsing JSON", "data is missing", "printData object is missing.", or
// "Error reading JSON: " and the reason.
QString ReadPrintDataFromJSONText(TDataRecords& records, TImportDataSource* source,
                                  const QString& text, bool checkCancel);
// The file decoded in the code page; "Data file does not exist." for a missing file.
QString ReadPrintDataFromJSONFile(TDataRecords& records, TImportDataSource* source,
                                  const QString& path, int codePage);

}  // namespace kp

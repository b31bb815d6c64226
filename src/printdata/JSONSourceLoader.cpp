/*
 * Hands the JSON to the print data reader, which appends to the context's records and supplies the
 * error text.
 */
#include "printdata/JSONSourceLoader.h"

#include "printdata/ImportContext.h"
#include "printdata/ImportDataSource.h"
#include "printdata/JSONPrintDataReader.h"

namespace kp {

QString TJSONSourceLoader::Load(TImportContext& context, TImportDataSource& source) const {
  TDataRecords& records = *context.PrintData;
  // Inline text is already Unicode, so EncodingID counts only for a file.
  return source.IsInline
             ? ReadPrintDataFromJSONText(records, &source, source.ConnStr, false)
             : ReadPrintDataFromJSONFile(records, &source, source.LoadPath, source.EncodingID);
}

}  // namespace kp

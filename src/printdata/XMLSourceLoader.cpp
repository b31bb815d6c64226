/*
 * Picks one of four readers by document form and by whether the source carries its XML inline; the
 * reader's error text is returned unchanged.
 */
#include "printdata/XMLSourceLoader.h"

#include "printdata/ImportContext.h"
#include "printdata/ImportDataSource.h"
#include "printdata/XMLPrintDataReader.h"

namespace kp {

QString TXMLSourceLoader::Load(TImportContext& context, TImportDataSource& source) const {
  TDataRecords& records = *context.PrintData;
  if (form_ == xfLoftwarePrintJob)
    return source.IsInline
               ? ReadLoftwareXMLText(records, &source, source.ConnStr)
               : ReadLoftwareXMLFile(records, &source, source.LoadPath, source.EncodingID);
  // Inline text is already decoded in ConnStr, so EncodingID matters for files only.
  return source.IsInline ? ReadXMLText(records, &source, source.ConnStr)
                         : ReadXMLFile(records, &source, source.LoadPath, source.EncodingID);
}

}  // namespace kp

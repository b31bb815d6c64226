/*
 * Passes a CSV source to the inline-text reader or the file reader, as its IsInline flag says.
 */
#include "printdata/CSVSourceLoader.h"

#include "printdata/ImportDataSource.h"
#include "printdata/TextFileSources.h"

namespace kp {

QString TCSVSourceLoader::Load(TImportContext& context, TImportDataSource& source) const {
  return source.IsInline ? LoadInlineCSV(context) : LoadCSVFile(context);
}

}  // namespace kp

/*
 * Hands the context on to LoadOfficeFile and returns its text unchanged.
 */
#include "printdata/SpreadsheetSourceLoader.h"

#include "printdata/OfficeFileSource.h"

namespace kp {

QString TSpreadsheetSourceLoader::Load(TImportContext& context, TImportDataSource&) const {
  return LoadOfficeFile(context, QString());
}

}  // namespace kp

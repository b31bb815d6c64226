/*
 * Fills the print data from the clipboard; the source's settings are not used.
 */
#include "printdata/ClipboardSourceLoader.h"

#include "printdata/TextFileSources.h"

namespace kp {

QString TClipboardSourceLoader::Load(TImportContext& context, TImportDataSource& /*source*/) const {
  return ReadClipboardData(context);
}

}  // namespace kp

// The loader of the clipboard kind: print data in the JSON request form that the clipboard
// holds.
#pragma once

#include "printdata/DataSourceLoaders.h"

namespace kp {

class TClipboardSourceLoader : public IDataSourceLoader {
 public:
  QString Load(TImportContext& context, TImportDataSource& source) const override;
};

}  // namespace kp

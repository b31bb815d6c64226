// The loader of the office kind: Excel and OpenDocument workbooks.
#pragma once

#include "printdata/DataSourceLoaders.h"

namespace kp {

class TSpreadsheetSourceLoader : public IDataSourceLoader {
 public:
  QString Load(TImportContext& context, TImportDataSource& source) const override;
};

}  // namespace kp

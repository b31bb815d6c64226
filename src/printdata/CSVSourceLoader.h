// The loader of the CSV kind: delimited or fixed-width text from a file, or inline text.
#pragma once

#include "printdata/DataSourceLoaders.h"

namespace kp {

class TCSVSourceLoader : public IDataSourceLoader {
 public:
  QString Load(TImportContext& context, TImportDataSource& source) const override;
};

}  // namespace kp

// The loader of the JSON kind: records, a named array or a whole print request, from a file or
// inline text.
#pragma once

#include "printdata/DataSourceLoaders.h"

namespace kp {

class TJSONSourceLoader : public IDataSourceLoader {
 public:
  QString Load(TImportContext& context, TImportDataSource& source) const override;
  bool RecordsNameTheirFields() const override { return true; }
};

}  // namespace kp

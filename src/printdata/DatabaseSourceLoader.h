// The loader of the SQLite, Access and ODBC kinds: the rows of the source's SQL text, or of a
// table the user picks, one record per row and one field per result column.
#pragma once

#include "printdata/DataSourceLoaders.h"

namespace kp {

class TDbConnection;

class TDatabaseSourceLoader : public IDataSourceLoader {
 public:
  QString Load(TImportContext& context, TImportDataSource& source) const override;
};

// Appends the rows of the context's current source, read on the connection, to its print data.
// Error text; the records read before an error stay.
QString LoadDatabaseData(TImportContext& context, TImportDataSource& source,
                         TDbConnection& connection);

// The size from which a text column may hold hexadecimal or Base64 binary content.
inline constexpr int kLargeTextColumnSize = 400;

}  // namespace kp

// The loader of the script kind: the source's script, inline or from a file, adds the records
// through the script host.
#pragma once

#include "printdata/DataSourceLoaders.h"

namespace kp {

class TDataRecords;

class TScriptSourceLoader : public IDataSourceLoader {
 public:
  QString Load(TImportContext& context, TImportDataSource& source) const override;
};

// The records of a script source: its script adds them through the script host. Error text.
QString LoadScriptDataSource(TDataRecords& printData, TImportDataSource* source);

}  // namespace kp

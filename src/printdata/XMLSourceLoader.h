// The loaders of the XML and Loftware XML kinds: records from a file or from inline text.
#pragma once

#include "printdata/DataSourceLoaders.h"

namespace kp {

class TXMLSourceLoader : public IDataSourceLoader {
 public:
  enum TForm { xfRepeatedElements, xfLoftwarePrintJob };
  explicit TXMLSourceLoader(TForm form) : form_(form) {}

  QString Load(TImportContext& context, TImportDataSource& source) const override;
  bool RecordsNameTheirFields() const override { return true; }

 private:
  const TForm form_;
};

}  // namespace kp

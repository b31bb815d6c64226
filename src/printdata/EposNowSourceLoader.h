// The loader of the Epos Now kind: the product catalogue of a shop read through its REST API,
// one record per product, with the categories, brands, colours and notes the products refer to.
#pragma once

#include "printdata/DataSourceLoaders.h"
#include "printdata/WebSourceRequests.h"

namespace kp {

class TEposNowSourceLoader : public IDataSourceLoader {
 public:
  // The pause before a failed request is tried again.
  explicit TEposNowSourceLoader(int retryPauseMs = kWebSourceRetryPauseMs)
      : retryPauseMs_(retryPauseMs) {}

  // The token is the source's UserName, asked for when empty; one entered here is saved with
  // the import settings' linked file after a successful load.
  QString Load(TImportContext& context, TImportDataSource& source) const override;
  bool RecordsNameTheirFields() const override { return true; }

 private:
  int retryPauseMs_;
};

// Products are asked for this many to a page.
inline constexpr int kEposNowProductsPerPage = 200;

}  // namespace kp

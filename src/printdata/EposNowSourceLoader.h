// The loader of the Epos Now kind: the product catalogue of a shop read through its REST API,
// one record per product, with the categories, brands, colours and notes the products refer to.
#pragma once

#include "printdata/DataSourceLoaders.h"
#include "printdata/WebSourceRequests.h"

namespace kp {

class TEposNowSourceLoader : public IDataSourceLoader {
 public:
  // The pause before a failed request is tried again, and how long an answer may keep silent.
  explicit TEposNowSourceLoader(int retryPauseMs = kWebSourceRetryPauseMs,
                                int readTimeoutMs = kWebSourceReadTimeoutMs)
      : retryPauseMs_(retryPauseMs), readTimeoutMs_(readTimeoutMs) {}

  // The token is the source's UserName, asked for when empty; one entered here is saved with
  // the import settings' linked file after a successful load.
  QString Load(TImportContext& context, TImportDataSource& source) const override;
  bool RecordsNameTheirFields() const override { return true; }

 private:
  int retryPauseMs_;
  int readTimeoutMs_;
};

// Products are asked for this many to a page.
inline constexpr int kEposNowProductsPerPage = 200;

}  // namespace kp

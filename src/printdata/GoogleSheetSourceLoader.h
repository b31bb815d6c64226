// The loader of the Google Sheets kind: a publicly shared spreadsheet downloaded as an .xlsx
// workbook and read as the office kind reads a workbook file.
#pragma once

#include "printdata/DataSourceLoaders.h"
#include "printdata/WebSourceRequests.h"

#include <QString>

namespace kp {

class TGoogleSheetSourceLoader : public IDataSourceLoader {
 public:
  // The pause before a failed download is tried again, and how long an answer may keep silent.
  explicit TGoogleSheetSourceLoader(int retryPauseMs = kWebSourceRetryPauseMs,
                                    int readTimeoutMs = kWebSourceReadTimeoutMs)
      : retryPauseMs_(retryPauseMs), readTimeoutMs_(readTimeoutMs) {}

  // The sheet's link is the source's UserName, asked for when empty; one entered here is saved
  // with the import settings' linked file after a successful load.
  QString Load(TImportContext& context, TImportDataSource& source) const override;

 private:
  int retryPauseMs_;
  int readTimeoutMs_;
};

// The address that downloads the sheet of a link as a workbook: the link itself when it asks
// for the export already, else the link up to its last '/' followed by "export?format=xlsx".
QString GoogleSheetDownloadAddress(const QString& link);

}  // namespace kp

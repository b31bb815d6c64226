// One load of print data: the import settings in use, the records loaded with them, earlier
// loads, the grid's view state and the source being loaded.
#pragma once

#include "model/data/DataLoadHistory.h"
#include "model/data/DataRecords.h"
#include "model/data/GridState.h"
#include "printdata/ImportSettings.h"

#include <QString>

#include <memory>

namespace kp {

class TImportContext {
 public:
  TImportContext();
  TImportContext(const TImportContext&) = delete;
  TImportContext& operator=(const TImportContext&) = delete;

  // DataSourceIndex below 0: the first source; past the last one: none.
  TImportDataSource* GetDataSource() const;

  std::unique_ptr<TImportSettings> ImportSettings;  // without owner
  std::unique_ptr<TDataRecords> PrintData;
  std::unique_ptr<TDataLoadHistory> LoadHistory;
  bool PrintDataChanged = false;
  bool PrintDataLoaded = false;
  QString PrintDataFileKey;  // names the label's own print-data file
  std::unique_ptr<TGridState> GridState;
  int DataSourceIndex = -1;
  // Whether the loaders may ask the user (the import sets it); without it a choice that needs
  // an answer is an error.
  bool EnableUI = true;
};

}  // namespace kp

// What the import settings window and its pages share while it is open: the settings edited,
// the caller's copy, the sample record, the data source shown and the change marks.
#pragma once

namespace kp {

class TDataRec;
class TImportDataSource;
class TImportSettings;

struct TImportSettingsEditState {
  TImportSettings* ImportSettings = nullptr;            // edited in place
  const TImportSettings* OrigImportSettings = nullptr;  // the caller's copy; none for a shared item
  const TDataRec* DataRec = nullptr;                    // the caller's sample record, not owned
  int CurrentImportSettingsIndex = -1;
  bool IsNewElement = false;
  bool IsDataFieldsChanged = false;

  // The index of the data source shown; -1 when there is none or the index is past the last.
  int GetCurrentDataSourceIndex() const;
  // The data source shown, or none.
  TImportDataSource* GetCurrentDataSource() const;
};

}  // namespace kp

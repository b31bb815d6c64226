// Watching the file of a data source and printing when it changes.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QString>

#include <cstdint>

namespace kp {

// What the batch printing settings need of their data source; the data-source layer
// implements it.
class IBatchPrintingDataSource {
 public:
  virtual ~IBatchPrintingDataSource() = default;
  // The source's connection text: its file path as configured (folder macros allowed).
  virtual QString ConnectionText() const = 0;
  // Whether the source reads a file.
  virtual bool IsAFile() const = 0;
};

class TBatchPrintingSettings {
 public:
  // Every field except DataSource and CurrentFilePath.
  void Assign(const TBatchPrintingSettings& source);
  // Adds "trackingType", "changeDetectionType", "fileActionAfterPrinting", "pollingInterval",
  // "folderPath" and "showBatchPrintConfirmationDialog".
  void ToJSON(Json& obj) const;
  // Refreshes CurrentFilePath, trims FolderPath, raises PollingInterval to at least 300, then
  // checks the settings. Error text, empty when valid.
  QString Validate();

  std::uint8_t TrackingType = 0;             // 0 the source's own file, 1 a folder
  std::uint8_t ChangeDetectionType = 0;      // 0 modification time, 1 size
  std::uint8_t FileActionAfterPrinting = 0;  // 0 delete, 1 rename
  int PollingInterval = 1000;                // milliseconds
  QString FolderPath;
  bool ShowBatchPrintConfirmationDialog = true;
  const IBatchPrintingDataSource* DataSource = nullptr;  // not owned
  QString CurrentFilePath;
  double LastFileModifiedDate = 0;  // 0: not seen yet
  double LastFileSize = -1;         // -1: not seen yet
};

}  // namespace kp

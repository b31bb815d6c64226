/*
 * Copies the settings for printing when a watched file or folder changes, writes them as JSON and
 * checks them. Validate is more than a test: once a data source is set, it also derives
 * CurrentFilePath from the source and normalises FolderPath and PollingInterval, and these changes
 * stay even when it returns an error text.
 */
#include "model/settings/BatchPrintingSettings.h"

#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "model/settings/FolderMacros.h"

#include <QFileInfo>

namespace kp {

namespace {

// A value other than 0 or 1 gives an empty string, so the key is still written but names no
// choice.
std::string Choice(std::uint8_t value, const char* first, const char* second) {
  if (value == 0) return first;
  if (value == 1) return second;
  return {};
}

}  // namespace

void TBatchPrintingSettings::Assign(const TBatchPrintingSettings& source) {
  TrackingType = source.TrackingType;
  ChangeDetectionType = source.ChangeDetectionType;
  FileActionAfterPrinting = source.FileActionAfterPrinting;
  PollingInterval = source.PollingInterval;
  FolderPath = source.FolderPath;
  ShowBatchPrintConfirmationDialog = source.ShowBatchPrintConfirmationDialog;
  LastFileModifiedDate = source.LastFileModifiedDate;
  LastFileSize = source.LastFileSize;
}

void TBatchPrintingSettings::ToJSON(Json& obj) const {
  obj["trackingType"] = Choice(TrackingType, "currentFile", "folder");
  obj["changeDetectionType"] = Choice(ChangeDetectionType, "byModifiedDateTime", "bySize");
  obj["fileActionAfterPrinting"] = Choice(FileActionAfterPrinting, "delete", "changeName");
  obj["pollingInterval"] = PollingInterval;
  obj["folderPath"] = FolderPath.toStdString();
  obj["showBatchPrintConfirmationDialog"] = ShowBatchPrintConfirmationDialog;
}

QString TBatchPrintingSettings::Validate() {
  if (!DataSource) return QStringLiteral("ImportDataSource is null.");
  const QString connection = DataSource->ConnectionText().trimmed();
  // This comes before the checks because the file test below uses the expanded path, while the
  // message shows the connection text as configured.
  CurrentFilePath = ExpandFolderMacros(connection).trimmed();
  FolderPath = FolderPath.trimmed();
  if (PollingInterval < 300) PollingInterval = 300;
  if (!DataSource->IsAFile()) return GetLangConst(QStringLiteral("cBatchPrinting09"));
  // The source's own file must exist at this moment. For a folder only an empty path is refused;
  // whether it exists is not tested.
  if (TrackingType == 0 && (CurrentFilePath.isEmpty() || !QFileInfo(CurrentFilePath).isFile()))
    return FormatLangText(GetLangConst(QStringLiteral("cBatchPrinting07")), {connection});
  if (TrackingType == 1 && FolderPath.isEmpty())
    return FormatLangText(GetLangConst(QStringLiteral("cBatchPrinting08")), {FolderPath});
  return {};
}

}  // namespace kp

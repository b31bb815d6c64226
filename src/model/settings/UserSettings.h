// The choices of the person working with the program, stored as settings.json in the user
// settings folder: designer layout, open and recent labels, paths, printing choices, the unit
// of length, scan-and-print settings and the printers the user may print to.
#pragma once

#include "foundation/Conversions.h"
#include "foundation/JsonHelpers.h"
#include "model/settings/ExportSettings.h"
#include "model/settings/ScanAndPrint.h"
#include "model/settings/UnitOfLength.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace kp {

class TAppSettings;

enum TLogLevel : std::uint8_t { llNormal, llDebug };

class TUserSettings {
 public:
  // Owned by the application settings, which give the program version, the folders, the
  // launch mode and the computer name.
  explicit TUserSettings(const TAppSettings& owner);
  TUserSettings(const TUserSettings&) = delete;
  TUserSettings& operator=(const TUserSettings&) = delete;

  // The initial values; the grid switches, grid colour and size and the log level stay.
  void Clear();

  QString GetFileName() const;
  QString LoadFromFile();
  QString FromJSON(const QString& jsonText);
  QString FromJSON(const Json& obj);
  // Adds nothing with ReadOnlyForPrintServer, so the text form is then "{}".
  QString ToJSON(Json& obj, bool isSnapshot) const;
  QString ToJSON(bool isSnapshot) const;
  // False until the settings were read or written once; then whether anything changed since
  // (letter case counts).
  bool IsModified() const;
  // Writes nothing, forced or not, with ReadOnlyForPrintServer.
  QString SaveToFile(bool force);

  // The print server has no user of its own: it reads settings.json (or keeps the defaults)
  // but never writes it. Set by its start-up before other threads start; Clear keeps it.
  bool ReadOnlyForPrintServer = false;

  int Version = -1;
  QString CurrentLabelLocation;
  TUnitOfLengthClass UnitOfLengthClass;
  TExportSettings ExportSettings;
  QString OpenedLabelsOnAppStartTime;
  QString CurrentLabelOnAppStartTime;
  QStringList RecentTemplateLocations;
  QString OpenLabelPath;
  bool Designer_EditMode = true;
  quint32 Designer_PrintDataHeight = 300;  // pixels
  int Designer_PreviewHeight = 70;         // pixels
  bool Designer_ShowGrid = false;
  bool Designer_Transparent = false;
  bool Designer_ConfirmDeletion = false;
  bool Designer_SnapToGrid = false;
  TColor Designer_GridColor = 0;
  float Designer_GridSize = 0;
  bool AutoUpdateEnabled = true;
  QString ExportToFile_Path;
  bool FirstRun = true;
  bool SaveDataToPrint = true;
  double LastPreviewZoom = -1;  // -1: not set
  qint64 LastCheckUpdateID = 0;
  TLogLevel LogLevel = llNormal;
  bool SendUsageInfo = true;
  QString PrintToFile_SavedPath;
  TDateTime LastPrintDateTime = 0;  // 0: none
  quint32 PrinterLanguageEncoding = 0;
  bool UseTabInTables = false;
  bool ImportDataBeforePrinting = false;
  bool IsPrintDifferentTemplatesOnDifferentPrinters = false;
  bool LogPrintJobsToTheJournal = true;
  bool UseDifferentPrintDataForEachTemplate = true;
  bool PrintAllOpenLabels = false;
  bool PrintSelectedDesignOnly = false;
  bool PauseBeforePrintingEachRecord = false;
  bool ClearMarksForPrintingAfterPrinting = false;
  bool SavePrintDataToHistory = true;
  bool GroupByLabelTemplate = true;
  bool UsePrinterSelectMethodFromLabel = true;
  // Ordinal of the label model's TPrinterSelectMethod: 0 last used, 1 always the default
  // printer, 2 the selected printer.
  std::uint8_t PrinterSelectMethod = 0;
  QString SelectedPrinter;
  // The threads that draw the pictures of picture outputs (PNG, JPEG, BMP, a PDF of pictures);
  // 0: one per processor core.
  int PicturePrintThreads = 0;
  TScanAndPrint ScanAndPrint;
  QStringList AllowedPrinters;  // exact names, masks or "regex:" entries

 private:
  // Each non-empty trimmed entry of the "|" list resolved as a label location, or empty when
  // its file no longer exists.
  static QStringList ResolveLabelList(const QString& text);

  const TAppSettings& owner_;
  QString fSnapshot;
};

// True when the unit of length of the application settings' user is the inch (new print
// settings then get a US Letter page instead of A4); false without application settings.
bool IsUnitOfLengthInch();

}  // namespace kp

/*
 * Keeps one user's settings in step with a JSON file. LoadFromFile passes the text through parsing
 * to the object reader, which fills the members and finally stores a compact snapshot of them.
 * IsModified compares that snapshot with a fresh one, and SaveToFile writes only when they differ
 * or when forced, then renews the snapshot. Open labels are exchanged with the designer's template
 * list where there is one, and label paths are collapsed to folder macros for the file and
 * expanded again on loading.
 */
#include "model/settings/UserSettings.h"

#include "foundation/EnumSafe.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/SafeFile.h"
#include "foundation/SystemUtils.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"
#include "model/settings/OpenLabelsList.h"

#include <QFileInfo>

#include <algorithm>

namespace kp {

namespace {

// An enumeration stored as its ordinal: the current value when missing or no integer, the
// first member when out of range.
template <auto Last, typename T = decltype(Last)>
T ReadEnumOrdinal(const Json& obj, const char* key, T current) {
  const int value = GetJSONInt(obj, QLatin1String(key), static_cast<int>(current), true);
  // Last is the highest member accepted, so a member appended to an enumeration reads back as the
  // first one until the argument at the call is changed too.
  return TEnumSafe<T, T(0), Last>::FromOrdinal(value);
}

void ReadUInt32(const Json& obj, const char* key, quint32& value) {
  // Read through 64 bits because values above 2147483647, such as a colour with its top bit set,
  // do not fit an int. Starting from the current value keeps it when nothing is read. The cast
  // back wraps: 4294967296 would become 0.
  qint64 wide = value;
  ReadJSONInt64(obj, QLatin1String(key), wide, true);
  value = static_cast<quint32>(wide);
}

// Gives the resolved path only if it is an existing file, otherwise an empty text, which callers
// have to expect.
QString ResolveLabel(const QString& entry) {
  const QString resolved = ResolveTemplateLocation(entry, kLocationLabelTemplate, QString(), true);
  return QFileInfo(resolved).isFile() ? resolved : QString();
}

}  // namespace

TUserSettings::TUserSettings(const TAppSettings& owner) : owner_(owner) { Clear(); }

// Sets the defaults. The designer's grid settings, LogLevel, Version and the snapshot are not
// touched here, so clearing settings that were loaded before can make IsModified true.
void TUserSettings::Clear() {
  // The default heights below depend on the screen, so its resolution is read anew at each
  // clearing.
  const int dpi = GetScreenDPI();
  CurrentLabelLocation.clear();
  UnitOfLengthClass.Clear();
  ExportSettings.Clear();
  OpenedLabelsOnAppStartTime.clear();
  CurrentLabelOnAppStartTime.clear();
  RecentTemplateLocations.clear();
  OpenLabelPath.clear();
  Designer_EditMode = true;
  Designer_PrintDataHeight = static_cast<quint32>(ScaleSizeForDPI(300, dpi));
  Designer_PreviewHeight = ScaleSizeForDPI(70, dpi);
  AutoUpdateEnabled = true;
  ExportToFile_Path.clear();
  FirstRun = true;
  SaveDataToPrint = true;
  LastPreviewZoom = -1;
  LastCheckUpdateID = 0;
  SendUsageInfo = true;
  PrintToFile_SavedPath.clear();
  LastPrintDateTime = 0;
  PrinterLanguageEncoding = 0;
  UseTabInTables = false;
  ImportDataBeforePrinting = false;
  IsPrintDifferentTemplatesOnDifferentPrinters = false;
  LogPrintJobsToTheJournal = true;
  UseDifferentPrintDataForEachTemplate = true;
  PrintAllOpenLabels = false;
  PrintSelectedDesignOnly = false;
  PauseBeforePrintingEachRecord = false;
  ClearMarksForPrintingAfterPrinting = false;
  SavePrintDataToHistory = true;
  GroupByLabelTemplate = true;
  UsePrinterSelectMethodFromLabel = true;
  PrinterSelectMethod = 0;
  SelectedPrinter.clear();
  PicturePrintThreads = 0;
  ScanAndPrint.Clear();
  AllowedPrinters.clear();
}

QString TUserSettings::GetFileName() const {
  return IncludeTrailingDelimiter(owner_.Locations.Folders.UserSettings) +
         QStringLiteral("settings.json");
}

// A file that can't be read is logged and leaves the members as they were. Errors in the content
// are returned by FromJSON and not logged here.
QString TUserSettings::LoadFromFile() {
  const QString fileName = ExpandFolderMacros(GetFileName());
  QString text;
  const QString error = ReadUtf8File(fileName, text);
  if (!error.isEmpty()) {
    AddToLog(QStringLiteral("Loading user settings::error=") + error + QStringLiteral("::file=") +
                 fileName,
             lmtError);
    return error;
  }
  return FromJSON(text);
}

QString TUserSettings::FromJSON(const QString& jsonText) {
  Json value;
  QString error;
  if (!ParseJSONText(jsonText, value, error))
    return QStringLiteral("Error reading UserSettings: ") + error;
  // Valid JSON may also be an array or a bare value; it is refused here, before a member is
  // changed.
  if (!value.is_object())
    return QStringLiteral("Error reading UserSettings: ") +
           QStringLiteral("The JSON value is not an object");
  return FromJSON(value);
}

// Takes the '|' separated text of the settings file. Used for the labels that the designer is to
// open.
QStringList TUserSettings::ResolveLabelList(const QString& text) {
  QStringList locations;
  for (const QString& entry : text.split(u'|')) {
    const QString trimmed = entry.trimmed();
    // Blank parts are dropped, but a label whose file is missing is added as an empty text. With
    // "a||b" and no file for b, the result is the path of a and one empty entry.
    if (!trimmed.isEmpty()) locations.append(ResolveLabel(trimmed));
  }
  return locations;
}

// Reads the members in place, with no rollback: after an exception those already read keep their
// new values and the snapshot stays the former one.
QString TUserSettings::FromJSON(const Json& obj) {
  try {
    // The version comes first because reading the last print date depends on it, and a refusal
    // here leaves the other settings alone.
    if (!ReadVersionKey(obj, Version)) return GetLangConst(QStringLiteral("cMsg250"));
    if (const Json* exportObj = JSONMember(obj, "export")) {
      ExportSettings.SetEncoding(static_cast<std::uint32_t>(
          GetJSONInt(*exportObj, QStringLiteral("encoding"),
                     static_cast<int>(ExportSettings.Encoding()), true)));
      ExportSettings.SetExportRowsType(
          ReadEnumOrdinal<ertHighlighted>(*exportObj, "rowType", ExportSettings.ExportRowsType()));
    }
    if (const Json* designer = JSONMember(obj, "designer")) {
      // There may be no template list; the label texts are then still kept for writing back.
      IDesignerTemplateList* list = DesignerTemplateList();
      QString text;
      if (LenientJSONText(*designer, "openedLabels", text)) {
        // The text is kept as it was read, since ToJSON writes it back when the open labels are
        // not taken from the designer.
        OpenedLabelsOnAppStartTime = text;
        if (list) list->LocationsToOpen() = ResolveLabelList(text);
      }
      if (LenientJSONText(*designer, "currentLabel", text)) {
        CurrentLabelOnAppStartTime = text;
        // Needs the opened labels handled first: with a list that has nothing to open there is no
        // current label either. Without a list the stored label is resolved on its own.
        if (list && list->LocationsToOpen().isEmpty())
          CurrentLabelLocation.clear();
        else
          CurrentLabelLocation =
              text.trimmed().isEmpty() ? QString() : ResolveLabel(text.trimmed());
      }
      ReadJSONBool(*designer, QStringLiteral("showGrid"), Designer_ShowGrid, true);
      ReadJSONSingle(*designer, QStringLiteral("gridSize"), Designer_GridSize, true);
      ReadUInt32(*designer, "gridColor", Designer_GridColor);
      ReadJSONBool(*designer, QStringLiteral("transparent"), Designer_Transparent, true);
      ReadJSONBool(*designer, QStringLiteral("confirmDeletion"), Designer_ConfirmDeletion, true);
      ReadJSONBool(*designer, QStringLiteral("snapToGrid"), Designer_SnapToGrid, true);
      ReadJSONBool(*designer, QStringLiteral("editMode"), Designer_EditMode, true);
      ReadUInt32(*designer, "printDataHeight", Designer_PrintDataHeight);
      ReadJSONInt(*designer, QStringLiteral("previewHeight"), Designer_PreviewHeight, true);
      ReadJSONStr(*designer, QStringLiteral("openLabelPath"), OpenLabelPath, true);
    }
    QString recent;
    if (LenientJSONText(obj, "recentLabels", recent)) {
      // The list is replaced only if the key is there. Unlike the opened labels, recent ones are
      // not checked for existence, so a label on a drive that is not connected stays listed.
      RecentTemplateLocations.clear();
      for (const QString& entry : recent.split(u'|')) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty()) RecentTemplateLocations.append(ExpandFolderMacros(trimmed));
      }
    }
    ReadJSONBool(obj, QStringLiteral("autoUpdate"), AutoUpdateEnabled, true);
    ReadJSONStr(obj, QStringLiteral("saveToFilePath"), ExportToFile_Path, true);
    ReadJSONBool(obj, QStringLiteral("isFirstRun"), FirstRun, true);
    ReadJSONBool(obj, QStringLiteral("savePrintData"), SaveDataToPrint, true);
    ReadJSONDouble(obj, QStringLiteral("lastPreviewZoom"), LastPreviewZoom, true);
    ReadJSONInt64(obj, QStringLiteral("lastCheckUpdateID"), LastCheckUpdateID, true);
    LogLevel = ReadEnumOrdinal<llDebug>(obj, "logLevel", LogLevel);
    ReadJSONBool(obj, QStringLiteral("sendUsageInfo"), SendUsageInfo, true);
    ReadJSONStr(obj, QStringLiteral("pathForPrintToFile"), PrintToFile_SavedPath, true);
    QString lastPrint;
    // A missing or blank date leaves the member alone. Files up to version 2624 have their text
    // read in another mode, which is why Version must already be set.
    if (LenientJSONText(obj, "lastPrintDateTime", lastPrint) && !lastPrint.trimmed().isEmpty())
      LastPrintDateTime = TextToDateTime(lastPrint, Version <= 2624);
    // The unit is set only if the key is there, because SetUnitOfLength also overwrites the
    // previous unit and factor.
    if (JSONMember(obj, "unitOfLength"))
      UnitOfLengthClass.SetUnitOfLength(
          ReadEnumOrdinal<uolCM>(obj, "unitOfLength", UnitOfLengthClass.UnitOfLength()));
    ReadUInt32(obj, "printerLanguageEncoding", PrinterLanguageEncoding);
    ReadJSONBool(obj, QStringLiteral("useTabInTables"), UseTabInTables, true);
    ReadJSONBool(obj, QStringLiteral("loadDataBeforePrinting"), ImportDataBeforePrinting, true);
    ReadJSONBool(obj, QStringLiteral("printingEachLabelToItsOwnPrinter"),
                 IsPrintDifferentTemplatesOnDifferentPrinters, true);
    ReadJSONBool(obj, QStringLiteral("logPrintJobs"), LogPrintJobsToTheJournal, true);
    ReadJSONBool(obj, QStringLiteral("eachLabelHasItsOwnPrintData"),
                 UseDifferentPrintDataForEachTemplate, true);
    ReadJSONBool(obj, QStringLiteral("printAllOpenLabels"), PrintAllOpenLabels, true);
    ReadJSONBool(obj, QStringLiteral("printSelectedDesignOnly"), PrintSelectedDesignOnly, true);
    // The key has to be spelled exactly as ToJSON writes it, or the setting in existing files
    // would no longer be found.
    ReadJSONBool(obj, QStringLiteral("pauseBeforePrintingEachRecor"), PauseBeforePrintingEachRecord,
                 true);
    ReadJSONBool(obj, QStringLiteral("clearMarksForPrintingAfterPrinting"),
                 ClearMarksForPrintingAfterPrinting, true);
    ReadJSONBool(obj, QStringLiteral("savePrintDataToHistory"), SavePrintDataToHistory, true);
    ReadJSONBool(obj, QStringLiteral("groupByLabelTemplate"), GroupByLabelTemplate, true);
    ReadJSONBool(obj, QStringLiteral("usePrinterSelectMethodFromLabel"),
                 UsePrinterSelectMethodFromLabel, true);
    // The member is a plain number, so it is turned into the enumeration for the range check and
    // stored as a number again.
    PrinterSelectMethod = ReadEnumOrdinal<psmSelected>(obj, "printerSelectMethod",
                                                       TPrinterSelectMethod(PrinterSelectMethod));
    ReadJSONStr(obj, QStringLiteral("selectedPrinter"), SelectedPrinter, true);
    ReadJSONInt(obj, QStringLiteral("picturePrintThreads"), PicturePrintThreads, true);
    // A negative count becomes 0, the default set by Clear.
    PicturePrintThreads = std::max(PicturePrintThreads, 0);
    if (const Json* scan = JSONMember(obj, "scanAndPrint")) {
      ScanAndPrint.Mode = ReadEnumOrdinal<sapmUnknown>(*scan, "mode", ScanAndPrint.Mode);
      ScanAndPrint.HowToGetQuantityToPrint = ReadEnumOrdinal<hgqpSpecified>(
          *scan, "howToGetQuantityToPrint", ScanAndPrint.HowToGetQuantityToPrint);
      ReadJSONInt(*scan, QStringLiteral("quantityToPrint"), ScanAndPrint.QuantityToPrint, true);
      ReadJSONBool(*scan, QStringLiteral("printEvenIfBarcodeIsNotInTheTable"),
                   ScanAndPrint.PrintEvenIfBarcodeIsNotInTheTable, true);
      ReadJSONBool(*scan, QStringLiteral("removePrintedRowsFromTheTable"),
                   ScanAndPrint.RemovePrintedRowsFromTheTable, true);
    }
    // Without the key the array reader is not called, and the present list of printers stays.
    if (JSONMember(obj, "printersAllowed"))
      ReadJSONStringArray(obj, QStringLiteral("printersAllowed"), AllowedPrinters);
    // Must come last and is made from the members, not from the file's text. Corrected values
    // therefore do not count as a change: a picturePrintThreads of -3 is 0 in this snapshot and in
    // the next one.
    fSnapshot = ToJSON(true);
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return {};
}

// Settings marked read-only for the print server add nothing to the object and report success.
// Otherwise a snapshot and a file differ only in the header keys.
QString TUserSettings::ToJSON(Json& obj, bool isSnapshot) const {
  if (ReadOnlyForPrintServer) return {};
  try {
    // The header holds the time of writing, which would make any two snapshots differ and each
    // check find a modification.
    if (!isSnapshot)
      AddFileHeaderKeys(obj, Version, FormatDateTimeText(false, true, true, NowDateTime()),
                        owner_.SystemUser.CompName);
    obj["export"] = Json::object({{"encoding", ExportSettings.Encoding()},
                                  {"rowType", static_cast<int>(ExportSettings.ExportRowsType())}});

    const IDesignerTemplateList* list = DesignerTemplateList();
    const TLaunchMode mode = owner_.StartParams.LaunchMode;
    // The designer's labels are used only outside these three modes and only if a list exists and
    // wants its open labels stored. In all other cases the texts from loading are written back, so
    // saving does not wipe the remembered labels.
    const bool fromDesigner = mode != lmPrintServerDesktop && mode != lmDesigner &&
                              mode != lmPrintServerManager && list && list->StoreOpenLabels();
    QString currentLabel = CurrentLabelOnAppStartTime;
    QString openedLabels = OpenedLabelsOnAppStartTime;
    if (fromDesigner) {
      currentLabel = CollapseFolderMacros(CurrentLabelLocation);
      QStringList collapsed;
      // The list can't be null here, as fromDesigner includes that test.
      for (const QString& location : list->OpenLabelLocations())
        collapsed.append(CollapseFolderMacros(location));
      openedLabels = collapsed.join(u'|');
    }
    Json designer = Json::object();
    designer["currentLabel"] = currentLabel.toStdString();
    designer["openedLabels"] = openedLabels.toStdString();
    designer["showGrid"] = Designer_ShowGrid;
    designer["gridSize"] = JSONNumberOfDouble(Designer_GridSize);
    designer["gridColor"] = Designer_GridColor;
    designer["transparent"] = Designer_Transparent;
    designer["confirmDeletion"] = Designer_ConfirmDeletion;
    designer["snapToGrid"] = Designer_SnapToGrid;
    designer["editMode"] = Designer_EditMode;
    designer["printDataHeight"] = Designer_PrintDataHeight;
    designer["previewHeight"] = Designer_PreviewHeight;
    designer["openLabelPath"] = OpenLabelPath.toStdString();
    obj["designer"] = std::move(designer);

    QStringList recent;
    // The reverse of reading: each path is collapsed to folder macros, then all are joined by '|'.
    for (const QString& location : RecentTemplateLocations)
      recent.append(CollapseFolderMacros(location));
    obj["recentLabels"] = recent.join(u'|').toStdString();
    obj["autoUpdate"] = AutoUpdateEnabled;
    obj["saveToFilePath"] = ExportToFile_Path.toStdString();
    obj["isFirstRun"] = FirstRun;
    obj["savePrintData"] = SaveDataToPrint;
    obj["lastPreviewZoom"] = JSONNumberOfDouble(LastPreviewZoom);
    obj["lastCheckUpdateID"] = LastCheckUpdateID;
    obj["logLevel"] = static_cast<int>(LogLevel);
    obj["sendUsageInfo"] = SendUsageInfo;
    obj["pathForPrintToFile"] = PrintToFile_SavedPath.toStdString();
    // A date of 0 stands for no print so far and is left out, so that reading finds no key and
    // changes nothing.
    if (LastPrintDateTime != 0)
      obj["lastPrintDateTime"] =
          FormatDateTimeText(false, true, true, LastPrintDateTime).toStdString();
    obj["unitOfLength"] = static_cast<int>(UnitOfLengthClass.UnitOfLength());
    obj["printerLanguageEncoding"] = PrinterLanguageEncoding;
    obj["useTabInTables"] = UseTabInTables;
    obj["loadDataBeforePrinting"] = ImportDataBeforePrinting;
    obj["printingEachLabelToItsOwnPrinter"] = IsPrintDifferentTemplatesOnDifferentPrinters;
    obj["logPrintJobs"] = LogPrintJobsToTheJournal;
    obj["eachLabelHasItsOwnPrintData"] = UseDifferentPrintDataForEachTemplate;
    obj["printAllOpenLabels"] = PrintAllOpenLabels;
    obj["printSelectedDesignOnly"] = PrintSelectedDesignOnly;
    obj["pauseBeforePrintingEachRecor"] = PauseBeforePrintingEachRecord;
    obj["clearMarksForPrintingAfterPrinting"] = ClearMarksForPrintingAfterPrinting;
    obj["savePrintDataToHistory"] = SavePrintDataToHistory;
    obj["groupByLabelTemplate"] = GroupByLabelTemplate;
    obj["usePrinterSelectMethodFromLabel"] = UsePrinterSelectMethodFromLabel;
    obj["printerSelectMethod"] = PrinterSelectMethod;
    obj["selectedPrinter"] = SelectedPrinter.toStdString();
    obj["picturePrintThreads"] = PicturePrintThreads;
    Json scan = Json::object();
    scan["mode"] = static_cast<int>(ScanAndPrint.Mode);
    scan["howToGetQuantityToPrint"] = static_cast<int>(ScanAndPrint.HowToGetQuantityToPrint);
    scan["quantityToPrint"] = ScanAndPrint.QuantityToPrint;
    scan["printEvenIfBarcodeIsNotInTheTable"] = ScanAndPrint.PrintEvenIfBarcodeIsNotInTheTable;
    scan["removePrintedRowsFromTheTable"] = ScanAndPrint.RemovePrintedRowsFromTheTable;
    obj["scanAndPrint"] = std::move(scan);
    AddJSONStringArray(obj, QStringLiteral("printersAllowed"), AllowedPrinters);
  } catch (...) {
    // The object may be partly filled by now; SaveToFile drops it on an error and leaves the file
    // as it was.
    return CurrentExceptionMessage();
  }
  return {};
}

// Snapshots use the compact text, which is compared as a whole and written to the log; the
// indented text is for reading.
QString TUserSettings::ToJSON(bool isSnapshot) const {
  Json obj = Json::object();
  ToJSON(obj, isSnapshot);
  return isSnapshot ? JSONCompactText(obj) : JSONIndentedText(obj);
}

bool TUserSettings::IsModified() const {
  // An empty snapshot means that nothing was loaded or saved yet, so there is nothing to compare
  // with. Settings fresh from Clear are thus written only by a forced save.
  if (fSnapshot.isEmpty()) return false;
  return fSnapshot != ToJSON(true);
}

// An empty result means no error, not that a file was written: the first three tests also return
// it.
QString TUserSettings::SaveToFile(bool force) {
  if (ReadOnlyForPrintServer) return {};
  // Settings from a newer program are not overwritten, even when forced: with program version 2700
  // and a Version of 2800 the call ends here, which protects keys this program does not know.
  if (owner_.ProgramVersion < Version) return {};
  if (!force && !IsModified()) return {};
  const QString fileName = GetFileName();
  const QString folderError = ForceFolder(QFileInfo(fileName).absolutePath());
  if (!folderError.isEmpty()) return folderError;

  // The file's header takes its version from the member, so it is raised before ToJSON. The old
  // value is kept to be restored on failure, when the file was not renewed.
  const int previousVersion = Version;
  Version = owner_.ProgramVersion;
  Json obj = Json::object();
  QString error = ToJSON(obj, false);
  if (error.isEmpty()) error = SaveJSONFile(fileName, obj, jffIndented);
  if (!error.isEmpty()) {
    Version = previousVersion;
    AddToLog(QStringLiteral("User settings save failed.::error=") + error +
                 QStringLiteral("::file=") + fileName,
             lmtError);
    // The snapshot is not renewed on this path, so modified settings still count as modified and
    // the next call tries again.
    return error;
  }
  const QString snapshot = ToJSON(true);
  AddToLog(force ? QStringLiteral("User settings save was forced.")
                 : QStringLiteral("User settings modified since the previous save."));
  // The old snapshot has to be logged before it is replaced below; the two entries together show
  // what changed.
  AddToLog(QStringLiteral("User settings previous snapshot: ") + fSnapshot);
  AddToLog(QStringLiteral("User settings current snapshot: ") + snapshot);
  AddToLog(QStringLiteral("User settings saved to the file \"") + fileName + QStringLiteral("\"."));
  fSnapshot = snapshot;
  return {};
}

// Without a current user the answer is false, which callers can't tell from a metric unit.
bool IsUnitOfLengthInch() {
  const TUserSettings* user = CurrentUserSettings();
  return user && user->UnitOfLengthClass.UnitOfLength() == uolInch;
}

}  // namespace kp

/*
 * Runs one print operation from its configuration to the results of its jobs. Run checks the
 * user's right, hands a ready job or an external PDF straight on, and otherwise gathers labels and
 * records and sends each label through PrintLabel, where script, embedded data, import and mapping
 * settle the records. Data entry may follow, and PrintDataRecords then starts the job. TRecordList
 * and TLabelSlot carry records and labels along with their ownership, which decides what a job may
 * take over. batchRecords_ marks the list that unread batches belong to, and writtenFiles_ carries
 * output files from one job to the next.
 */
#include "print/job/PrintOperation.h"

#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "model/settings/DataLocations.h"
#include "model/settings/FolderMacros.h"
#include "print/job/LabelLocations.h"
#include "print/job/MetaLabelPrintData.h"
#include "print/job/PrintJobStarter.h"
#include "print/job/PrintObject.h"
#include "print/job/PrintWindows.h"
#include "print/job/RecordsMappingApply.h"
#include "print/job/TemplateCache.h"
#include "print/outputs/PrintOutputSupport.h"
#include "printdata/AfterImportProcessing.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportData.h"
#include "printdata/ImportDataSource.h"
#include "printdata/PrintDataBatches.h"
#include "printdata/PrintDataFile.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"
#include "scripting/content/ScriptHost.h"
#include "template/RecordsMapping.h"
#include "template/TemplateServices.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>

namespace kp {

namespace {

QString Quoted(const QString& text) { return u'"' + text + u'"'; }

// The error of a print quantity with a number beyond the count of labels that can be printed;
// empty for any other. The quantity is one number, or one per design separated by "," or "/".
QString PrintQuantityError(const QString& quantity) {
  const QChar separator = quantity.contains(u'/') ? u'/' : u',';
  // Each part is checked on its own, so "2,99999999999" fails by its second part. A part without a
  // digit is passed over and is no error here.
  for (const QString& part : quantity.split(separator)) {
    if (!std::any_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); })) continue;
    try {
      StrToIntLenient(part.trimmed(), true);
    } catch (const EConvertError&) {
      return QStringLiteral("The print quantity \"%1\" is too large.").arg(quantity.trimmed());
    }
  }
  return {};
}

std::unique_ptr<TDataRecords> CopyRecords(const TDataRecords& source) {
  auto copy = std::make_unique<TDataRecords>();
  copy->Assign(source);
  return copy;
}

TDataRec* AddEmptyRecord(TDataRecords& records) {
  return records.Add(std::make_unique<TDataRec>());
}

// Without the field catalogue there is no quantity field to set, and the record stays as it is.
void SetQuantity(TDataRec& record, const QString& quantity) {
  if (TAllFieldsMain* fields = AllFieldsMain()) record.SetValue(fields->PrintQuantity, quantity);
}

// A print quantity as typed: a whole number for every design, or one per design separated by
// ',' (grouped) or '/' (alternating).
bool IsPrintQuantityText(const QString& text) {
  // The back-reference holds later separators to the first one: "5", "2,3,4" and "2/3" match,
  // while "2,3/4" and "2," do not. A minus sign is accepted before each number.
  static const QRegularExpression form(
      QStringLiteral(R"(^\s*-?\d+\s*(?:([,/])\s*-?\d+\s*(?:\1\s*-?\d+\s*)*)?$)"));
  return form.match(text).hasMatch();
}

// Without an answer that changes, a question asked again would repeat for ever.
constexpr int kMaxQuantityQuestions = 20;

// The restoring screen cursor of an import; nothing without a GUI application.
class TPrintBusyCursor {
 public:
  // The decision is made once and kept, so the destructor restores a cursor exactly when the
  // constructor set one. Copying is barred because each copy would restore again.
  explicit TPrintBusyCursor(bool enabled)
      : enabled_(enabled && UserInteraction().MayAsk() &&
                 qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (enabled_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~TPrintBusyCursor() {
    if (enabled_) QGuiApplication::restoreOverrideCursor();
  }
  TPrintBusyCursor(const TPrintBusyCursor&) = delete;
  TPrintBusyCursor& operator=(const TPrintBusyCursor&) = delete;

 private:
  const bool enabled_;
};

}  // namespace

// A label of the working list, and whether the operation still owns it.
struct TPrintOperation::TLabelSlot {
  // The pointer to work with, whoever owns the label. It is borrowed when own is null. After own
  // has been moved into a job start, the label's lifetime is the job's affair and this pointer
  // must not be followed.
  TVisualLabel* label = nullptr;
  std::unique_ptr<TVisualLabel> own;
  // The text of the cached master that own was copied from (TLabelLocations::CopyOfCachedLabel).
  std::shared_ptr<TMasterLabelText> masterText;
};

// A record list that is borrowed or owned.
struct TPrintOperation::TRecordList {
  TDataRecords* records = nullptr;
  std::unique_ptr<TDataRecords> own;

  // Sets both members together, because records has to point at the list that own holds. A list
  // owned before is freed, so references to its records end here.
  void Own(std::unique_ptr<TDataRecords> list) {
    own = std::move(list);
    records = own.get();
  }
};

// A request's field settings apply to that request only: the catalogue definitions they
// touch are remembered before the settings go in, and get their own settings back when the
// operation ends.
class TPrintOperation::TRequestFieldSettingsScope {
 public:
  // Only remembers settings and applies none, so it has to be built before the request's settings
  // reach the catalogue. A field that the catalogue lacks is added by the lookup, and the
  // destructor does not take it out again.
  explicit TRequestFieldSettingsScope(const TDataFieldList& requestFields) {
    TAllFieldsMain* catalogue = AllFieldsMain();
    if (!catalogue) return;
    for (const TFieldProps* field : requestFields.Items()) {
      TFieldProps* global =
          catalogue->GetOrAddField(field->TemplateVarName(), field->FieldName,
                                   field->FieldDataType(), field->FieldPurposeType);
      // Two request fields can lead to one definition; it is saved once, so it is also restored
      // once.
      if (!global || std::any_of(saved_.begin(), saved_.end(),
                                 [global](const TSaved& s) { return s.global == global; }))
        continue;
      auto copy = std::make_unique<TFieldProps>();
      copy->SetFieldSettingsFromAnotherField(*global);
      // The type and the details flag are kept beside the settings copy and are put back by
      // assignments of their own in the destructor.
      saved_.push_back({global, std::move(copy), global->TemplateVarType.load(),
                        global->IsRecordDetails.load()});
    }
  }
  TRequestFieldSettingsScope(const TRequestFieldSettingsScope&) = delete;
  TRequestFieldSettingsScope& operator=(const TRequestFieldSettingsScope&) = delete;
  ~TRequestFieldSettingsScope() {
    TAllFieldsMain* catalogue = AllFieldsMain();
    if (!catalogue) return;
    for (TSaved& s : saved_) {
      catalogue->SetFieldSettingsFromAnotherField(*s.global, *s.settings);
      s.global->TemplateVarType = s.templateVarType;
      s.global->IsRecordDetails = s.isRecordDetails;
    }
  }

 private:
  struct TSaved {
    TFieldProps* global;
    std::unique_ptr<TFieldProps> settings;
    TTemplateVarType templateVarType;
    bool isRecordDetails;
  };
  std::vector<TSaved> saved_;
};

TPrintOperation::TPrintOperation(TPrintConfig config) : config_(std::move(config)) {}

// Defined here, where the nested types that the members own are complete.
TPrintOperation::~TPrintOperation() = default;

// An operation without a request counts as interactive; a request decides for itself.
bool TPrintOperation::EnableUI() const {
  return config_.APIParams == nullptr || config_.APIParams->EnableUI;
}

// The order of the steps matters: the right to print comes before any work, the request is taken
// before the labels are looked up, and batches are read whole as soon as a step needs all records.
// An error returns at once with its text in NonPrintJobError.
TPrintResult TPrintOperation::Run() {
  TPrintResult result;
  result.Clear();
  if (config_.PrintData) {
    printData_ = std::make_unique<TDataRecords>();
    // The records move into a list of the operation's own, so it can later be given to a job
    // without a copy.
    printData_->Items = std::move(config_.PrintData->Items);
    config_.PrintData.reset();
  }
  TResult refusal;
  if (!CurrentUserMayPrint(refusal)) {
    result.SetFromTResult(refusal);
    return result;
  }

  // A ready job brings its own labels and records, so the gathering below is skipped.
  if (config_.PrintObject) {
    TPrintJobStart start;
    start.PrintObject = config_.PrintObject;
    start.ShowSettingsBeforePrint = config_.ShowSettingsBeforePrint;
    start.ShowModal = config_.ShowModal;
    return TPrintJobStarter(std::move(start)).Run();
  }
  if (!config_.ExternalPdfFile.isEmpty() ||
      (config_.APIParams && !config_.APIParams->PDFFile.isEmpty()))
    return PrintExternalPdf();

  if (config_.APIParams) TakeRequest();
  // Taken after TakeRequest, which may have put another list into printData_. This pointer is
  // later compared with the list at hand to tell whether the batches still belong to it.
  batchRecords_ = config_.PrintDataBatches ? printData_.get() : nullptr;
  if (config_.APIParams) {
    // The request's field settings make ImportRequestData run a script over the records, so all of
    // them have to be there first.
    if (config_.APIParams->FieldSettings && config_.APIParams->FieldSettings->Count() > 0)
      result.NonPrintJobError = ReadAllBatches();
    if (!result.NonPrintJobError.isEmpty()) return result;
    ImportRequestData();
  }
  result.NonPrintJobError = PrintQuantityError(config_.PrintQuantity);
  if (!result.NonPrintJobError.isEmpty()) return result;

  // The sources are tried in order: the given labels, the single label, the labels that
  // TemplateLocation expands to, and then config_.Locations. Labels of the first two stay the
  // caller's, the others are loaded and owned.
  if (config_.Labels) {
    for (TVisualLabel* label : *config_.Labels) labels_.push_back({label, nullptr, nullptr});
  } else if (config_.VisualLabel) {
    labels_.push_back({config_.VisualLabel, nullptr, nullptr});
  } else {
    QStringList locations = TLabelLocations::Expand(config_.TemplateLocation);
    if (locations.isEmpty()) locations = config_.Locations;
    const QString folder = ExpandFolderMacros(config_.TemplateLocation.trimmed());
    // A folder without labels gets its own message here, before the general one about missing
    // labels.
    if (locations.isEmpty() && !folder.isEmpty() && QFileInfo(folder).isDir()) {
      result.NonPrintJobError =
          QStringLiteral("The folder \"%1\" holds no label files.").arg(folder);
      return result;
    }
    // One label that cannot be loaded stops the operation before anything is printed.
    for (const QString& location : locations) {
      const QString error = LoadLabel(location);
      if (!error.isEmpty()) {
        result.NonPrintJobError = error;
        return result;
      }
    }
  }

  TAllFieldsMain* fields = AllFieldsMain();
  // With no label given, the first one named by a record that can be loaded is enough to start:
  // page templates for the other records' labels are made from the records in
  // TPrintObject::FillPrintTemplates. Names that fail to load are passed over here.
  if (labels_.empty() && printData_ && fields) {
    for (const auto& record : printData_->Items) {
      const QString location = record->GetValue(fields->label).toString();
      if (location.isEmpty()) continue;
      if (LoadLabel(location).isEmpty()) break;
    }
  }
  if (labels_.empty()) {
    AddToLog(QStringLiteral("PrintOperator::Label count is zero."), lmtError);
    result.NonPrintJobError =
        QStringLiteral("No labels were provided, or all specified labels are missing.");
    return result;
  }

  // A single label takes the records over without a copy. With several labels printData_ stays
  // here and PrintLabel copies it for each, which needs every batch read first: three labels and
  // 100 records make three lists of 100.
  const bool sharedData = printData_ && labels_.size() == 1;
  if (!sharedData) result.NonPrintJobError = ReadAllBatches();
  if (!result.NonPrintJobError.isEmpty()) return result;
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    // Only one window opens when it does not wait.
    if (i > 0 && config_.ShowSettingsBeforePrint && !config_.ShowModal) break;
    TRecordList list;
    if (sharedData)
      list.Own(std::move(printData_));
    else
      list.Own(std::make_unique<TDataRecords>());
    // The first label that fails ends the loop, and its result is the one returned; after a full
    // run it is the last label's.
    result = PrintLabel(labels_[i], list);
    if (!result.IsOK()) break;
  }
  return result;
}

// The document stands in for a label, so no slot is passed. The first record is made to print
// once, and adding it to an empty list also keeps PrintDataRecords from adding one with the
// configured quantity.
TPrintResult TPrintOperation::PrintExternalPdf() {
  TRecordList list;
  list.Own(printData_ ? std::move(printData_) : std::make_unique<TDataRecords>());
  if (list.records->Count() == 0) AddEmptyRecord(*list.records);
  SetQuantity(*list.records->Items.front(), QStringLiteral("1"));
  return PrintDataRecords(list, nullptr, true, true, true);
}

// Copies the request over the configuration, empty values included, so the request wins. Its
// records are moved out and replace printData_ only when it brings some.
void TPrintOperation::TakeRequest() {
  TAPIParams& request = *config_.APIParams;
  config_.TemplateLocation = request.LabelName;
  if (request.PrintData) printData_ = std::move(request.PrintData);
  config_.SimulatePrint = request.SimulatePrint;
  config_.EmbeddedPrintDataUsage = request.LabelUsage;
  config_.ImportDataUsage = request.ImportUsage;
  config_.DataEntryUsage = request.DataEntryUsage;
  config_.RepeatDataEntry = request.RepeatDataEntry;
  config_.PrintQuantity = request.PrintQuantity;
}

// Treats the request's records as if they had been imported from a JSON source: the request's
// field settings become the fields of a made-up source, go into the catalogue, and the
// after-import script runs. With no records or no field settings there is nothing to do.
QString TPrintOperation::ImportRequestData() {
  const TAPIParams& request = *config_.APIParams;
  if (!printData_ || printData_->Count() == 0 || !request.FieldSettings ||
      request.FieldSettings->Count() == 0)
    return {};
  TAllImportSettingsTypesMain* kinds = AllImportSettingsTypesMain();
  if (kinds == nullptr) return QStringLiteral("The data-source kinds are not created.");
  TImportContext context;
  context.ImportSettings = std::make_unique<TImportSettings>();
  auto source = std::make_unique<TImportDataSource>(context.ImportSettings.get());
  source->SetImportSettingsType(kinds->edtJSON);
  for (const TFieldProps* field : request.FieldSettings->Items()) {
    auto copy = std::make_unique<TFieldProps>();
    copy->Assign(*field);
    source->DataFields.push_back(std::move(copy));
  }
  // Saves the catalogue's present settings, so it must stand before the next line changes them. It
  // is a member because the request's settings are to last until the operation ends.
  requestFieldSettings_ = std::make_unique<TRequestFieldSettingsScope>(*request.FieldSettings);
  source->SetAllFieldsSettingsFromDataFields(nullptr);
  context.ImportSettings->Items.push_back(std::move(source));
  context.EnableUI = request.EnableUI;
  // The context works on the request's records and gives them back.
  context.PrintData = std::move(printData_);
  const QString error = RunOnAfterImportScript(context, -1, -1, request.EnableUI);
  // Taken back before the error is looked at, so the records are not lost when the script fails.
  printData_ = std::move(context.PrintData);
  return error;
}

// Adds one label to labels_ as a copy the operation owns. A location that cannot be resolved is
// tried as it was given, and a failure is both logged and returned as text.
QString TPrintOperation::LoadLabel(const QString& location) {
  const QString resolved = ResolveTemplateLocation(location, lkLabelTemplate, QString(), true);
  const QString path = ExpandFolderMacros(resolved.isEmpty() ? location : resolved);
  // A name that only with the label extension names a folder is a folder as well.
  const QString withExtension = AddDefaultExtension(path, kLocationLabelTemplate);
  QString error;
  std::shared_ptr<TMasterLabelText> masterText;
  std::unique_ptr<TVisualLabel> copy = TLabelLocations::CopyOfCachedLabel(
      QFileInfo(withExtension).isDir() ? withExtension : path, error, &masterText);
  if (!copy) {
    AddToLog(QStringLiteral("PrintOperator::Label does not exist::location=") + Quoted(location) +
                 (error.isEmpty() ? QString() : QStringLiteral("::error=") + error),
             lmtError);
    return TLabelLocations::NotLoadedText(location, error);
  }
  TLabelSlot slot;
  // The pointer is read before the next line moves the copy away.
  slot.label = copy.get();
  slot.own = std::move(copy);
  slot.masterText = std::move(masterText);
  labels_.push_back(std::move(slot));
  return {};
}

// Both members are cleared before reading, so a second call does nothing and later tests of
// batchRecords_ see a plain list, even after an error.
QString TPrintOperation::ReadAllBatches() {
  std::shared_ptr<TPrintDataBatches> batches = std::move(config_.PrintDataBatches);
  TDataRecords* records = std::exchange(batchRecords_, nullptr);
  if (!batches || records == nullptr) return {};
  while (!batches->AtEnd()) {
    const QString error = batches->ReadNext(*records);
    if (!error.isEmpty()) return error;
  }
  return {};
}

// Settles the records of one label, then chooses the way to print them. Each source is used only
// when forced or when the ones before it left the list empty: records at hand, then the label's
// embedded data, then its import.
TPrintResult TPrintOperation::PrintLabel(TLabelSlot& slot, TRecordList& list) {
  TPrintResult result;
  TVisualLabel& label = *slot.label;
  // Only records that print as they stand are read while the pages are filled.
  if (batchRecords_ &&
      (list.records != batchRecords_ || HasOldPrintJobData(&label) ||
       label.TemplateType() == ttMeta || config_.EmbeddedPrintDataUsage == dsuForce ||
       config_.ImportDataUsage == dsuForce || config_.DataRec != nullptr ||
       config_.PauseBeforePrintingEachRecord || config_.DataEntryUsage == dsuForce ||
       config_.RepeatDataEntry || label.RecordsMapping().Mode() != rmmDefault ||
       !StripContentTypeMarker(label.OnPrintPrepareScript()).trimmed().isEmpty())) {
    result.NonPrintJobError = ReadAllBatches();
    if (!result.NonPrintJobError.isEmpty()) return result;
  }
  // Such a label brings its own records. They are given the label's location, and those without a
  // source folder get the folder of the label's first import file, when it has one.
  if (HasOldPrintJobData(&label)) {
    list.records->FromJSON(label.OldPrintJobFormat_PrintData());
    QString folder;
    const TImportSettings* settings = ImportSettingsOf(label);
    if (settings && !settings->Items.empty() && settings->Items.front()->IsAFile()) {
      const QString path = ExpandFolderMacros(settings->Items.front()->ConnStr);
      if (!path.isEmpty()) folder = IncludeTrailingDelimiter(QFileInfo(path).path());
    }
    TAllFieldsMain* fields = AllFieldsMain();
    for (const auto& record : list.records->Items) {
      if (fields) record->SetValue(fields->label, label.Location());
      if (record->ImportedFileFolderPath.isEmpty()) record->ImportedFileFolderPath = folder;
    }
  } else {
    // Gives each of several labels its own copy of the records, so what script, mapping or data
    // entry does for one label does not show in the next.
    if (printData_ && list.records != printData_.get() && list.records->Count() == 0)
      list.records->Assign(*printData_);
    // Runs before the record count is tested, because the script gets the list itself: records
    // that it adds keep the automatic choices below from loading others.
    RunPrepareScript(label, *list.records);
    const bool embedded = config_.EmbeddedPrintDataUsage == dsuForce ||
                          (config_.EmbeddedPrintDataUsage == dsuAuto &&
                           list.records->Count() == 0 && !label.PrintData().isEmpty());
    if (embedded) {
      TImportContext context;
      context.ImportSettings = std::make_unique<TImportSettings>();
      if (const TImportSettings* own = ImportSettingsOf(label))
        context.ImportSettings->Assign(*own);
      context.EnableUI = EnableUI();
      const QString error = LoadPrintDataFromLabel(label, context, true);
      if (!error.isEmpty()) {
        result.NonPrintJobError = error;
        return result;
      }
      if (context.PrintData) list.Own(std::move(context.PrintData));
    }
    const TImportSettings* settings = ImportSettingsOf(label);
    // The count is taken again after the embedded data, so in automatic mode a label with both
    // prints its embedded records and is not imported.
    const bool import = config_.ImportDataUsage == dsuForce ||
                        (config_.ImportDataUsage == dsuAuto && list.records->Count() == 0 &&
                         settings && settings->HasImportSources(false));
    // The import's error is not passed on: the records at hand are printed.
    if (import) ImportLabelData(label, list);
  }

  ApplyRecordsMapping(label, *list.records);
  // Nobody to ask: no data entry, the records print as they are.
  if (!UserInteraction().MayAsk())
    return PrintDataRecords(list, &slot, false, true, config_.VisualLabel == nullptr);
  ApplyDataRecToRecords(*list.records, config_.DataRec);
  if (EnableUI()) return PrintRecordByRecord(slot, list);
  return PrintDataRecords(list, &slot, false, true, config_.VisualLabel == nullptr);
}

// The script gets the label and the records by pointer and works on them directly. An error is
// logged and does not stop the print. A text that holds nothing but its content-type marker counts
// as no script.
void TPrintOperation::RunPrepareScript(TVisualLabel& label, TDataRecords& records) {
  const QString script = label.OnPrintPrepareScript();
  if (StripContentTypeMarker(script).trimmed().isEmpty()) return;
  const QString location = Quoted(label.Location());
  const bool debug = IsDebugLogLevel();
  if (debug)
    AddToLog(QStringLiteral("Run OnPrintPrepareScript. Label location ") + location, lmtInfo);
  TScriptRunResult run;
  if (IContentScriptHost* host = ContentScriptHost()) {
    TPrintJobScriptRun request;
    request.Type = GetContentTypeOfText(script);
    request.Script = script;
    request.Caller = &label;
    request.PrintData = &records;
    run = host->EvaluateForPrintJob(request);
  } else {
    run.ErrorText = QStringLiteral("No script host is registered.");
  }
  if (!run.ErrorText.isEmpty())
    AddToLog(QStringLiteral("Error running OnPrintPrepareScript. Label location ") + location +
                 QStringLiteral(". Error ") + Quoted(run.ErrorText) + u'.',
             lmtInfo);
  if (debug)
    AddToLog(QStringLiteral("End of OnPrintPrepareScript. Label location ") + location +
                 QStringLiteral(". Result ") + Quoted(run.WriteResult),
             lmtInfo);
}

// Works on a copy of the label's import settings, so choices made for this run do not go into the
// label. The records in list are replaced only after a successful import; an error leaves them as
// they were.
QString TPrintOperation::ImportLabelData(TVisualLabel& label, TRecordList& list) {
  const TPrintBusyCursor cursor(true);
  TImportContext context;
  context.ImportSettings = std::make_unique<TImportSettings>();
  TImportSettings& settings = *context.ImportSettings;
  if (const TImportSettings* own = ImportSettingsOf(label)) settings.Assign(*own);
  settings.ImportSettingsIndexSelectedByUser = -1;
  ClearProgressCancel();
  const TAPIParams* request = config_.APIParams;
  // The request's location takes the place of a link that the label itself may carry, so it has to
  // be set before the linked file is read.
  if (request && request->PrintDataSource == pdsImportLocation && !request->Data.isEmpty())
    settings.LinkedImportSettingsLocation = request->Data;
  if (!settings.LinkedImportSettingsLocation.isEmpty()) {
    // A linked file that cannot be read leaves the label's own settings.
    TImportSettings linked;
    if (linked.LoadFromFile(ExpandFolderMacros(settings.LinkedImportSettingsLocation)).isEmpty()) {
      settings.Assign(linked);
      settings.LinkedImportSettingsLocation.clear();
    }
  }
  if (!settings.HasImportSources(false)) return {};
  settings.SetAllFieldsSettingsFromDataFields();
  const bool interactive = request == nullptr || request->EnableUI;
  const QString error = ImportData(context, config_.HostWindowHandle, interactive);
  if (!error.isEmpty()) return error;
  if (context.PrintData) list.Own(std::move(context.PrintData));
  return {};
}

// Writes each filled-in field over the same field of every record: two fields and three records
// make six writes. An empty list first gets one record, so that the values have somewhere to go.
void TPrintOperation::ApplyDataRecToRecords(TDataRecords& records, const TDataRec* dataRec) const {
  if (dataRec == nullptr) return;
  if (records.Count() == 0) AddEmptyRecord(records);
  for (const auto& record : records.Items)
    for (const TFieldValue& value : dataRec->FieldsValues)
      if (value.Field) record->SetValue(value.Field, value.Value);
}

// Without the pause, or without a user interface, all records go on together. With it, each record
// is confirmed and printed as a list of one. An empty list asks nothing and prints nothing.
TPrintResult TPrintOperation::PrintRecordByRecord(TLabelSlot& slot, TRecordList& list) {
  if (!config_.PauseBeforePrintingEachRecord || !EnableUI()) return PrintWithDataEntry(slot, list);
  TPrintResult result;
  const int count = list.records->Count();
  for (int i = 0; i < count;) {
    const TDataRec& record = *list.records->Items[static_cast<std::size_t>(i)];
    const QString text = FormatLangText(
        LangConst("cMsg061"),
        {QString::number(i + 1), QString::number(count), QString::number(record.RecordIndex)});
    if (ShowQuestion(ProgramTitle(), text, LangConst("cMsg062"), dbYesCancel, 0, 0, dtQuest, {}, {},
                     config_.HostWindowHandle) != mrOk) {
      // Cancelling this question ends the whole run; records printed before it stay printed.
      result.Clear();
      result.NonPrintJobError = kOperationCanceledByUser;
      return result;
    }
    TRecordList one;
    one.Own(std::make_unique<TDataRecords>());
    // A copy is printed, so what is typed for it does not change the list and a repeated try
    // starts from the original record.
    auto copy = std::make_unique<TDataRec>();
    copy->Assign(&record);
    one.records->Add(std::move(copy));
    // The label stays the operation's while records are printed one by one.
    TLabelSlot borrowed{slot.label, nullptr, nullptr};
    result = PrintWithDataEntry(borrowed, one);
    // The index moves on only after success. If data entry for record 2 of 3 is cancelled, the
    // loop asks about record 2 again; another kind of failure returns.
    if (result.IsOK()) {
      ++i;
      continue;
    }
    if (result.NonPrintJobError != kOperationCanceledByUser) return result;
  }
  return result;
}

// Prints at once when no entry is wanted; otherwise it fills the records from a form, a field
// window or a plain quantity question. In repeat mode it goes round until the user cancels or a
// print fails.
TPrintResult TPrintOperation::PrintWithDataEntry(TLabelSlot& slot, TRecordList& list) {
  TVisualLabel& label = *slot.label;
  const bool repeat = config_.RepeatDataEntry && !config_.PauseBeforePrintingEachRecord;
  const bool requestWithoutUI = config_.APIParams && !config_.APIParams->EnableUI;
  // In automatic mode the user is asked only when there are no records, no given record and no
  // request that turns the user interface off.
  const bool noEntry = config_.DataEntryUsage == dsuDeny ||
                       (config_.DataEntryUsage == dsuAuto &&
                        (list.records->Count() > 0 || requestWithoutUI || config_.DataRec));
  const QString defaultQuantity = label.PrintDataEntrySettings().DefaultPrintQuantity();
  if (noEntry) {
    // Without a record nothing would print, so one is added with the label's default quantity.
    // When a quantity is configured, PrintDataRecords adds the record itself.
    if (config_.DataEntryUsage == dsuDeny && list.records->Count() == 0 &&
        config_.PrintQuantity.isEmpty())
      SetQuantity(*AddEmptyRecord(*list.records), defaultQuantity);
    return PrintDataRecords(list, &slot, config_.PauseBeforePrintingEachRecord, true,
                            config_.VisualLabel == nullptr);
  }

  TPrintResult result;
  const auto cancelled = [&] {
    result.Clear();
    result.NonPrintJobError = kOperationCanceledByUser;
    return result;
  };
  IPrintWindows* windows = PrintWindows();
  TAllFieldsMain* fields = AllFieldsMain();
  const bool showQuantity =
      label.PrintDataEntrySettings().ShowPrintQuantityField() && config_.PrintQuantity.isEmpty();
  const TVisualDesign* form = label.GetForm(QString());
  // Empty when the label has a form, since the form gathers the values itself.
  const std::vector<TFieldProps*> asked =
      form ? std::vector<TFieldProps*>() : label.GetAllFieldsUsedInLabel();
  do {
    auto entered = std::make_unique<TDataRec>();
    if (form) {
      if (windows == nullptr) return cancelled();
      QString printer;
      const TPrintResult formResult = windows->ExecuteDataEntryForm(
          nullptr, *entered, label, form->Source->Name(), showQuantity, defaultQuantity, printer,
          config_.HostWindowHandle);
      if (!formResult.IsOK()) return cancelled();
      if (!printer.isEmpty()) {
        // The chosen printer travels in the request, so one is made when there is none and
        // ownRequest_ keeps it alive. EnableUI is set because EnableUI() now asks this request,
        // where before its absence meant yes.
        if (config_.APIParams == nullptr) {
          ownRequest_ = std::make_unique<TAPIParams>();
          config_.APIParams = ownRequest_.get();
        }
        config_.APIParams->PrinterName = printer;
        config_.APIParams->EnableUI = true;
      }
      ApplyDataRecToRecords(*list.records, entered.get());
    } else {
      SetQuantity(*entered, defaultQuantity);
      if (list.records->Count() > 0) entered->Assign(list.records->Items.front().get(), true);
      // Set last, so a configured quantity wins over the label's default and over what the first
      // record holds.
      if (!config_.PrintQuantity.isEmpty()) SetQuantity(*entered, config_.PrintQuantity);
      if (!asked.empty()) {
        if (windows == nullptr ||
            windows->ExecutePrintDataEntryWindow(asked, *entered, label, showQuantity,
                                                 defaultQuantity, config_.HostWindowHandle) != mrOk)
          return cancelled();
      } else if (config_.PrintQuantity.isEmpty()) {
        QString quantity = defaultQuantity.trimmed();
        // An answer that is no print quantity would print nothing: it is asked for again.
        for (int round = 0;; ++round) {
          // Rounds 0 to 19 ask, and round 20 gives up as a cancel. An empty answer cancels as
          // well.
          if (round == kMaxQuantityQuestions ||
              ShowInputQuestion(QString(), quantity, LangConst("cMsg551"), dbYesCancel, 0, 0,
                                dtQuest, {}, false, {}, config_.HostWindowHandle) != mrOk ||
              quantity.trimmed().isEmpty())
            return cancelled();
          if (IsPrintQuantityText(quantity)) break;
          ShowQuestion(QString(),
                       QStringLiteral("The print quantity \"%1\" is not a whole number, nor whole "
                                      "numbers separated by \",\" or \"/\" (one per design).")
                           .arg(quantity.trimmed()),
                       QString(), dbYes, 0, 0, dtError, {}, {}, config_.HostWindowHandle);
        }
        SetQuantity(*entered, quantity.trimmed());
      }
      if (list.records->Count() == 0) {
        list.records->Add(std::move(entered));
      } else {
        // When the window asked for fields but did not show the quantity, and none is configured,
        // the records keep their own quantities: two records with 3 and 5 still print 3 and 5. In
        // the other cases all records get the entered one.
        const bool takeQuantity =
            !(config_.PrintQuantity.isEmpty() && !asked.empty() && !showQuantity);
        for (const auto& record : list.records->Items) {
          for (TFieldProps* field : asked) record->SetValue(field, entered->GetValue(field));
          if (takeQuantity && fields)
            record->SetValue(fields->PrintQuantity, entered->GetValue(fields->PrintQuantity));
        }
      }
    }
    // In repeat mode the label and the records stay here for the next pass.
    TRecordList pass;
    // A repeat prints from a copy, because the job takes its list over; the values just entered
    // stay in list and are offered again in the next pass.
    if (repeat)
      pass.Own(CopyRecords(*list.records));
    else
      pass = std::move(list);
    // The label is not given away in repeat mode either, as the next pass needs it.
    result = PrintDataRecords(pass, &slot, true, true, !(repeat || config_.VisualLabel));
    if (!repeat || !result.IsOK()) return result;
  } while (true);
}

// The point where records, label and settings become a job start. The two free flags permit
// handing ownership over, which happens only for what the slot or the list really owns; anything
// else is lent and must outlive the run.
TPrintResult TPrintOperation::PrintDataRecords(TRecordList& list, TLabelSlot* slot, bool forceModal,
                                               bool freeRecords, bool freeVisualLabel) {
  TPrintResult result;
  result.Clear();
  // An empty list with a configured quantity still prints: one empty record carries the quantity.
  if (list.records->Count() == 0 && !config_.PrintQuantity.isEmpty())
    SetQuantity(*AddEmptyRecord(*list.records), config_.PrintQuantity);
  TVisualLabel* label = slot ? slot->label : nullptr;
  if (label && label->TemplateType() == ttMeta) {
    // A meta label prints the records its structure makes of a copy of the records.
    auto expanded = CopyRecords(*list.records);
    const QString error = GetMetaLabelPrintData(label->Location(), label, expanded.get());
    if (!error.isEmpty()) {
      result.NonPrintJobError = error;
      return result;
    }
    // The expanded copy replaces the list, so the comparison with batchRecords_ below no longer
    // matches and the job starts without batches.
    list.Own(std::move(expanded));
  }

  TPrintJobStart start;
  if (batchRecords_ && list.records == batchRecords_) {
    // The job reads further batches into this very list, so they go along only when it takes the
    // list over. A list that stays here is filled completely first.
    if (freeRecords && list.own)
      start.PrintDataBatches = std::exchange(config_.PrintDataBatches, nullptr);
    else
      result.NonPrintJobError = ReadAllBatches();
    if (!result.NonPrintJobError.isEmpty()) return result;
  }
  // Records that took the place of the batches' own print without them.
  config_.PrintDataBatches.reset();
  batchRecords_ = nullptr;
  // From here on list.own or slot->own may be empty, and the code below must not use the records
  // or the label.
  if (freeRecords && list.own)
    start.GiveRecords(std::move(list.own));
  else
    start.Records = list.records;
  if (label && freeVisualLabel && slot->own) {
    start.GiveVisualLabel(std::move(slot->own));
    start.VisualLabelMasterText = std::move(slot->masterText);
  } else {
    start.VisualLabel = label;
  }
  start.ShowSettingsBeforePrint = config_.ShowSettingsBeforePrint;
  start.APIParams = config_.APIParams;
  start.ExternalPdfFile = config_.ExternalPdfFile;
  start.ShowModal = config_.ShowModal || forceModal;
  start.OnAfterPrint = config_.OnAfterPrint;
  start.SimulatePrint = config_.SimulatePrint;
  // A page whose path is among these files gets another name, so two labels with one output path
  // do not overwrite each other's file within the operation.
  start.EarlierOutputFiles = writtenFiles_;
  try {
    result = TPrintJobStarter(std::move(start)).Run();
  } catch (...) {
    result.Clear();
    result.NonPrintJobError = CurrentExceptionMessage();
  }
  // Collected whether or not the job succeeded, as a failed one may have written files too. Each
  // path is kept once.
  for (const TPrintJobResult& entry : result.PrintJobs)
    for (const QString& file : entry.SavedFilePathList)
      if (!writtenFiles_.contains(file)) writtenFiles_ << file;
  return result;
}

}  // namespace kp

/*
 * Converts an import context's records to and from one JSON form and keeps it in a file, a history
 * copy or a label. The form lists the field names once, and each row holds its values in that same
 * order, with the print mark and optional detail rows beside them. Saving builds the whole object
 * before anything is stored. Loading parses the text first, then clears the context and passes
 * each record to InitNewPrintDataRow, which completes and appends it. Failures are returned as
 * text, and a user's cancel as kOperationCanceledByUser, which callers compare against to keep it
 * out of the log.
 */
#include "printdata/PrintDataFile.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DataRec.h"
#include "model/settings/AppSettings.h"
#include "model/settings/CatalogItem.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportDataSource.h"
#include "printdata/PrintDataMerge.h"
#include "template/LabelTemplate.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kp {

namespace {

// An "ID" column is ignored in data of lower versions: version 2614 skips it, version 2615 reads
// it.
constexpr int kFirstVersionWithIDColumn = 2615;
const QString kSharedFileKey = QStringLiteral("SharedPrintableData");

QString& UserSuffixSlot() {
  // One suffix serves the whole process. It is empty until SetPrintDataUserFileSuffix is called,
  // so file names built earlier lack it.
  static QString suffix;
  return suffix;
}

// The print-data file's key: the label's own, or the shared one.
QString FileKey(const TImportContext& context) {
  const TUserSettings* user = CurrentUserSettings();
  // Without user settings each label has its own file, the same as when the option is on.
  const bool perLabel = !user || user->UseDifferentPrintDataForEachTemplate;
  // The key comes from the label file: it names a file in the folder and no other path.
  return perLabel ? SanitizeFileName(context.PrintDataFileKey, QStringLiteral("-"), true)
                  : kSharedFileKey;
}

void ShowProgress(const QString& key, const QString& detail) {
  // No window is opened when the user may not be asked; the callers do not depend on one being
  // there.
  if (!UserInteraction().MayAsk()) return;
  Progress::Execute(QString(), FormatLangText(GetLangConst(key), {detail}) + QStringLiteral("..."),
                    true);
}

// The position advances with every record below 100 records, else every hundredth part.
void AdvanceProgress(int index, int count) {
  // For 250 records the step is 250 / 100 = 2, so indexes 0, 2, 4 set positions 1, 3, 5. The test
  // for fewer than 100 must come first, because the step would be 0 and the remainder a division
  // by zero.
  if (count < 100 || index % (count / 100) == 0) Progress::SetPos(index + 1);
}

bool IsBuiltIn(const TFieldProps* field, TFieldProps* TAllFieldsMain::*member) {
  // Before the field catalogue exists, no field counts as built in.
  const TAllFieldsMain* catalogue = AllFieldsMain();
  return catalogue && field == catalogue->*member;
}

// The columns written: the records' fields, narrowed to the settings' fields when they list any.
std::vector<TFieldProps*> ColumnsToWrite(const TImportContext& context) {
  std::vector<TFieldProps*> columns = context.PrintData->GetAllFields();
  const std::vector<TFieldProps*> known = context.ImportSettings->GetAllFields(-1, nullptr, false);
  // Settings that list no fields do not narrow anything; the records' own fields are then written
  // unfiltered.
  if (known.empty()) return columns;
  std::erase_if(columns, [&known](const TFieldProps* field) {
    // RowToJSON writes the print mark as "Selected", so its field is not repeated as a column.
    if (IsBuiltIn(field, &TAllFieldsMain::IsSelectedForPrint)) return true;
    // General fields and the print quantity are kept even when the settings do not list them.
    if (field->IsGeneral || IsBuiltIn(field, &TAllFieldsMain::PrintQuantity)) return false;
    return std::find(known.begin(), known.end(), field) == known.end();
  });
  return columns;
}

Json FieldNames(const std::vector<TFieldProps*>& columns) {
  Json names = Json::array();
  for (const TFieldProps* field : columns) names.push_back(field->TemplateVarName().toStdString());
  return names;
}

Json RowToJSON(const TDataRec& record, const std::vector<TFieldProps*>& columns) {
  Json values = Json::array();
  // A value is tied to its field by position alone, so a row must be built from the same column
  // list as the "fields" array. Values are stored as text, and ReadRow converts them back by field
  // type.
  for (const TFieldProps* field : columns)
    values.push_back(VariantToText(record.GetValue(field)).toStdString());
  return Json{{"Selected", record.SelectedForPrint ? 1 : 0}, {"values", std::move(values)}};
}

// The column fields of a "fields" array.
std::vector<TFieldProps*> ColumnsToRead(const Json& names, int version, bool labelLocationRule) {
  std::vector<TFieldProps*> columns;
  TAllFieldsMain* catalogue = AllFieldsMain();
  if (!catalogue) return columns;
  for (const Json& entry : names) {
    const QString name = JSONValueText(entry);
    // In data up to that version, a column named "LabelLocation" is read into the catalogue's
    // label field. Detail lists are read without this rule.
    if (labelLocationRule && version <= kLastVersionWithLabelLocationField &&
        name.compare(QLatin1String("LabelLocation"), Qt::CaseInsensitive) == 0) {
      columns.push_back(catalogue->label);
      continue;
    }
    TFieldProps* field = catalogue->GetFieldByTemplateVarName(name);
    // An unknown name becomes a new text template variable in the catalogue. Skipping it instead
    // would shift the later columns against the row values.
    if (!field) field = catalogue->GetOrAddField(name, QString(), ptString, fptTemplateVar);
    columns.push_back(field);
  }
  return columns;
}

void ReadRow(const Json& row, TDataRec& record, const std::vector<TFieldProps*>& columns,
             int version) {
  LenientJSONBool(row, "Selected", record.SelectedForPrint, jvrTyped);
  const Json* values = JSONArrayMember(row, "values");
  if (!values) return;
  const TAllTablesMain* tables = AllTablesMain();
  const TTableProperties* table = tables ? tables->DataToPrint : nullptr;
  // Rows and names may differ in length: with five names and three values the last two fields stay
  // unset, and surplus values are ignored.
  const size_t count = std::min(values->size(), columns.size());
  for (size_t i = 0; i < count; ++i) {
    // Once the print table lists its fields, a stored column that has left the table is dropped.
    // Template variables are exempt, because they need not belong to the table.
    TFieldProps* field = columns[i];
    if (field->FieldPurposeType != fptTemplateVar && table && !table->TableFields.empty() &&
        !table->IsContainsField(field))
      continue;
    if (version < kFirstVersionWithIDColumn &&
        SameNameAscii(field->TemplateVarName(), QStringLiteral("ID")))
      continue;
    const QString text = JSONValueText((*values)[i]);
    record.SetValue(field, TDataRec::GetValueFormatedByFieldType(text, field, false, false, true));
  }
}

QString IncorrectFile(const QString& sourceName, const QString& detail) {
  QString text = QStringLiteral("Incorrect JSON file");
  if (!sourceName.isEmpty()) text += QStringLiteral(" \"") + sourceName + u'"';
  return text + detail;
}

QString ReadDetails(const Json& details, TDataRec& record, int version, const QString& sourceName) {
  record.RecordDetails.CLear();
  try {
    const Json* names = JSONArrayMember(details, "fields");
    // Details without "fields" count as an empty list and not as an error, whereas "fields"
    // without "rows" is reported.
    if (!names) return {};
    const std::vector<TFieldProps*> columns = ColumnsToRead(*names, version, false);
    const Json* rows = JSONArrayMember(details, "rows");
    if (!rows)
      return IncorrectFile(sourceName, QStringLiteral("  (record details): \"rows\" is missing."));
    for (const Json& row : *rows) {
      // PrintDataFromJSON compares this text to tell a cancel, which ends the load, from a failed
      // detail list, which does not.
      if (ProgressCancelRequested()) return kOperationCanceledByUser;
      if (!row.is_object()) continue;
      auto detail = std::make_unique<TDataRec>();
      ReadRow(row, *detail, columns, version);
      detail->RowState = rsAdded;
      record.RecordDetails.Add(std::move(detail));
    }
  } catch (...) {
    // The exception ends here as a text, so the parent record is still added with the details read
    // so far.
    const QString message = CurrentExceptionMessage();
    AddToLog(QStringLiteral("Error to load data to print (record details): ") + message, lmtError);
    return message;
  }
  return {};
}

QString BuildJSON(Json& obj, const TImportContext& context) {
  const std::vector<TFieldProps*> columns = ColumnsToWrite(context);
  const TRecordDetailsSettings& detailsSettings =
      context.ImportSettings->PrintDataSettings->RecordDetailsSettings;
  const bool withDetails = detailsSettings.Enabled();
  const std::vector<TFieldProps*> detailColumns =
      withDetails ? detailsSettings.GetFieldSetAsAllFields() : std::vector<TFieldProps*>();
  const auto& records = context.PrintData->Items;
  const int count = static_cast<int>(records.size());
  // The range ends at the record count because AdvanceProgress sets index + 1.
  Progress::SetMaxMinPos(count, 0, true);

  obj["version"] = RunningProgramVersion();
  obj["modifiedDate"] = FormatDateTimeText(false, true, true, NowDateTime()).toStdString();
  obj["modifiedByComputer"] = RunningComputerName().toStdString();
  obj["fields"] = FieldNames(columns);
  Json rows = Json::array();
  for (int i = 0; i < count; ++i) {
    // "rows" is set only after the loop, so a cancelled build never puts a partial list into the
    // object.
    if (ProgressCancelRequested()) return kOperationCanceledByUser;
    const TDataRec& record = *records[static_cast<size_t>(i)];
    Json row = RowToJSON(record, columns);
    if (withDetails) {
      try {
        Json detailRows = Json::array();
        for (const auto& detail : record.RecordDetails.Items) {
          if (ProgressCancelRequested()) return kOperationCanceledByUser;
          detailRows.push_back(RowToJSON(*detail, detailColumns));
        }
        // The details repeat their own field names in each record, which lets ReadDetails work
        // without the settings' detail field set.
        row["details"] = {{"fields", FieldNames(detailColumns)}, {"rows", std::move(detailRows)}};
      } catch (...) {
        AddToLog(QStringLiteral("Error to save data to print (record details): ") +
                     CurrentExceptionMessage(),
                 lmtError);
        // The log entry tells that the details failed; PrintDataToJSON then catches the exception
        // and turns it into the returned text.
        throw;
      }
    }
    rows.push_back(std::move(row));
    AdvanceProgress(i, count);
  }
  obj["rows"] = std::move(rows);
  return {};
}

}  // namespace

QString PrintDataUserFileSuffix() { return UserSuffixSlot(); }
void SetPrintDataUserFileSuffix(const QString& suffix) { UserSuffixSlot() = suffix; }

QString GetPrintDataFileName(const TImportContext& context) {
  const QString folder = Folders().PrintData;
  if (folder.isEmpty()) return {};
  // With the key "Box" and the suffix "_7" the file is Box_7.json in the expanded folder.
  return IncludeTrailingDelimiter(ExpandFolderMacros(folder)) + FileKey(context) +
         PrintDataUserFileSuffix() + QStringLiteral(".json");
}

QString GetPrintDataHistoryFileName(const TImportContext& context, const QDateTime& savedAt) {
  const QString folder = Folders().History;
  if (folder.isEmpty()) return {};
  // The stamp runs from year to second, so the copies of one key sort by time when sorted by name.
  return IncludeTrailingDelimiter(ExpandFolderMacros(folder)) + QStringLiteral("PrintData/") +
         FileKey(context) + u'_' + savedAt.toString(QStringLiteral("yyyyMMdd_hhmmss")) +
         QStringLiteral(".json");
}

QString PrintDataToJSON(Json& obj, const TImportContext& context, bool noWindow) {
  if (!noWindow) ShowProgress(QStringLiteral("cMsg113"), QString());
  QString error;
  try {
    error = BuildJSON(obj, context);
    if (!error.isEmpty()) obj.erase("rows");
  } catch (...) {
    error = CurrentExceptionMessage();
    AddToLog(QStringLiteral("Error to save data to print: ") + error, lmtError);
  }
  Progress::CloseForm();
  return error;
}

QString PrintDataFromJSON(const Json& obj, TImportContext& context, bool keepWindow,
                          const QString& sourceName) {
  // The old records go before the object is checked, so after an error the context is empty or
  // holds only the rows read so far. Callers that want to keep records on bad input must test it
  // first, as the two load functions do.
  context.PrintData->Clear();
  ShowProgress(QStringLiteral("cMsg112"), QString());
  QString error;
  try {
    int version = 0;
    if (!obj.is_object() || !ReadVersionKey(obj, version)) {
      error = GetLangConst(QStringLiteral("cMsg250"));
    } else if (const Json* names = JSONArrayMember(obj, "fields")) {
      const std::vector<TFieldProps*> columns = ColumnsToRead(*names, version, true);
      const Json* rows = JSONArrayMember(obj, "rows");
      if (!rows) {
        error = IncorrectFile(sourceName, QStringLiteral(": \"rows\" is missing."));
      } else {
        const int count = static_cast<int>(rows->size());
        Progress::SetCaption(FormatLangText(GetLangConst(QStringLiteral("cMsg112")),
                                            {QStringLiteral(" (%1)").arg(count)}) +
                             QStringLiteral("..."));
        Progress::SetMaxMinPos(count, 0, true);
        const bool withDetails =
            context.ImportSettings->PrintDataSettings->RecordDetailsSettings.Enabled();
        QString detailsError;
        for (int i = 0; i < count; ++i) {
          if (ProgressCancelRequested()) {
            error = kOperationCanceledByUser;
            break;
          }
          const Json& row = (*rows)[static_cast<size_t>(i)];
          // An entry that is not an object is passed over without an error, so the context may end
          // up with fewer records than the count shown.
          if (!row.is_object()) continue;
          auto record = std::make_unique<TDataRec>();
          ReadRow(row, *record, columns, version);
          record->RowState = rsAdded;
          if (withDetails) {
            if (const Json* details = JSONObjectMember(row, "details")) {
              const QString failed = ReadDetails(*details, *record, version, sourceName);
              if (failed == kOperationCanceledByUser) {
                error = failed;
                // The record in progress is dropped because its details are incomplete; the ones
                // added before it stay in the context.
                break;
              }
              if (detailsError.isEmpty()) detailsError = failed;
            }
          }
          // Ownership passes to the context here, after the details are in place. The call also
          // sets PrintDataChanged, so a load marks the data as changed.
          InitNewPrintDataRow(std::move(record), context);
          AdvanceProgress(i, count);
        }
        // The rows are read; the first failing detail list is reported.
        if (error.isEmpty()) error = detailsError;
      }
    }
  } catch (...) {
    error = CurrentExceptionMessage();
    AddToLog(QStringLiteral("Error to load data to print: ") + error, lmtError);
  }
  if (!keepWindow) Progress::CloseForm();
  return error;
}

QString LoadPrintDataFromFile(TImportContext& context, bool keepWindow, const QString& fileName) {
  const QString name = fileName.isEmpty() ? GetPrintDataFileName(context) : fileName;
  QString error;
  ShowProgress(QStringLiteral("cMsg112"), QString());
  QFile file(name);
  // A missing folder or a file that cannot be opened is logged as information only: the error
  // stays empty and the records are untouched.
  if (name.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    AddToLog(QStringLiteral("Unable to load data to print: ") +
                 (name.isEmpty() ? QStringLiteral("no print-data folder") : file.errorString()),
             lmtInfo);
  } else {
    QByteArray bytes = file.readAll();
    StripUtf8ByteOrderMark(bytes);
    Json obj;
    QString parseError;
    // Text that does not parse to an object is refused before PrintDataFromJSON runs, so the
    // current records survive it.
    if (!ParseJSONText(QString::fromUtf8(bytes), obj, parseError) || !obj.is_object()) {
      error = IncorrectFile(name, QString());
    } else {
      QString folder;
      const TImportDataSource* source = context.GetDataSource();
      // For a file source, the folder of its connection string is the base folder of the records:
      // a source "in/orders.csv" gives "in" with a trailing delimiter.
      if (source && source->ImportSettingsType() && source->IsAFile() && !source->ConnStr.isEmpty())
        folder = IncludeTrailingDelimiter(QFileInfo(ExpandFolderMacros(source->ConnStr)).path());
      // The inner call keeps the window open, so that this function alone decides by keepWindow
      // whether to close it.
      error = PrintDataFromJSON(obj, context, true, name);
      // The folder is set only after a load without errors; a cancelled load or a failed detail
      // list leaves it unset.
      if (error.isEmpty() && !folder.isEmpty())
        for (const auto& record : context.PrintData->Items) record->ImportedFileFolderPath = folder;
    }
    if (!error.isEmpty() && error != kOperationCanceledByUser)
      AddToLog(QStringLiteral("Error to load data to print: ") + error, lmtError);
  }
  if (!keepWindow) Progress::CloseForm();
  return error;
}

QString LoadPrintDataFromLabel(const TLabelTemplate& label, TImportContext& context,
                               bool keepWindow) {
  // A label without embedded data is a success and leaves the context's records as they are.
  if (label.PrintData().isEmpty()) return {};
  ShowProgress(QStringLiteral("cMsg112"), QString());
  Json obj;
  QString error;
  if (!ParseJSONText(label.PrintData(), obj, error) || !obj.is_object())
    error = QStringLiteral("Incorrect JSON embedded in the label \"") + label.Location() + u'"';
  else
    error = PrintDataFromJSON(obj, context, true, label.Location());
  if (!error.isEmpty() && error != kOperationCanceledByUser)
    AddToLog(QStringLiteral("Error to load data to print: ") + error, lmtError);
  if (!keepWindow) Progress::CloseForm();
  return error;
}

QString SavePrintDataToFile(TImportContext& context, bool noWindow, const QString& fileName) {
  Json obj = Json::object();
  QString error = PrintDataToJSON(obj, context, noWindow);
  // The object is complete before the file is touched, so a cancel or a failed build leaves the
  // stored file as it was.
  if (!error.isEmpty()) return error;
  const QString name = fileName.isEmpty() ? GetPrintDataFileName(context) : fileName;
  if (name.isEmpty()) return QStringLiteral("The print-data folder is not configured.");
  error = SaveJSONFile(name, obj, jffCompactLine);
  if (!error.isEmpty()) {
    AddToLog(QStringLiteral("Error to save data to print: ") + error, lmtError);
    return error;
  }
  const TUserSettings* user = CurrentUserSettings();
  // The history copy comes after the main file is saved. Its failure is only logged, and the
  // caller still gets success.
  if (user && user->SavePrintDataToHistory) {
    const QString history = GetPrintDataHistoryFileName(context, QDateTime::currentDateTime());
    const QString historyError = history.isEmpty() ? QStringLiteral("no history folder")
                                                   : SaveJSONFile(history, obj, jffCompactLine);
    if (!historyError.isEmpty())
      AddToLog(QStringLiteral("Error to save the print data to history: ") + historyError,
               lmtError);
  }
  return {};
}

QString SavePrintDataToLabel(TLabelTemplate& label, TImportContext& context, bool noWindow) {
  Json obj = Json::object();
  const QString error = PrintDataToJSON(obj, context, noWindow);
  // The label keeps its previous print data when the build fails or is cancelled.
  if (!error.isEmpty()) return error;
  try {
    label.SetPrintData(JSONCompactText(obj));
  } catch (...) {
    const QString message = CurrentExceptionMessage();
    AddToLog(QStringLiteral("Error to save data to print: ") + message, lmtError);
    return message;
  }
  return {};
}

}  // namespace kp

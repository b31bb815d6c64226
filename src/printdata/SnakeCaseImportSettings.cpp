/*
 * Reads stored JSON of the older form into the current settings and data sources.
 * ReadSnakeCaseImportSettingsFromJSON takes the choices for the whole settings first, then creates
 * each source, has ReadSnakeCaseDataSourceFromJSON fill it and appends it only when no error text
 * came back. The version stored with a source decides how its script, formulas and connection
 * string are converted. Merge rules are written to the settings that own the source, not to the
 * source. Both readers turn exceptions into error texts, while a failure in the batch printing
 * part is only logged.
 */
#include "printdata/SnakeCaseImportSettings.h"

#include "foundation/CodePages.h"
#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "model/data/DataFieldHelpers.h"
#include "model/data/FieldTypes.h"
#include "model/settings/FolderMacros.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportSettings.h"

#include <cstdint>

namespace kp {

namespace {

// Below it a connection string names the samples folder by its older macro.
constexpr int kFirstVersionWithPredefinedSamplesMacro = 1501;
// Below it scripts are Pascal Script and formulas carry no marker.
constexpr int kFirstVersionWithContentTypeMarkers = 7;
// Below it scripts call the functions of print data by their first names.
constexpr int kFirstVersionWithFieldValueFunctions = 8;

// Ends with a space because the callers append the reason.
QString ReadingError() { return GetLangConst(QStringLiteral("cMsg253")) + u' '; }

// Maps a stored word to the number the batch settings keep: 0 for the first word, 1 for the
// second, 2 for any other text, including an empty one. For the tracking type "folder" gives 1.
std::uint8_t ChoiceOfText(const QString& text, const char* first, const char* second) {
  if (text == QLatin1String(first)) return 0;
  if (text == QLatin1String(second)) return 1;
  return 2;
}

TMultiSourceMode MultiSourceModeOfText(const QString& text) {
  if (text == QLatin1String("all")) return ldfsmlLoadAll;
  if (text == QLatin1String("first_is_a_filter")) return ldfsmFilterByFirstSource;
  if (text == QLatin1String("select_by_user")) return ldfsmSelectByUser;
  return ldfsmUnknown;
}

// Unlike the multi-source mode, which has a value for unknown texts, a text not listed here counts
// as fifFilter.
TFilterByFirstSource_Type FilterTypeOfText(const QString& text) {
  if (text == QLatin1String("first_is_a_filter__type__left_join")) return fifLeftJoin;
  if (text == QLatin1String("first_is_a_filter__type__join")) return fifJoin;
  if (text == QLatin1String("first_is_a_filter__type__right_join")) return fifRightJoin;
  return fifFilter;
}

// Fills the source's field of that name, or appends a new text field when there is none. An
// element without a name, or with only spaces for one, is skipped because nothing could refer to
// its field.
void ReadField(const Json& element, TImportDataSource& source, int version) {
  QString name;
  LenientJSONText(element, "parametername", name);
  name = name.trimmed();
  if (name.isEmpty()) return;
  TFieldProps* field = source.GetDataFieldByTemplateVarName(name, true);
  if (!field) {
    source.DataFields.push_back(CreateDataFieldProps(name, QString(), ptString, fptTemplateVar));
    // The list holds owning pointers, so this raw pointer to the field stays valid even if the
    // list grows.
    field = source.DataFields.back().get();
  }
  QString text;
  LenientJSONText(element, "columnvaluesdelimiters", field->ValueDelimiters);
  if (LenientJSONText(element, "alias", text)) field->SetTemplateVarAlias(text);
  // Below version 7 the stored formula has no marker of its content type, so one is added here;
  // from 7 on the text is taken as it is.
  if (LenientJSONText(element, "formula_to_get_parameter_value", text))
    field->FormulaToGetFieldValue = version < kFirstVersionWithContentTypeMarkers
                                        ? SetContentTypeMarker(text, ctFormula, true)
                                        : text;
  LenientJSONBool(element, "is_parameter_url_or_file_path", field->ConvertRelativePathToAbsolute,
                  jvrTyped);
  LenientJSONBool(element, "use_as_source_for_number_of_labels_to_print",
                  field->UseAsSourceForPrintQuantity, jvrTyped);
  LenientJSONBool(element, "group_pages_by_this_field_when_printing",
                  field->GroupPrintedPagesByThisField, jvrTyped);
  LenientJSONBool(element, "is_barcode_field", field->IsBarcodeField, jvrTyped);
  LenientJSONBool(element, "is_default_search_field", field->IsQuickSearchField, jvrTyped);
  // A missing key leaves the field's type alone. A key that is there but holds no usable number,
  // or one outside ptString to ptFuncNamedParam, gives ptString, so the cast never produces a
  // value outside that range.
  if (JSONMember(element, "type")) {
    int type = ptString;
    if (!LenientJSONInt(element, "type", type, jvrTyped) || type < ptString ||
        type > ptFuncNamedParam)
      type = ptString;
    field->SetFieldDataType(static_cast<TFieldDataType>(type));
  }
  int varType = 0;
  // Unlike the data type above, an unreadable or out-of-range number changes nothing here: the
  // field keeps the TemplateVarType it has.
  if (LenientJSONInt(element, "template_var_type", varType, jvrTyped) && varType >= tvtDateTime &&
      varType <= tvtElementProperty)
    field->TemplateVarType = static_cast<TTemplateVarType>(varType);
}

// Catches its own exceptions, so a broken batch part does not stop the source from being read.
// Values assigned before the exception remain, and the keys after it are not read.
void ReadBatchPrintingSettings(const Json& obj, TBatchPrintingSettings& b) {
  try {
    QString text;
    if (LenientJSONText(obj, "tracking_type", text))
      b.TrackingType = ChoiceOfText(text, "current_file", "folder");
    if (LenientJSONText(obj, "change_detection_type", text))
      b.ChangeDetectionType = ChoiceOfText(text, "by_modified_date_time", "by_size");
    if (LenientJSONText(obj, "file_action_after_printing", text))
      b.FileActionAfterPrinting = ChoiceOfText(text, "delete", "change_name");
    LenientJSONInt(obj, "polling_interval", b.PollingInterval, jvrTyped);
    LenientJSONText(obj, "folder_path", b.FolderPath);
    LenientJSONBool(obj, "show_batch_print_confirmation_dialog", b.ShowBatchPrintConfirmationDialog,
                    jvrTyped);
  } catch (...) {
    // Not reported to the caller: the defaults stay.
    AddToLog(QStringLiteral("Error reading TBatchPrintingSettings: ") + CurrentExceptionMessage(),
             lmtError);
  }
}

// The merge rules, which only the first source of the settings carries.
void ReadMergeRules(const Json& obj, TImportDataSource& source) {
  TImportSettings* owner = source.Owner;
  // A source is appended only after it has been read, so an empty list means that the first source
  // is being read now. While the second is read the list holds one other source, and the function
  // returns without touching the rules.
  if (!owner || (!owner->Items.empty() && owner->Items.front().get() != &source)) return;
  TImportPrintDataSettings& target = *owner->PrintDataSettings;
  if (const Json* rule = JSONMember(obj, "rules_for_adding_print_data")) {
    // A text that is no number raises: the settings cannot be read.
    int number = 0;
    if (!rule->is_number())
      number = StrToIntLenient(JSONValueText(*rule), true);
    else if (!JSONNumberToInt(*rule, number))
      number = -1;
    // A JSON number that cannot be turned into an int arrives here as -1, and MergeRuleOfNumber
    // decides which rule that gives.
    target.PrintDataMergeRules = TImportPrintDataSettings::MergeRuleOfNumber(number);
  }
  bool dontMark = false;
  LenientJSONBool(obj, "rules_for_adding_print_data__dont_set_print_checkboxes", dontMark,
                  jvrTyped);
  // The one older flag covers added and updated records alike. When it is false or missing, both
  // actions stay as they are.
  if (dontMark) {
    target.MarkForPrintingSettings.AddedRecordsAction = TMarkForPrintingAction::Unmark;
    target.MarkForPrintingSettings.UpdatedRecordsAction = TMarkForPrintingAction::Unmark;
  }
  // Both lists are emptied even when their keys are missing, so they hold nothing but the names
  // from this JSON.
  target.SynchroFields.clear();
  target.MutableFields.clear();
  LenientJSONTrimmedList(obj, "rules_for_adding_print_data__synchro_fields", target.SynchroFields);
  LenientJSONTrimmedList(obj, "rules_for_adding_print_data__mutable_fields", target.MutableFields);
}

}  // namespace

QString ConvertSnakeCaseScript(const QString& script, int version) {
  QString text = script;
  // The marker must be in the text before the content type is asked for below, since the last
  // replacements depend on that type.
  if (version < kFirstVersionWithContentTypeMarkers)
    text = SetContentTypeMarker(text, ctPascal, true);
  if (version < kFirstVersionWithFieldValueFunctions) {
    struct TRename {
      const char* from;
      const char* to;
    };
    // Plain text replacement without regard to case: "getparam('A')" becomes "GetFieldValue('A')".
    // The bracket in the first three names keeps longer names such as "GetParams(" untouched.
    static const TRename renames[] = {
        {"GetParam(", "GetFieldValue("},
        {"SetParam(", "SetFieldValue("},
        {"SetExecResult(", "SetExitCode("},
        {"ImportSettingsUserName", "GetProperty('UserName')"},
        {"ImportSettingsUserPassword", "GetProperty('UserPassword')"},
        {"ImportSettingsFilePath", "GetProperty('FilePath')"},
    };
    for (const TRename& rename : renames)
      text.replace(QLatin1String(rename.from), QLatin1String(rename.to), Qt::CaseInsensitive);
  }
  // These two names are replaced at every version. The search ignores case, but the new name is
  // written in the language's own spelling: "getimporteddata" becomes "getPrintData" in
  // JavaScript, where case matters, and "GetPrintData" in Pascal. Scripts of other types are left
  // alone.
  switch (GetContentTypeOfText(text)) {
    case ctPascal:
      text.replace(QLatin1String("GetImportedData"), QLatin1String("GetPrintData"),
                   Qt::CaseInsensitive);
      text.replace(QLatin1String("SetImportedData"), QLatin1String("SetPrintData"),
                   Qt::CaseInsensitive);
      break;
    case ctJavaScript:
      text.replace(QLatin1String("getImportedData"), QLatin1String("getPrintData"),
                   Qt::CaseInsensitive);
      text.replace(QLatin1String("setImportedData"), QLatin1String("setPrintData"),
                   Qt::CaseInsensitive);
      break;
    default:
      break;
  }
  return text;
}

// After an error the source may be filled only in part, so the caller must not use it; the
// settings reader discards it.
QString ReadSnakeCaseDataSourceFromJSON(const Json& obj, TImportDataSource& source) {
  source.SetImportSettingsType(nullptr);
  source.Init();
  try {
    if (!JSONMember(obj, "version")) return GetLangConst(QStringLiteral("cMsg250"));
    int version = 0;
    // A version that is there but unreadable counts as 0, so all the conversions for older
    // versions apply. A missing one is an error.
    if (!LenientJSONInt(obj, "version", version, jvrTyped)) version = 0;
    QString sourceName;
    if (!LenientJSONText(obj, "source", sourceName)) return QStringLiteral("Data type not found.");
    sourceName = sourceName.trimmed();
    const TAllImportSettingsTypes* kinds = AllImportSettingsTypesMain();
    bool inlineByName = false;
    const TImportSettingsType* kind =
        kinds ? kinds->FindByJSONName(sourceName, true, &inlineByName) : nullptr;
    if (!kind) return QStringLiteral("Unknown data type \"") + sourceName + u'"';
    source.SetImportSettingsType(kind);
    source.IsInline = inlineByName;
    // Must run before "encoding" is read further down, so that a stored encoding replaces the
    // initial one.
    source.InitEncodingID();

    QString text;
    LenientJSONText(obj, "name", source.Name);
    if (LenientJSONText(obj, "connection_string", text)) {
      if (version < kFirstVersionWithPredefinedSamplesMacro)
        text.replace(QLatin1String("[KestrelpadSamplesDirectory]"),
                     QLatin1String("[PredefinedSamples]"));
      source.ConnStr = text;
    }
    if (LenientJSONText(obj, "script", text)) source.Script = ConvertSnakeCaseScript(text, version);
    LenientJSONBool(obj, "script_use_from_file", source.UseExternalScript, jvrTyped);
    LenientJSONText(obj, "script_file_path", source.ScriptLocation);
    LenientJSONText(obj, "sql_string", source.SQLStr);
    if (LenientJSONText(obj, "encoding", text)) {
      source.EncodingID = StrToEncoding(text.trimmed());
      // Reaching this point means a kind was found, so kinds is not null. A PDF source stored with
      // 65001 gets kAnsiCodePage instead; other kinds keep the stored encoding.
      if (kind == kinds->edtPDF && source.EncodingID == 65001) source.EncodingID = kAnsiCodePage;
    }
    LenientJSONText(obj, "delimiter", source.FieldsDelimiter);
    LenientJSONText(obj, "quotechar", source.FieldsQuoteChar);
    LenientJSONInt(obj, "datafirstrow", source.DataFirstRow, jvrTyped);
    LenientJSONInt(obj, "datalastrow", source.DataLastRow, jvrTyped);
    LenientJSONInt(obj, "headersrow", source.HeadersRow, jvrTyped);
    // Data cannot start on or above the headers row: with headers in row 3, a first data row of 1
    // becomes 4, while 6 stays. Both rows must have been read before this.
    if (kind->IsCanHaveHeadersRow && source.HeadersRow > 0 &&
        source.DataFirstRow < source.HeadersRow + 1)
      source.DataFirstRow = source.HeadersRow + 1;
    LenientJSONText(obj, "username", source.UserName);
    LenientJSONText(obj, "password", source.Password);  // clear text in files of that age
    LenientJSONBool(obj, "string_triming", source.StringTriming, jvrTyped);
    // An unreadable value gives 0; a missing key leaves the field unchanged.
    if (JSONMember(obj, "recognition_barcode_type") &&
        !LenientJSONInt(obj, "recognition_barcode_type", source.Recognition_BarcodeType, jvrTyped))
      source.Recognition_BarcodeType = 0;
    // May raise when the rule is a text that is no number. The catch below then ends this source
    // with an error, and the keys after this point are not read.
    ReadMergeRules(obj, source);
    LenientJSONInt(obj, "sheet_number", source.SheetNumber, jvrTyped);
    LenientJSONBool(obj, "do_not_use_excel_formatting", source.DoNotUseExcelFormatting, jvrTyped);
    LenientJSONBool(obj, "auto_detect_last_row_based_on_empty_fields",
                    source.AutoDetectLastRowBasedOnEmptyFields, jvrTyped);
    LenientJSONText(obj, "import_filter_formula", source.LoadFilterFormula);
    LenientJSONBool(obj, "save_load_path_and_sheet_number_after_load",
                    source.SaveLoadPathAndSheetNumberAfterLoad, jvrTyped);
    // Elements that are not objects are passed over without an error.
    if (const Json* fields = JSONArrayMember(obj, "parametersettings"))
      for (const Json& element : *fields)
        if (element.is_object()) ReadField(element, source, version);
    if (const Json* batch = JSONObjectMember(obj, "batch_printing_settings"))
      ReadBatchPrintingSettings(*batch, source.BatchPrintingSettings);
  } catch (...) {
    return ReadingError() + CurrentExceptionMessage();
  }
  return {};
}

// Choices whose keys are missing keep the values the settings came with. They are assigned before
// any source is read, so they stay changed even if a source then fails.
QString ReadSnakeCaseImportSettingsFromJSON(const Json& obj, TImportSettings& settings) {
  try {
    QString text;
    if (LenientJSONText(obj, "load_from_several_sources_method", text))
      settings.MultiSourceMode = MultiSourceModeOfText(text);
    LenientJSONText(obj, "first_is_a_filter__filter_field",
                    settings.FilterByFirstSource_FilterField);
    LenientJSONText(obj, "first_is_a_filter__filter_field2",
                    settings.FilterByFirstSource_FilterField2);
    if (LenientJSONText(obj, "first_is_a_filter__type", text))
      settings.FilterByFirstSource_Type = FilterTypeOfText(text);
    LenientJSONBool(obj, "join_is_one_to_many", settings.FilterByFirstSource_JoinIsOneToMany,
                    jvrTyped);
    // The macros are expanded while reading, so the settings hold the resulting location and not
    // the stored text.
    if (LenientJSONText(obj, "linked_shared_import_settings_location", text))
      settings.LinkedImportSettingsLocation = ExpandFolderMacros(text);
    LenientJSONBool(obj, "load_data_before_printing", settings.ImportDataBeforePrinting, jvrTyped);

    if (const Json* list = JSONMember(obj, "ExtDataList")) {
      // A list of the wrong type ends the reading without an error and without sources; the root
      // is not tried as a source instead.
      if (!list->is_array()) return {};
      for (const Json& element : *list) {
        const Json* stored = element.is_object() ? JSONMember(element, "ExtData") : nullptr;
        // An element that is no object or has no "ExtData" is skipped, and the remaining ones are
        // still read.
        if (!stored) continue;
        // The settings are passed as the owner, through which ReadMergeRules finds the place for
        // the merge rules.
        auto source = std::make_unique<TImportDataSource>(&settings);
        const QString error = ReadSnakeCaseDataSourceFromJSON(*stored, *source);
        if (!error.isEmpty()) return error;
        settings.Items.push_back(std::move(source));
      }
      return {};
    }
    // Without the list the root object itself is the single source, so its keys stand beside those
    // of the settings.
    auto source = std::make_unique<TImportDataSource>(&settings);
    const QString error = ReadSnakeCaseDataSourceFromJSON(obj, *source);
    if (!error.isEmpty()) return error;
    settings.Items.push_back(std::move(source));
  } catch (...) {
    return ReadingError() + CurrentExceptionMessage();
  }
  return {};
}

}  // namespace kp

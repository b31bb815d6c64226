/*
 * Reads import settings in the older snake_case JSON form and checks that they become the model
 * the current form uses. The texts go in through the settings' own FromJSON, directly through
 * ReadSnakeCaseImportSettingsFromJSON, or inside an older label through ConvertOldLabelTemplate.
 * The version inside a source decides how its script, formulas and folder macros are converted, so
 * the numbers in the texts matter. Writing always gives the current form, and one test goes on to
 * load data from the converted source.
 */
#include "PrintDataTestSupport.h"

#include "foundation/ContentType.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"
#include "printdata/ImportData.h"
#include "printdata/ImportSettings.h"
#include "printdata/SnakeCaseImportSettings.h"
#include "printdata/TemplateImportSettings.h"
#include "support/ImportSettingsServices.h"
#include "template/LabelTemplate.h"
#include "template/OldLabelFile.h"

namespace kp {
namespace {

class LegacyImportSettingsTest : public PrintDataTest {
 protected:
  static Json Written(const TImportSettings& settings) {
    Json obj = Json::object();
    EXPECT_EQ(settings.ToJSON(obj), "");
    return obj;
  }
  // Settings of the older form read through the settings' own reader.
  static void Read(TImportSettings& settings, const QString& json) {
    EXPECT_EQ(settings.FromJSON(Json::parse(json.toStdString())), "") << json.toStdString();
  }
};

// An old settings object without "ExtDataList" is itself the one source; read, it loads, and
// written back it has the current form.
TEST_F(LegacyImportSettingsTest, AnOldCSVObjectBecomesOneSourceThatLoads) {
  const QString csv = WriteFile(QStringLiteral("stock.csv"), "Code;Qty\r\n1;a\r\n2;b\r\n3;c\r\n");
  // Reads into the context's own settings, because ImportData below works on the context.
  TImportSettings& settings = *context.ImportSettings;
  Read(settings,
       QStringLiteral(R"({"version":1400,"source":"CSV","name":"Stock","connection_string":"%1",
           "delimiter":";","quotechar":"","headersrow":1,"datafirstrow":0,"datalastrow":"3",
           "password":"plain","load_data_before_printing":"true"})")
           .arg(csv));
  ASSERT_EQ(settings.Items.size(), 1u);
  const TImportDataSource& source = *settings.Items[0];
  EXPECT_EQ(source.ImportSettingsType(), kinds->edtCSV);
  EXPECT_FALSE(source.IsInline);
  EXPECT_EQ(source.Name, "Stock");
  EXPECT_EQ(source.FieldsDelimiter, ";");
  EXPECT_EQ(source.DataFirstRow, 2);  // below the headers row
  EXPECT_EQ(source.Password, "plain");
  EXPECT_TRUE(settings.ImportDataBeforePrinting);
  ASSERT_EQ(ImportData(context, 0, false), "");
  // The file has its headers in row 1 and data in rows 2 to 4. First row 0 was moved to 2 and the
  // last row is 3, so the rows with a and b are loaded and c is left out.
  EXPECT_EQ(Column(QStringLiteral("Qty")), "a|b");

  const Json written = Written(settings);
  EXPECT_FALSE(written.contains("ExtDataList"));
  EXPECT_FALSE(written.contains("connection_string"));
  ASSERT_EQ(written["dataSources"].size(), 1u);
  EXPECT_EQ(written["dataSources"][0]["source"], "csv");
  EXPECT_EQ(written["dataSources"][0]["connectionString"], csv.toStdString());
  EXPECT_NE(written["dataSources"][0]["password"], "plain");  // protected now
  TImportSettings back;
  ASSERT_EQ(back.FromJSON(written), "");
  ASSERT_EQ(back.Items.size(), 1u);
  EXPECT_EQ(back.Items[0]->Password, "plain");
  EXPECT_EQ(JSONCompactText(Written(back)), JSONCompactText(written));
}

TEST_F(LegacyImportSettingsTest, SettingsKeysAndTheirTexts) {
  struct Case {
    const char* json;
    TMultiSourceMode mode;
    TFilterByFirstSource_Type type;
  };
  // The mode name must match exactly: First_Is_A_Filter with capitals gives ldfsmUnknown, while
  // the current form ignores letter case. The join types are known by their full prefixed names,
  // so the short left_join leaves the plain filter.
  const Case cases[] = {
      {R"({"load_from_several_sources_method":"all"})", ldfsmlLoadAll, fifFilter},
      {R"({"load_from_several_sources_method":"select_by_user"})", ldfsmSelectByUser, fifFilter},
      {R"({"load_from_several_sources_method":"First_Is_A_Filter"})", ldfsmUnknown, fifFilter},
      {R"({"first_is_a_filter__type":"left_join"})", ldfsmlLoadAll, fifFilter},
      {R"({"first_is_a_filter__type":"first_is_a_filter__type__left_join"})", ldfsmlLoadAll,
       fifLeftJoin},
      {R"({"first_is_a_filter__type":"first_is_a_filter__type__join"})", ldfsmlLoadAll, fifJoin},
      {R"({"first_is_a_filter__type":"first_is_a_filter__type__right_join"})", ldfsmlLoadAll,
       fifRightJoin},
  };
  for (const Case& c : cases) {
    TImportSettings settings;
    // The result is not checked: these objects name no source, and the mode and filter type have
    // to be set all the same.
    settings.FromJSON(Json::parse(c.json));
    EXPECT_EQ(settings.MultiSourceMode, c.mode) << c.json;
    EXPECT_EQ(settings.FilterByFirstSource_Type, c.type) << c.json;
  }

  TImportSettings settings;
  // An empty ExtDataList means no sources. That differs from a missing one, where the object
  // itself is read as the source. The number 1 counts as true for join_is_one_to_many.
  Read(settings, QStringLiteral(R"({"version":1200,
      "load_from_several_sources_method":"first_is_a_filter",
      "first_is_a_filter__filter_field":"Order","first_is_a_filter__filter_field2":"OrderNo",
      "join_is_one_to_many":1,"linked_shared_import_settings_location":"[PrintData]/shared.json",
      "ExtDataList":[]})"));
  EXPECT_EQ(settings.MultiSourceMode, ldfsmFilterByFirstSource);
  EXPECT_EQ(settings.FilterByFirstSource_FilterField, "Order");
  EXPECT_EQ(settings.FilterByFirstSource_FilterField2, "OrderNo");
  EXPECT_TRUE(settings.FilterByFirstSource_JoinIsOneToMany);
  EXPECT_EQ(settings.LinkedImportSettingsLocation,
            ExpandFolderMacros(QStringLiteral("[PrintData]/shared.json")));
  // The comparison above would also hold if neither side expanded anything; this shows that the
  // macro is really gone.
  EXPECT_FALSE(settings.LinkedImportSettingsLocation.contains(u'['));
  EXPECT_TRUE(settings.Items.empty());
  const Json written = Written(settings);
  EXPECT_EQ(written["multiSourceMode"], "firstIsAFilter");
  EXPECT_EQ(written["firstIsAFilter"]["filterField2"], "OrderNo");
}

// Only the first source carries the merge rules; a source that cannot be read ends the list.
TEST_F(LegacyImportSettingsTest, SourcesOfTheListAndTheFirstSourcesMergeRules) {
  TImportSettings settings;
  settings.FromJSON(Json::parse(R"({"version":1300,"ExtDataList":[
      {"ExtData":{"version":1300,"source":"CSV","name":"First",
        "connection_string":"[KestrelpadSamplesDirectory]/a.csv",
        "rules_for_adding_print_data":"2",
        "rules_for_adding_print_data__dont_set_print_checkboxes":true,
        "rules_for_adding_print_data__synchro_fields":[" Code ","","Batch"]}},
      {"NotExtData":{}},
      {"ExtData":{"version":1501,"source":"JSON","name":"Second",
        "connection_string":"[KestrelpadSamplesDirectory]/b.json",
        "rules_for_adding_print_data":1,
        "rules_for_adding_print_data__synchro_fields":["Other"],
        "rules_for_adding_print_data__mutable_fields":["Price"]}},
      {"ExtData":{"version":1300,"source":"Spreadsheet","name":"Third"}},
      {"ExtData":{"version":1300,"source":"CSV","name":"Fourth"}}]})"));
  // Of the five entries, the one without ExtData is skipped, and the unknown kind Spreadsheet ends
  // the list before Fourth, which leaves First and Second.
  ASSERT_EQ(settings.Items.size(), 2u);
  // The older macro name is replaced for a source of version 1300 but kept for one of version
  // 1501, so each source is converted by its own version and not by the 1300 of the whole object.
  EXPECT_EQ(settings.Items[0]->ConnStr, "[PredefinedSamples]/a.csv");
  EXPECT_EQ(settings.Items[1]->ConnStr, "[KestrelpadSamplesDirectory]/b.json");  // 1501
  EXPECT_EQ(settings.Items[1]->ImportSettingsType(), kinds->edtJSON);
  // The older kind JSON means inline data even when its connection string looks like a path;
  // QXJSON, in the last test, is the kind that names a file.
  EXPECT_TRUE(settings.Items[1]->IsInline);
  EXPECT_EQ(settings.Items[1]->Owner, &settings);
  const TImportPrintDataSettings& rules = *settings.PrintDataSettings;
  // The text "2" is read as a number. The second source's rule 1, its synchro field Other and its
  // mutable field Price are all passed over.
  EXPECT_EQ(rules.PrintDataMergeRules, ralpdUpdateAndAdd);
  EXPECT_EQ(rules.SynchroFields, (QStringList{QStringLiteral("Code"), QStringLiteral("Batch")}));
  EXPECT_TRUE(rules.MutableFields.isEmpty());
  // One older flag, the one ending in dont_set_print_checkboxes, sets two of the current actions:
  // added and updated records both become unmarked.
  EXPECT_EQ(rules.MarkForPrintingSettings.AddedRecordsAction, TMarkForPrintingAction::Unmark);
  EXPECT_EQ(rules.MarkForPrintingSettings.UpdatedRecordsAction, TMarkForPrintingAction::Unmark);
  EXPECT_FALSE(settings.HasUnreadDataSources());  // that form is not written back
}

TEST_F(LegacyImportSettingsTest, ErrorsOfOneSource) {
  struct Case {
    const char* json;
    const char* error;
  };
  // A missing version is reported even though the kind is known; then come a missing kind and an
  // unknown one, quoted without its blanks. The last row shows that office matches in lower case
  // and that batch settings which are no object are ignored without an error.
  const Case cases[] = {
      {R"({"source":"CSV"})", "There is no program version in the data."},
      {R"({"version":12})", "Data type not found."},
      {R"({"version":12,"source":" Spreadsheet "})", "Unknown data type \"Spreadsheet\""},
      // Only the older names, whatever the version.
      {R"({"version":2700,"source":"xml"})", "Unknown data type \"xml\""},
      {R"({"version":12,"source":"Office","rules_for_adding_print_data":"two"})",
       "Error reading file. "},
      {R"({"version":12,"source":"office","batch_printing_settings":"none"})", ""},
  };
  for (const Case& c : cases) {
    TImportSettings settings;
    const QString error = ReadSnakeCaseImportSettingsFromJSON(Json::parse(c.json), settings);
    // Every string starts with an empty one, so the row that expects no error needs isEmpty.
    EXPECT_TRUE(*c.error ? error.startsWith(QString::fromUtf8(c.error)) : error.isEmpty())
        << c.json << " gave " << error.toStdString();
    EXPECT_EQ(settings.Items.size(), *c.error ? 0u : 1u) << c.json;
  }
  // A merge rule that is no number ends the reading of the whole settings.
  TImportSettings settings;
  EXPECT_TRUE(ReadSnakeCaseImportSettingsFromJSON(Json::parse(R"({"ExtDataList":[
      {"ExtData":{"version":12,"source":"CSV","rules_for_adding_print_data":"x"}},
      {"ExtData":{"version":12,"source":"CSV"}}]})"),
                                                  settings)
                  .startsWith(QLatin1String("Error reading file. ")));
  // The second source has nothing wrong with it but is not read either.
  EXPECT_TRUE(settings.Items.empty());
}

TEST_F(LegacyImportSettingsTest, FieldsBatchSettingsAndTheScript) {
  TImportSettings settings;
  Read(settings, QStringLiteral(R"({"version":6,"source":"PascalScript",
      "script":"var s: string; begin s := GetParam('Code'); SetImportedData(s); end.",
      "parametersettings":[
        {"parametername":" Code ","alias":"Article","type":"3","template_var_type":2,
         "formula_to_get_parameter_value":"#pascal#[Code]","is_barcode_field":"true",
         "columnvaluesdelimiters":"|","use_as_source_for_number_of_labels_to_print":1},
        {"parametername":"code","is_default_search_field":true,"type":"many"},
        {"parametername":"  ","alias":"skipped"},
        {"parametername":"Qty","type":1,"group_pages_by_this_field_when_printing":true,
         "is_parameter_url_or_file_path":"yes","template_var_type":99}],
      "batch_printing_settings":{"tracking_type":"folder","change_detection_type":"by_size",
        "file_action_after_printing":"move","polling_interval":"5000",
        "folder_path":"/watch","show_batch_print_confirmation_dialog":false}})"));
  ASSERT_EQ(settings.Items.size(), 1u);
  const TImportDataSource& source = *settings.Items[0];
  EXPECT_EQ(source.ImportSettingsType(), kinds->edtScript);
  // The source has version 6 and its script no marker, so it is taken as Pascal, gets the marker
  // and has both calls renamed.
  EXPECT_EQ(source.Script,
            "#pascal#var s: string; begin s := GetFieldValue('Code'); SetPrintData(s); end.");
  // Four entries give two fields: " Code " is trimmed, "code" is matched to it despite the letter
  // case and adds to it, the blank name is skipped, and Qty is the second.
  ASSERT_EQ(source.DataFields.size(), 2u);
  const TFieldProps& code = *source.DataFields[0];
  EXPECT_EQ(code.StoredTemplateVarName(), "Code");
  EXPECT_EQ(code.StoredTemplateVarAlias(), "Article");
  EXPECT_EQ(code.FormulaToGetFieldValue, "#formula#[Code]");  // version 6: a formula
  EXPECT_EQ(code.ValueDelimiters, "|");
  EXPECT_TRUE(code.IsBarcodeField);
  EXPECT_TRUE(code.UseAsSourceForPrintQuantity);
  EXPECT_TRUE(code.IsQuickSearchField);       // from the second entry of the same name
  EXPECT_EQ(code.FieldDataType(), ptString);  // "many" is no type
  EXPECT_EQ(code.TemplateVarType.load(), tvtOtherTemplateVar);
  const TFieldProps& qty = *source.DataFields[1];
  EXPECT_EQ(qty.FieldDataType(), ptFloat);
  EXPECT_TRUE(qty.GroupPrintedPagesByThisField);
  EXPECT_FALSE(qty.ConvertRelativePathToAbsolute);      // "yes" reads as false
  EXPECT_EQ(qty.TemplateVarType.load(), tvtDataField);  // out of range: unchanged
  const TBatchPrintingSettings& batch = source.BatchPrintingSettings;
  // The names become numbers: folder gives tracking type 1, by_size gives detection type 1 and
  // move gives action 2. The interval arrives as the text "5000".
  EXPECT_EQ(batch.TrackingType, 1);
  EXPECT_EQ(batch.ChangeDetectionType, 1);
  EXPECT_EQ(batch.FileActionAfterPrinting, 2);
  EXPECT_EQ(batch.PollingInterval, 5000);
  EXPECT_EQ(batch.FolderPath, "/watch");
  EXPECT_FALSE(batch.ShowBatchPrintConfirmationDialog);
}

TEST_F(LegacyImportSettingsTest, ScriptsAreRewrittenByTheirVersion) {
  struct Case {
    const char* script;
    int version;
    const char* expected;
  };
  // At version 6 a script is taken as Pascal: a missing marker is added and a javascript one
  // replaced. Version 7 keeps the marker, still renames GetParam and turns the ImportSettings
  // names into GetProperty calls; at 8 both stay as they are. The imported-data names are still
  // renamed at 10, but only in marked Pascal and JavaScript, with a small first letter in
  // JavaScript. Letter case does not matter for a match.
  const Case cases[] = {
      {"x := GetParam('a'); SetParam('b', x); SetExecResult(1);", 6,
       "#pascal#x := GetFieldValue('a'); SetFieldValue('b', x); SetExitCode(1);"},
      {"#javascript#getparam('a')", 6, "#pascal#GetFieldValue('a')"},
      {"#javascript#var a = getparam('a'); getImportedData();", 7,
       "#javascript#var a = GetFieldValue('a'); getPrintData();"},
      {"#pascal#u := ImportSettingsUserName + importsettingsuserpassword + "
       "IMPORTSETTINGSFILEPATH;",
       7,
       "#pascal#u := GetProperty('UserName') + GetProperty('UserPassword') + "
       "GetProperty('FilePath');"},
      {"#pascal#GetParam('a'); ImportSettingsFilePath", 8,
       "#pascal#GetParam('a'); ImportSettingsFilePath"},
      {"#javascript#setImportedData(GETIMPORTEDDATA());", 10,
       "#javascript#setPrintData(getPrintData());"},
      {"#pascal#SetImportedData(getimporteddata);", 10, "#pascal#SetPrintData(GetPrintData);"},
      {"#formula#GetImportedData", 10, "#formula#GetImportedData"},
      {"GetImportedData", 10, "GetImportedData"},  // no marker: plain text
      {"GetImportedData", 6, "#pascal#GetPrintData"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConvertSnakeCaseScript(QString::fromUtf8(c.script), c.version),
              QString::fromUtf8(c.expected))
        << c.script << " @" << c.version;
  // The reader applies the source's own version.
  TImportSettings settings;
  // GetParam is renamed at version 7 but no longer at 8, so at 1000 the script comes through
  // unchanged. The raw string needs the delimiter j because the script itself contains a closing
  // bracket followed by a quote, which would end a plain one.
  Read(settings,
       QStringLiteral(
           R"j({"version":1000,"source":"PascalScript","script":"#pascal#GetParam('a')"})j"));
  ASSERT_EQ(settings.Items.size(), 1u);
  EXPECT_EQ(settings.Items[0]->Script, "#pascal#GetParam('a')");
}

// In a label of the older template form the settings are the value of its "ExtDataList".
TEST_F(LegacyImportSettingsTest, ALabelOfTheOlderFormCarriesConvertedSettings) {
  // This fixture does not install the services itself, so it is done here, before the label is
  // created.
  objects.TemplateServices(std::make_unique<test::TImportSettingsTemplateServices>());
  TLabelTemplate label;
  const Json old = Json::parse(R"({"KestrelpadTemplate":1,"Version":14,"ExtDataList":{
      "load_from_several_sources_method":"select_by_user","ExtDataList":[
        {"ExtData":{"version":14,"source":"EmbeddedCSV","connection_string":"A\nx"}},
        {"ExtData":{"version":14,"source":"QXJSON","connection_string":"/d/items.json"}}]}})");
  ASSERT_EQ(ConvertOldLabelTemplate(&old, label, nullptr), "");
  const TImportSettings* settings = ImportSettingsOf(label);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->MultiSourceMode, ldfsmSelectByUser);
  ASSERT_EQ(settings->Items.size(), 2u);
  EXPECT_EQ(settings->Items[0]->ImportSettingsType(), kinds->edtCSV);
  // EmbeddedCSV carries its data in the connection string, here the two lines A and x, while
  // QXJSON carries a path. Both become a current kind plus the IsInline flag.
  EXPECT_TRUE(settings->Items[0]->IsInline);
  EXPECT_EQ(settings->Items[1]->ImportSettingsType(), kinds->edtJSON);
  EXPECT_FALSE(settings->Items[1]->IsInline);
  EXPECT_EQ(Written(*settings)["dataSources"][1]["connectionString"], "/d/items.json");
}

}  // namespace
}  // namespace kp

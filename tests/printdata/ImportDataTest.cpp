/*
 * Runs whole imports over small sources and compares the records that end up in the context,
 * mostly as the values of one field joined by "|". A test adds sources to the context's import
 * settings, may set how they are combined, and calls ImportData, whose result is empty on success
 * and an error text otherwise. Fakes replace the dialogs, the progress display, the script host
 * and, in one test, the loader. Settings live on between the imports of a test, so a choice or
 * path stored by one run affects the next unless it is reset.
 */
#include "PrintDataTestSupport.h"

#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "printdata/DataSourceLoaders.h"
#include "printdata/ImportData.h"
#include "printdata/JSONPrintDataReader.h"

namespace kp {
namespace {

// Answers the selection dialog with a fixed choice and cancels once the progress bar's range
// has been set a given number of times.
class FakeUserInteraction : public THeadlessUserInteraction {
 public:
  // A negative selectResult plays a user who closes the dialog; zero or more is handed back as the
  // index of the chosen entry. The question is recorded in both cases.
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    questions.append(record->Quest);
    record->SelectResult = selectResult;
    return selectResult >= 0 ? mrOk : mrCancel;
  }
  // Counting the calls lets a test choose the stage at which the cancel arrives. The count is
  // raised before it is compared, so it starts at 1 and the default of -1 does not cancel.
  void ProgressSetMaxMinPos(int, int, bool, TProgressHandle) override {
    if (++rangesSet == cancelAtRange) RequestProgressCancel();
  }
  int selectResult = -1;
  int cancelAtRange = -1;
  int rangesSet = 0;
  QStringList questions;
};

// Reads fixed records, whatever the source holds, and counts its loads.
class TFixedLoader : public IDataSourceLoader {
 public:
  explicit TFixedLoader(const char* records) : records_(QString::fromUtf8(records)) {}
  // The text passes through the ordinary JSON reader into the context's print data, so the steps
  // after the load treat these records like those of a real source.
  QString Load(TImportContext& context, TImportDataSource& source) const override {
    ++loads;
    return ReadPrintDataFromJSONText(*context.PrintData, &source, records_, false);
  }
  // Mutable because Load is const but still has to count.
  mutable int loads = 0;

 private:
  QString records_;
};

class ImportDataTest : public PrintDataTest {
 protected:
  // The connection string holds the records themselves, and IsInline makes the import read it as
  // data instead of as a path. The returned reference ends with the source, for instance when the
  // settings' Items are cleared.
  TImportDataSource& AddJSON(const char* records) {
    TImportDataSource& source = AddSource(kinds->edtJSON, QString::fromUtf8(records));
    source.IsInline = true;
    return source;
  }
  // The first field belongs to the first source and the second to the sources it is matched with.
  void JoinBy(TFilterByFirstSource_Type type, const char* field1, const char* field2,
              bool oneToMany = false) {
    TImportSettings& settings = *context.ImportSettings;
    settings.MultiSourceMode = ldfsmFilterByFirstSource;
    settings.FilterByFirstSource_Type = type;
    settings.FilterByFirstSource_FilterField = QString::fromLatin1(field1);
    settings.FilterByFirstSource_FilterField2 = QString::fromLatin1(field2);
    settings.FilterByFirstSource_JoinIsOneToMany = oneToMany;
  }
  // The user interface is off by default, so an import that would need a window has to return an
  // error instead.
  QString Import(bool enableUI = false) { return ImportData(context, 0, enableUI); }
  // The shared objects take ownership of the fake. The reference is taken before the move and
  // holds until another interaction replaces it.
  FakeUserInteraction& UseFakeUI() {
    auto ui = std::make_unique<FakeUserInteraction>();
    FakeUserInteraction& ref = *ui;
    objects.UserInteraction(std::move(ui));
    return ref;
  }
};

TEST_F(ImportDataTest, TheSourcesToReadAndTheChoicesThatNeedAWindow) {
  // An import without sources succeeds and gives no records.
  EXPECT_EQ(Import(), "");
  EXPECT_EQ(Count(), 0);

  AddJSON(R"([{"Src":"one"}])");
  context.ImportSettings->ImportSettingsIndexSelectedByUser = 3;  // one source: read anyway
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Src")), "one");

  AddJSON(R"([{"Src":"two"}])");
  context.ImportSettings->MultiSourceMode = ldfsmSelectByUser;
  context.ImportSettings->ImportSettingsIndexSelectedByUser = -1;
  EXPECT_EQ(Import(),
            "SelectByUser method of choosing a data source is not supported when "
            "enableUI is not TRUE.");
  // With a valid index already set there is nothing to ask, so the same mode now works without a
  // window.
  context.ImportSettings->ImportSettingsIndexSelectedByUser = 1;
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Src")), "two");

  FakeUserInteraction& ui = UseFakeUI();
  context.ImportSettings->ImportSettingsIndexSelectedByUser = -1;
  ui.selectResult = 0;
  ASSERT_EQ(Import(true), "");
  EXPECT_EQ(Column(QStringLiteral("Src")), "one");
  EXPECT_EQ(context.ImportSettings->ImportSettingsIndexSelectedByUser, 0);
  EXPECT_EQ(ui.questions.value(0), GetLangConst(QStringLiteral("cMsg567")) + u':');
  // The dialog's answer was stored as the selected index, so it has to be reset; otherwise the
  // next import would reuse 0 and not ask.
  context.ImportSettings->ImportSettingsIndexSelectedByUser = -1;
  ui.selectResult = -1;
  EXPECT_EQ(Import(true), kOperationCanceledByUser);
}

TEST_F(ImportDataTest, AFileSourceNeedsAPathOrTheOpenDialog) {
  TImportDataSource& source = AddSource(kinds->edtCSV);
  source.IsInline = false;
  EXPECT_EQ(Import(), "Data source file selection is not supported when enableUI is not TRUE.");

  auto dialog = std::make_unique<FakeImportUserInteraction>();
  FakeImportUserInteraction& ui = *dialog;
  objects.UserInteraction(std::move(dialog));
  // No file has been set in the fake yet, which counts as closing the open dialog.
  EXPECT_EQ(Import(true), kOperationCanceledByUser);
  EXPECT_EQ(ui.filter, kinds->edtCSV->Caption + QStringLiteral("|*.csv;*.txt|") +
                           GetLangConst(QStringLiteral("cMsg291")) + QStringLiteral("|*.*"));
  ui.chosenFile = Fixture("quoted.csv");
  ASSERT_EQ(Import(true), "");
  EXPECT_EQ(Count(), 2);
  // The chosen path is kept in the source, so a later import need not ask for it.
  EXPECT_EQ(source.ConnStr, Fixture("quoted.csv"));

  // A folder macro in the path is expanded for the load and kept expanded.
  WriteFile(QStringLiteral("Print data/items.csv"), "Code\n1\n");
  source.ConnStr = QStringLiteral("[PrintData]/items.csv");
  ASSERT_EQ(Import(), "");
  const QString expanded = settings->Locations.Folders.PrintData + QStringLiteral("/items.csv");
  EXPECT_EQ(source.LoadPath, expanded);
  EXPECT_EQ(source.ConnStr, expanded);
  EXPECT_EQ(Column(QStringLiteral("Code")), "1");
}

TEST_F(ImportDataTest, TwoSourcesGiveOneListWithTheirRanges) {
  TImportDataSource& first = AddInlineCSV(QStringLiteral("Code,Name\n1,a\n2,b\n3,c\n"));
  TImportDataSource& second = AddInlineCSV(QStringLiteral("Code,Size\n4,L\n5,M\n"));
  ASSERT_EQ(Import(), "");
  ASSERT_EQ(Count(), 5);
  // Ranges hold the first and last record index, counted from 0 across the whole list: three
  // records give 0 to 2, and the next two give 3 to 4.
  EXPECT_EQ(first.ImportedDataRange, QPoint(0, 2));
  EXPECT_EQ(second.ImportedDataRange, QPoint(3, 4));
  // The index is left at the source read last.
  EXPECT_EQ(context.DataSourceIndex, 1);
  EXPECT_EQ(Column(QStringLiteral("Code")), "1|2|3|4|5");
  EXPECT_EQ(Column(QStringLiteral("DataRecordCounter")), "1|2|3|4|5");
  // One layout for all: every record has a value of every field.
  EXPECT_EQ(Column(QStringLiteral("Size")), "|||L|M");
}

TEST_F(ImportDataTest, TheFirstSourceFiltersTheOthers) {
  AddJSON(R"([{"Key":"A"},{"Key":"b"},{"Key":""}])");
  AddJSON(R"([{"Ref":"a","N":"1"},{"Ref":"B","N":"2"},{"Ref":"c","N":"3"},{"N":"4"}])");
  JoinBy(fifFilter, "Key", "Ref");
  ASSERT_EQ(Import(), "");
  // Keys match regardless of case, so "A" admits "a" and "b" admits "B", while "c" has no partner.
  // The empty key of the first source does not admit the record without a Ref. The first source's
  // own records are not in the result.
  EXPECT_EQ(Column(QStringLiteral("N")), "1|2");
}

TEST_F(ImportDataTest, JoinsMergeWithoutOverwriting) {
  // "k" has two partners in the other source, "z" has none and the third record has no key at all.
  // The first partner brings its own value for Own, which shows whose value survives a merge.
  const char* firstRecords = R"([{"K":"k","Own":"keep"},{"K":"z","Own":"lonely"},{"Own":"nokey"}])";
  const char* otherRecords = R"([{"R":"K","Own":"other","V":"1"},{"R":"x","V":"9"},
                                 {"R":"k","V":"2"}])";
  struct Case {
    TFilterByFirstSource_Type type;
    bool oneToMany;
    const char* owns;
    const char* values;
  };
  // A left join keeps all first records, and one-to-many repeats "keep" for each partner, giving V
  // 1 and 2; without it only the first partner counts. The inner join drops "lonely" and "nokey".
  // The right join starts from the other records, so "other" stays, "x" gets nothing and the last
  // one is filled with "keep".
  const Case cases[] = {
      {fifLeftJoin, true, "keep|keep|lonely|nokey", "1|2||"},
      {fifLeftJoin, false, "keep|lonely|nokey", "1||"},
      {fifJoin, true, "keep|keep", "1|2"},
      {fifRightJoin, false, "other||keep", "1|9|2"},
  };
  for (const Case& c : cases) {
    // Without this the sources of the previous case would stay and take part in the join.
    context.ImportSettings->Items.clear();
    AddJSON(firstRecords);
    AddJSON(otherRecords);
    JoinBy(c.type, "K", "R", c.oneToMany);
    ASSERT_EQ(Import(), "");
    EXPECT_EQ(Column(QStringLiteral("Own")), QLatin1String(c.owns)) << c.type << c.oneToMany;
    // The values of the right join are checked after the loop, on the records the last import
    // left, so that case must remain the last in the table.
    if (c.type != fifRightJoin) {
      EXPECT_EQ(Column(QStringLiteral("V")), QLatin1String(c.values)) << c.type << c.oneToMany;
    }
  }
  // The right join keeps every other record, matched or not.
  EXPECT_EQ(Column(QStringLiteral("V")), "1|9|2");
}

TEST_F(ImportDataTest, KeyFieldsThatNameNoField) {
  const auto run = [this](TFilterByFirstSource_Type type, const char* field1,
                          const char* field2) -> QString {
    context.ImportSettings->Items.clear();
    AddJSON(R"([{"Own":"a"},{"Own":"b"}])");
    AddJSON(R"([{"Ref":"x","V":"1"},{"Ref":"y","V":"2"}])");
    JoinBy(type, field1, field2);
    // ASSERT_EQ cannot be used here, because it returns without a value and this lambda returns a
    // QString.
    EXPECT_EQ(Import(), "");
    return Column(QStringLiteral("Own")) + u'/' + Column(QStringLiteral("V"));
  };
  // Neither names a field: each first record takes the first record of the other source.
  EXPECT_EQ(run(fifLeftJoin, "Nope1", "Nope2"), "a|b/1|1");
  EXPECT_EQ(run(fifJoin, "Nope1", "Nope2"), "a|b/1|1");
  // Only the first names none: nothing matches.
  EXPECT_EQ(run(fifJoin, "Nope1", "Ref"), "/");
  // Both first records remain, each with an empty V, hence the lone bar after the slash. The inner
  // join above gives no records, so nothing stands on either side of its slash.
  EXPECT_EQ(run(fifLeftJoin, "Nope1", "Ref"), "a|b/|");
}

TEST_F(ImportDataTest, CancelWhileJoiningEndsTheImport) {
  QByteArray many = "[";
  // The comma goes before every record but the first, which keeps the text valid JSON. All 150
  // records share one key, so each has a partner in the join.
  for (int i = 0; i < 150; ++i) many += (i ? "," : "") + QByteArray("{\"K\":\"k\"}");
  many += "]";
  AddJSON(many.constData());
  AddJSON(R"([{"R":"k","V":"1"}])");
  JoinBy(fifLeftJoin, "K", "R");
  FakeUserInteraction& ui = UseFakeUI();
  // The number depends on how often the import sets a range before the join, so a further progress
  // stage ahead of it would move the cancel to another place.
  ui.cancelAtRange = 3;  // the processing of both sources, then the walk
  EXPECT_EQ(Import(true), kOperationCanceledByUser);
  // The request must not outlive the import, or the next one would find itself cancelled.
  EXPECT_FALSE(ProgressCancelRequested());
  EXPECT_EQ(Count(), 1);  // the other source's records, not equalized with the first ones
  EXPECT_EQ(context.PrintData->Items[0]->FieldsValues.size(), 4u);  // R, V and the two built-ins
}

TEST_F(ImportDataTest, FieldsOnlyModeEndsAfterItsSource) {
  TImportDataSource& first = AddInlineCSV(QStringLiteral("Code,Name\n1,a\n"));
  AddInlineCSV(QStringLiteral("Other\n2\n"));
  // In this mode the source delivers its field list instead of records, and the import stops
  // there; the second source is not read, so its field "Other" stays unknown.
  first.IsRetriveingDataFieldsFromSourceMode = true;
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Count(), 0);
  ASSERT_EQ(first.DataFieldsLoadedFromSource.size(), 2u);
  EXPECT_EQ(first.DataFieldsLoadedFromSource[1]->TemplateVarName(), "Name");
  EXPECT_EQ(Field(QStringLiteral("Other")), nullptr);
}

TEST_F(ImportDataTest, SourcesThatCannotBeLoaded) {
  TImportDataSource& source = AddSource(nullptr);
  EXPECT_EQ(Import(), "importData::ImportDataSource.ImportSettingsType is not assigned.");
  // The same source is changed from step to step, so each import fails for a reason of its own.
  source.SetImportSettingsType(kinds->edtSQLite);
  source.ConnStr = QStringLiteral("/data/items.db");
  EXPECT_EQ(Import(),
            "Unable to create connection. The database file \"/data/items.db\" does not exist.");

  source.SetImportSettingsType(kinds->edtScript);
  source.UseExternalScript = true;
  // The blanks around the path are trimmed before the file is looked for, as the path in the
  // expected message shows.
  source.ScriptLocation = QStringLiteral(" /nowhere/load.js ");
  EXPECT_EQ(Import(), FormatLangText(GetLangConst(QStringLiteral("cMsg514")),
                                     {QStringLiteral("/nowhere/load.js")}));

  TImportSettings& settings = *context.ImportSettings;
  // The first source is readable and the second is of an unknown kind. The import has to report
  // the second instead of loading the first and passing over the other in silence.
  settings.FromJSON(Json::parse(R"({"version":2634,"dataSources":[
      {"version":2634,"source":"json","inline":true,"connectionString":"[]"},
      {"version":2634,"source":"futureKind"}]})"));
  EXPECT_TRUE(
      Import().startsWith(QLatin1String("The import settings hold a data source that "
                                        "cannot be read: Unknown data type")));
}

// A request's ready data may name a file; the array the source names is found in it as in the
// request itself, and a file that gives no print data at all says so.
TEST_F(ImportDataTest, ReadyDataFileHoldingTheSourcesNamedArray) {
  const QString items =
      WriteFile(QStringLiteral("items.json"), R"({"shop":{"items":[{"Code":"1"},{"Code":"2"}]}})");
  const QString other = WriteFile(QStringLiteral("other.json"), R"({"shop":{"name":"x"}})");
  const auto request = [](const QString& file) {
    return QStringLiteral(R"({"printData":{"source":"ready","data":"%1"}})").arg(file);
  };
  TImportDataSource& source = AddSource(kinds->edtJSON, request(items));
  source.IsInline = true;
  // The array lies below "shop" in the file and only its own name is given, so the search has to
  // go deeper than the top level.
  source.PrintDataArrayName = QStringLiteral("items");
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Code")), "1|2");

  source.ConnStr = request(other);
  EXPECT_EQ(Import(), QStringLiteral("The print data file \"%1\" holds no print data.").arg(other));
  // The two records of the previous import are gone as well; the failed run does not leave them
  // behind as if they were its result.
  EXPECT_EQ(Count(), 0);
}

TEST_F(ImportDataTest, AScriptSourceAddsItsRecordsThroughTheHost) {
  TImportDataSource& source = AddSource(kinds->edtScript);
  // The leading mark tells the language, which reaches the host as ctPascal. The body does
  // nothing, as the record comes from the fake host's callback.
  source.Script = QStringLiteral("#pascal#begin end.");
  const TImportDataSource* caller = nullptr;
  objects.ContentScriptHost(std::make_unique<FakeScriptHost>([&](const TPrintDataScriptRun& run) {
    // The cast gives null if the caller is of another type, and the comparison after the import
    // would then fail.
    caller = dynamic_cast<const TImportDataSource*>(run.Caller);
    EXPECT_EQ(run.Type, ctPascal);
    auto record = std::make_unique<TDataRec>();
    record->SetValue(
        fields->GetOrAddField(QStringLiteral("S"), QString(), ptString, fptTemplateVar),
        QStringLiteral("  from script "));
    run.PrintData->Add(std::move(record));
    return TScriptRunResult{};
  }));
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(caller, &source);
  EXPECT_EQ(Column(QStringLiteral("S")), "from script");  // trimmed after the load
}

TEST_F(ImportDataTest, AKindIsReadByTheLoaderRegisteredForItsStoredName) {
  // Registered loaders outlast the test. The destructor also runs when a failed ASSERT leaves the
  // test early, so later tests find the built-in loader again.
  struct TRestore {
    ~TRestore() { RegisterDataSourceLoader(QStringLiteral("eposNow"), nullptr); }
  } restore;
  AddSource(kinds->edtEposNow);
  // The built-in loader, which cannot ask for the missing token here.
  const QString builtIn = QStringLiteral(
      "The data source has no authorization token, and none can be asked for when enableUI is "
      "not TRUE.");
  EXPECT_EQ(Import(), builtIn);

  // The test keeps its own share of this loader, so its count can still be read after another has
  // replaced it.
  auto first = std::make_shared<TFixedLoader>(R"([{"Src":"first"}])");
  // The name is given in capitals on purpose: it must reach the kind stored as "eposNow"
  // regardless of case.
  RegisterDataSourceLoader(QStringLiteral("EPOSNOW"), first);
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Src")), "first");
  // A kind has one loader: the next registration takes the place of the first.
  RegisterDataSourceLoader(QStringLiteral("eposNow"),
                           std::make_shared<TFixedLoader>(R"([{"Src":"second"}])"));
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Src")), "second");
  // One load means the replaced loader was not asked again in the second import.
  EXPECT_EQ(first->loads, 1);
  // Registering null removes the custom loader and brings the built-in one back, which the restore
  // above relies on.
  RegisterDataSourceLoader(QStringLiteral("eposNow"), nullptr);
  EXPECT_EQ(Import(), builtIn);
}

}  // namespace
}  // namespace kp

/*
 * Checks that import settings keep their values when stored and copied: as JSON, in a history
 * file, inside a label and through a link to a shared file. Most tests fill a model, write it,
 * read the result into a second object and compare fields or the compact JSON text. Others feed in
 * hand-written JSON with odd values or version numbers and look at what the reader makes of it.
 * The fixture installs the template services first, and the label tests reach a label's settings
 * through ImportSettingsOf.
 */
#include "PrintDataTestSupport.h"

#include "model/data/DataFieldHelpers.h"
#include "model/settings/JsonFile.h"
#include "printdata/ImportSettings.h"
#include "printdata/TemplateImportSettings.h"
#include "support/ImportSettingsServices.h"
#include "template/LabelTemplate.h"
#include "template/TemplateServices.h"

#include <QDir>
#include <QRegularExpression>

namespace kp {
namespace {

class ImportSettingsTest : public PrintDataTest {
 protected:
  void SetUp() override {
    PrintDataTest::SetUp();
    objects.TemplateServices(std::make_unique<test::TImportSettingsTemplateServices>());
  }

  // Uses EXPECT_EQ because the ASSERT macros need a function returning void; after a failed write
  // the caller still gets whatever the object holds by then.
  static Json Written(const TImportSettings& settings) {
    Json obj = Json::object();
    EXPECT_EQ(settings.ToJSON(obj), "");
    return obj;
  }

  // Two CSV sources, the first filtering the second by a left join, and every print-data
  // setting away from its default.
  void Fill(TImportSettings& settings) {
    for (const char* name : {"Orders", "Lines"}) {
      auto source = std::make_unique<TImportDataSource>(&settings);
      source->SetImportSettingsType(kinds->edtCSV);
      source->Name = QString::fromLatin1(name);
      source->ConnStr = QStringLiteral("/data/") + source->Name + QStringLiteral(".csv");
      source->DataFirstRow = 2;
      settings.Items.push_back(std::move(source));
    }
    settings.MultiSourceMode = ldfsmFilterByFirstSource;
    settings.FilterByFirstSource_Type = fifLeftJoin;
    settings.FilterByFirstSource_FilterField = QStringLiteral("Order");
    settings.FilterByFirstSource_FilterField2 = QStringLiteral("OrderNo");
    settings.FilterByFirstSource_JoinIsOneToMany = true;
    settings.ImportDataBeforePrinting = true;
    TImportPrintDataSettings& data = *settings.PrintDataSettings;
    data.PrintDataMergeRules = ralpdUpdateAndAdd;
    // A padded name and an empty one are put in on purpose: the writer has to trim the first and
    // drop the second, so three entries become Code and Batch in the JSON.
    data.SynchroFields = {QStringLiteral(" Code "), QString(), QStringLiteral("Batch")};
    data.MutableFields = {QStringLiteral("Price")};
    data.DefaultPrintQuantity = QStringLiteral("2");
    data.MarkForPrintingSettings.AddedRecordsAction = TMarkForPrintingAction::Mark;
    data.MarkForPrintingSettings.UpdatedRecordsAction = TMarkForPrintingAction::Keep;
    data.MarkForPrintingSettings.UnchangedRecordsAction = TMarkForPrintingAction::Unmark;
    data.RecordDetailsSettings.SetEnabled(true);
    data.RecordDetailsSettings.FieldSet.AddFieldByName(QStringLiteral("Item"));
  }
};

TEST_F(ImportSettingsTest, WrittenAndReadBackGiveTheSameModel) {
  TImportSettings settings;
  Fill(settings);
  const Json written = Written(settings);
  const Json& data = written["printDataSettings"];
  EXPECT_EQ(data["synchroFields"], Json::parse(R"(["Code","Batch"])"));
  EXPECT_EQ(written["multiSourceMode"], "firstIsAFilter");
  EXPECT_EQ(written["firstIsAFilter"]["type"], "leftJoin");

  TImportSettings back;
  ASSERT_EQ(back.FromJSON(written), "");
  EXPECT_EQ(back.Items.size(), 2u);
  EXPECT_EQ(back.Items[1]->Name, "Lines");
  // The owner has to be the object that did the reading; a pointer to the written settings would
  // dangle once those are gone.
  EXPECT_EQ(back.Items[1]->Owner, &back);
  EXPECT_EQ(back.MultiSourceMode, ldfsmFilterByFirstSource);
  EXPECT_EQ(back.FilterByFirstSource_Type, fifLeftJoin);
  EXPECT_EQ(back.FilterByFirstSource_FilterField2, "OrderNo");
  EXPECT_TRUE(back.FilterByFirstSource_JoinIsOneToMany);
  EXPECT_TRUE(back.ImportDataBeforePrinting);
  const TImportPrintDataSettings& readData = *back.PrintDataSettings;
  EXPECT_EQ(readData.PrintDataMergeRules, ralpdUpdateAndAdd);
  EXPECT_EQ(readData.SynchroFields, (QStringList{QStringLiteral("Code"), QStringLiteral("Batch")}));
  EXPECT_EQ(readData.MutableFields, QStringList{QStringLiteral("Price")});
  EXPECT_EQ(readData.DefaultPrintQuantity, "2");
  EXPECT_EQ(readData.MarkForPrintingSettings.UpdatedRecordsAction, TMarkForPrintingAction::Keep);
  EXPECT_EQ(readData.MarkForPrintingSettings.UnchangedRecordsAction,
            TMarkForPrintingAction::Unmark);
  EXPECT_TRUE(readData.RecordDetailsSettings.Enabled());
  // Writing the copy again also compares written values that are not named above, and shows that
  // cleaning up the field names changes nothing the second time.
  EXPECT_EQ(JSONCompactText(Written(back)), JSONCompactText(written));
}

// Each JSON text is read into fresh settings, so a value the text leaves out shows its default:
// load all, clear and add, Auto, details off.
TEST_F(ImportSettingsTest, ValuesOutsideTheirRangeAndTheVersionThresholds) {
  struct Case {
    const char* json;
    TMultiSourceMode mode;
    TPrintDataMergeRules rule;
    TMarkForPrintingAction added;
    bool detailsEnabled;
  };
  // Mode names match in any letter case, and an unknown one gives ldfsmUnknown, not the default.
  // Numbers out of range, type 7 and action 9, fall back to the defaults, while the text "3" is
  // taken as a number. The last two rows differ only in version: at 2623 type 1 still means clear
  // and add and the details settings are read from the top level; at 2624 type 1 means add and the
  // top-level details are ignored.
  const Case cases[] = {
      {R"({"version":2634,"multiSourceMode":"All"})", ldfsmlLoadAll, ralpdClearAndAdd,
       TMarkForPrintingAction::Auto, false},
      {R"({"version":2634,"multiSourceMode":"SELECTBYUSER"})", ldfsmSelectByUser, ralpdClearAndAdd,
       TMarkForPrintingAction::Auto, false},
      {R"({"version":2634,"multiSourceMode":"everyOther"})", ldfsmUnknown, ralpdClearAndAdd,
       TMarkForPrintingAction::Auto, false},
      {R"({"version":2634,"printDataSettings":{"type":7,"markForPrintingSettings":
          {"addedRecordsAction":9}}})",
       ldfsmlLoadAll, ralpdClearAndAdd, TMarkForPrintingAction::Auto, false},
      {R"({"version":2634,"printDataSettings":{"type":"3","markForPrintingSettings":
          {"addedRecordsAction":2}}})",
       ldfsmlLoadAll, ralpdUpdateOnly, TMarkForPrintingAction::Unmark, false},
      {R"({"version":2623,"recordDetailsSettings":{"enabled":true},
          "printDataSettings":{"type":1}})",
       ldfsmlLoadAll, ralpdClearAndAdd, TMarkForPrintingAction::Auto, true},
      {R"({"version":2624,"recordDetailsSettings":{"enabled":true},
          "printDataSettings":{"type":1}})",
       ldfsmlLoadAll, ralpdAdd, TMarkForPrintingAction::Auto, false},
  };
  for (const Case& c : cases) {
    TImportSettings settings;
    settings.FromJSON(Json::parse(c.json));
    EXPECT_EQ(settings.MultiSourceMode, c.mode) << c.json;
    EXPECT_EQ(settings.PrintDataSettings->PrintDataMergeRules, c.rule) << c.json;
    EXPECT_EQ(settings.PrintDataSettings->MarkForPrintingSettings.AddedRecordsAction, c.added)
        << c.json;
    EXPECT_EQ(settings.PrintDataSettings->RecordDetailsSettings.Enabled(), c.detailsEnabled)
        << c.json;
  }
  // A mode in another letter case is written back in the stored form; one this version does
  // not know is written back as it was read, also from a copy.
  TImportSettings other;
  other.FromJSON(Json::parse(R"({"version":2634,"multiSourceMode":"All"})"));
  EXPECT_EQ(Written(other)["multiSourceMode"], "all");
  TImportSettings unknown;
  unknown.FromJSON(Json::parse(R"({"version":2634,"multiSourceMode":"everyOther"})"));
  TImportSettings copy;
  // Assign has to carry the unrecognised text as well as the enum, since ldfsmUnknown alone could
  // not give it back.
  copy.Assign(unknown);
  EXPECT_EQ(Written(copy)["multiSourceMode"], "everyOther");
  // A known mode set later wins over the remembered text, so the old name cannot replace the new
  // choice.
  copy.MultiSourceMode = ldfsmSelectByUser;
  EXPECT_EQ(Written(copy)["multiSourceMode"], "selectByUser");
}

TEST_F(ImportSettingsTest, AnUnreadableSourceIsReportedAndWrittenBackWithTheOnesAfterIt) {
  const Json stored = Json::parse(R"({"version":2634,"dataSources":[
      {"version":2634,"source":"csv","name":"First"},
      {"version":2634,"source":"futureKind","name":"Second","extra":{"a":1}},
      {"version":2634,"source":"csv","name":"Third"}],
      "printDataSettings":{"type":2,"defaultPrintQuantity":"5"}})");
  TImportSettings settings;
  const QString error = settings.FromJSON(stored);
  EXPECT_TRUE(error.contains(QLatin1String("Unknown data type \"futureKind\"")))
      << error.toStdString();
  // Reading the list stops at the second source. The third has a known kind but is not loaded
  // either; it is kept as raw JSON, so the order of the list survives.
  ASSERT_EQ(settings.Items.size(), 1u);
  EXPECT_TRUE(settings.HasUnreadDataSources());
  // The bad source does not stop the rest of the object from being read: type 2 in
  // printDataSettings still arrives.
  EXPECT_EQ(settings.PrintDataSettings->PrintDataMergeRules, ralpdUpdateAndAdd);

  const Json written = Written(settings);
  ASSERT_EQ(written["dataSources"].size(), 3u);
  // The whole object must come back, including its nested member "extra".
  EXPECT_EQ(written["dataSources"][1], stored["dataSources"][1]);
  EXPECT_EQ(written["dataSources"][2], stored["dataSources"][2]);
  EXPECT_EQ(written["printDataSettings"]["defaultPrintQuantity"], "5");

  TImportSettings copy;
  copy.Assign(settings);
  EXPECT_EQ(JSONCompactText(Written(copy)), JSONCompactText(written));
}

TEST_F(ImportSettingsTest, FieldsOfTheSourcesByMode) {
  TImportSettings settings;
  const auto addSource = [&](std::initializer_list<const char*> names) {
    auto source = std::make_unique<TImportDataSource>(&settings);
    source->SetImportSettingsType(kinds->edtCSV);
    for (const char* name : names)
      source->DataFields.push_back(
          CreateDataFieldProps(QString::fromLatin1(name), QString(), ptString, fptTemplateVar));
    settings.Items.push_back(std::move(source));
  };
  addSource({"Key"});
  addSource({"Key2", "Name"});
  settings.MultiSourceMode = ldfsmFilterByFirstSource;
  const auto names = [&] {
    QStringList list;
    for (const TFieldProps* field : settings.GetAllFields(-1, nullptr, false))
      list.append(field->TemplateVarName());
    return list.join(u',');
  };
  // The filter type is still its default here, a plain filter, and with it the first source's Key
  // is left out.
  EXPECT_EQ(names(), "Key2,Name");
  settings.FilterByFirstSource_Type = fifJoin;
  EXPECT_EQ(names(), "Key,Key2,Name");
  settings.ImportSettingsIndexSelectedByUser = 0;
  // Index 0 picks the first source alone, even though the mode is still filtering by the first
  // source.
  EXPECT_EQ(names(), "Key");

  // Ten plain data fields and no quick-search field: the first six, then the barcode field.
  TImportSettings search;
  auto source = std::make_unique<TImportDataSource>(&search);
  for (int i = 1; i <= 10; ++i)
    source->DataFields.push_back(
        CreateDataFieldProps(QStringLiteral("F%1").arg(i), QString(), ptString, fptTemplateVar));
  // Index 8 is F9, which lies beyond the first six, so it can only appear through the barcode
  // rule.
  source->DataFields[8]->IsBarcodeField = true;
  search.Items.push_back(std::move(source));
  const std::vector<TFieldProps*> quick = search.GetField_QuickSearchFields(false);
  // Six plain fields plus the barcode field make seven: F1 to F6 at indexes 0 to 5 and F9 at index
  // 6, while F7, F8 and F10 are left out.
  ASSERT_EQ(quick.size(), 7u);
  EXPECT_EQ(quick[5]->TemplateVarName(), "F6");
  EXPECT_EQ(quick[6]->TemplateVarName(), "F9");
}

TEST_F(ImportSettingsTest, HistoryCopiesAreNamedByGuidAndSecond) {
  TImportSettings settings;
  Fill(settings);
  settings.Guid = QStringLiteral("ABC");
  settings.SaveToHistory();
  const QDir history(TempPath(QStringLiteral("History/SharedImportSettings")));
  const QStringList files = history.entryList(QDir::Files);
  // An ASSERT, because the lines below index files[0], which an empty list does not have.
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^ABC_\\d{8}_\\d{6}\\.json$")).match(files[0]).hasMatch())
      << files[0].toStdString();
  TImportSettings back;
  ASSERT_EQ(back.LoadFromFile(history.filePath(files[0])), "");
  EXPECT_EQ(back.Items.size(), 2u);
}

// A label saved, read back and saved again gives the same bytes, and its file holds the
// source's password only in protected form.
TEST_F(ImportSettingsTest, LabelsWithImportSettingsRoundTripByteForByte) {
  const QString path = TempPath(QStringLiteral("labels/stock.ktpl"));
  {
    // The first label is destroyed with this block, so the second can get its values only from the
    // file.
    TLabelTemplate label;
    TImportSettings* settings = ImportSettingsOf(label);
    ASSERT_NE(settings, nullptr);
    Fill(*settings);
    settings->Items[0]->SetImportSettingsType(kinds->edtAccess);
    settings->Items[0]->Password = QStringLiteral("label-secret");
    ASSERT_EQ(label.SaveToLocation(path), "");
  }
  const QByteArray first = ReadBytes(path);
  EXPECT_FALSE(first.contains("label-secret"));
  TLabelTemplate again;
  ASSERT_EQ(again.LoadFromLocation(path), "");
  ASSERT_NE(ImportSettingsOf(again), nullptr);
  EXPECT_EQ(ImportSettingsOf(again)->Items.at(0)->Password, "label-secret");
  EXPECT_EQ(ImportSettingsOf(again)->OwnerTemplate(), &again);
  // Saved without a path, the label goes back to where it was loaded from, the file compared next.
  ASSERT_EQ(again.SaveToLocation(), "");
  // Equal bytes also need the protected password to come out the same on each save; a form that
  // varied would fail here.
  EXPECT_EQ(ReadBytes(path), first);
}

TEST_F(ImportSettingsTest, ALoadFromALabelUsesTheSharedSettingsItLinksTo) {
  TImportSettings shared;
  Fill(shared);
  const QString sharedPath = TempPath(QStringLiteral("shared/orders.json"));
  ASSERT_EQ(shared.SaveToFile(sharedPath, satNone), "");

  TLabelTemplate label;
  TImportSettings& own = *ImportSettingsOf(label);
  EXPECT_TRUE(own.Items.empty());
  // The argument decides whether linked settings count: with true the link set below is enough,
  // with false only the label's own sources do, and it has none.
  EXPECT_FALSE(own.HasImportSources(true));
  own.LinkedImportSettingsLocation = sharedPath;
  EXPECT_TRUE(own.HasImportSources(true));
  EXPECT_FALSE(own.HasImportSources(false));
  ASSERT_EQ(CopyLabelImportSettings(label, *context.ImportSettings), "");
  EXPECT_EQ(context.ImportSettings->Items.size(), 2u);
  // The copy belongs to the context and not to the label, so it must not point back to a template.
  EXPECT_EQ(context.ImportSettings->OwnerTemplate(), nullptr);

  // A broken link must be reported and not pass for a label without sources.
  own.LinkedImportSettingsLocation = TempPath(QStringLiteral("shared/missing.json"));
  EXPECT_NE(CopyLabelImportSettings(label, *context.ImportSettings), "");
}

}  // namespace
}  // namespace kp

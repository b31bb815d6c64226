/*
 * Checks how TImportDataSource stores and restores itself, mostly by passing it through ToJSON and
 * FromJSON and comparing the outcome. Both calls return a text that is empty on success and holds
 * the error otherwise. The fixture supplies the shared kinds and settings, and the settings name
 * the key that protects passwords, so changing them between a write and a read changes what can be
 * read. Some of the JSON comes from older versions and reaches beyond the source itself, into the
 * import settings that own it. Sheet lookup and the taking over of a loaded path are checked
 * directly on the object, without JSON.
 */
#include "PrintDataTestSupport.h"

#include "foundation/LangConst.h"
#include "model/data/DataFieldHelpers.h"
#include "model/settings/JsonFile.h"
#include "model/settings/MachineDataProtection.h"
#include "printdata/ImportDataSource.h"
#include "printdata/ImportSettings.h"

namespace kp {
namespace {

using ImportDataSourceTest = PrintDataTest;

Json Parsed(const char* text) { return Json::parse(text); }

// Returns the error text of the read, so an empty string means success. What the object held
// before the call can show in the result, which the test of field matching depends on.
QString Read(TImportDataSource& source, const Json& obj) { return source.FromJSON(obj); }

TEST_F(ImportDataSourceTest, WrittenAndReadBackKeepsEverythingAndNeverTheClearPassword) {
  TImportDataSource source;
  source.SetImportSettingsType(kinds->edtAccess);
  source.Name = QStringLiteral("Stock");
  source.ConnStr = QStringLiteral("/data/stock.accdb");
  source.SQLStr = QStringLiteral("select * from items");
  source.UserName = QStringLiteral("clerk");
  source.Password = QStringLiteral("s3cret-pass");
  // The encoding is a code page number in memory but is written by name: 1200 goes out as "UTF-16"
  // and has to come back as 1200.
  source.EncodingID = 1200;
  source.DataFirstRow = 3;
  source.DataLastRow = 9;
  source.HeadersRow = 0;
  source.SheetName = QStringLiteral("Items");
  source.LoadFilterFormula = QStringLiteral("#formula#[Qty]>0");
  source.OnAfterImportScript = QStringLiteral("#pascal#begin end.");
  source.PrintDataArrayName = QStringLiteral("rows");
  source.StringTriming = false;
  source.BatchPrintingSettings.TrackingType = 1;
  source.BatchPrintingSettings.FolderPath = QStringLiteral("/watch");
  source.BatchPrintingSettings.PollingInterval = 2500;
  auto price = std::make_unique<TFieldProps>();
  price->SetTemplateVarName(QStringLiteral("Price"));
  price->SetTemplateVarAlias(QStringLiteral("Cost"));
  price->SetFieldDataType(ptFloat);
  price->ConvertRelativePathToAbsolute = true;
  price->IsBarcodeField = true;
  price->ConvertRichTextToHTML = crtFull;
  price->CellAddress = QStringLiteral("B2");
  price->ValueDelimiters = QStringLiteral(";");
  source.DataFields.push_back(std::move(price));

  Json written = Json::object();
  ASSERT_EQ(source.ToJSON(written), "");
  const QString stored = QString::fromStdString(written["password"].get<std::string>());
  EXPECT_TRUE(TMachineDataProtection::IsProtectedForm(stored));
  // The whole text is searched, not just the password key, so a clear copy written under some
  // other key would fail here as well.
  EXPECT_FALSE(JSONCompactText(written).contains(QLatin1String("s3cret")));
  EXPECT_EQ(written["encoding"], "UTF-16");
  EXPECT_EQ(written["source"], "access");
  // The Cyrillic first letter of the key, as stored files spell it.
  EXPECT_TRUE(written["dataFields"][0].contains("\xD1\x81onvertRelativePathToAbsolute"));
  // Both spellings look the same on screen. Writing the key with a Latin first letter would break
  // this check and no longer match the files already stored.
  EXPECT_FALSE(written["dataFields"][0].contains("convertRelativePathToAbsolute"));

  TImportDataSource back;
  ASSERT_EQ(Read(back, written), "");
  EXPECT_EQ(back.ImportSettingsType(), kinds->edtAccess);
  EXPECT_EQ(back.Password, "s3cret-pass");
  EXPECT_EQ(back.UserName, "clerk");
  EXPECT_EQ(back.EncodingID, 1200);
  EXPECT_EQ(back.DataFirstRow, 3);
  EXPECT_EQ(back.BatchPrintingSettings.TrackingType, 1);
  EXPECT_EQ(back.BatchPrintingSettings.PollingInterval, 2500);
  ASSERT_EQ(back.DataFields.size(), 1u);
  const TFieldProps& field = *back.DataFields[0];
  EXPECT_EQ(field.StoredTemplateVarAlias(), "Cost");
  EXPECT_EQ(field.FieldDataType(), ptFloat);
  EXPECT_TRUE(field.ConvertRelativePathToAbsolute);
  EXPECT_TRUE(field.IsBarcodeField);
  EXPECT_EQ(field.ConvertRichTextToHTML, crtFull);
  EXPECT_EQ(field.CellAddress, "B2");
  // The same text once more: an unchanged password keeps its protected form.
  Json again = Json::object();
  ASSERT_EQ(back.ToJSON(again), "");
  // Comparing the whole text also covers values that are written but not compared one by one
  // above. The password would differ here if it were protected anew with a different result.
  EXPECT_EQ(JSONCompactText(again), JSONCompactText(written));
}

TEST_F(ImportDataSourceTest, AProtectedValueThisMachineCannotReadIsNoPassword) {
  TImportDataSource source;
  source.SetImportSettingsType(kinds->edtAccess);
  source.Password = QStringLiteral("old-secret");
  Json written = Json::object();
  ASSERT_EQ(source.ToJSON(written), "");
  const std::string stored = written["password"];

  // The key may change only after the value is written; under one and the same key the password
  // would simply come back as "old-secret".
  settings->MachineKeyFileName = TempPath(QStringLiteral("other.key"));  // another machine's key
  TImportDataSource back;
  ASSERT_EQ(Read(back, written), "");
  EXPECT_EQ(back.Password, "");
  Json again = Json::object();
  // Password is empty at this point, so the stored form can only come from what the source kept of
  // its last read.
  ASSERT_EQ(back.ToJSON(again), "");
  EXPECT_EQ(again["password"], stored);  // kept for the computers that can read it

  // A password of an older file is taken as it stands and protected when written.
  written["password"] = "plain";
  // The same object is read again, which shows that a new password takes the place of the
  // unreadable one it still remembered.
  ASSERT_EQ(Read(back, written), "");
  EXPECT_EQ(back.Password, "plain");
  ASSERT_EQ(back.ToJSON(again), "");
  EXPECT_NE(again["password"], "plain");
}

TEST_F(ImportDataSourceTest, ReadingFollowsTheVersionAndTheKind) {
  // One stored source and what reading it must give. Keys the JSON leaves out show the defaults,
  // which depend on version and kind: a JSON source without an inline key is inline at version
  // 2627 but not at 2628.
  struct Case {
    const char* json;
    const TImportSettingsType* kind;
    bool isInline;
    int firstRow;
    int encoding;
  };
  // For CSV the data starts below the headers, so headers at 3 and data at 1 give 4, while a
  // script source keeps its 1. A missing encoding gives 65001 for the CSV kind, but the unknown
  // name "abc" gives 1252. The large numbers would look plausible if merely cut to 32 bits:
  // 4294967297 would turn into 1 and 18446744073709551615 into -1, yet both must leave the row at
  // 0. The largest number taken is 2147483647.
  const Case cases[] = {
      {R"({"version":2627,"source":"JSON"})", kinds->edtJSON, true, 0, 65001},
      {R"({"version":2628,"source":"JSON"})", kinds->edtJSON, false, 0, 65001},
      {R"({"version":2634,"source":"CSV","headersRow":3,"dataFirstRow":1})", kinds->edtCSV, false,
       4, 65001},
      {R"({"version":2634,"source":"script","headersRow":3,"dataFirstRow":1})", kinds->edtScript,
       false, 1, 65001},
      {R"({"version":2634,"source":"pdf","encoding":"65001"})", kinds->edtPDF, false, 0, 1252},
      {R"({"version":2634,"source":"csv","encoding":"UTF-16"})", kinds->edtCSV, false, 2, 1200},
      {R"({"version":2634,"source":"csv","encoding":"abc"})", kinds->edtCSV, false, 2, 1252},
      // Numbers that are no 32-bit integer are ignored; fractions are cut.
      {R"({"version":2634,"source":"script","dataFirstRow":1e18})", kinds->edtScript, false, 0,
       65001},
      {R"({"version":2634,"source":"script","dataFirstRow":-1e18})", kinds->edtScript, false, 0,
       65001},
      {R"({"version":2634,"source":"script","dataFirstRow":4294967297})", kinds->edtScript, false,
       0, 65001},
      {R"({"version":2634,"source":"script","dataFirstRow":18446744073709551615})",
       kinds->edtScript, false, 0, 65001},
      {R"({"version":2634,"source":"script","dataFirstRow":2147483647})", kinds->edtScript, false,
       2147483647, 65001},
      {R"({"version":2634,"source":"script","dataFirstRow":7.9})", kinds->edtScript, false, 7,
       65001},
  };
  for (const Case& c : cases) {
    // Each case gets a new source, so a value left by an earlier read cannot pass for a default.
    TImportDataSource source;
    ASSERT_EQ(Read(source, Parsed(c.json)), "") << c.json;
    EXPECT_EQ(source.ImportSettingsType(), c.kind) << c.json;
    EXPECT_EQ(source.IsInline, c.isInline) << c.json;
    EXPECT_EQ(source.DataFirstRow, c.firstRow) << c.json;
    EXPECT_EQ(source.EncodingID, c.encoding) << c.json;
  }

  struct Failure {
    const char* json;
    QString error;
  };
  // A missing version is reported even though the kind is valid. An unknown kind is quoted in its
  // trimmed form, so " Excel " appears as "Excel".
  const Failure failures[] = {
      {R"({"source":"csv"})", GetLangConst(QStringLiteral("cMsg250"))},
      {R"({"version":2634})", QStringLiteral("Data type not found.")},
      {R"({"version":2634,"source":" Excel "})", QStringLiteral("Unknown data type \"Excel\"")},
      {R"({"version":2634,"source":"PascalScript"})",
       QStringLiteral("Unknown data type \"PascalScript\"")},
  };
  for (const Failure& f : failures) {
    TImportDataSource source;
    EXPECT_EQ(Read(source, Parsed(f.json)), f.error) << f.json;
  }
  TImportDataSource source;
  // A bad conversion value in a data field fails the whole source, unlike an unknown encoding
  // name, which falls back to a default. Only the start of the message is compared, as its detail
  // follows the space.
  const QString error = Read(source, Parsed(R"({"version":2634,"source":"csv",
      "dataFields":[{"name":"A","convertRichTextToHTML":"abc"}]})"));
  EXPECT_TRUE(error.startsWith(GetLangConst(QStringLiteral("cMsg253")) + u' '))
      << error.toStdString();
}

TEST_F(ImportDataSourceTest, DataFieldsAreMatchedByTheirTrimmedName) {
  TImportDataSource source;
  auto price = CreateDataFieldProps(QStringLiteral("price"), QString(), ptString, fptTemplateVar);
  price->CellAddress = QStringLiteral("C3");
  source.DataFields.push_back(std::move(price));
  // Three entries give two fields. " Price " finds the existing "price" regardless of blanks and
  // case, and that field keeps its own spelling; the blank name is skipped; "Qty" is added, its
  // unknown type "x" read as ptString.
  ASSERT_EQ(Read(source, Parsed(R"({"version":2634,"source":"office","dataFields":[
      {"name":" Price ","isBarcodeField":"1"},{"name":"  "},{"name":"Qty","type":"x"}]})")),
            "");
  ASSERT_EQ(source.DataFields.size(), 2u);
  EXPECT_EQ(source.DataFields[0]->StoredTemplateVarName(), "price");
  EXPECT_TRUE(source.DataFields[0]->IsBarcodeField);
  EXPECT_EQ(source.DataFields[0]->CellAddress, "");  // a missing address clears it
  EXPECT_EQ(source.DataFields[1]->StoredTemplateVarName(), "Qty");
  EXPECT_EQ(source.DataFields[1]->FieldDataType(), ptString);
}

TEST_F(ImportDataSourceTest, OlderMergeRulesCountOnlyForTheFirstSource) {
  TImportSettings owner;
  const Json old = Parsed(R"({"version":2600,"source":"csv","printDataMergeRules":
      {"type":2,"dontSetPrintCheckboxes":true,"synchroFields":[" Code ",""],"mutableFields":["Price"]}})");
  auto first = std::make_unique<TImportDataSource>(&owner);
  ASSERT_EQ(first->FromJSON(old), "");
  // The order matters: the first source is read while the owner has no items, and the second once
  // it has one, so only the first may set the owner's rules.
  owner.Items.push_back(std::move(first));
  // This reference is used again after the second read, so the owner must keep the same settings
  // object throughout.
  const TImportPrintDataSettings& rules = *owner.PrintDataSettings;
  EXPECT_EQ(rules.PrintDataMergeRules, ralpdUpdateAndAdd);
  EXPECT_EQ(rules.SynchroFields, QStringList{QStringLiteral("Code")});
  EXPECT_EQ(rules.MarkForPrintingSettings.AddedRecordsAction, TMarkForPrintingAction::Unmark);
  EXPECT_EQ(rules.MarkForPrintingSettings.UnchangedRecordsAction, TMarkForPrintingAction::Auto);

  auto second = std::make_unique<TImportDataSource>(&owner);
  ASSERT_EQ(second->FromJSON(Parsed(R"({"version":2600,"source":"csv",
      "printDataMergeRules":{"type":1}})")),
            "");
  // Type 1 of the second source has changed nothing; the rule still stems from type 2 of the
  // first.
  EXPECT_EQ(rules.PrintDataMergeRules, ralpdUpdateAndAdd);
}

TEST_F(ImportDataSourceTest, SheetsAndTheLoadedPathAreRememberedWhenAsked) {
  TImportDataSource source;
  source.SetImportSettingsType(kinds->edtOffice);
  source.SheetName = QStringLiteral("Sheet2");
  source.SheetNamesLoadedFromSource = {QStringLiteral("Sheet1"), QStringLiteral("SHEET2")};
  // An empty name stands for the source's own SheetName, here "Sheet2", which matches "SHEET2"
  // regardless of case. The index counts from 0, and an unknown sheet gives -1.
  EXPECT_EQ(source.GetSheetIndexByName(QString()), 1);
  EXPECT_EQ(source.GetSheetIndexByName(QStringLiteral("sheet3")), -1);

  source.SheetName.clear();
  TImportDataSource loaded;
  loaded.SetImportSettingsType(kinds->edtOffice);
  loaded.ConnStr = QStringLiteral("[PredefinedSamples]/items.xlsx");
  // A path that starts with the samples macro is not remembered, and the call reports that nothing
  // was taken over.
  EXPECT_FALSE(source.SaveLoadPathAndSheetNumberIfNeeded(loaded));
  EXPECT_EQ(source.ConnStr, "");
  loaded.ConnStr = QStringLiteral("/home/me/items.xlsx");
  loaded.SheetNamesLoadedFromSource = {QStringLiteral("A"), QStringLiteral("B")};
  loaded.SheetCount = 2;
  // This number counts from 1, unlike the index above, so 2 picks the second name, "B".
  loaded.SelectedSheetNumber = 2;
  EXPECT_TRUE(source.SaveLoadPathAndSheetNumberIfNeeded(loaded));
  EXPECT_EQ(source.ConnStr, "/home/me/items.xlsx");
  EXPECT_EQ(source.SheetName, "B");
}

}  // namespace
}  // namespace kp

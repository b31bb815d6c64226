/*
 * Checks the catalogue of field definitions and the code built around it. The catalogue starts
 * with a fixed set of built-in fields, and other fields join it by name through several routes
 * that lead to the same definitions. A definition's address is its identity, so many checks
 * compare pointers: a second request for a name must return the first object, also when threads
 * compete. Fields that only print data brings are counted apart and live as long as records use
 * them. The last tests cover the table definitions, the encoding names and the copying of a single
 * field value.
 */
#include "ModelTestSupport.h"

#include "foundation/CodePages.h"
#include "foundation/LangConst.h"
#include "model/data/AllTablesMain.h"
#include "model/data/DataFieldHelpers.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldValue.h"

#include <thread>

namespace kp {
namespace {

using FieldCatalogue = ModelTest;

// The expected properties of one built-in field. The position of a row in the table below is the
// position of its field in the catalogue.
struct BuiltIn {
  const char* name;  // template variable name
  const char* fieldName;
  TFieldPurposeType purpose;
  TTemplateVarType varType;
  TFieldDataType dataType;
  int fieldSize;
  // The last member has a default, so rows without a caption key can simply leave it out.
  const char* captionKey = nullptr;  // none: no caption
};

// Rows are compared by position, so inserting one shifts the rows after it. The fixed numbers in
// the test below (10, 22, 38, 40 and 43) then have to move along.
const BuiltIn kBuiltIns[] = {
    {"CurrentDate", "", fptTemplateVar, tvtDateTime, ptDate, 250, "cVar_CurrentDate_Caption"},
    {"printer", "printer", fptTemplateVar, tvtOtherTemplateVar, ptString, 500, "cMsg736"},
    {"_selectedPrinter", "_selectedPrinter", fptTemplateVar, tvtOtherTemplateVar, ptString, 500,
     "cMsg739"},
    {"label", "label", fptTemplateVar, tvtOtherTemplateVar, ptString, 500, "cLabel_Location"},
    {"_labelName", "_labelName", fptTemplateVar, tvtOtherTemplateVar, ptString, 500, "cMsg737"},
    {"_designName", "_designName", fptTemplateVar, tvtOtherTemplateVar, ptString, 500, "cMsg738"},
    {"outputFile", "outputFile", fptTemplateVar, tvtOtherTemplateVar, ptString, 500, "cMsg741"},
    {"LabelCreateDate", "LabelCreateDate", fptTemplateVar, tvtOtherTemplateVar, ptDate, 250,
     "cTemplates_CreateDateTime"},
    {"UserName", "UserName", fptTemplateVar, tvtOtherTemplateVar, ptString, 250, "cUserName"},
    {"PrintQuantity", "PrintQuantity", fptTemplateVar, tvtOtherTemplateVar, ptString, 30,
     "cParamPrintQuantity_Caption"},
    {"PrintJobs_UserName", "PrintJobs_UserName", fptCatalogField, tvtDataField, ptString, 250},
    {"PrintJobs_SysUserName", "PrintJobs_SysUserName", fptCatalogField, tvtDataField, ptString,
     250},
    {"PrintJobs_CompName", "PrintJobs_CompName", fptCatalogField, tvtDataField, ptString, 250},
    {"PrintJobs_DateTime", "PrintJobs_DateTime", fptCatalogField, tvtDataField, ptDate, 250},
    {"PrintJobs_PrinterName", "PrintJobs_PrinterName", fptCatalogField, tvtDataField, ptString,
     250},
    {"PrintJobs_LabelName", "PrintJobs_LabelName", fptCatalogField, tvtDataField, ptString, 250},
    {"PrintJobs_JobLocation", "PrintJobs_JobLocation", fptCatalogField, tvtDataField, ptString,
     500},
    {"PrintJobs_PrintQuantity", "PrintJobs_PrintQuantity", fptCatalogField, tvtDataField, ptString,
     250},
    {"PrintJobs_Error", "PrintJobs_Error", fptCatalogField, tvtDataField, ptString, 500},
    {"PrintJobs_Other", "PrintJobs_Other", fptCatalogField, tvtDataField, ptString, 501},
    {"ID", "ID", fptCatalogField, tvtDataField, ptString, 250},
    {"ExcelEmbeddedImage", "ExcelEmbeddedImage", fptCatalogField, tvtDataField, ptString, 250,
     "cVar_ExcelEmbeddedImage_Caption"},
    {"IsSelectedForPrint", "IsSelectedForPrint", fptCatalogField, tvtDataField, ptBoolean, 250},
    {"TotalLabels", "", fptTemplateVar, tvtCounter, ptInteger, 250, "cCounter_TotalLabels_Caption"},
    {"LabelCounter", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_LabelCounter_Caption"},
    {"LabelCounterDec", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_LabelCounterDec_Caption"},
    {"TotalLabelsPerRecord", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_TotalLabelsPerRecord_Caption"},
    {"LabelCounterPerRecord", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_LabelCounterPerRecord_Caption"},
    {"LabelCounterPerRecordDec", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_LabelCounterPerRecordDec_Caption"},
    {"TotalLabelsPerDesign", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_TotalLabelsPerDesign_Caption"},
    {"LabelCounterPerDesign", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_LabelCounterPerDesign_Caption"},
    {"LabelCounterPerDesignDec", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_LabelCounterPerDesignDec_Caption"},
    {"TotalLabelsPerPage", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_TotalLabelsPerPage_Caption"},
    {"LabelCounterPerPage", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_LabelCounterPerPage_Caption"},
    {"LabelCounterPerPageDec", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_LabelCounterPerPageDec_Caption"},
    {"TotalDataRecords", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_TotalDataRecords_Caption"},
    {"DataRecordCounter", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_DataRecordCounter_Caption"},
    {"DataRecordCounterDec", "", fptTemplateVar, tvtCounter, ptInteger, 250,
     "cCounter_DataRecordCounterDec_Caption"},
    {"Counter Calculated Value", "", fptTemplateVar, tvtOtherTemplateVar, ptInteger, 250},
    {"", "", fptAuxiliary, tvtDataField, ptInteger, 250},
    {"", "", fptAuxiliary, tvtDataField, ptBoolean, 250},
    {"printserver.LastError", "", fptAuxiliary, tvtDataField, ptString, 250},
    {"printserver.FilePath", "", fptAuxiliary, tvtDataField, ptString, 250},
    {"printserver.BackupFilePath", "", fptAuxiliary, tvtDataField, ptString, 250},
};

TEST_F(FieldCatalogue, BuiltInFieldsInOrderWithTheirProperties) {
  // Both sizes are asserted before the loop, because it uses the catalogue's count to index the
  // table and would otherwise run past its end.
  ASSERT_EQ(std::size(kBuiltIns), size_t(TAllFieldsMain::kBuiltInFieldCount));
  ASSERT_EQ(fields->Count(), TAllFieldsMain::kBuiltInFieldCount);
  for (int i = 0; i < fields->Count(); ++i) {
    const BuiltIn& expected = kBuiltIns[i];
    const TFieldProps* field = fields->At(i);
    // Adds the row and its name to each failure message, as the checks in the loop share their
    // source lines.
    SCOPED_TRACE(testing::Message() << i << " " << expected.name);
    EXPECT_EQ(field->TemplateVarName(), QString::fromLatin1(expected.name));
    EXPECT_EQ(field->FieldName, QString::fromLatin1(expected.fieldName));
    EXPECT_EQ(field->FieldPurposeType, expected.purpose);
    EXPECT_EQ(field->TemplateVarType.load(), expected.varType);
    EXPECT_EQ(field->FieldDataType(), expected.dataType);
    EXPECT_EQ(field->FieldSize, expected.fieldSize);
    // Up to position 40 the index equals the position. The three print server fields at 41 to 43
    // keep index 0 and are marked as used there.
    EXPECT_EQ(field->Index, i <= 40 ? i : 0);
    EXPECT_EQ(field->IsUsedInPrintServer, i > 40);
    // Captions with a key are compared with the language table, so the check does not depend on
    // the wording. Of the rows without a key, 22 has a fixed text, those above 40 repeat their
    // name, and the others have no caption.
    if (expected.captionKey)
      EXPECT_EQ(field->Caption, GetLangConst(QString::fromLatin1(expected.captionKey)));
    else if (i == 22)
      EXPECT_EQ(field->Caption, "Selected For Print");
    else if (i > 40)
      EXPECT_EQ(field->Caption, field->TemplateVarName());
    else
      EXPECT_TRUE(field->Caption.isEmpty());
  }

  // Settings beside the defaults, and the direct references.
  EXPECT_EQ(fields->LabelCreateDate->TemplateVarCaption,
            GetLangConst("cTemplates_CreateDateTime_Name"));
  EXPECT_EQ(fields->LabelCreateDate->DefColWidth, 120);
  EXPECT_EQ(fields->PrintQuantity->DefColWidth, 130);
  EXPECT_TRUE(fields->PrintQuantity->DefColVisible);
  EXPECT_EQ(fields->ExcelEmbeddedImage->DefColWidth, 350);
  EXPECT_TRUE(fields->ExcelEmbeddedImage->DefColVisible);
  EXPECT_TRUE(fields->IsSelectedForPrint->IsGeneral);
  EXPECT_EQ(fields->IsSelectedForPrint->DefColWidth, 74);
  EXPECT_FALSE(fields->UserName->DefColVisible);
  // The named members refer to the catalogue's own objects and not to copies, so each must equal
  // the field at its position.
  EXPECT_EQ(fields->IsSelectedForPrint, fields->At(22));
  EXPECT_EQ(fields->CounterCalculatedValue, fields->At(38));
  EXPECT_EQ(fields->printserver_BackupFilePath, fields->At(43));

  // The first ten fields, CurrentDate to PrintQuantity, also form the list of general variables,
  // in the same order.
  ASSERT_EQ(fields->GeneralTemplateVars.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(fields->GeneralTemplateVars[size_t(i)], fields->At(i));
  EXPECT_EQ(fields->GeneralTemplateVars.front(), fields->CurrentDate);
  EXPECT_EQ(fields->GeneralTemplateVars.back(), fields->PrintQuantity);
}

TEST_F(FieldCatalogue, LookUpByNameAndAliasIgnoringAsciiCase) {
  EXPECT_EQ(fields->GetFieldByTemplateVarName("currentdate"), fields->CurrentDate);
  EXPECT_EQ(fields->GetFieldByTemplateVarName("ISSELECTEDFORPRINT"), fields->IsSelectedForPrint);
  EXPECT_EQ(fields->GetFieldByTemplateVarName("counter calculated value"),
            fields->CounterCalculatedValue);
  // Two auxiliary fields have an empty name, yet an empty search finds nothing instead of the
  // first of them. The search by field name below follows the same rule.
  EXPECT_EQ(fields->GetFieldByTemplateVarName(""), nullptr);
  EXPECT_EQ(fields->GetFieldByFieldName("printjobs_error"), fields->PrintJobs_Error);
  EXPECT_EQ(fields->GetFieldByFieldName(""), nullptr);

  // Only ASCII letters fold: "ä" and "Ä" differ.
  TFieldProps* umlaut =
      fields->GetOrAddField(QString::fromUtf8("Mäß"), "", ptString, fptTemplateVar);
  // There is no full case folding either: "ß" does not match "SS".
  EXPECT_EQ(fields->GetFieldByTemplateVarName(QString::fromUtf8("MäSS")), nullptr);
  EXPECT_EQ(fields->GetFieldByTemplateVarName(QString::fromUtf8("mäß")), umlaut);
  EXPECT_EQ(fields->GetFieldByTemplateVarName(QString::fromUtf8("MÄß")), nullptr);

  // A name wins over an earlier alias; an alias that is the name hides the stored name.
  TDataFieldList list;
  // A list apart from the catalogue, so that names and aliases can overlap here without touching
  // the built-in fields.
  auto first = std::make_unique<TFieldProps>();
  first->SetTemplateVarName("First");
  first->SetTemplateVarAlias("X");
  // The list takes ownership, and the returned pointer serves to recognise the field in the
  // checks.
  TFieldProps* aliased = list.Add(std::move(first));
  auto second = std::make_unique<TFieldProps>();
  second->SetTemplateVarName("X");
  TFieldProps* named = list.Add(std::move(second));
  auto third = std::make_unique<TFieldProps>();
  third->SetTemplateVarName("A");
  third->SetTemplateVarAlias("B");
  third->TemplateVarAliasIsTheName = true;
  TFieldProps* aliasIsName = list.Add(std::move(third));

  // The first field has the alias X and comes earlier, but the second one is really named X. So
  // names are compared across the list before an alias counts.
  EXPECT_EQ(list.GetFieldByTemplateVarName("x"), named);
  EXPECT_EQ(list.GetFieldByTemplateVarName("first"), aliased);
  EXPECT_EQ(list.GetFieldByTemplateVarName("b"), aliasIsName);
  EXPECT_EQ(list.GetFieldByTemplateVarName("A"), nullptr);
  // With the flag set the alias takes the place of the name and the alias itself reads as empty,
  // so the field does not show the same word twice.
  EXPECT_EQ(aliasIsName->TemplateVarName(), "B");
  EXPECT_TRUE(aliasIsName->TemplateVarAlias().isEmpty());
  EXPECT_EQ(aliased->GetAliasOrTemplateVarName(), "X");
}

TEST_F(FieldCatalogue, LookUpOrCreateAddsToTheCatalogueOnly) {
  TDataFieldList list;
  const int before = fields->Count();
  EXPECT_EQ(list.GetFieldByTemplateVarNameOrCreate(""), nullptr);
  // A name of blanks is refused like an empty one, and the catalogue does not grow.
  EXPECT_EQ(list.GetFieldByTemplateVarNameOrCreate("   "), nullptr);
  EXPECT_EQ(fields->Count(), before);

  TFieldProps* created = list.GetFieldByTemplateVarNameOrCreate("Weight");
  ASSERT_NE(created, nullptr);
  // The list it is called on stays empty because the new field goes to the shared catalogue.
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(fields->Count(), before + 1);
  // A new field gets the next free position, which equals the count before it was added.
  EXPECT_EQ(created->Index, before);
  EXPECT_EQ(created->FieldPurposeType, fptTemplateVar);
  EXPECT_EQ(created->Caption, "Weight");
  EXPECT_TRUE(created->DefColVisible);
  // The list holds nothing, so this second call can find the field only through the catalogue.
  EXPECT_EQ(list.GetFieldByTemplateVarNameOrCreate("WEIGHT"), created);

  // With a source its name, variable type and data type count, not the argument.
  TFieldProps source;
  source.SetTemplateVarName("Global1");
  source.TemplateVarType = tvtGlobalDataField;
  source.SetFieldDataType(ptInteger);
  // The name argument is not used when a source is given, and no field called "ignored" appears.
  TFieldProps* fromSource = list.GetFieldByTemplateVarNameOrCreate("ignored", &source);
  EXPECT_EQ(fromSource->TemplateVarName(), "Global1");
  EXPECT_EQ(fromSource->TemplateVarType.load(), tvtGlobalDataField);
  EXPECT_EQ(fromSource->FieldDataType(), ptInteger);
  EXPECT_EQ(fields->GetFieldByTemplateVarName("ignored"), nullptr);
}

TEST_F(FieldCatalogue, PrintQuantityStaysText) {
  // The setter ignores this request without an error, as the quantity has to stay text. The rule
  // goes by the name in any ASCII case, so it also holds for a field outside the catalogue.
  fields->PrintQuantity->SetFieldDataType(ptInteger);
  EXPECT_EQ(fields->PrintQuantity->FieldDataType(), ptString);
  TFieldProps lowerCase;
  lowerCase.SetTemplateVarName("printquantity");
  lowerCase.SetFieldDataType(ptInteger);
  EXPECT_EQ(lowerCase.FieldDataType(), ptString);
  TFieldProps other;
  other.SetTemplateVarName("Quantity");
  other.SetFieldDataType(ptInteger);
  EXPECT_EQ(other.FieldDataType(), ptInteger);
  // The rule looks at the stored name, not at an alias.
  TFieldProps aliased;
  aliased.SetTemplateVarName("Qty");
  aliased.SetTemplateVarAlias("PrintQuantity");
  aliased.TemplateVarAliasIsTheName = true;
  aliased.SetFieldDataType(ptFloat);
  EXPECT_EQ(aliased.FieldDataType(), ptFloat);
}

TEST_F(FieldCatalogue, AssignAndFieldSettings) {
  TFieldProps source;
  source.SetTemplateVarName("Price");
  source.SetTemplateVarAlias("Cost");
  source.FieldName = "price_col";
  source.SetFieldDataType(ptFloat);
  source.ValueDelimiters = ";";
  source.CellAddress = "B2";
  source.IsGeneral = true;
  source.SortDesc = true;
  source.Caption = "Price caption";

  TFieldProps target;
  // The target gets settings of its own first, to show which of them survive the assignment.
  target.ValueDelimiters = "|";
  target.CellAddress = "A1";
  // With true the target keeps its delimiters and cell address and does not take over IsGeneral.
  // Name, alias, field name, type and sort order are copied.
  target.Assign(source, true);
  EXPECT_EQ(target.TemplateVarName(), "Price");
  EXPECT_EQ(target.TemplateVarAlias(), "Cost");
  EXPECT_EQ(target.FieldName, "price_col");
  EXPECT_EQ(target.FieldDataType(), ptFloat);
  EXPECT_TRUE(target.SortDesc);
  EXPECT_EQ(target.ValueDelimiters, "|");
  EXPECT_EQ(target.CellAddress, "A1");
  EXPECT_FALSE(target.IsGeneral);

  // Without the flag the source's delimiters and cell address replace those of the target.
  target.Assign(source);
  EXPECT_EQ(target.ValueDelimiters, ";");
  EXPECT_EQ(target.CellAddress, "B2");

  TFieldProps settingsOnly;
  settingsOnly.SetTemplateVarName("Own");
  settingsOnly.Caption = "Own caption";
  // Copies how a field is set up but not what it is: alias, cell address and data type change,
  // while name and caption stay.
  settingsOnly.SetFieldSettingsFromAnotherField(source);
  // The stored name is read directly, so an alias acting as the name could not disturb the check.
  EXPECT_EQ(settingsOnly.StoredTemplateVarName(), "Own");
  EXPECT_EQ(settingsOnly.TemplateVarAlias(), "Cost");
  EXPECT_EQ(settingsOnly.Caption, "Own caption");
  EXPECT_EQ(settingsOnly.CellAddress, "B2");
  EXPECT_EQ(settingsOnly.FieldDataType(), ptFloat);

  // The hint is a translated label followed by the name and the alias in brackets.
  EXPECT_EQ(source.GetHint(), GetLangConst("cMsg199") + ": [Price] / [Cost]");
  EXPECT_EQ(target.GetCaptionOrTemplateVarName(), "Price caption");
  target.TemplateVarCaption = "Var caption";
  // The variable caption comes before the general caption, and the name is used when both are
  // empty.
  EXPECT_EQ(target.GetCaptionOrTemplateVarName(), "Var caption");
  TFieldProps bare;
  bare.SetTemplateVarName("Bare");
  EXPECT_EQ(bare.GetCaptionOrTemplateVarName(), "Bare");
  EXPECT_EQ(bare.FormulaToGetFieldValue, "#formula#");
}

TEST_F(FieldCatalogue, DataFieldAndCounterDefinitions) {
  const auto a = CreateDataFieldProps("Item", "", ptString, fptTemplateVar);
  const auto b = CreateDataFieldProps("Item", "", ptString, fptTemplateVar);
  const auto c = CreateDataFieldProps("Other", "", ptString, fptTemplateVar);
  // Without a field name one is generated. It starts with "AAFT" and depends on the variable name,
  // so "Item" gives the same result twice and "Other" a different one.
  EXPECT_TRUE(a->FieldName.startsWith("AAFT"));
  EXPECT_GT(a->FieldName.size(), 4);
  EXPECT_EQ(a->FieldName, b->FieldName);
  EXPECT_NE(a->FieldName, c->FieldName);
  const auto named = CreateDataFieldProps("Item", "item_col", ptFloat, fptCatalogField);
  // A field name given by the caller is kept as it is.
  EXPECT_EQ(named->FieldName, "item_col");
  EXPECT_EQ(named->FieldDataType(), ptFloat);
  EXPECT_EQ(named->TemplateVarType.load(), tvtDataField);

  EXPECT_EQ(GetCounterFieldProps(""), nullptr);
  TFieldProps* counter = GetCounterFieldProps("Serial");
  ASSERT_NE(counter, nullptr);
  // The prefix "counter." is added to the name, which keeps a counter apart from a data field
  // called "Serial".
  EXPECT_EQ(counter->TemplateVarName(), "counter.Serial");
  EXPECT_EQ(counter->TemplateVarType.load(), tvtCounter);
  // The first call added the counter to the catalogue, so this one returns the same object.
  EXPECT_EQ(GetCounterFieldProps("Serial"), counter);
  EXPECT_EQ(fields->IndexOf(counter), counter->Index);
}

TEST_F(FieldCatalogue, ConcurrentAdditionsGiveOneDefinitionPerName) {
  constexpr int kNames = 150;
  constexpr int kThreads = 6;
  // Sized before the threads start, so each thread appends to its own inner vector and no lock is
  // needed for the results.
  std::vector<std::vector<TFieldProps*>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t. The rest is
    // captured by reference, which holds because the threads are joined before those variables go
    // away.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kNames; ++i) {
        // Each thread walks the names from a different start, looking up as others append.
        const int n = (i + t * 25) % kNames;
        seen[size_t(t)].push_back(
            fields->GetOrAddField("Col" + QString::number(n), "", ptString, fptTemplateVar));
        // Searches for the neighbouring name in lower case. It may not exist yet, so the result is
        // not used; what matters is searching while other threads add fields.
        fields->GetFieldByTemplateVarName("col" + QString::number((n + 1) % kNames));
      }
    });
  }
  // Settings (the alias among them) change on a shared definition while others look up.
  threads.emplace_back([&] {
    TFieldProps settings;
    for (int i = 0; i < 300; ++i) {
      // The alias alternates between set and empty. The last round, 299, is odd and leaves "Alias"
      // in place, which the check after the joins relies on.
      settings.SetTemplateVarAlias(i % 2 ? "Alias" : "");
      // The change goes through the catalogue and not straight to the field, since other threads
      // are searching names and aliases at the same time.
      fields->SetFieldSettingsFromAnotherField(*fields->UserName, settings);
      fields->GetFieldByTemplateVarName("Alias");
    }
  });
  // The results are read only after every thread has finished.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(fields->GetFieldByTemplateVarName("Alias"), fields->UserName);

  // Six threads ask for 150 names each, 900 requests in total, but the catalogue may grow by 150
  // only.
  ASSERT_EQ(fields->Count(), TAllFieldsMain::kBuiltInFieldCount + kNames);
  for (int i = TAllFieldsMain::kBuiltInFieldCount; i < fields->Count(); ++i) {
    // Indexes equal positions, so no two additions received the same place.
    EXPECT_EQ(fields->At(i)->Index, i);
  }
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kNames; ++i) {
      const int n = (i + t * 25) % kNames;
      // Whichever thread created a field, the others must have received that same object.
      EXPECT_EQ(seen[size_t(t)][size_t(i)],
                fields->GetFieldByTemplateVarName("Col" + QString::number(n)));
    }
  }
}

// Names that only read print data brings (no data source, none the catalogue knows) are
// transient fields: one per name for every read, kept by the records and their copies, gone
// with the last of them; a lookup of such a name through the catalogue takes it in for good.
TEST_F(FieldCatalogue, FieldsThatOnlyPrintDataBringsGoWithItsRecords) {
  const int builtIn = fields->Count();
  // Added by code before the read, so the data's "Known" uses this definition and does not count
  // as transient.
  TFieldProps* known = fields->GetOrAddField("Known", QString(), ptString, fptTemplateVar);
  auto read = [](const char* json) {
    // Held by a unique_ptr so that the test can end the life of the records at a chosen moment
    // with reset().
    auto records = std::make_unique<TDataRecords>();
    EXPECT_EQ(records->FromJSON(QString::fromLatin1(json)), QString());
    return records;
  };
  std::unique_ptr<TDataRecords> first = read(R"([{"Known": 1, "NewA": 2, "NewB": 3}])");
  // Only "Known" has joined the catalogue. NewA and NewB are counted as transient.
  EXPECT_EQ(fields->Count(), builtIn + 1);
  EXPECT_EQ(fields->TransientFieldCount(), 2);
  const TDataRec& record = *first->Items[0];
  ASSERT_EQ(record.ValuesCount(), 3);
  EXPECT_EQ(record.FieldsValues[0].Field, known);
  // Taken from the record and not searched by name, because a search would make the field
  // permanent and spoil the counts below.
  TFieldProps* newA = record.FieldsValues[1].Field;
  EXPECT_EQ(newA->TemplateVarName(), "NewA");
  // Another read of the name gets the same field.
  std::unique_ptr<TDataRecords> second = read(R"([{"newa": 4}])");
  // Case is ignored here too, so "newa" gets the field that "NewA" created.
  EXPECT_EQ(second->Items[0]->FieldsValues[0].Field, newA);
  EXPECT_EQ(fields->TransientFieldCount(), 2);
  // A copy of a record and a record moved elsewhere keep the fields.
  TDataRecords copy;
  copy.Assign(*first);
  // The records leave their list here, which shows that a field is held by the records and not by
  // the list that read them.
  std::vector<std::unique_ptr<TDataRec>> moved = std::move(second->Items);
  first.reset();
  second.reset();
  // Both lists are gone. NewA is still used by the copy and by the moved record, and NewB by the
  // copy.
  EXPECT_EQ(fields->TransientFieldCount(), 2);
  EXPECT_EQ(copy.Items[0]->GetValue(newA).toInt(), 2);
  copy.Clear();
  // Clearing the copy releases NewB, while the moved record still holds NewA.
  EXPECT_EQ(fields->TransientFieldCount(), 1);
  moved.clear();
  EXPECT_EQ(fields->TransientFieldCount(), 0);
  EXPECT_EQ(fields->Count(), builtIn + 1);

  // Looked up by name, the field is the catalogue's from then on.
  std::unique_ptr<TDataRecords> third = read(R"([{"Looked": "x"}])");
  TFieldProps* looked = third->Items[0]->FieldsValues[0].Field;
  // The lookup returns the very object the record uses, so existing pointers to it stay valid when
  // the catalogue takes it over.
  EXPECT_EQ(fields->GetFieldByTemplateVarName("LOOKED"), looked);
  third.reset();
  // The field left the transient ones through the lookup and not through the end of its records.
  // It is still found two lines below.
  EXPECT_EQ(fields->TransientFieldCount(), 0);
  EXPECT_EQ(fields->Count(), builtIn + 2);
  EXPECT_EQ(fields->GetFieldByTemplateVarName("Looked"), looked);
  // So is one that code adds by name while records use it.
  std::unique_ptr<TDataRecords> fourth = read(R"([{"Added": "y"}])");
  TFieldProps* added = fourth->Items[0]->FieldsValues[0].Field;
  EXPECT_EQ(fields->GetOrAddField("Added", QString(), ptString, fptTemplateVar), added);
  fourth.reset();
  // The three fields added for good are Known, Looked and Added.
  EXPECT_EQ(fields->Count(), builtIn + 3);
  EXPECT_EQ(fields->TransientFieldCount(), 0);
}

TEST_F(FieldCatalogue, PrintJobsTable) {
  TAllTablesMain tables;
  ASSERT_EQ(tables.Tables.size(), 3u);
  // The named members point to the tables owned by the Tables list, with PrintJobs first.
  EXPECT_EQ(tables.Tables[0].get(), tables.PrintJobs);
  EXPECT_EQ(tables.DataToPrint->TableName, "DataToPrint");
  EXPECT_EQ(tables.DataToPrint->Caption, GetLangConst("cTableDataToPrint_Name"));
  EXPECT_TRUE(tables.DataToPrint->IsVirtual);
  EXPECT_TRUE(tables.RecordDetails->IsVirtual);
  EXPECT_FALSE(tables.PrintJobs->IsVirtual);

  tables.FillPrintJobsFields();
  // Filled a second time to show that repeated calls do not add the columns twice.
  tables.FillPrintJobsFields();
  const auto& columns = tables.PrintJobs->TableFields;
  // Nine PrintJobs fields, from the user name to the error, and then ID. PrintJobs_Other is left
  // out of the table.
  ASSERT_EQ(columns.size(), 10u);
  EXPECT_EQ(columns.front(), fields->PrintJobs_UserName);
  EXPECT_EQ(columns.back(), fields->ID);
  EXPECT_FALSE(tables.PrintJobs->IsContainsField(fields->PrintJobs_Other));
  EXPECT_TRUE(tables.PrintJobs->IsContainsField(fields->PrintJobs_Error));
  EXPECT_FALSE(tables.PrintJobs->IsContainsField(nullptr));
  EXPECT_TRUE(tables.DataToPrint->TableFields.empty());
}

TEST(FieldValueRoutines, EmptyValuesAndEncodings) {
  EXPECT_TRUE(IsVariantEmpty(QVariant()));
  EXPECT_TRUE(IsVariantEmpty(NullVariant()));
  // Empty text and 0 count as values here. That is narrower than TDataRec::IsValFilled, which
  // treats empty text as not filled.
  EXPECT_FALSE(IsVariantEmpty(QVariant(QString())));
  EXPECT_FALSE(IsVariantEmpty(QVariant(0)));

  EXPECT_EQ(EncodingToStr(65001, false), "UTF-8");
  EXPECT_EQ(EncodingToStr(65001, true), "utf-8");
  EXPECT_EQ(EncodingToStr(1200, false), "UTF-16");
  // A code page without a name of its own is given as its number; the flag that asks for lower
  // case has no effect on it.
  EXPECT_EQ(EncodingToStr(1252, true), "1252");
  // Code page 0 stands for the ANSI default and is replaced by its actual number.
  EXPECT_EQ(EncodingToStr(0, true), QString::number(kAnsiCodePage));
  EXPECT_EQ(StrToEncoding(" UTF-16 "), 1200);
  EXPECT_EQ(StrToEncoding("Utf-8"), 65001);
  EXPECT_EQ(StrToEncoding("1251"), 1251);
  // Text that is neither a known name nor a number falls back to the same ANSI default.
  EXPECT_EQ(StrToEncoding("abc"), kAnsiCodePage);
}

TEST_F(FieldCatalogue, FieldValueAssignCopiesContentButNotTheError) {
  TFieldValue source;
  source.Field = fields->ExcelEmbeddedImage;
  source.Value = "img";
  source.SetText("<svg/>");
  QByteArray binary(3 * 1024 * 1024 + 17, 'x');
  // A different last byte on content of more than 3 MB reveals a copy that was cut short.
  binary[binary.size() - 1] = 'y';
  source.SetBinary(binary);
  source.SetError("broken");

  TFieldValue copy;
  // The target has an error of its own, which must outlast the assignment: neither "broken" nor an
  // empty error may replace it.
  copy.SetError("own");
  copy.Assign(&source);
  EXPECT_EQ(copy.Binary(), source.Binary());
  EXPECT_EQ(copy.Field, fields->ExcelEmbeddedImage);
  EXPECT_EQ(copy.Text(), "<svg/>");
  EXPECT_EQ(copy.Value.toString(), "img");
  EXPECT_EQ(copy.Error().toString(), "own");
  // Changes the source after the copy was made. The copy must still start with 'x', so later
  // changes to the source do not reach it.
  binary[0] = 'z';
  source.SetBinary(binary);
  EXPECT_EQ(copy.Binary()[0], 'x');

  // Assigning null resets the value completely, including the error that a normal assignment
  // leaves alone.
  copy.Assign(nullptr);
  EXPECT_FALSE(copy.Value.isValid());
  EXPECT_TRUE(copy.Binary().isEmpty());
  EXPECT_FALSE(copy.Error().isValid());
}

}  // namespace
}  // namespace kp

/*
 * Exercises the steps that follow the reading of records: filter formula, script, splitting of
 * values, print quantity, absolute paths, formula fields and detail records. A test adds a source,
 * mostly as inline CSV text, sets the options of its fields, runs Import and compares a whole
 * column as text joined with a bar. Sources, records and detail settings live in the fixture's
 * context and last through a test, so a second import either clears the sources first or reuses
 * them with changed options.
 */
#include "PrintDataTestSupport.h"

#include "model/data/DataFieldHelpers.h"
#include "printdata/AfterImportProcessing.h"
#include "printdata/FormulaFields.h"
#include "printdata/ImportData.h"

namespace kp {
namespace {

class AfterImportTest : public PrintDataTest {
 protected:
  // The list holds pointers, so the returned reference stays good when more fields are added.
  TFieldProps& AddDataField(TImportDataSource& source, const char* name) {
    source.DataFields.push_back(
        CreateDataFieldProps(QString::fromLatin1(name), QString(), ptString, fptTemplateVar));
    return *source.DataFields.back();
  }
  // Runs with the user interface off; an empty text means success.
  QString Import() { return ImportData(context, 0, false); }
  TRecordDetailsSettings& Details() {
    return context.ImportSettings->PrintDataSettings->RecordDetailsSettings;
  }
  // The detail records of a record as "a,b;c,d" over the field set.
  QString DetailsText(int index, std::initializer_list<const char*> names) const {
    QStringList rows;
    for (const auto& detail :
         context.PrintData->Items.at(static_cast<size_t>(index))->RecordDetails.Items) {
      QStringList cells;
      for (const char* name : names) cells.append(Text(*detail, QString::fromLatin1(name)));
      rows.append(cells.join(u','));
    }
    return rows.join(u';');
  }
};

TEST_F(AfterImportTest, TheFilterFormulaKeepsTrueAndTheNumberOne) {
  struct Case {
    const char* formula;
    const char* kept;
  };
  // The number 1 and the text '1' count as true, the text 'true' does not. An empty formula
  // filters nothing. With quantities 1, 5 and 9 the comparison keeps codes 2 and 3.
  const Case cases[] = {{"#formula#'1'", "1|2|3"},  {"#formula#'true'", ""},
                        {"#formula#true", "1|2|3"}, {"#formula#1", "1|2|3"},
                        {"#formula#false", ""},     {"#formula#[Qty] > 1", "2|3"},
                        {"#formula#", "1|2|3"}};
  for (const Case& c : cases) {
    // Sources add up in the context, so the one of the previous round has to go first.
    context.ImportSettings->Items.clear();
    TImportDataSource& source = AddInlineCSV(QStringLiteral("Code,Qty\n1,1\n2,5\n3,9\n"));
    source.LoadFilterFormula = QString::fromLatin1(c.formula);
    ASSERT_EQ(Import(), "") << c.formula;
    EXPECT_EQ(Column(QStringLiteral("Code")), QLatin1String(c.kept)) << c.formula;
  }
}

TEST_F(AfterImportTest, TheScriptSeesAllRecordsAndTheRangeKeepsToThoseThatRemain) {
  TImportDataSource& source = AddInlineCSV(QStringLiteral("Code\n a \n b \n c \n"));
  source.OnAfterImportScript = QStringLiteral("#javascript#x();");
  int runs = 0;
  bool removing = true;
  // Captures by reference, so changing removing or runs between the imports below steers this same
  // host.
  objects.ContentScriptHost(std::make_unique<FakeScriptHost>([&](const TPrintDataScriptRun& run) {
    ++runs;
    EXPECT_EQ(run.Caller, &source);
    EXPECT_EQ(run.Type, ctJavaScript);
    auto& items = run.PrintData->Items;
    if (removing) {
      // Cuts three records down to one; the steps after the script must not reach for the two that
      // are gone.
      items.erase(items.begin() + 1, items.end());
    } else {
      auto added = std::make_unique<TDataRec>();
      added->SetValue(Field(QStringLiteral("Code")), QStringLiteral(" added "));
      run.PrintData->Add(std::move(added));
    }
    return TScriptRunResult{};
  }));
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(runs, 1);
  // Trimmed and given the quantity 1 after the script ran, so these steps work on what the script
  // left.
  EXPECT_EQ(Column(QStringLiteral("Code")), "a");
  EXPECT_EQ(Column(QStringLiteral("PrintQuantity")), "1");

  // A record the script adds lies beyond the range and is not processed.
  removing = false;
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Code")), "a|b|c| added ");
  // The added record keeps its blanks and gets no quantity, while the three imported ones are
  // processed as usual.
  EXPECT_EQ(Column(QStringLiteral("PrintQuantity")), "1|1|1|<none>");

  // The filter runs before the script and here removes all the records.
  source.LoadFilterFormula = QStringLiteral("#formula#false");
  runs = 0;
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(runs, 0);  // nothing left to run it on
}

TEST_F(AfterImportTest, SplitValuesAndThePrintQuantity) {
  TImportDataSource& source =
      AddInlineCSV(QStringLiteral("Item,Size,PrintQuantity\n\"A; B;;C\",S,\nx,\"1,2\",4\n"));
  AddDataField(source, "Item").ValueDelimiters = QStringLiteral(";");
  AddDataField(source, "Size").ValueDelimiters = QStringLiteral(",");
  AddDataField(source, "PrintQuantity");
  ASSERT_EQ(Import(), "");
  // A value with delimiters becomes one record for each part that is not blank, with the blanks
  // around it cut: "A; B;;C" gives three. The other fields are copied, so x appears twice, with
  // sizes 1 and 2 and the quantity 4 both times. A blank PrintQuantity turns into 1.
  EXPECT_EQ(Column(QStringLiteral("Item")), "A|B|C|x|x");
  EXPECT_EQ(Column(QStringLiteral("Size")), "S|S|S|1|2");
  EXPECT_EQ(Column(QStringLiteral("PrintQuantity")), "1|1|1|4|4");

  context.ImportSettings->Items.clear();
  TImportDataSource& counted = AddInlineCSV(QStringLiteral("Item,Copies\na,3\nb,\n"));
  AddDataField(counted, "Item");
  AddDataField(counted, "Copies").UseAsSourceForPrintQuantity = true;
  ASSERT_EQ(Import(), "");
  // Taken from another field, a blank count stays blank instead of turning into 1.
  EXPECT_EQ(Column(QStringLiteral("PrintQuantity")), "3|");
}

TEST_F(AfterImportTest, RelativePathsResolveAgainstTheFilesFolder) {
  const QString file =
      WriteFile(QStringLiteral("in/items.csv"), "Picture\nimg/a.png\n/abs/b.png\n");
  TImportDataSource& source = AddSource(kinds->edtCSV, file);
  // Row 1 holds the column name.
  source.DataFirstRow = 2;
  AddDataField(source, "Picture").ConvertRelativePathToAbsolute = true;
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("Picture")),
            TempPath(QStringLiteral("in/img/a.png")) + QStringLiteral("|/abs/b.png"));
  // The folder is kept with its trailing slash.
  EXPECT_EQ(context.PrintData->Items[0]->ImportedFileFolderPath, TempPath(QStringLiteral("in/")));
}

TEST_F(AfterImportTest, FormulaFieldsSeeEachOtherInTheSecondPass) {
  TImportDataSource& source = AddInlineCSV(QStringLiteral("A\n1\n5\n"));
  AddDataField(source, "A");
  // C stands before B on purpose, though it needs B: the first pass has no B yet, the second does.
  // For A = 1 that gives B = 2 and C = 4, for A = 5 it gives 6 and 12.
  AddDataField(source, "C").FormulaToGetFieldValue = QStringLiteral("#formula#[B] * 2");
  AddDataField(source, "B").FormulaToGetFieldValue = QStringLiteral("#formula#[A] + 1");
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("B")), "2|6");
  EXPECT_EQ(Column(QStringLiteral("C")), "4|12");

  // The same settings in a context that has imported nothing: the call reports no error and stores
  // no value.
  TImportContext empty;
  empty.ImportSettings->Assign(*context.ImportSettings);
  TDataRec record;
  EXPECT_EQ(CalculateFormulaFields(empty, &record, nullptr, 0, -1, -1), "");
  EXPECT_TRUE(record.FieldsValues.empty());
  const std::vector<TFormulaField> formulaFields = GetImportFieldList(context, -1);
  // A has no formula and is left out; the others keep their configured order, C first.
  ASSERT_EQ(formulaFields.size(), 2u);
  EXPECT_EQ(formulaFields[0].Field, Field(QStringLiteral("C")));
  EXPECT_EQ(formulaFields[0].Formula, "#formula#[B] * 2");
}

TEST_F(AfterImportTest, AFormulaFieldTakesTheFormulaOfItsSource) {
  TImportDataSource& first = AddInlineCSV(QStringLiteral("A\n2\n"));
  AddDataField(first, "A");
  AddDataField(first, "F").FormulaToGetFieldValue = QStringLiteral("#formula#[A] + 1");
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(Column(QStringLiteral("F")), "3");

  // A second source gives the same field name another formula.
  TImportDataSource& second = AddInlineCSV(QStringLiteral("A\n2\n"));
  AddDataField(second, "A");
  AddDataField(second, "F").FormulaToGetFieldValue = QStringLiteral("#formula#[A] * 10");
  const auto firstList = GetImportFieldList(context, 0);
  const auto secondList = GetImportFieldList(context, 1);
  TDataRec& record = *context.PrintData->Items[0];
  // With A = 2 the first list gives 2 + 1 = 3 and the second 2 * 10 = 20. Without a list, the
  // source index in the last argument picks the formulas, so 0 leads back to 3.
  CalculateFormulaFields(context, &record, &firstList, 0, -1, 0);
  EXPECT_EQ(Text(record, QStringLiteral("F")), "3");
  CalculateFormulaFields(context, &record, &secondList, 0, -1, 1);
  EXPECT_EQ(Text(record, QStringLiteral("F")), "20");
  CalculateFormulaFields(context, &record, nullptr, 0, -1, 0);
  EXPECT_EQ(Text(record, QStringLiteral("F")), "3");
}

TEST_F(AfterImportTest, DetailRecordsFromRuns) {
  // Five rows become two records, one for each run of the same Key; the fields of the set move
  // into the detail records, sorted by Item.
  AddInlineCSV(QStringLiteral("Key,Item,Qty\nK1,b,1\nK1,a,2\nK2,x,3\nK2,z,4\nK2,y,5\n"));
  Details().SetEnabled(true);
  Details().SetGenerationMethod(dgmRows);
  Details().FieldSet.AddFieldByName(QStringLiteral("Item"));
  Details().FieldSet.AddFieldByName(QStringLiteral("Qty"));
  Details().SortBy.AddFieldByName(QStringLiteral("Item"));
  ASSERT_EQ(Import(), "");
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(Column(QStringLiteral("Key")), "K1|K2");
  EXPECT_EQ(DetailsText(0, {"Item", "Qty"}), "a,2;b,1");
  EXPECT_EQ(DetailsText(1, {"Item", "Qty"}), "x,3;y,5;z,4");

  // Descending by a number; a date sort field leaves the order to the next one.
  fields->GetOrAddField(QStringLiteral("Qty"), QString(), ptFloat, fptTemplateVar)
      ->SetFieldDataType(ptFloat);
  fields->GetOrAddField(QStringLiteral("When"), QString(), ptDate, fptTemplateVar);
  Details().SortBy.CLear();
  Details().SortBy.AddFieldByName(QStringLiteral("When"));
  Details().SortBy.Items.back()->SetFieldDataType(ptDate);
  Details().SortBy.AddFieldByName(QStringLiteral("Qty"));
  // Applies to this sort field alone. The quantities 5, 4, 3 give y, z, x, where sorting by Item
  // gave x, y, z.
  Details().SortBy.Items.back()->SortDesc = true;
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(DetailsText(1, {"Item", "Qty"}), "y,5;z,4;x,3");
}

TEST_F(AfterImportTest, DetailRecordsFromColumnGroupsAndNestedRecords) {
  AddInlineCSV(QStringLiteral("Key,S,T,U,V,W,X\nk,a,b,c,d,,f\n"));
  Details().SetEnabled(true);
  Details().SetGenerationMethod(dgmColumns);
  Details().SetStartFieldByName(QStringLiteral("S"));
  // A group is as wide as the field set, here two columns, counted from S: a,b then c,d then a
  // blank and f. The last one is left out of the result.
  Details().SetRepeatCount(3);
  Details().FieldSet.AddFieldByName(QStringLiteral("Item"));
  Details().FieldSet.AddFieldByName(QStringLiteral("Qty"));
  ASSERT_EQ(Import(), "");
  EXPECT_EQ(DetailsText(0, {"Item", "Qty"}), "a,b;c,d");

  context.ImportSettings->Items.clear();
  TImportDataSource& json = AddSource(kinds->edtJSON, QStringLiteral(R"([{"Key":"k","lines":[
      {"Item":"p","Extra":"drop"},{"Qty":"2","Item":"q"}]}])"));
  // The text passed as the location is the JSON itself, not a path.
  json.IsInline = true;
  Details().SetGenerationMethod(dgmNestedRecords);
  Details().SetDetailsArrayName(QStringLiteral("lines"));
  ASSERT_EQ(Import(), "");
  // Extra is not in the field set and is dropped; the first line has no Qty and gets a blank one.
  EXPECT_EQ(DetailsText(0, {"Item", "Qty", "Extra"}), "p,,<none>;q,2,<none>");
  const auto& second = context.PrintData->Items[0]->RecordDetails.Items[1]->FieldsValues;
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].Field, Field(QStringLiteral("Item")));  // in field-set order
}

}  // namespace
}  // namespace kp

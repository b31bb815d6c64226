/*
 * Merges the records of one context into another and checks codes, prices, print marks, row states
 * and indexes afterwards. The fixture's context is the target and "loaded" is the source, whose
 * own settings hold the merge rules. Each test fills both sides, sets the rules, then merges. The
 * last test adds a single new record without a merge.
 */
#include "PrintDataTestSupport.h"

#include "printdata/PrintDataMerge.h"

namespace kp {
namespace {

class PrintDataMergeTest : public PrintDataTest {
 protected:
  // The fields must exist before Add runs, since it looks them up by name and uses the result
  // unchecked.
  void SetUp() override {
    PrintDataTest::SetUp();
    for (const char* name : {"Code", "Price"})
      fields->GetOrAddField(QString::fromLatin1(name), QString(), ptString, fptTemplateVar);
  }
  static void Add(TImportContext& target, const char* code, const char* price, bool marked) {
    auto record = std::make_unique<TDataRec>();
    record->SetValue(AllFieldsMain()->GetFieldByTemplateVarName(QStringLiteral("Code")),
                     QString::fromLatin1(code));
    record->SetValue(AllFieldsMain()->GetFieldByTemplateVarName(QStringLiteral("Price")),
                     QString::fromLatin1(price));
    record->SelectedForPrint = marked;
    target.PrintData->Add(std::move(record));
  }
  TImportPrintDataSettings& Rules() { return *loaded.ImportSettings->PrintDataSettings; }
  // Code decides which existing record a loaded one belongs to; Price is what is compared and
  // overwritten.
  void UpdateBy(TPrintDataMergeRules rule) {
    Rules().PrintDataMergeRules = rule;
    Rules().SynchroFields = {QStringLiteral("Code")};
    Rules().MutableFields = {QStringLiteral("Price")};
  }
  // Marks as 1 and 0, then the row states as A (added), U (updated) and n (not changed).
  QString Marks() const {
    QString text;
    for (const auto& record : context.PrintData->Items)
      text += record->SelectedForPrint ? '1' : '0';
    text += u'/';
    for (const auto& record : context.PrintData->Items)
      text += record->RowState == rsAdded ? 'A' : record->RowState == rsUpdated ? 'U' : 'n';
    // "11000/nnAAA" reads as two marked, unchanged records followed by three unmarked, added ones.
    return text;
  }

  TImportContext loaded;
};

TEST_F(PrintDataMergeTest, AddingAppendsWithNewIndexesAndTheMarksOfTheActions) {
  Add(context, "1", "10", true);
  Add(context, "2", "20", true);
  // The existing records get indexes 1 and 2, so the appended ones continue with 3 to 5.
  context.PrintData->ResetRecordIndexes();
  for (const char* code : {"3", "4", "5"}) Add(loaded, code, "0", false);
  Rules().PrintDataMergeRules = ralpdAdd;
  Rules().MarkForPrintingSettings.AddedRecordsAction = TMarkForPrintingAction::Unmark;
  Rules().MarkForPrintingSettings.UnchangedRecordsAction = TMarkForPrintingAction::Keep;
  MergePrintData(loaded, context);
  EXPECT_EQ(Column(QStringLiteral("Code")), "1|2|3|4|5");
  EXPECT_EQ(Marks(), "11000/nnAAA");
  EXPECT_EQ(context.PrintData->Items[4]->RecordIndex, 5);
  // Only appended records receive the default quantity; the existing ones stay without a value.
  EXPECT_EQ(Column(QStringLiteral("PrintQuantity")), "<none>|<none>|1|1|1");
  EXPECT_TRUE(context.PrintDataChanged);
  EXPECT_EQ(loaded.PrintData->Count(), 3);  // the source stays as it was
}

TEST_F(PrintDataMergeTest, UpdatingBySynchroAndMutableFields) {
  Add(context, "A", "1", true);
  Add(context, "B", "2", true);
  Add(context, "C", "3", false);
  Add(loaded, "A", "9", false);  // a new price: updated and marked
  Add(loaded, "B", "2", false);  // the same price: unchanged
  Add(loaded, "D", "4", false);  // a new code: appended
  // Order matters here: the first loaded A takes the existing record and sets 9, so this one
  // becomes a record of its own with 7.
  Add(loaded, "A", "7", false);  // A was updated already: appended as well
  UpdateBy(ralpdUpdateAndAdd);
  Rules().MarkForPrintingSettings.UpdatedRecordsAction = TMarkForPrintingAction::Keep;
  MergePrintData(loaded, context);
  EXPECT_EQ(Column(QStringLiteral("Code")), "A|B|C|D|A");
  EXPECT_EQ(Column(QStringLiteral("Price")), "9|2|3|4|7");
  // The unchanged action (Auto) unmarks every existing record first; Keep keeps that.
  EXPECT_EQ(Marks(), "00011/UnnAA");

  // Cleared so that the check at the end sees the second merge alone. That merge may not append,
  // has no mutable field to overwrite and keeps the marks, so it must leave the flag false.
  context.PrintDataChanged = false;
  UpdateBy(ralpdUpdateOnly);
  Rules().MutableFields.clear();
  Rules().MarkForPrintingSettings.UnchangedRecordsAction = TMarkForPrintingAction::Keep;
  MergePrintData(loaded, context);
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(Column(QStringLiteral("Price")), "9|2|3|4|7");
  EXPECT_FALSE(context.PrintDataChanged);
}

TEST_F(PrintDataMergeTest, ANewRecordOfEmptyPrintData) {
  auto record = std::make_unique<TDataRec>();
  // An empty quantity counts as none: it is replaced by the default of the context's settings,
  // here 3.
  record->SetValue(fields->PrintQuantity, QString());
  context.ImportSettings->PrintDataSettings->DefaultPrintQuantity = QStringLiteral("3");
  InitNewPrintDataRow(std::move(record), context);
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(context.PrintData->Items[0]->RecordIndex, 1);
  EXPECT_EQ(Text(0, QStringLiteral("PrintQuantity")), "3");
  EXPECT_EQ(context.PrintData->Items[0]->RowState, rsAdded);
}

}  // namespace
}  // namespace kp

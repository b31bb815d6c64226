/*
 * Checks single data records and lists of them. A record keeps its values in order, each tied to a
 * field definition by pointer, so the tests first get fields from the fixture's shared catalogue
 * and then write and read through those same pointers. Two built-in fields behave differently: the
 * print mark goes to a member and the current date is computed when nothing is stored. The later
 * tests cover merging with Assign, conversion by field type, and the index rules of lists and
 * their load history.
 */
#include "ModelTestSupport.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "model/data/DataLoadHistory.h"
#include "model/data/DataRecords.h"

#include <QDateTime>

namespace kp {
namespace {

class DataRecTest : public ModelTest {
 protected:
  // The type is set after the lookup, so it also applies to a field that was already in the
  // catalogue.
  TFieldProps* Field(const char* name, TFieldDataType type = ptString) {
    TFieldProps* field = fields->GetOrAddField(name, "", ptString, fptTemplateVar);
    field->SetFieldDataType(type);
    return field;
  }
};

TEST_F(DataRecTest, SelectionMarkAndCurrentDate) {
  TDataRec record;
  record.SetValue(fields->IsSelectedForPrint, true);
  EXPECT_TRUE(record.SelectedForPrint);
  // The mark is kept in the SelectedForPrint member, so no value entry is created for it.
  EXPECT_EQ(record.ValuesCount(), 0);
  // Text that is no Boolean leaves the mark as it was, while "false" clears it.
  record.SetValue(fields->IsSelectedForPrint, "no boolean");
  EXPECT_TRUE(record.SelectedForPrint);
  record.SetValue(fields->IsSelectedForPrint, "false");
  EXPECT_FALSE(record.SelectedForPrint);
  record.SelectedForPrint = true;
  EXPECT_EQ(record.GetValue(fields->IsSelectedForPrint), QVariant(true));

  // An empty current date reads as now (ISO 8601 with offset) and stores nothing.
  const QString now = record.GetValue(fields->CurrentDate).toString();
  const QDateTime parsed = QDateTime::fromString(now, Qt::ISODateWithMs);
  ASSERT_TRUE(parsed.isValid()) << now.toStdString();
  // Five seconds of tolerance, because the clock moves on between the read and this check.
  EXPECT_LT(std::abs(parsed.secsTo(QDateTime::currentDateTime())), 5);
  EXPECT_FALSE(record.IsValueExists(fields->CurrentDate));
  record.SetValue(fields->CurrentDate, "2024-01-02");
  EXPECT_EQ(record.GetValue(fields->CurrentDate).toString(), "2024-01-02");
}

TEST_F(DataRecTest, ValueOperations) {
  TFieldProps* a = Field("A");
  TFieldProps* b = Field("B");
  TDataRec record;
  EXPECT_FALSE(record.GetValue(a).isValid());
  EXPECT_EQ(record.GetValueBinary(a), nullptr);
  // With no value entry for the field there is nothing to hold the error, and the call does not
  // create one.
  record.SetError(a, "ignored");
  EXPECT_FALSE(record.IsValueExists(a));

  record.SetValue(a, "1");
  record.SetValue(b, "2");
  // Setting a field again replaces the value in its place, so the count stays 2 and b stays at
  // index 1.
  record.SetValue(a, "3");
  EXPECT_EQ(record.ValuesCount(), 2);
  EXPECT_EQ(record.GetValue(a).toString(), "3");
  EXPECT_EQ(record.GetFieldValueIndex(b), 1);
  record.SetError(a, "bad");
  EXPECT_EQ(record.GetError(a).toString(), "bad");
  record.GetFieldValue(a)->SetBinary("bytes");
  EXPECT_EQ(*record.GetValueBinary(a), "bytes");

  // Clearing empties value, binary content and error but keeps the entry. That is why
  // GetValueBinary now gives an empty array where it gave a null pointer before the first
  // SetValue.
  record.ClearValue(a);
  EXPECT_TRUE(record.IsValueExists(a));
  EXPECT_FALSE(record.GetValue(a).isValid());
  EXPECT_TRUE(record.GetValueBinary(a)->isEmpty());
  EXPECT_FALSE(record.GetError(a).isValid());

  TDataRec shape;
  // Only the fields and their order are taken over: b is at index 1, but its "2" stays behind.
  shape.CopyStructure(&record);
  ASSERT_EQ(shape.ValuesCount(), 2);
  EXPECT_EQ(shape.FieldsValues[1].Field, b);
  EXPECT_FALSE(shape.GetValue(b).isValid());

  record.DeleteValue(a);
  record.DeleteValue(nullptr);
  EXPECT_EQ(record.ValuesCount(), 1);
  // With true the entries stay and are emptied; with false they are removed.
  record.ClearFieldsValues(true);
  EXPECT_EQ(record.ValuesCount(), 1);
  EXPECT_FALSE(record.GetValue(b).isValid());
  record.ClearFieldsValues(false);
  EXPECT_EQ(record.ValuesCount(), 0);
}

TEST_F(DataRecTest, AssignOptions) {
  TFieldProps* a = Field("A");
  TFieldProps* b = Field("B");
  TFieldProps* c = Field("C");
  TDataRec source;
  source.SetValue(a, QVariant());  // empty in the source
  source.SetValue(c, "C2");
  // Stored after c on purpose, so that the order in the source differs from that in the targets.
  source.SetValue(b, "B2");
  source.RecordIndex = 7;
  source.SelectedForPrint = true;
  source.PrintToFilePath = "/tmp/out.pdf";
  source.IsAllDependentWereImported = true;
  source.RecordDetails.Add(std::make_unique<TDataRec>())->SetValue(a, "detail");

  const auto target = [&] {
    auto record = std::make_unique<TDataRec>();
    record->SetValue(a, "A1");
    record->SetValue(b, "B1");
    return record;
  };

  auto replaceNonEmpty = target();
  // The second argument lets source values replace existing ones, the third lets empty source
  // values do so too. Here a is skipped as empty, c is appended, and b is removed and appended
  // again, so [a, b] becomes [a, c, b].
  replaceNonEmpty->Assign(&source, true, false);
  ASSERT_EQ(replaceNonEmpty->ValuesCount(), 3);
  EXPECT_EQ(replaceNonEmpty->GetValue(a).toString(), "A1");
  EXPECT_EQ(replaceNonEmpty->GetValue(b).toString(), "B2");
  EXPECT_EQ(replaceNonEmpty->GetFieldValueIndex(b), 2);  // replaced values move to the end
  EXPECT_EQ(replaceNonEmpty->GetFieldValueIndex(c), 1);

  auto keep = target();
  keep->Assign(&source, false, true);
  EXPECT_EQ(keep->GetValue(b).toString(), "B1");
  EXPECT_EQ(keep->GetValue(c).toString(), "C2");

  auto full = target();
  // By default everything replaces, so the empty value wipes "A1". The index, the mark and the
  // details come along, while the output path and the import flag do not.
  full->Assign(&source);
  EXPECT_EQ(full->ValuesCount(), 3);
  EXPECT_FALSE(full->GetValue(a).isValid());
  EXPECT_EQ(full->RecordIndex, 7);
  EXPECT_TRUE(full->SelectedForPrint);
  EXPECT_TRUE(full->PrintToFilePath.isEmpty());
  EXPECT_FALSE(full->IsAllDependentWereImported);
  ASSERT_EQ(full->RecordDetails.Count(), 1);
  // Details are cloned, so the two records never share a detail.
  EXPECT_NE(full->RecordDetails.Items[0].get(), source.RecordDetails.Items[0].get());
  EXPECT_EQ(full->RecordDetails.Items[0]->GetValue(a).toString(), "detail");
}

TEST_F(DataRecTest, FilledValues) {
  TFieldProps* f = Field("F");
  struct Case {
    QVariant value;
    bool filled;
  };
  // Zero and a single blank count as filled. A list does not, even with an element in it.
  const Case cases[] = {{QVariant(), false},
                        {NullVariant(), false},
                        {QString(), false},
                        {QString("0"), true},
                        {0, true},
                        {QString(" "), true},
                        {QVariantList{}, false},
                        {QVariantList{1}, false},
                        {QVariant(2.5), true}};
  for (const auto& c : cases) {
    TDataRec record;
    record.SetValue(f, c.value);
    EXPECT_EQ(record.IsValFilled(f), c.filled) << c.value.typeName();
  }
  TDataRec record;
  EXPECT_FALSE(record.IsValFilled(f));
}

TEST_F(DataRecTest, ValuesTypedByFieldType) {
  TFieldProps* number = Field("Num", ptFloat);
  TFieldProps* integer = Field("Int", ptInteger);
  TFieldProps* boolean = Field("Bool", ptBoolean);
  TFieldProps* date = Field("When", ptDate);
  TFieldProps* text = Field("Text", ptString);
  const auto typed = [](const QVariant& v, const TFieldProps* field, bool toNull = false,
                        bool boolToInt = false, bool dateAsText = false) {
    return TDataRec::GetValueFormatedByFieldType(v, field, toNull, boolToInt, dateAsText);
  };
  EXPECT_EQ(typed(QString(), number), QVariant(0));
  EXPECT_EQ(typed("2.5", number).toDouble(), 2.5);
  // Text without a readable number gives 0 instead of an error.
  EXPECT_EQ(typed("abc", number).toDouble(), 0.0);
  EXPECT_EQ(typed(QString(), integer), QVariant(0));
  EXPECT_EQ(typed("42", integer).toLongLong(), 42);
  EXPECT_EQ(typed(2.5, integer).toLongLong(), 2);  // rounded half to even
  EXPECT_EQ(typed("3.5", integer).toLongLong(), 4);
  // Characters that are no digits are dropped before the conversion.
  EXPECT_EQ(typed("12abc34", integer).toLongLong(), 1234);
  EXPECT_EQ(typed(QString(), boolean), QVariant(false));
  EXPECT_EQ(typed("TRUE", boolean), QVariant(true));
  EXPECT_EQ(typed("0", boolean), QVariant(false));
  EXPECT_EQ(typed("x5", boolean), QVariant(true));
  EXPECT_EQ(typed(true, boolean, false, true), QVariant(1));
  EXPECT_EQ(typed("2024-03-05 10:20:30", date).toDateTime(),
            QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
  // A date that cannot be read comes back as the original text, so nothing is lost.
  EXPECT_EQ(typed("not a date", date), QVariant("not a date"));
  EXPECT_EQ(typed("2024-03-05", date, false, false, true), QVariant("2024-03-05"));
  EXPECT_EQ(typed(QVariant(), text), QVariant(QString()));
  EXPECT_EQ(typed(12, text), QVariant("12"));
  // With toNull an empty value becomes null instead of the default of its type, such as 0 or empty
  // text.
  EXPECT_TRUE(IsNullVariant(typed(QVariant(), number, true)));
  EXPECT_TRUE(IsNullVariant(typed(NullVariant(), text, true)));

  TDataRec record;
  // No entry gives an invalid variant, whereas an entry without a value gives null, so callers can
  // tell the two apart.
  EXPECT_FALSE(record.GetFieldValueFormatedByFieldType(number, false, true, false).isValid());
  record.CreateValueIfNotExists(number);
  EXPECT_TRUE(IsNullVariant(record.GetFieldValueFormatedByFieldType(number, false, true, false)));
}

TEST_F(DataRecTest, RecordListOperations) {
  TFieldProps* a = Field("A");
  TDataRecords records;
  EXPECT_FALSE(records.IsIndexValid(0, false));
  try {
    records.IsIndexValid(0, true);
    ADD_FAILURE() << "no error raised";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "The record index 0 is not valid.");
  }
  for (int i = 0; i < 120; ++i) {
    auto record = std::make_unique<TDataRec>();
    // Index 110 alone uses another field, which shows whether GetAllFields scans that far.
    record->SetValue(i == 110 ? Field("Late") : a, i);
    records.Add(std::move(record));
  }
  records.ResetRecordIndexes();
  // Record indexes count from 1 after the reset, so index 5 is at position 4.
  EXPECT_EQ(records.FindByRecordIndex(5), records.Items[4].get());
  EXPECT_EQ(records.FindByRecordIndex(500), nullptr);
  EXPECT_EQ(records.GetAllFields(), std::vector<TFieldProps*>{a});  // record 110 is not looked at

  TDataRecords part;
  // Both bounds are included: 2 to 4 gives three records. A start after the end gives an empty
  // list without an error.
  part.Assign(records, 2, 4);
  ASSERT_EQ(part.Count(), 3);
  EXPECT_EQ(part.Items[0]->GetValue(a).toInt(), 2);
  part.Assign(records, 5, 4);
  EXPECT_EQ(part.Count(), 0);
  // Positions 118 and 119 exist and are copied before 120 raises the error.
  EXPECT_THROW(part.Assign(records, 118, 121), TException);
  EXPECT_EQ(part.Count(), 2);  // the records before the bad index are copied
  EXPECT_EQ(records.Clone()->Count(), 120);

  TDataLoadHistory history;
  for (int i = 0; i < 11; ++i) {
    part.Tag = i;
    // The same record is changed on each round. Eleven additions against a limit of ten drop value
    // 0, leaving 1 to 10, and the front can read 1 only if the history holds copies.
    part.Items[0]->SetValue(a, i);
    history.Add(part);
  }
  ASSERT_EQ(history.Items.size(), 10u);
  EXPECT_EQ(history.Items.front()->Records.Items[0]->GetValue(a).toInt(), 1);
  EXPECT_EQ(history.Items.back()->Records.Items[0]->GetValue(a).toInt(), 10);
  EXPECT_TRUE(history.Items.back()->LoadTime.isValid());
}

}  // namespace
}  // namespace kp

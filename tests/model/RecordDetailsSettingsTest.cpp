/*
 * Exercises the settings for record details: reading and writing them as JSON, copying them, and
 * resolving the field names they hold to fields of the catalogue. Settings built with a FakeOwner
 * take the settings version and the list of ordinary fields from it, so a test steers the outcome
 * by changing the owner. Reading, writing and resolving use names at first; catalogue fields come
 * into play only in the resolving test. The last test covers the cleared grid state and needs no
 * fixture.
 */
#include "ModelTestSupport.h"

#include "model/data/GridState.h"
#include "model/data/RecordDetailsSettings.h"

namespace kp {
namespace {

class FakeOwner : public IRecordDetailsOwner {
 public:
  // The settings consult the owner's version, so a test can change it between two reads of one
  // object and get another result.
  int SettingsVersion() const override { return version; }
  std::vector<TFieldProps*> GetAllFieldsWithoutRecordDetails() const override { return fields; }

  int version = 2634;
  // The order matters: detail fields take their data types from this list by position, counted
  // from the start field.
  std::vector<TFieldProps*> fields;
};

class RecordDetailsSettingsTest : public ModelTest {
 protected:
  // Passes on the message of FromJSON, which is empty on success, so each test checks it against
  // "" before looking at values.
  QString Read(TRecordDetailsSettings& settings, const char* json) {
    return settings.FromJSON(Json::parse(json));
  }
};

TEST_F(RecordDetailsSettingsTest, ReadingDefaultsAndValues) {
  TRecordDetailsSettings settings;
  ASSERT_EQ(Read(settings, R"({"enabled":true})"), "");
  EXPECT_TRUE(settings.Enabled());
  EXPECT_EQ(settings.GenerationMethod(), dgmColumns);
  EXPECT_EQ(settings.RepeatCount(), 1);
  EXPECT_EQ(settings.StartField(), nullptr);
  EXPECT_EQ(settings.FieldSet.Count(), 0);
  EXPECT_EQ(settings.SortBy.Count(), 0);

  ASSERT_EQ(Read(settings, R"({"generationMethod":2})"), "");
  EXPECT_EQ(settings.GenerationMethod(), dgmNestedRecords);
  EXPECT_FALSE(settings.Enabled());  // reading starts from the defaults
  // 3 is not accepted as a method. The result is the default dgmColumns, not the dgmNestedRecords
  // left by the previous read.
  ASSERT_EQ(Read(settings, R"({"generationMethod":3})"), "");
  EXPECT_EQ(settings.GenerationMethod(), dgmColumns);

  // Only one of the five field entries survives: " qty " equals "Qty" once trimmed and compared
  // without case, and the empty name, the object without a name and the number 7 add nothing. The
  // quoted "4" is still read as the number 4.
  ASSERT_EQ(Read(settings, R"({"fieldSet":[{"name":"Qty"},{"name":" qty "},{"name":""},{},7],
                                "sortBy":[{"name":"Date","desc":"yes"},{"name":"Lot","desc":true}],
                                "repeatCount":"4","detailsArrayName":"lines"})"),
            "");
  ASSERT_EQ(settings.FieldSet.Count(), 1);
  EXPECT_EQ(settings.FieldSet.Items[0]->TemplateVarName(), "Qty");
  ASSERT_EQ(settings.SortBy.Count(), 2);
  EXPECT_FALSE(settings.SortBy.Items[0]->SortDesc);  // "yes" is no Boolean
  EXPECT_TRUE(settings.SortBy.Items[1]->SortDesc);
  EXPECT_EQ(settings.RepeatCount(), 4);
  EXPECT_EQ(settings.DetailsArrayName(), "lines");

  // Values of the wrong kind are skipped, not read as arrays.
  ASSERT_EQ(Read(settings, R"({"fieldSet":{"name":"Qty"},"sortBy":"Date"})"), "");
  EXPECT_EQ(settings.FieldSet.Count(), 0);
  EXPECT_EQ(settings.SortBy.Count(), 0);
}

TEST_F(RecordDetailsSettingsTest, StartFieldOfOlderSettings) {
  FakeOwner owner;
  // The settings keep a pointer to the owner, so the owner is declared first and destroyed last.
  TRecordDetailsSettings settings(&owner);
  const char* json = "{\"startField\":\"Item\xE2\x80\xA6\"}";
  // The same text yields no start field at 2620 but does at 2629, so the switch lies somewhere
  // above 2620 and no later than 2629.
  owner.version = 2620;
  ASSERT_EQ(Read(settings, json), "");
  EXPECT_EQ(settings.StartField(), nullptr);
  owner.version = 2629;
  ASSERT_EQ(Read(settings, json), "");
  ASSERT_NE(settings.StartField(), nullptr);
  EXPECT_EQ(settings.StartField()->TemplateVarName(), QString::fromUtf8("Item\xE2\x80\xA6"));
}

TEST_F(RecordDetailsSettingsTest, RoundTripAndAssign) {
  FakeOwner owner;
  TRecordDetailsSettings settings(&owner);
  settings.SetEnabled(true);
  settings.SetGenerationMethod(dgmRows);
  settings.SetRepeatCount(3);
  settings.SetDetailsArrayName("items");
  settings.SetStartFieldByName(" Qty1 ");
  settings.FieldSet.AddFieldByName("Qty");
  settings.FieldSet.AddFieldByName("Price");
  // AddFieldByName returns an int index, or -1 for a blank name. The cast to size_t is fine only
  // because "Date" is not blank; -1 would become a huge index.
  settings.SortBy.Items[size_t(settings.SortBy.AddFieldByName("Date"))]->SortDesc = true;

  Json written = Json::object();
  ASSERT_EQ(settings.ToJSON(written), "");
  // Comparing the dumped text pins the key order as well as the values: dgmRows is written as 1, "
  // Qty1 " has been trimmed, and "desc" appears under sortBy but not under fieldSet.
  EXPECT_EQ(written.dump(),
            R"({"enabled":true,"generationMethod":1,"startField":"Qty1","repeatCount":3,)"
            R"("detailsArrayName":"items","fieldSet":[{"name":"Qty"},{"name":"Price"}],)"
            R"("sortBy":[{"name":"Date","desc":true}]})");

  TRecordDetailsSettings back(&owner);
  ASSERT_EQ(back.FromJSON(written), "");
  Json again = Json::object();
  ASSERT_EQ(back.ToJSON(again), "");
  EXPECT_EQ(again, written);
  EXPECT_TRUE(back.SortBy.Items[0]->SortDesc);

  TRecordDetailsSettings copy;
  // Assign copies the values but not the owner, and gives the copy a start field object of its
  // own, so changing one does not touch the other.
  copy.Assign(&settings);
  EXPECT_EQ(copy.Owner, nullptr);
  Json copied = Json::object();
  ASSERT_EQ(copy.ToJSON(copied), "");
  EXPECT_EQ(copied, written);
  EXPECT_NE(copy.StartField(), settings.StartField());  // its own definitions
  // A null source resets the object to its defaults instead of leaving it as it was.
  copy.Assign(nullptr);
  EXPECT_FALSE(copy.Enabled());
  EXPECT_EQ(copy.FieldSet.Count(), 0);

  copy.SetStartField(settings.StartField());
  EXPECT_EQ(copy.StartField()->TemplateVarName(), "Qty1");
  copy.SetStartField(nullptr);
  EXPECT_EQ(copy.StartField(), nullptr);
}

TEST_F(RecordDetailsSettingsTest, FieldSetHelpers) {
  TDetailFieldSet set;
  EXPECT_EQ(set.GetFirstOrNil(), nullptr);
  EXPECT_EQ(set.AddFieldByName("   "), -1);
  EXPECT_EQ(set.AddFieldByName("Lot"), 0);
  EXPECT_EQ(set.AddFieldByName("Qty"), 1);
  // Adding a name that is already there, ignoring case and outer blanks, returns the index of the
  // existing entry, here 0, and adds nothing.
  EXPECT_EQ(set.AddFieldByName(" LOT"), 0);
  EXPECT_EQ(set.GetByTemplateVarName("qty"), set.Items[1].get());
  EXPECT_EQ(set.GetByTemplateVarName(""), nullptr);
  EXPECT_EQ(set.GetFirstOrNil()->FieldPurposeType, fptTemplateVar);
}

TEST_F(RecordDetailsSettingsTest, ResolvingAgainstTheCatalogue) {
  FakeOwner owner;
  TFieldProps* item = fields->GetOrAddField("Item", "", ptString, fptTemplateVar);
  TFieldProps* qty = fields->GetOrAddField("Qty1", "", ptInteger, fptTemplateVar);
  TFieldProps* price = fields->GetOrAddField("Price1", "", ptFloat, fptTemplateVar);
  owner.fields = {item, qty, price};

  TRecordDetailsSettings settings(&owner);
  // Qty1 stands at index 1 of the owner's list, so the detail fields read their types from there
  // on: DQty takes ptInteger from index 1, DPrice ptFloat from index 2, and DExtra would need
  // index 3, past the end, so it gets ptString.
  settings.SetStartFieldByName("Qty1");
  settings.FieldSet.AddFieldByName("DQty");
  settings.FieldSet.AddFieldByName("DPrice");
  settings.FieldSet.AddFieldByName("DExtra");
  const std::vector<TFieldProps*> resolved = settings.GetFieldSetAsAllFields();
  ASSERT_EQ(resolved.size(), 3u);
  // DQty was not in the catalogue before. Resolving adds it there, and the second call below
  // returns the same pointers, not new fields.
  EXPECT_EQ(resolved[0], fields->GetFieldByTemplateVarName("DQty"));
  EXPECT_TRUE(resolved[0]->IsRecordDetails);
  EXPECT_EQ(resolved[0]->FieldDataType(), ptInteger);
  EXPECT_EQ(resolved[1]->FieldDataType(), ptFloat);   // the owner's last field passes its type
  EXPECT_EQ(resolved[2]->FieldDataType(), ptString);  // past the list
  EXPECT_EQ(settings.GetFieldSetAsAllFields(), resolved);

  // "Item" already exists, so sorting resolves to that very catalogue field and sets SortDesc on
  // it. Unlike the field set, it does not mark the field as record details.
  settings.SortBy.Items[size_t(settings.SortBy.AddFieldByName("Item"))]->SortDesc = true;
  const std::vector<TFieldProps*> sort = settings.GetSortByAsAllFields();
  ASSERT_EQ(sort.size(), 1u);
  EXPECT_EQ(sort[0], item);
  EXPECT_TRUE(item->SortDesc);
  EXPECT_FALSE(item->IsRecordDetails);
}

TEST(GridStateTest, ClearedState) {
  TGridState state;
  // A new state has column 0 focused, whereas Clear sets column and row to 1, so a cleared state
  // is not equal to a new one.
  EXPECT_EQ(state.FocusedColumn, 0);
  state.SelectedRows = {3, 4};
  state.SortOrder.push_back({2, true});
  state.FilterText = "x";
  state.KeepFocus = true;
  state.Clear();
  EXPECT_EQ(state.FocusedColumn, 1);
  EXPECT_EQ(state.FocusedRow, 1);
  EXPECT_TRUE(state.SelectedRows.empty());
  EXPECT_TRUE(state.SortOrder.empty());
  EXPECT_TRUE(state.FilterText.isEmpty());
  EXPECT_FALSE(state.KeepFocus);
}

}  // namespace
}  // namespace kp

/*
 * Checks the store of global values: how scoped names are taken apart, how values are set and
 * read, and how they travel through JSON. Persistent and session values are kept apart, and only
 * the persistent ones reach the file, so a second TGlobalData that loads it plays the next run.
 * Names that are stored or read also become fields in the shared catalogue, where the tests look
 * them up by scoped name.
 */
#include "SettingsTestSupport.h"

#include "model/data/GlobalData.h"

namespace kp {
namespace {

class GlobalDataTest : public SettingsTest {};

TEST_F(GlobalDataTest, ScopedNames) {
  // An existing prefix is recognised in any letter case and kept as typed, so no second one is
  // added.
  EXPECT_EQ(TGlobalData::AddScope("Persistent.X", "persistent"), "Persistent.X");
  EXPECT_EQ(TGlobalData::AddScope("X", "persistent"), "persistent.X");
  EXPECT_EQ(TGlobalData::RemoveScope("session.A"), "A");
  // Only the leading prefix goes; the same word later in the name belongs to the name.
  EXPECT_EQ(TGlobalData::RemoveScope("persistent.a.persistent.b"), "a.persistent.b");
  EXPECT_EQ(TGlobalData::RemoveScope("other.A"), "other.A");
  EXPECT_EQ(TGlobalData::GetFieldScope("SESSION.a"), "session");
  EXPECT_EQ(TGlobalData::GetFieldScope("sessions.a"), "");
}

TEST_F(GlobalDataTest, PersistentAndSessionValues) {
  TGlobalData data;
  // The scope argument must be exactly "persistent" or "session". Anything else, even "Session",
  // drops the value without an error.
  data.SetValue("x", "stored nowhere", "");
  data.SetValue("x", "unknown scope", "Session");
  EXPECT_FALSE(data.GetValue("x", "").isValid());
  data.SetValue("LastBatch", "B-118", "persistent");
  data.SetValue("Operator", "Ann", "session");
  // When reading, an empty scope still finds the persistent value.
  EXPECT_EQ(data.GetValue("LastBatch", ""), QVariant("B-118"));
  EXPECT_EQ(data.GetValue("session.Operator", "session"), QVariant("Ann"));
  EXPECT_FALSE(data.GetValue("Operator", "Session").isValid());
  EXPECT_EQ(fields->GetFieldByTemplateVarName("persistent.LastBatch")->TemplateVarType,
            tvtGlobalDataField);

  // A fixed date keeps the clock out of the file, so its bytes can be compared with the fixture.
  data.ModifiedDate = 0;
  ASSERT_EQ(data.SaveToFile(), "");  // the print-data folder is created
  EXPECT_EQ(ReadBytes(TGlobalData::GetFileName()), FixtureBytes("global_data.json"));

  TGlobalData next;  // the next run: persistent values only
  ASSERT_EQ(next.LoadFromFile(), "");
  EXPECT_EQ(next.Version, 2634);
  EXPECT_EQ(next.GetValue("LastBatch", "persistent"), QVariant("B-118"));
  EXPECT_FALSE(next.GetValue("Operator", "session").isValid());
}

TEST_F(GlobalDataTest, ReadingRules) {
  TGlobalData data;
  // The number 5 is stored as the string "5". The entry without a name and the one that is no
  // object are skipped, and Persistent.b, having no value, becomes a field but is not counted.
  ASSERT_EQ(data.FromJSON(QString(R"({"version":1,"values":[{"name":"a","value":5},
                                     {"value":"no name"},"not an object",
                                     {"name":"Persistent.b"}]})")),
            "");
  EXPECT_EQ(data.GetValue("a", ""), QVariant("5"));
  EXPECT_EQ(data.Persistent.ValuesCount(), 1);
  EXPECT_NE(fields->GetFieldByTemplateVarName("Persistent.b"), nullptr);

  EXPECT_EQ(data.FromJSON(QString(R"({"values":[{"name":"a","value":1}]})")),
            "There is no program version in the data.");
  // A refused text leaves the store empty: the earlier "a" is gone and the new one is not taken.
  EXPECT_EQ(data.Persistent.ValuesCount(), 0);
  EXPECT_EQ(data.FromJSON(QString(R"({"version":2634})")), "values is missing");
  EXPECT_EQ(data.FromJSON(QString("[")), "Error reading GlobalData: Error parsing JSON");
  EXPECT_FALSE(data.LoadFromFile(DataPath("missing.json")).isEmpty());
  EXPECT_EQ(data.Persistent.ValuesCount(), 0);
}

TEST_F(GlobalDataTest, UnreadableFileIsKeptAside) {
  const QString path = DataPath("GlobalData.json");
  // The text breaks off inside the first entry, so parsing fails. The load must report that and
  // also leave exactly one set-aside file in the folder.
  WriteBytes(path, "{\"version\":2634,\"values\":[{\"name\":\"a\",");
  TGlobalData data;
  EXPECT_FALSE(data.LoadFromFile(path).isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList({"GlobalData_unreadable_*.json"}).size(), 1);
}

}  // namespace
}  // namespace kp

/*
 * Writes and reads the user settings, and checks when a save must leave the disk alone. ToJSON and
 * FromJSON do the conversion, SaveToFile and LoadFromFile work with the disk, and the result of an
 * earlier load decides whether an unforced save writes. The open labels go through a designer list
 * that is registered with objects, replaced here by a fake. A small separate test covers the
 * search for paper sources.
 */
#include "SettingsTestSupport.h"

#include "model/settings/OpenLabelsList.h"
#include "model/settings/PaperSource.h"

namespace kp {
namespace {

class UserSettingsTest : public SettingsTest {
 protected:
  TUserSettings& user() { return settings->UserSettings; }
  QString ReadText(const char* json) { return user().FromJSON(QString::fromUtf8(json)); }
};

// Plays the designer's side in both directions: reading the settings fills toOpen, while writing
// them takes the labels from open.
class FakeDesignerList : public IDesignerTemplateList {
 public:
  QStringList& LocationsToOpen() override { return toOpen; }
  QStringList OpenLabelLocations() const override { return open; }
  bool StoreOpenLabels() const override { return store; }
  QStringList toOpen;
  QStringList open;
  bool store = true;
};

TEST_F(UserSettingsTest, WrittenInTheIndentedFileForm) {
  // A fixed folder keeps the recent paths and their relation to it the same in each run, which the
  // comparison byte by byte needs.
  settings->Locations.Folders.Labels = "/srv/kp/Labels";
  user().Clear();
  user().Designer_PrintDataHeight = 300;
  user().Designer_PreviewHeight = 70;
  user().UnitOfLengthClass.SetUnitOfLength(uolCM);
  user().RecentTemplateLocations = {"/srv/kp/Labels/a.ktpl", "/other/b.ktpl"};
  user().Designer_GridSize = 2.5f;
  user().AllowedPrinters = {"Zebra*", "regex:^HP"};
  user().PrinterSelectMethod = 2;
  user().PicturePrintThreads = 3;
  ASSERT_EQ(user().SaveToFile(true), "");
  EXPECT_EQ(WithFixedDate(ReadBytes(user().GetFileName()), "2026-01-01T00:00:00.000Z"),
            FixtureBytes("settings_written.json"));

  TAppSettings other;
  other.Locations = settings->Locations;
  ASSERT_EQ(other.UserSettings.LoadFromFile(), "");
  EXPECT_EQ(other.UserSettings.RecentTemplateLocations, user().RecentTemplateLocations);
  EXPECT_EQ(other.UserSettings.UnitOfLengthClass.UnitOfLength(), uolCM);
  EXPECT_EQ(other.UserSettings.AllowedPrinters, user().AllowedPrinters);
  EXPECT_EQ(other.UserSettings.PicturePrintThreads, 3);
  EXPECT_FALSE(other.UserSettings.IsModified());
}

TEST_F(UserSettingsTest, ReadingRules) {
  user().SelectedPrinter = "kept";
  EXPECT_EQ(ReadText(R"({"selectedPrinter":"x"})"), "There is no program version in the data.");
  EXPECT_EQ(user().SelectedPrinter, "kept");

  // Numbers outside a setting's range fall back to a default instead of failing the read: method 7
  // becomes 0, unit 9 millimetres and row type 5 all rows.
  ASSERT_EQ(ReadText(R"({"version":2634,"printerSelectMethod":7,"logLevel":1,
                               "unitOfLength":9,"export":{"rowType":5,"encoding":1251},
                               "picturePrintThreads":-2})"),
            "");
  EXPECT_EQ(user().PrinterSelectMethod, 0);
  EXPECT_EQ(user().LogLevel, llDebug);
  EXPECT_EQ(user().UnitOfLengthClass.UnitOfLength(), uolMM);
  EXPECT_EQ(user().ExportSettings.ExportRowsType(), ertAll);
  EXPECT_EQ(user().ExportSettings.Encoding(), 1251u);
  EXPECT_EQ(user().PicturePrintThreads, 0);   // below 0: one thread per core
  EXPECT_EQ(user().SelectedPrinter, "kept");  // missing key: unchanged
  EXPECT_EQ(ReadText("{"), "Error reading UserSettings: Error parsing JSON");
}

TEST_F(UserSettingsTest, LastPrintTimeByVersion) {
  // In POSIX notation CET-1 is one hour ahead of UTC. 10:00 at +02:00 is 08:00 UTC, so version
  // 2630 gives 09:00 local time, while 2600 data keeps the UTC clock reading of 08:00.
  ScopedTimeZone zone("CET-1");
  ASSERT_EQ(ReadText(R"({"version":2630,"lastPrintDateTime":"2026-03-01T10:00:00+02:00"})"), "");
  EXPECT_EQ(DateTimeToQDateTime(user().LastPrintDateTime).time(), QTime(9, 0));
  ASSERT_EQ(ReadText(R"({"version":2600,"lastPrintDateTime":"2026-03-01T10:00:00+02:00"})"), "");
  EXPECT_EQ(DateTimeToQDateTime(user().LastPrintDateTime).time(), QTime(8, 0));
}

TEST_F(UserSettingsTest, OpenLabelsComeFromTheDesignerOnlyInItsOwnRuns) {
  settings->Locations.Folders.Labels = dir.path() + "/Labels";
  WriteBytes(DataPath("Labels/a.ktpl"), "{}");
  FakeDesignerList list;
  objects.DesignerTemplateList(&list);
  ASSERT_EQ(ReadText(R"({"version":2634,"designer":{"openedLabels":"a| gone |",
                               "currentLabel":"a"}})"),
            "");
  // "a" is resolved to the existing file, " gone " has none and leaves an empty entry in its
  // place, and the bar at the end adds no entry.
  EXPECT_EQ(list.toOpen, QStringList({DataPath("Labels/a.ktpl"), ""}));
  EXPECT_EQ(user().CurrentLabelLocation, DataPath("Labels/a.ktpl"));

  list.open = {DataPath("Labels/a.ktpl"), DataPath("Labels/b.ktpl")};
  Json obj = Json::object();
  ASSERT_EQ(user().ToJSON(obj, true), "");
  EXPECT_EQ(obj["designer"]["openedLabels"], "[Labels]/a.ktpl|[Labels]/b.ktpl");
  settings->StartParams.LaunchMode =
      lmDesigner;  // a run that opened one label keeps the remembered set
  obj = Json::object();
  ASSERT_EQ(user().ToJSON(obj, true), "");
  EXPECT_EQ(obj["designer"]["openedLabels"], "a| gone |");
  // The registered list is a local variable, so it has to be taken out of objects before it goes
  // away.
  objects.DesignerTemplateList(nullptr);
}

TEST_F(UserSettingsTest, SettingsThatFailedToLoadAreOnlyWrittenWhenForced) {
  EXPECT_FALSE(user().LoadFromFile().isEmpty());
  user().SelectedPrinter = "changed";
  // Returns no error although nothing is written, because the load above failed and the save is
  // not forced.
  ASSERT_EQ(user().SaveToFile(false), "");
  EXPECT_FALSE(QFileInfo::exists(user().GetFileName()));
  ASSERT_EQ(user().SaveToFile(true), "");
  EXPECT_TRUE(QFileInfo::exists(user().GetFileName()));
  user().Version = 2700;  // written by a newer program: kept
  // The file is removed first, so its absence afterwards proves that even a forced save wrote
  // nothing.
  ASSERT_TRUE(QFile::remove(user().GetFileName()));
  ASSERT_EQ(user().SaveToFile(true), "");
  EXPECT_FALSE(QFileInfo::exists(user().GetFileName()));
}

TEST(PaperSources, FindByID) {
  TPaperSources sources;
  for (int id : {7, 9}) {
    sources.Items.push_back(std::make_unique<TPaperSource>());
    sources.Items.back()->ID = id;
  }
  EXPECT_EQ(sources.FindPaperSourceByID(9, true)->ID, 9);
  // 3 matches nothing: with false the first source is the answer, with true the result is null.
  EXPECT_EQ(sources.FindPaperSourceByID(3, false)->ID, 7);
  EXPECT_EQ(sources.FindPaperSourceByID(3, true), nullptr);
  TPaperSources copy;
  copy.Assign(sources);
  copy.Assign(copy);
  EXPECT_EQ(copy.Items.size(), 2u);
}

TEST_F(UserSettingsTest, ThePrintServerReadsButNeverWritesThem) {
  user().ReadOnlyForPrintServer = true;
  user().SelectedPrinter = "changed";
  EXPECT_EQ(user().SaveToFile(true), "");
  EXPECT_EQ(user().SaveToFile(false), "");
  EXPECT_FALSE(QFileInfo::exists(user().GetFileName()));
  // Filled beforehand to show that ToJSON leaves the object as it is, rather than clearing it.
  Json obj = Json::object({{"kept", 1}});
  EXPECT_EQ(user().ToJSON(obj, false), "");
  EXPECT_EQ(obj, Json::object({{"kept", 1}}));
  EXPECT_EQ(user().ToJSON(true), "{}");

  // Clear keeps the switch; a file that is there is read, and stays as it is.
  user().Clear();
  EXPECT_TRUE(user().ReadOnlyForPrintServer);
  // This compact text differs from the indented form that a save writes, so a rewrite would show
  // in the byte comparison.
  const QByteArray stored = R"({"version":2634,"selectedPrinter":"Zebra"})";
  WriteBytes(user().GetFileName(), stored);
  ASSERT_EQ(user().LoadFromFile(), "");
  EXPECT_EQ(user().SelectedPrinter, "Zebra");
  user().SelectedPrinter = "changed";
  EXPECT_EQ(user().SaveToFile(true), "");
  EXPECT_EQ(ReadBytes(user().GetFileName()), stored);

  user().ReadOnlyForPrintServer = false;
  ASSERT_EQ(user().SaveToFile(true), "");
  EXPECT_TRUE(ReadBytes(user().GetFileName()).contains("\"selectedPrinter\": \"changed\""));
}

}  // namespace
}  // namespace kp

/*
 * Checks how search parameters and grid settings are read from JSON, saved to files and read back.
 * Both report through an error string that is empty on success, and both derive their file name
 * from the user-settings folder in the application settings, which the fixture has to prepare
 * first. Search parameters also depend on the program version stored in the data and on the
 * current user. Files are compared as raw bytes, because the byte order mark and the closing line
 * break belong to the format.
 */
#include "SettingsTestSupport.h"

#include "foundation/Conversions.h"
#include "model/settings/GridSettings.h"
#include "model/settings/SearchParams.h"

namespace kp {
namespace {

class SearchParamsTest : public SettingsTest {};

TEST_F(SearchParamsTest, MatchTypesFollowTheFileVersion) {
  struct Case {
    const char* json;
    TSearchMatchType str;
    TSearchMatchType num;
    TSearchKind kind;
  };
  // The version in the data chooses the numbering. Text match type 0 means smtStarts at 2600 but
  // smtEq at 2650; number match type 7 lies outside the older range and leaves smtEq at 2600, but
  // means smtContains at 2650.
  const Case cases[] = {
      // Older files numbered the text match types apart and knew six number match types.
      {R"({"version":2600,"str_match_type":0,"num_match_type":7})", smtStarts, smtEq, skValue},
      {R"({"version":2600,"str_match_type":1,"num_match_type":5})", smtContains, smtInInterval,
       skValue},
      {R"({"version":2600,"str_match_type":2,"num_match_type":-1})", smtEq, smtEq, skValue},
      {R"({"version":2600,"str_match_type":3,"kind":2})", smtContains, smtEq, skNotEmpty},
      {R"({"version":2650,"str_match_type":0,"num_match_type":7})", smtEq, smtContains, skValue},
      {R"({"version":2650,"str_match_type":"9","num_match_type":3})", smtNotEmpty, smtGtEq,
       skValue},
      // Values outside the enumerations, and no integers, leave what was there.
      {R"({"version":2650,"str_match_type":10,"num_match_type":"x","kind":3})", smtContains, smtEq,
       skValue},
  };
  for (const Case& c : cases) {
    // A new object for each row, so a value that is ignored shows up as the default: smtContains
    // for text, smtEq for numbers and skValue for the kind.
    TSearchParams params;
    QString error;
    params.FromJSON(QString::fromLatin1(c.json), error);
    EXPECT_EQ(error, "") << c.json;
    EXPECT_EQ(params.SearchStrMatchType, c.str) << c.json;
    EXPECT_EQ(params.SearchNumMatchType, c.num) << c.json;
    EXPECT_EQ(params.SearchKind, c.kind) << c.json;
  }
}

TEST_F(SearchParamsTest, ValuesReadLenientlyAndDatesAsWholeDays) {
  TSearchParams params;
  params.ValStr = "left over";
  QString error;
  // Numbers accept a decimal comma, so "12,5" becomes 12.5, and "true" and "3" are converted from
  // text. An empty date and the text "abc" leave their values unset rather than causing an error.
  params.FromJSON(
      QStringLiteral(R"({"version":2634,"val_date1":"2026-03-14T17:45:10","val_date2":"",
      "val_number1":"12,5","val_number2":"abc","val_bool":"true","where":"3"})"),
      error);
  ASSERT_EQ(error, "");
  EXPECT_FALSE(params.ValStr.isValid());  // cleared before reading
  // Midnight of the same day is expected: the time 17:45:10 is cut off, not rounded up to the
  // 15th.
  EXPECT_EQ(params.ValDT1.toLongLong(),
            static_cast<qint64>(EncodeDateTime(QDate(2026, 3, 14), QTime(0, 0))));
  EXPECT_FALSE(params.ValDT2.isValid());
  EXPECT_DOUBLE_EQ(params.ValNum1.toDouble(), 12.5);
  EXPECT_FALSE(params.ValNum2.isValid());
  EXPECT_EQ(params.ValBool, QVariant(true));
  EXPECT_EQ(params.SearchWhere, QVariant(3));
}

TEST_F(SearchParamsTest, ReadingErrors) {
  TSearchParams params;
  QString error;
  params.ValNum1 = 4.0;
  // Without a version the match types could not be interpreted, so nothing is read. The earlier
  // ValNum1 is lost as well: a failed read does not preserve the old values.
  params.FromJSON(QStringLiteral(R"({"val_string":"abc"})"), error);
  EXPECT_EQ(error, "There is no program version in the data.");
  EXPECT_FALSE(params.ValStr.isValid());
  EXPECT_FALSE(params.ValNum1.isValid());

  params.FromJSON(QStringLiteral("{version"), error);
  EXPECT_EQ(error, "Error reading SearchParams: Error parsing JSON");
  // An array is valid JSON but no parameter object. Only the start of the message is fixed here.
  params.FromJSON(QStringLiteral("[1]"), error);
  EXPECT_TRUE(error.startsWith("Error reading SearchParams: ")) << error.toStdString();

  // A missing file is an error for search parameters, whereas grid settings accept it silently.
  params.LoadFromFile(DataPath("none.json"), error);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(params.IsLoadedFromFile);
}

TEST_F(SearchParamsTest, SavedPerUserAndReadBack) {
  // Relies on the settings holding at least one user. The pointer is borrowed; the list still owns
  // the user.
  TUser* user = settings->Users.Items.front().get();
  // With independent settings the Guid becomes part of the file name, so it has to be set before
  // GetFileName is asked: "4f1c" gives search_params_4f1c.json.
  user->Guid = QStringLiteral("4f1c");
  user->IndependentSettingsAndDataFiles = true;
  settings->Users.CurrentUser = user;
  TSearchParams& params = settings->SearchParamsNumeric;
  // The numeric parameters are a separate object with a default of their own, smtLt instead of
  // smtEq.
  EXPECT_EQ(params.SearchNumMatchType, smtLt);
  EXPECT_EQ(settings->SearchParams.SearchNumMatchType, smtEq);
  EXPECT_EQ(params.GetFileName(), DataPath("User settings/search_params_4f1c.json"));

  params.ValStr = QStringLiteral("Größe \"A\"");
  params.ValDT1 = static_cast<qint64>(EncodeDateTime(QDate(2026, 1, 31), QTime(0, 0)));
  params.ValNum2 = 7.25;
  params.SearchKind = skNotEmpty;
  params.SearchStrMatchType = smtStarts;
  QString error;
  // An empty name makes saving use the path from GetFileName, where the bytes are read below.
  params.SaveToFile({}, error);  // creates the user-settings folder
  ASSERT_EQ(error, "");

  const QByteArray bytes = ReadBytes(params.GetFileName());
  // Only the start and the end are compared, since the modification date changes with every run.
  // The version 2634 is the one the fixture sets.
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF{\"version\":2634,\"modifiedDate\":"));
  // Enumerations are stored as numbers of the newer numbering: 6 is smtStarts, 2 is smtLt and kind
  // 2 is skNotEmpty.
  EXPECT_TRUE(bytes.endsWith(",\"str_match_type\":6,\"num_match_type\":2,\"kind\":2}\r\n"));
  EXPECT_EQ(bytes.count("\r\n"), 1);
  EXPECT_FALSE(bytes.contains("val_number1"));  // unset values are left out

  TSearchParams reread;
  reread.LoadFromFile({}, error);
  ASSERT_EQ(error, "");
  EXPECT_TRUE(reread.IsLoadedFromFile);
  EXPECT_EQ(reread.ValStr, params.ValStr);
  EXPECT_EQ(reread.ValDT1, params.ValDT1);
  EXPECT_DOUBLE_EQ(reread.ValNum2.toDouble(), 7.25);
  EXPECT_FALSE(reread.ValNum1.isValid());
  EXPECT_EQ(reread.SearchStrMatchType, smtStarts);
  // A plain TSearchParams starts with smtEq, so smtLt can only have come from the file.
  EXPECT_EQ(reread.SearchNumMatchType, smtLt);
  EXPECT_EQ(reread.SearchKind, skNotEmpty);
}

class GridSettingsTest : public SettingsTest {
 protected:
  void SetUp() override {
    // The base has to run first: it sets the settings pointer and the folder locations used in the
    // next line.
    SettingsTest::SetUp();
    // Saving grid settings does not create the folder, so it must exist before a test saves.
    ASSERT_TRUE(QDir().mkpath(settings->Locations.Folders.UserSettings));
  }
};

TEST_F(GridSettingsTest, FileNamedAfterTheGrid) {
  EXPECT_EQ(TGridSettings("print_data").GetFileName(),
            DataPath("User settings/grid_settings__print_data.json"));
  // Slashes and backslashes become hyphens while dots stay, so a grid name cannot lead into
  // another folder: "..\x" ends up as "..-x".
  EXPECT_EQ(TGridSettings("A/B").GetFileName(), DataPath("User settings/grid_settings__A-B.json"));
  EXPECT_EQ(TGridSettings("..\\x").GetFileName(),
            DataPath("User settings/grid_settings__..-x.json"));
}

TEST_F(GridSettingsTest, SavedAndReadBack) {
  TGridSettings grid("print_data");
  grid.FrozenCols = 2;
  for (const auto& [name, width, visible] :
       {std::tuple{"SKU", 120, false}, std::tuple{"Preis", 80, true}}) {
    auto column = std::make_unique<TGridColumnProps>();
    column->Name = QString::fromUtf8(name);
    column->Width = width;
    column->Visible = visible;
    grid.Columns.Items.push_back(std::move(column));
  }
  QString error;
  grid.SaveToFile(error);
  ASSERT_EQ(error, "");
  // Grid settings carry neither version nor date, so the whole file can be compared.
  EXPECT_EQ(ReadBytes(grid.GetFileName()),
            "\xEF\xBB\xBF{\"columns\":[{\"name\":\"SKU\",\"width\":120,\"visible\":false},"
            "{\"name\":\"Preis\",\"width\":80,\"visible\":true}],\"frozenColumns\":2}\r\n");

  TGridSettings reread("print_data");
  reread.LoadFromFile(error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(reread.Columns.Items.size(), 2u);
  EXPECT_EQ(reread.FrozenCols, 2);
  // Columns are found by their whole name without regard to case; "Preis2" therefore does not find
  // "Preis".
  const TGridColumnProps* sku = reread.Columns.GetProp("sku");
  ASSERT_NE(sku, nullptr);
  EXPECT_EQ(sku->Width, 120);
  EXPECT_FALSE(sku->Visible);
  EXPECT_EQ(reread.Columns.GetProp("PREIS"), reread.Columns.Items[1].get());
  EXPECT_EQ(reread.Columns.GetProp("Preis2"), nullptr);
}

TEST_F(GridSettingsTest, MissingKeysKeepTheirDefaults) {
  TGridSettings grid("g");
  QString error;
  // An object without a name is kept as a column with an empty name, and the text "wide" is no
  // number, so the width stays at 100.
  grid.FromJSON(QStringLiteral(R"({"columns":[{"name":"Qty"},{"width":"wide"},7]})"), error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(grid.Columns.Items.size(), 2u);  // the entry that is no object is skipped
  EXPECT_EQ(grid.Columns.Items[0]->Width, 100);
  EXPECT_TRUE(grid.Columns.Items[0]->Visible);
  EXPECT_EQ(grid.Columns.Items[1]->Name, "");
  EXPECT_EQ(grid.Columns.Items[1]->Width, 100);
  EXPECT_EQ(grid.FrozenCols, 1);

  // The columns of the previous read are dropped even though this "columns" is not read. A
  // frozenColumns of 0 is a valid value and is not replaced by the default 1.
  grid.FromJSON(QStringLiteral(R"({"columns":{"name":"Qty"},"frozenColumns":0})"), error);
  ASSERT_EQ(error, "");
  EXPECT_TRUE(grid.Columns.Items.empty());  // a "columns" that is no array is not read
  EXPECT_EQ(grid.FrozenCols, 0);
}

TEST_F(GridSettingsTest, LoadAndSaveFailures) {
  // Errors while loading are logged only after the first run, so the flag must be off for the log
  // checks at the end.
  settings->UserSettings.FirstRun = false;
  ScopedLog log(DataPath("log.log"));
  TGridSettings grid("print_data");
  // 3 differs from the default 1, which shows that a missing file leaves the object untouched
  // instead of resetting it.
  grid.FrozenCols = 3;
  QString error;
  grid.LoadFromFile(error);  // no file yet: not an error
  EXPECT_EQ(error, "");
  EXPECT_EQ(grid.FrozenCols, 3);

  WriteBytes(grid.GetFileName(), "{\"columns\":[");
  grid.LoadFromFile(error);
  EXPECT_EQ(error, "Error reading GridSettings: Error parsing JSON");

  TGridSettings elsewhere("other");
  // The folder is changed after the object was built, and saving still follows it: the path is
  // worked out when saving, not in the constructor.
  settings->Locations.Folders.UserSettings = DataPath("no such folder");
  elsewhere.SaveToFile(error);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(DataPath("no such folder")));

  // Text stops the log writer before reading its file, so it is called once, after everything that
  // should be logged.
  const QString text = log.Text();
  EXPECT_TRUE(text.contains("INFO  Unable to load GridSettings: "));
  EXPECT_TRUE(
      text.contains("ERROR  Error to load GridSettings: Error reading GridSettings: Error parsing "
                    "JSON"));
  EXPECT_TRUE(text.contains("ERROR  Error to save GridSettings: "));
}

TEST_F(GridSettingsTest, UnreadableFileIsNotLoggedOnTheFirstRun) {
  settings->UserSettings.FirstRun = true;
  ScopedLog log(DataPath("log.log"));
  TGridSettings grid("print_data");
  WriteBytes(grid.GetFileName(), "no json");
  QString error;
  grid.LoadFromFile(error);
  // The first run silences only the log; the caller still gets the error.
  EXPECT_EQ(error, "Error reading GridSettings: Error parsing JSON");
  EXPECT_FALSE(log.Text().contains("Error to load GridSettings"));
}

}  // namespace
}  // namespace kp

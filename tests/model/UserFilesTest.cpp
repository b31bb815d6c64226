/*
 * Checks where user data is kept on disk and how it is found again: user file names, startup task
 * entries and the last logged-in name. The last test works on the settings object as a whole,
 * which holds the parsed arguments, the start request and the users that the argument-free calls
 * work on. Clear has to bring the start request and the users back to their starting state.
 */
#include "SettingsTestSupport.h"

#include "model/requests/StartRequest.h"
#include "model/users/Users.h"

namespace kp {
namespace {

class UserFilesTest : public SettingsTest {};

TEST_F(UserFilesTest, FileNamesAndStartupTaskLocations) {
  TUser user;
  // Characters that cannot stand in a file name turn into a dash, and a run of them into just one:
  // the colon and backslash of C:\x give C-x.
  EXPECT_EQ(user.GetFileName("A/B"), settings->Locations.Folders.Users + "/A-B.json");
  EXPECT_EQ(user.GetFileName("C:\\x"), settings->Locations.Folders.Users + "/C-x.json");
  user.Location = "/elsewhere/Night Shift.json";
  EXPECT_EQ(user.GetFileName(), settings->Locations.Folders.Users + "/Night Shift.json");
  EXPECT_EQ(settings->Users.GetAdministrator()->GetFileName(),
            settings->Locations.Folders.Users + "/Administrator.json");

  const QString task = settings->Locations.Folders.Labels + "/tasks/Morning.json";
  // A path inside the labels folder is stored in its short [Labels] form. Lookups ignore letter
  // case for that form, so the next call adds nothing.
  user.AddLocationToStartupTasks(task);
  EXPECT_EQ(user.StartupTasks, QStringList({"[Labels]/tasks/Morning.json"}));
  user.AddLocationToStartupTasks("[LABELS]/TASKS/morning.json");
  user.AddLocationToStartupTasks(task.toUpper());  // not in the labels folder: a new entry
  EXPECT_EQ(user.StartupTasks.size(), 2);
  EXPECT_TRUE(user.IsLocationInStartupTasks("[labels]/tasks/MORNING.json"));
  EXPECT_EQ(user.GetLocationIndexInStartupTasks(task.toUpper()), 1);
  user.RemoveLocationFromStartupTasks(task);
  EXPECT_EQ(user.StartupTasks, QStringList({task.toUpper()}));
  EXPECT_EQ(user.GetLocationIndexInStartupTasks(task), -1);
}

TEST_F(UserFilesTest, LastLoggedInUserFile) {
  TLastLoggedInUser& last = settings->Users.LastLoggedInUser;
  const QString fileName =
      settings->Locations.Folders.LocalUserSettings + "/last_logged_in_user.json";
  EXPECT_EQ(TLastLoggedInUser::GetFileName(), fileName);

  {  // a missing file is an error; on the first run it is not logged
    ScopedLog log(DataPath("first.log"));
    settings->UserSettings.FirstRun = true;
    EXPECT_FALSE(last.LoadFromFile().isEmpty());
    settings->UserSettings.FirstRun = false;
    EXPECT_FALSE(last.LoadFromFile().isEmpty());
    EXPECT_EQ(log.Text().count("Error to load LastLoggedInUser: "), 1);
  }

  last.Name = "Night Shift";
  ASSERT_EQ(last.SaveToFile(), "");
  // The file starts with the UTF-8 byte order mark and ends with a carriage return and line feed.
  EXPECT_EQ(ReadBytes(fileName), "\xEF\xBB\xBF{\"name\":\"Night Shift\"}\r\n");
  last.Clear();
  ASSERT_EQ(last.LoadFromFile(), "");
  EXPECT_EQ(last.Name, "Night Shift");

  // [1] is valid JSON but not an object, so it gives the same error as broken text.
  EXPECT_EQ(last.FromJSON(QStringLiteral("[1]")),
            "Error reading LastLoggedInUser: Error parsing JSON");
  EXPECT_EQ(last.FromJSON(QStringLiteral("{")),
            "Error reading LastLoggedInUser: Error parsing JSON");
  ASSERT_EQ(last.FromJSON(QStringLiteral("{\"other\": 1}")), "");
  EXPECT_EQ(last.Name, "Night Shift");  // no "name": kept
}

TEST_F(UserFilesTest, TheSettingsOwnTheCommandLineStartRequestAndUsers) {
  settings->ParsedArgs.ParseCommandLine({"print", "--apiServerPort", "5000", "-label", "Box"});
  // Set to true so that the print command has something to switch off.
  settings->IsMainMode = true;
  ASSERT_EQ(ApplyCommandLine(), "");
  EXPECT_EQ(settings->StartParams.LaunchMode, lmPrint);
  EXPECT_EQ(settings->StartParams.LabelName, "Box");
  EXPECT_FALSE(settings->IsMainMode);
  EXPECT_EQ(settings->GetAPIServerPort(), 5000u);

  WriteBytes(DataPath("request.json"), R"({"request": "/windows/designer"})");
  ASSERT_EQ(RunRequestFile(DataPath("request.json"), 65001), "");
  EXPECT_EQ(settings->StartParams.LaunchMode, lmDesigner);

  ASSERT_NE(settings->Users.CurrentUser, nullptr);
  EXPECT_EQ(settings->Users.CurrentUser, settings->Users.GetAdministrator());
  // The extra user and the name give Clear something to remove; one user is left.
  settings->Users.Items.push_back(std::make_unique<TUser>());
  settings->Users.LastLoggedInUser.Name = "x";
  settings->Clear();
  EXPECT_EQ(settings->Users.Items.size(), 1u);
  EXPECT_EQ(settings->Users.LastLoggedInUser.Name, "");
  EXPECT_EQ(settings->StartParams.LabelName, "");
}

}  // namespace
}  // namespace kp

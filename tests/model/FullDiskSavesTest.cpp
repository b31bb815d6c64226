// The program's own files on a full disk: the user settings, a user, the program settings and
// the global data each report the failure and keep the file they had.
#include "SettingsTestSupport.h"

#include "model/data/GlobalData.h"
#include "model/settings/DataLocations.h"
#include "model/settings/FolderMacros.h"
#include "model/users/User.h"
#include "support/FullDisk.h"

#include <functional>

namespace kp {
namespace {

class FullDiskSavesTest : public SettingsTest {};

TEST_F(FullDiskSavesTest, EachSaveSaysWhyAndKeepsItsFile) {
  test::TFullDisk disk(DataPath(QStringLiteral("disk")));
  // The failure has to come from a file system that is really full, so without the mount there is
  // nothing to test.
  if (!disk.IsMounted()) GTEST_SKIP() << disk.Reason().toStdString();
  // The data folder's own folders move onto the disk with it.
  TFolderLocations& folders = settings->Locations.Folders;
  // Emptied so that InitDefaultLocations derives them again from the new Data folder; a path left
  // over from the base set-up would keep its file off the small disk.
  for (QString* folder : {&folders.UserSettings, &folders.PrintData, &folders.Users})
    folder->clear();
  folders.Data = disk.Folder() + u'/';
  settings->InitDefaultLocations();
  TGlobalData data;
  data.SetValue(QStringLiteral("LastBatch"), QStringLiteral("B-1"), QStringLiteral("persistent"));
  TUser user;
  const QString userFile =
      IncludeTrailingDelimiter(ExpandFolderMacros(settings->Locations.Folders.Users)) +
      QStringLiteral("operator.json");
  struct Save {
    const char* what;
    std::function<QString()> save;
    QString file;
  };
  // The lambdas capture by reference, so the same rows serve twice: once with room on the disk,
  // and again with the changed values when it is full.
  const Save saves[] = {
      {"user settings", [&] { return settings->UserSettings.SaveToFile(true); },
       settings->UserSettings.GetFileName()},
      {"program settings", [&] { return settings->SaveToFile(true); }, settings->GetFileName()},
      {"global data", [&] { return data.SaveToFile(); },
       ExpandFolderMacros(TGlobalData::GetFileName())},
      {"user", [&] { return user.SaveToFile(userFile, satNone); }, userFile},
  };
  // before[i] belongs to saves[i]. These first saves must succeed and leave content, or the later
  // comparison could match two empty results and prove nothing.
  std::vector<QByteArray> before;
  for (const Save& s : saves) {
    ASSERT_EQ(s.save(), QString()) << s.what;
    before.push_back(ReadBytes(s.file));
    ASSERT_FALSE(before.back().isEmpty()) << s.what;
  }
  ASSERT_TRUE(disk.Fill());
  // Values change only after the disk is full. With LastBatch going from B-1 to B-2, for example,
  // a save that reached the file would show up as different bytes.
  settings->UserSettings.PrinterSelectMethod = 2;
  user.SetPassword(QStringLiteral("changed"));
  data.SetValue(QStringLiteral("LastBatch"), QStringLiteral("B-2"), QStringLiteral("persistent"));
  for (std::size_t i = 0; i < std::size(saves); ++i) {
    const QString error = saves[i].save();
    // Only the end of the message is compared; its last words are the system's own text for a full
    // device.
    EXPECT_TRUE(error.endsWith(QStringLiteral("could not be written: No space left on device.")))
        << saves[i].what << ": " << error.toStdString();
    // Equal bytes rule out a file that was truncated or half written before the error appeared.
    EXPECT_EQ(ReadBytes(saves[i].file), before[i]) << saves[i].what;
  }
}

}  // namespace
}  // namespace kp

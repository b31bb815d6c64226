/*
 * Checks how paths are shortened to folder macros and expanded back, how short names are resolved
 * to files, how label files are searched for and how predefined catalogues are copied. The
 * functions under test are free functions that take their folders from the settings, so each test
 * writes into settings->Locations.Folders before it calls them. The fixture's default folders
 * serve only text comparisons; tests that touch the disk first point the folders they use at the
 * test's own data directory.
 */
#include "SettingsTestSupport.h"

#include "model/settings/FolderMacros.h"

namespace kp {
namespace {

class FolderMacrosTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    TFolderLocations& f = settings->Locations.Folders;
    f.Labels = "/data/Labels/";  // typed by the user with a trailing delimiter
    f.Catalogs = "/data/Catalogs";
    // Users lies inside Catalogs on purpose: a path below it matches both folders, so the case
    // table can pin which macro wins.
    f.Users = "/data/Catalogs/Users";
    f.PrintData = "/data/Print data";
    // With no folder set for Counters, the [Counters] macro has nothing to stand for and must stay
    // as written.
    f.Counters.clear();
  }
};

TEST_F(FolderMacrosTest, CollapseAndExpandAgainstTheConfiguredFolders) {
  struct Case {
    const char* path;
    const char* collapsed;
  };
  const Case cases[] = {
      {" /data/Labels/Shop/price.ktpl ", "[Labels]/Shop/price.ktpl"},
      {"/data/Catalogs/Users/admin.json", "[Catalogs]/Users/admin.json"},  // Catalogs first
      {"/data/labels/x.ktpl", "/data/labels/x.ktpl"},  // letter case differs: kept
      {"/data/Print data/GlobalData.json", "[PrintData]/GlobalData.json"},
      {"/other/x.ktpl", "/other/x.ktpl"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CollapseFolderMacros(c.path), c.collapsed) << c.path;
    // Each row is also run backwards. Collapsing has dropped the outer spaces, so the expansion
    // can only equal the trimmed path.
    EXPECT_EQ(ExpandFolderMacros(c.collapsed), QString(c.path).trimmed()) << c.collapsed;
  }
  EXPECT_EQ(ExpandFolderMacros("[labels]/x.ktpl"), "[labels]/x.ktpl");  // macros are exact
  // Only a macro at the very start is replaced; [Users] further along is plain text.
  EXPECT_EQ(ExpandFolderMacros("[Labels]/a/[Users]/b"), "/data/Labels/a/[Users]/b");
  EXPECT_EQ(ExpandFolderMacros("[Nothing]/b"), "[Nothing]/b");
  EXPECT_EQ(ExpandFolderMacros("[Counters]/c.json"), "[Counters]/c.json");  // not configured
}

TEST_F(FolderMacrosTest, ShortLocationsResolveInTheirFolders) {
  TFolderLocations& f = settings->Locations.Folders;
  f.Labels = dir.path() + "/Labels";
  ASSERT_TRUE(QDir().mkpath(f.Labels + "/Sub"));
  WriteBytes(f.Labels + "/price.ktpl", "{}");
  WriteBytes(f.Labels + "/Sub/beside.ktpl", "{}");
  WriteBytes(DataPath("Catalogs/Stock layouts/a4.json"), "");

  // "price" has no extension, so .ktpl is added and the file is found in the Labels folder.
  EXPECT_EQ(ResolveTemplateLocation("price", kLocationLabelTemplate, "", true),
            f.Labels + "/price.ktpl");
  EXPECT_EQ(ResolveTemplateLocation("missing", kLocationLabelTemplate, "", false), "missing");
  // The third argument lends only its folder: x.ktpl does not exist, yet "beside" is found next to
  // it in Sub, a place where the Labels folder itself has no such file.
  EXPECT_EQ(
      ResolveTemplateLocation("beside", kLocationLabelTemplate, f.Labels + "/Sub/x.ktpl", true),
      f.Labels + "/Sub/beside.ktpl");
  EXPECT_EQ(ResolveTemplateLocation("[Labels]/price", kLocationLabelTemplate, "", true),
            f.Labels + "/price.ktpl");
  EXPECT_EQ(ResolveTemplateLocation("/no/such", kLocationLabelTemplate, "", true), "/no/such");
  // The task path gains .json although no such file exists, while the label path above comes back
  // bare.
  EXPECT_EQ(ResolveTemplateLocation("/no/such", kLocationTask, "", false), "/no/such.json");
  EXPECT_EQ(AddDefaultExtension("admin", kLocationUser), "admin.json");
  EXPECT_EQ(AddDefaultExtension("label.old", kLocationLabelTemplate), "label.old");
  EXPECT_EQ(GetDefaultFolderOfKind(6), "");
}

TEST_F(FolderMacrosTest, PathTests) {
  // A bare root is not enough: "C:\" and "/" fail, and one more character after them passes.
  // Drive, network and slash forms are all judged in the same run, by their text.
  EXPECT_FALSE(IsAbsoluteFilePath("C:\\"));
  EXPECT_TRUE(IsAbsoluteFilePath("C:\\a"));
  EXPECT_TRUE(IsAbsoluteFilePath("\\\\sv"));
  EXPECT_FALSE(IsAbsoluteFilePath("/"));
  EXPECT_TRUE(IsAbsoluteFilePath("/a"));
  EXPECT_FALSE(IsAbsoluteFilePath("a/b"));

  settings->Locations.Folders.Application = "/opt/kp/";
  // Without a second argument the base is the Application folder. A base that is given replaces
  // it, and "img/.." folds away; absolute paths and web addresses pass through unchanged.
  EXPECT_EQ(MakeAbsolutePath(" logo.png "), "/opt/kp/logo.png");
  EXPECT_EQ(MakeAbsolutePath("img/../logo.png", "/base/"), "/base/logo.png");
  EXPECT_EQ(MakeAbsolutePath("/abs/logo.png", "/base"), "/abs/logo.png");
  EXPECT_EQ(MakeAbsolutePath("https://x.test/a.png"), "https://x.test/a.png");
  EXPECT_EQ(GetFileModifiedTime(DataPath("none")), 0);
}

TEST_F(FolderMacrosTest, FindFilesListsLabelFormsDepthFirst) {
  const QString root = DataPath("labels");
  ASSERT_TRUE(QDir().mkpath(root + "/a/b"));
  for (const char* name :
       {"one.ktpl", "CAPS.KTPL", "old.ktpj", "a/two.ktpl", "a/b/three.ktoz", "a/notes.txt"})
    WriteBytes(root + "/" + name, "");
  ASSERT_TRUE(QFile::link(root, root + "/a/loop"));  // a link back up is not followed

  QStringList files;
  // With both flags false the result is bare names of .ktpl files; with both true it is full
  // paths, and .ktpj and .ktoz count too. Subfolders are walked either way, and CAPS.KTPL is in
  // neither list because the extension is compared with its case.
  FindFiles(files, root, false, false);
  files.sort();
  EXPECT_EQ(files, QStringList({"one.ktpl", "two.ktpl"}));
  // The list still holds the two names from the first call; they are absent from the result, so
  // FindFiles starts by emptying it.
  FindFiles(files, root, true, true);
  files.sort();
  EXPECT_EQ(files, QStringList({root + "/a/b/three.ktoz", root + "/a/two.ktpl", root + "/old.ktpj",
                                root + "/one.ktpl"}));
  // Here case is ignored and subfolders are left out: one.ktpl and CAPS.KTPL match, a/two.ktpl
  // does not.
  EXPECT_EQ(GetFilesByMask(root, "*.KTPL").size(), 2);
}

TEST_F(FolderMacrosTest, PredefinedCatalogsAreCopiedIntoTheCatalogueFolder) {
  TFolderLocations& f = settings->Locations.Folders;
  f.CommonResources = DataPath("res/common/");
  f.EnglishResources = DataPath("res/en/");
  f.LocalizedResources = f.EnglishResources;
  f.Catalogs = DataPath("Catalogs");
  ASSERT_TRUE(QDir().mkpath(f.CommonResources + "Predefined catalogs/Stock layouts/Avery"));
  WriteBytes(f.CommonResources + "Predefined catalogs/Stock layouts/a4.json", "{}");
  WriteBytes(f.CommonResources + "Predefined catalogs/Stock layouts/Avery/l7160.json", "{}");
  // Left without files, to show that an empty catalogue folder is still created at the target.
  ASSERT_TRUE(QDir().mkpath(f.CommonResources + "Predefined catalogs/Tasks"));

  EXPECT_EQ(CopyPredefinedCatalogs("Stock layouts"), "");
  EXPECT_TRUE(QFileInfo::exists(f.Catalogs + "/Stock layouts/Avery/l7160.json"));
  // No name means every catalogue. Stock layouts is already in place from the call above, and that
  // does not count as an error.
  EXPECT_EQ(CopyPredefinedCatalogs(), "");
  EXPECT_TRUE(QFileInfo(f.Catalogs + "/Tasks").isDir());
  EXPECT_FALSE(CopyPredefinedCatalogs("Nothing").isEmpty());
}

}  // namespace
}  // namespace kp

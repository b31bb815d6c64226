/*
 * Tests that the labels folder and its subfolders are searched for label files, which are listed
 * as a name, a tab and the path. SetUp sets the folder without creating it, so the test can begin
 * with a missing one.
 */
#include "LabelFileTestSupport.h"

#include "model/settings/AppSettings.h"
#include "template/TemplateFolder.h"

#include <QDir>

namespace kp {
namespace {

class TemplateFolderTest : public LabelFileTest {
 protected:
  void SetUp() override {
    LabelFileTest::SetUp();
    objects.Settings().Locations.Folders.Labels = TempPath("Labels");
  }
  void SaveLabel(const QString& relativePath) {
    const QString path = TempPath("Labels/" + relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    TLabelTemplate label;
    // A failed assertion leaves just this helper, and the test itself goes on.
    ASSERT_EQ(label.SaveToLocation(path), "");
  }
};

TEST_F(TemplateFolderTest, ListsTheLabelsOfTheLabelsFolder) {
  QStringList lines{"stale"};
  ListLabelTemplates(lines);  // no labels folder: nothing happens
  EXPECT_EQ(lines, QStringList({"stale"}));

  QDir().mkpath(TempPath("Labels"));
  // The folder exists now, so the stale line is cleared although there is nothing to list.
  ListLabelTemplates(lines);
  EXPECT_TRUE(lines.isEmpty());

  SaveLabel("Box.ktpl");
  SaveLabel("Shelf/Price.ktpl");
  SaveLabel("Upper.KTPL");  // extensions compare case-sensitively
  WriteBytes(TempPath("Labels/Broken.ktpl"), "not a label");
  WriteBytes(TempPath("Labels/notes.txt"), "x");
  ListLabelTemplates(lines);
  lines.sort();
  EXPECT_EQ(lines, QStringList({"Box\t" + TempPath("Labels/Box.ktpl"),
                                "Broken\t" + TempPath("Labels/Broken.ktpl"),
                                "Price\t" + TempPath("Labels/Shelf/Price.ktpl")}));

  TLabelTemplateList templates;
  LoadLabelTemplatesFromFolder(templates, TempPath("Labels"));
  ASSERT_EQ(templates.size(), 3u);
  // Listing goes by the file name, so the broken file gets an entry too, marked as missing.
  for (const auto& t : templates) EXPECT_EQ(t->IsLabelMissing(), t->Name() == "Broken");
}

}  // namespace
}  // namespace kp

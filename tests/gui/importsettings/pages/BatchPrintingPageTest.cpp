// The batch printing page and the start-up task it creates.
#include "gui/importsettings/pages/BatchPrintTask.h"
#include "gui/importsettings/pages/BatchPrintingPage.h"
#include "pages/PagesFixture.h"

#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/Task.h"
#include "template/LabelTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

namespace kp {
namespace {

// Drives the batch printing page through its widgets and reads the outcome from the import
// settings JSON, the task file on disk and the current user. Each test adds a data source to the
// fixture's settings, builds a page over the shared state and calls LoadControls before touching a
// widget. The task tests go on to load the written file back, so they cover the file's content as
// well as its name. SetUp points the task and user folders into a temporary directory and makes
// the administrator the current user, whose start-up list receives the task.
class BatchPrintingPageTest : public test::PagesFixture {
 protected:
  void SetUp() override {
    PagesFixture::SetUp();
    TFolderLocations& folders = AppSettings()->Locations.Folders;
    // The trailing slash is needed because file names are appended to this string directly: Tasks
    // + "Batch printing_Shelf labels.json".
    folders.Tasks = folder.filePath(QStringLiteral("Tasks")) + u'/';
    folders.Users = folder.filePath(QStringLiteral("Users")) + u'/';
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // folders.
    ASSERT_TRUE(QDir().mkpath(folders.Tasks));
    ASSERT_TRUE(QDir().mkpath(folders.Users));
    AppSettings()->Users.CurrentUser = AppSettings()->Users.GetAdministrator();
  }
  QTemporaryDir folder;
};

TEST_F(BatchPrintingPageTest, ASourceThatReadsNoFileShowsOnlyTheWarning) {
  TImportDataSource& source = AddSource(Kinds().edtJSON, true);
  TBatchPrintingPage page(state);
  page.LoadControls();
  // isVisible is false for every child of a hidden window, so the page must be shown before
  // visibility is checked.
  page.show();
  EXPECT_TRUE(page.lblBatchPrintingWarn->isVisible());
  EXPECT_EQ(page.lblBatchPrintingWarn->text(),
            QStringLiteral("Batch printing is only available if the data source is a file."));
  EXPECT_FALSE(page.panMain->isVisible());
  Picture(page, QStringLiteral("ImportSettings_BatchPrinting_NotAFile"));

  // The source belongs to the settings the page works on, but the page notices the change only at
  // the next LoadControls.
  source.IsInline = false;
  page.LoadControls();
  EXPECT_FALSE(page.lblBatchPrintingWarn->isVisible());
  EXPECT_TRUE(page.panMain->isVisible());
  EXPECT_TRUE(page.panCurrentFile->isVisible());
  EXPECT_FALSE(page.panFolder->isVisible());
  // Index 1 is folder tracking. The panels swap on the selection itself, without another
  // LoadControls.
  page.cbBatchPrinting_TrackingType->setCurrentIndex(1);
  EXPECT_FALSE(page.panCurrentFile->isVisible());
  EXPECT_TRUE(page.panFolder->isVisible());
  Picture(page, QStringLiteral("ImportSettings_BatchPrinting_Folder"));
}

TEST_F(BatchPrintingPageTest, StoresTheSettingsAndLoadsThemBack) {
  AddSource(Kinds().edtCSV);
  TBatchPrintingPage page(state);
  page.LoadControls();
  // Nothing was stored for this source, so these are the defaults: 1000 and a confirmation dialog.
  EXPECT_EQ(page.sedBatchPrinting_pollingInterval->value(), 1000);
  EXPECT_TRUE(page.chbShowBatchPrintBatchPrinting_ConfirmationDialog->isChecked());
  page.cbBatchPrinting_TrackingType->setCurrentIndex(1);
  page.cbBatchPrinting_CurrentFile_ChangeDetectionType->setCurrentIndex(1);
  page.cbBatchPrinting_Folder_FileActionAfterPrinting->setCurrentIndex(1);
  dialogs->ChosenFile = QStringLiteral("/srv/batch");
  // The typed path ends in a file mask. The button cuts it off for the dialog's start, so
  // "/srv/old/a*.csv" opens at "/srv/old", and the chosen folder then replaces the whole text.
  QTest::keyClicks(page.edBatchPrinting_Folder_FolderPath, QStringLiteral("/srv/old/a*.csv"));
  QTest::mouseClick(page.btnFileTrigger_pathAsDirectory, Qt::LeftButton);
  EXPECT_EQ(dialogs->FolderDialogStart, QStringLiteral("/srv/old"));
  page.sedBatchPrinting_pollingInterval->setValue(2500);
  page.chbShowBatchPrintBatchPrinting_ConfirmationDialog->setChecked(false);
  page.StoreControls();
  // Taken only after StoreControls, which carries the widget values into the settings.
  const Json batch = SourceJson()["batchPrintingSettings"];
  EXPECT_EQ(Text(batch["trackingType"]), QStringLiteral("folder"));
  EXPECT_EQ(Text(batch["changeDetectionType"]), QStringLiteral("bySize"));
  EXPECT_EQ(Text(batch["fileActionAfterPrinting"]), QStringLiteral("changeName"));
  EXPECT_EQ(Text(batch["folderPath"]), QStringLiteral("/srv/batch"));
  EXPECT_EQ(batch["pollingInterval"].get<int>(), 2500);
  EXPECT_FALSE(batch["showBatchPrintConfirmationDialog"].get<bool>());

  // A second page over the reloaded settings shows that the stored names, such as "folder", map
  // back to the same combo index.
  TBatchPrintingPage reloaded(Reloaded());
  reloaded.LoadControls();
  EXPECT_EQ(reloaded.cbBatchPrinting_TrackingType->currentIndex(), 1);
  EXPECT_EQ(reloaded.edBatchPrinting_Folder_FolderPath->text(), QStringLiteral("/srv/batch"));
  EXPECT_EQ(reloaded.sedBatchPrinting_pollingInterval->value(), 2500);
}

TEST_F(BatchPrintingPageTest, TheStartupTaskOfALabelIsWrittenOnceInTheUsersList) {
  TLabelTemplate label;
  label.SetLocation(folder.filePath(QStringLiteral("Shelf labels.ktpl")));
  settings = std::make_unique<TImportSettings>(&label);
  // The assignment above destroyed the fixture's former settings, so the state's raw pointer must
  // be renewed before a page uses it.
  state.ImportSettings = settings.get();
  AddSource(Kinds().edtCSV);
  TBatchPrintingPage page(state);
  page.LoadControls();
  page.show();
  QTest::mouseClick(page.btnCreateTaskForBatchPrint, Qt::LeftButton);
  // The second click writes the same file again and shows its message again, hence two texts but a
  // single start-up entry.
  QTest::mouseClick(page.btnCreateTaskForBatchPrint, Qt::LeftButton);
  // The task is named after the label file without its extension: "Shelf labels.ktpl" gives "Batch
  // printing_Shelf labels.json".
  const QString taskFile =
      AppSettings()->Locations.Folders.Tasks + QStringLiteral("Batch printing_Shelf labels.json");
  ASSERT_EQ(dialogs->Texts.size(), 2);
  EXPECT_EQ(dialogs->Texts.last(),
            QStringLiteral("Startup task \"%1\" created. Batch printing will run automatically "
                           "when the program starts.")
                .arg(CollapseFolderMacros(taskFile)));
  TTask task;
  // LoadFromFile returns an error text; an empty one means success.
  ASSERT_EQ(task.LoadFromFile(taskFile), QString());
  EXPECT_EQ(task.GetTaskType(), AllTaskTypesMain()->ttBatchPrint);
  // 0 marks a label as the source of the settings; an import settings file gives 1 in the next
  // test.
  EXPECT_EQ(task.BatchPrintSettingsSourceType, 0);
  EXPECT_EQ(task.BatchPrintSettingsSourceLocation, CollapseFolderMacros(label.Location()));
  EXPECT_EQ(task.ActionAtEnd, 1);
  const TUser& user = *AppSettings()->Users.CurrentUser;
  EXPECT_EQ(user.StartupTasks, QStringList{CollapseFolderMacros(taskFile)});
  // The user is saved to its own file too, so the start-up entry does not exist in memory alone.
  EXPECT_TRUE(QFileInfo::exists(user.GetFileName()));
}

TEST_F(BatchPrintingPageTest, TheStartupTaskOfASharedItemNamesTheSettingsFile) {
  // These settings have no label, so their own file gives both the task's name and its source
  // location.
  settings->Location = folder.filePath(QStringLiteral("Stock/Goods in.json"));
  AddSource(Kinds().edtCSV);
  const TBatchPrintTaskResult result = CreateBatchPrintTask(*settings);
  ASSERT_EQ(result.error, QString());
  EXPECT_EQ(result.location, AppSettings()->Locations.Folders.Tasks +
                                 QStringLiteral("Batch printing_Goods in.json"));
  TTask task;
  ASSERT_EQ(task.LoadFromFile(result.location), QString());
  EXPECT_EQ(task.BatchPrintSettingsSourceType, 1);
  EXPECT_EQ(task.BatchPrintSettingsSourceLocation, settings->Location);

  // A task that cannot be written reports the save's error and adds no start-up task.
  AppSettings()->Locations.Folders.Tasks = folder.filePath(QStringLiteral("missing/none")) + u'/';
  // A plain file named "missing" stands where a folder would be needed, so "missing/none/" cannot
  // be created and the save must fail.
  QFile blocker(folder.filePath(QStringLiteral("missing")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const TBatchPrintTaskResult failed = CreateBatchPrintTask(*settings);
  EXPECT_NE(failed.error, QString());
  // The one entry comes from the successful call above; the failed call added none.
  EXPECT_EQ(AppSettings()->Users.CurrentUser->StartupTasks.size(), 1);
}

}  // namespace
}  // namespace kp

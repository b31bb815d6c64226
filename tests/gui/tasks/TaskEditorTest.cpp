// The task editor against the task files it writes: a new task with its kind's settings and
// the logged-on user's start-up mark, renaming, the checks of Save, the restore of a saved
// version, the command line it copies, and the refusal without the right to change data.
#include "gui/tasks/frmTask.h"

#include "EditorFixture.h"

#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "support/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace kp {

namespace {

class TaskEditorTest : public test::EditorTest {
 protected:
  void SetUp() override {
    // The base class comes first, since the settings and the folder used below are its members.
    EditorTest::SetUp();
    objects.TaskTypes();
    TFolderLocations& f = settings->Locations.Folders;
    f.Tasks = dir.path() + QStringLiteral("/Catalogs/Tasks/");
    f.History = dir.path() + QStringLiteral("/History/");
    // Only the task folder is created here; the history folder is left to the first save.
    ASSERT_TRUE(QDir().mkpath(f.Tasks));
    tasks = f.Tasks;
  }

  // Loads into a fresh object, so the tests compare what is on disk and not what the window still
  // holds. A failed load is reported with the file name, but the item is returned all the same and
  // the test goes on.
  static std::unique_ptr<TTask> Read(const QString& file) {
    auto item = std::make_unique<TTask>();
    EXPECT_EQ(item->LoadFromFile(file), QString()) << file.toStdString();
    return item;
  }

  // A folder that does not exist yet lists no files, so the count is 0 before the first save.
  int HistoryCopies() const {
    return int(QDir(settings->Locations.Folders.History + QStringLiteral("Tasks"))
                   .entryList(QDir::Files)
                   .size());
  }

  QString tasks;
};

TEST_F(TaskEditorTest, ANewTaskIsSavedWithItsKindAndStartupMark) {
  // A folder as location starts a new task, while the path of a file opens that task, as the
  // renaming test does.
  TfrmTask window(tasks);
  ASSERT_EQ(window.Load(), QString());
  window.edName->setText(QStringLiteral("Nightly labels"));
  window.cboxTaskType->setCurrentIndex(1);  // batch printing
  EXPECT_EQ(window.typePanels->currentIndex(), 1);
  window.cbBatchPrintSettingsSourxeType->setCurrentIndex(1);
  // The blanks at both ends must be gone after saving, and the folder is stored as a macro where
  // one fits. The expected value is therefore the collapsed form of the same path without the
  // blanks.
  window.edBatchPrintSettingSourceLocation->setText(u"  " + tasks + QStringLiteral("../x.json "));
  window.cboxActionAtEnd->setCurrentIndex(1);
  window.memoDescription->setPlainText(QStringLiteral("  every night \n"));
  window.chbRunAtStartup->setChecked(true);
  window.show();
  test::SaveScreenshot(window, QStringLiteral("task-editor-batch"));

  ASSERT_EQ(window.SaveTask(), QString());
  const QString file = tasks + QStringLiteral("Nightly labels.json");
  // Saving turns the window's location from the folder into the new file, so a later save goes to
  // the same task.
  EXPECT_EQ(window.Location(), file);
  const auto saved = Read(file);
  EXPECT_EQ(saved->GetTaskType(), AllTaskTypesMain()->ttBatchPrint);
  EXPECT_EQ(saved->BatchPrintSettingsSourceType, 1);
  EXPECT_EQ(saved->BatchPrintSettingsSourceLocation,
            CollapseFolderMacros(tasks + QStringLiteral("../x.json")));
  EXPECT_EQ(saved->ActionAtEnd, 1);
  EXPECT_EQ(saved->Description, QStringLiteral("every night"));
  // The task file, not the folder, starts with the program; the user's file says so.
  EXPECT_TRUE(user->IsLocationInStartupTasks(file));
  EXPECT_EQ(user->StartupTasks.size(), 1);
  // The user is read back into a second object to show that the mark was written to the user's
  // file and not just set in memory.
  TUser stored;
  ASSERT_EQ(stored.LoadFromFile(user->GetFileName()), QString());
  EXPECT_TRUE(stored.IsLocationInStartupTasks(file));
  EXPECT_EQ(HistoryCopies(), 1);

  // A form task keeps its labels joined.
  TfrmTask form(tasks);
  ASSERT_EQ(form.Load(), QString());
  form.edName->setText(QStringLiteral("Counter"));
  form.cboxTaskType->setCurrentIndex(2);
  // One label per line in the window becomes one string with a bar between the entries. The empty
  // line is dropped, so two bars never meet.
  form.memoFormLabelLocation->setPlainText(QStringLiteral("%Labels%a.ktpl\n\n%Labels%b.ktpl"));
  form.show();
  test::SaveScreenshot(form, QStringLiteral("task-editor-form"));
  ASSERT_EQ(form.SaveTask(), QString());
  EXPECT_EQ(Read(tasks + QStringLiteral("Counter.json"))->OpenFormLabelLocations,
            QStringLiteral("%Labels%a.ktpl|%Labels%b.ktpl"));
}

TEST_F(TaskEditorTest, RenamingMovesTheFileAndItsStartupMark) {
  TTask task;
  task.SetTaskType(AllTaskTypesMain()->ttScript);
  const QString first = tasks + QStringLiteral("Old.json");
  // The task and its mark are made without the window, so that it has an existing task to open.
  ASSERT_EQ(task.SaveToFile(first, satNone), QString());
  user->AddLocationToStartupTasks(first);

  TfrmTask window(first);
  ASSERT_EQ(window.Load(), QString());
  EXPECT_TRUE(window.chbRunAtStartup->isChecked());
  EXPECT_EQ(window.edName->text(), QStringLiteral("Old"));
  window.edName->setText(QStringLiteral("New"));
  // A changed name makes this save a rename: the old file goes, the new one appears, and the
  // start-up mark moves along. A mark left on Old.json would point to a file that is gone.
  ASSERT_EQ(window.SaveTask(), QString());
  const QString renamed = tasks + QStringLiteral("New.json");
  EXPECT_FALSE(QFile::exists(first));
  EXPECT_TRUE(QFile::exists(renamed));
  EXPECT_FALSE(user->IsLocationInStartupTasks(first));
  EXPECT_TRUE(user->IsLocationInStartupTasks(renamed));

  // Unchecked: the mark goes.
  window.chbRunAtStartup->setChecked(false);
  ASSERT_EQ(window.SaveTask(), QString());
  EXPECT_TRUE(user->StartupTasks.isEmpty());
}

TEST_F(TaskEditorTest, SaveRefusesANameItCannotStore) {
  TfrmTask window(tasks);
  ASSERT_EQ(window.Load(), QString());
  window.edName->setText(QStringLiteral("  "));
  // The name is judged without its blanks, so two spaces count as empty.
  EXPECT_EQ(window.SaveTask(), QStringLiteral("Task name must not be empty."));
  window.edName->setText(QStringLiteral("a/b"));
  // A slash cannot be part of a file name. Save puts a dash in its place in the edit field and
  // stops with the cancel result, so the user sees "a-b" before anything is stored under it.
  EXPECT_EQ(window.SaveTask(), kOperationCanceledByUser);
  EXPECT_EQ(window.edName->text(), QStringLiteral("a-b"));
  EXPECT_TRUE(QDir(tasks).entryList(QDir::Files).isEmpty());
}

TEST_F(TaskEditorTest, ASavedVersionComesBackFromTheHistory) {
  TfrmTask window(tasks);
  ASSERT_EQ(window.Load(), QString());
  window.edName->setText(QStringLiteral("Versions"));
  window.memoDescription->setPlainText(QStringLiteral("one"));
  ASSERT_EQ(window.SaveTask(), QString());
  window.memoDescription->setPlainText(QStringLiteral("two"));
  ASSERT_EQ(window.SaveTask(), QString());
  const QString file = window.Location();

  // The newest first: the copy made before the list, "two", then "one".
  ui->Selects = {2};
  window.RestoreFromHistory();
  // Index 2 counts from zero in the list with the newest first: 0 is the copy just made, 1 is
  // "two" and 2 is "one".
  EXPECT_EQ(window.memoDescription->toPlainText(), QStringLiteral("one"));
  EXPECT_EQ(window.edName->text(), QStringLiteral("Versions"));
  // The restored task keeps the location of the live file, not that of the history copy, so the
  // next save writes to the task itself.
  EXPECT_EQ(window.Task().Location, file);
  // Two saves left two copies, and the restore added one of the current state before it listed
  // them.
  EXPECT_EQ(HistoryCopies(), 3);
  // Nothing is written before Save.
  EXPECT_EQ(Read(file)->Description, QStringLiteral("two"));

  window.CopyAsCommandLineArguments();
  // The path is quoted because task names may contain blanks.
  EXPECT_EQ(ui->Clipboard, QStringLiteral(" runTask --task \"") + file + u'"');
}

TEST_F(TaskEditorTest, EditingTasksNeedsTheRightToChangeData) {
  // The user keeps other rights, so the refusal can come only from the missing right to change
  // data.
  user->Roles = RoleBit(urPrint) | RoleBit(urCLIandAPI);
  QString location = tasks;
  // The refusal comes back as an empty result and not as an error text, and the location stays as
  // it was.
  EXPECT_EQ(TfrmTask::Execute(location, nullptr), QString());
  EXPECT_EQ(location, tasks);
  ExpectRefused(user);
}

}  // namespace

}  // namespace kp

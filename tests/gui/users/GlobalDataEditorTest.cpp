// The global data editor against the global data and its file: persistent values written to
// the file, session values only in the program, deleted rows, blank names, and the right it
// needs.
#include "gui/users/frmGlobalDataEditor.h"

#include "EditorFixture.h"

#include "model/data/AllFieldsMain.h"
#include "model/data/GlobalData.h"
#include "support/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace kp {

namespace {

// Drives the global data editor through its tables and buttons and compares the result with the
// data object and the file. SetUp fills two persistent values and one session value, each test
// opens a window on that data, and edits reach the data when OK is clicked. FileText then shows
// what was written to disk, which tells persistent values from session ones.
class GlobalDataEditorTest : public test::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    objects.Fields();
    settings->Locations.Folders.PrintData = dir.path() + QStringLiteral("/Print data/");
    ASSERT_TRUE(QDir().mkpath(settings->Locations.Folders.PrintData));
    objects.ScriptGlobalData(&data);
    data.SetValue(QStringLiteral("persistent.Batch"), QStringLiteral("B-17"),
                  TGlobalData::kPersistent);
    data.SetValue(QStringLiteral("persistent.Line"), QStringLiteral("3"), TGlobalData::kPersistent);
    data.SetValue(QStringLiteral("session.Operator"), QStringLiteral("Ann"), TGlobalData::kSession);
  }

  // Column 0 holds the name and column 1 the value. The row must already have its items, so for a
  // new row btnAddClick comes first.
  static void SetRow(QTableWidget* list, int row, const QString& name, const QString& value) {
    list->item(row, 0)->setText(name);
    list->item(row, 1)->setText(value);
  }

  // A file that cannot be opened reads as an empty string.
  QString FileText() const {
    QFile file(TGlobalData::GetFileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  TGlobalData data;
};

TEST_F(GlobalDataEditorTest, OkWritesPersistentValuesToTheFileAndSessionValuesToTheProgram) {
  TfrmGlobalDataEditor window(data);
  ASSERT_EQ(window.sgPersistent->rowCount(), 2);
  EXPECT_EQ(window.sgPersistent->item(0, 0)->text(), QStringLiteral("Batch"));
  EXPECT_EQ(window.sgSession->item(0, 1)->text(), QStringLiteral("Ann"));
  window.show();
  test::SaveScreenshot(window, QStringLiteral("global-data-editor"));

  // Line goes, then comes back with a new value; a new field; a blank name is left out.
  window.sgPersistent->setCurrentCell(1, 0);
  // The answer is queued before the click because btnDeleteClick asks for confirmation while it
  // runs.
  ui->Answers = {mrOk};
  window.btnDeleteClick();
  EXPECT_EQ(ui->Texts.last(), QStringLiteral("Field \"Line\" will be deleted."));
  window.btnAddClick();
  // After the deletion only Batch is left in row 0, so the added row is row 1; the next two
  // additions become rows 2 and 3.
  SetRow(window.sgPersistent, 1, QStringLiteral("Line"), QStringLiteral("4"));
  window.btnAddClick();
  SetRow(window.sgPersistent, 2, QStringLiteral("Shift"), QStringLiteral("night"));
  window.btnAddClick();
  SetRow(window.sgPersistent, 3, QStringLiteral("  "), QStringLiteral("lost"));
  window.pcMain->setCurrentIndex(1);
  SetRow(window.sgSession, 0, QStringLiteral("Operator"), QStringLiteral("Bob"));
  window.btnOKClick();

  EXPECT_EQ(data.GetValue(QStringLiteral("persistent.Line"), TGlobalData::kPersistent),
            QStringLiteral("4"));
  EXPECT_EQ(data.GetValue(QStringLiteral("persistent.Shift"), TGlobalData::kPersistent),
            QStringLiteral("night"));
  // A new persistent value must also be reachable as a field under its full name, prefix included.
  EXPECT_NE(AllFieldsMain()->GetFieldByTemplateVarName(QStringLiteral("persistent.Shift")),
            nullptr);
  // Batch, Line and Shift; the row named with two spaces is not counted.
  EXPECT_EQ(data.Persistent.ValuesCount(), 3);
  EXPECT_EQ(data.GetValue(QStringLiteral("session.Operator"), TGlobalData::kSession),
            QStringLiteral("Bob"));
  const QString file = FileText();
  EXPECT_TRUE(file.contains(QLatin1String("night"))) << file.toStdString();
  EXPECT_FALSE(file.contains(QLatin1String("Bob"))) << file.toStdString();
}

TEST_F(GlobalDataEditorTest, ADeletedRowLeavesTheDataOnlyAfterOk) {
  {
    // The inner block ends this window before the next one opens, so the second window loads its
    // rows from the data, which must still hold Batch.
    TfrmGlobalDataEditor window(data);
    window.sgPersistent->setCurrentCell(0, 0);
    ui->Answers = {mrOk};
    window.btnDeleteClick();
    // Closing without OK drops the deletion even though its question was answered with OK.
    window.reject();
  }
  EXPECT_EQ(data.GetValue(QStringLiteral("persistent.Batch"), TGlobalData::kPersistent),
            QStringLiteral("B-17"));
  TfrmGlobalDataEditor window(data);
  window.sgPersistent->setCurrentCell(0, 0);
  ui->Answers = {mrOk};
  window.btnDeleteClick();
  window.btnOKClick();
  // A removed value comes back as an invalid variant, not as an empty text.
  EXPECT_FALSE(
      data.GetValue(QStringLiteral("persistent.Batch"), TGlobalData::kPersistent).isValid());
  EXPECT_FALSE(FileText().contains(QLatin1String("B-17")));
}

TEST_F(GlobalDataEditorTest, EditingNeedsTheRightToChangeData) {
  // The printing role alone does not allow editing, so Execute returns mrCancel and leaves the
  // refusal as the last message.
  user->Roles = RoleBit(urPrint);
  EXPECT_EQ(TfrmGlobalDataEditor::Execute(0), mrCancel);
  ExpectRefused(user);
}

}  // namespace

}  // namespace kp

// The batch printing window: what Execute answers without a window, a declined confirmation
// that stops, a batch printing task that starts at once and prints, a failing print that keeps
// its file and says why, and several labels in one window with the settings button.
#include "BatchPrintingTestFixture.h"

#include "gui/batch/BatchPrintingWindows.h"
#include "gui/batch/frmBatchPrinting.h"
#include "support/Screenshot.h"

#include "foundation/LangConst.h"
#include "model/settings/Task.h"
#include "model/settings/TaskTypes.h"
#include "scripthost/TaskRunner.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace kp::test {
namespace {

class BatchPrintingWindowTest : public BatchPrintingTest {
 protected:
  void TearDown() override { InstallTaskWindows({}); }
  static QString Log(TfrmBatchPrinting& window) { return window.memoLog->toPlainText(); }
};

TEST_F(BatchPrintingWindowTest, ExecuteAnswersWithoutAWindowWhenNothingCanBeWatched) {
  const QString missing = dir.path() + QStringLiteral("/missing.csv");
  std::unique_ptr<TVisualLabel> noSource = NewLabel(QStringLiteral("Plain"));
  std::unique_ptr<TVisualLabel> missingFile =
      BatchLabel(QStringLiteral("Missing"), missing, {0, 0, 0, 300, false, {}});
  std::unique_ptr<TVisualLabel> noFolder =
      BatchLabel(QStringLiteral("NoFolder"), missing, {1, 0, 0, 300, false, QStringLiteral("  ")});
  struct Case {
    const char* what;
    std::vector<TVisualLabel*> labels;
    QString error;
  };
  const Case cases[] = {
      {"no data source", {noSource.get()}, LangConst("cBatchPrinting05")},
      {"the watched file does not exist",
       {missingFile.get()},
       FormatLangConst(QStringLiteral("cBatchPrinting07"), {missing})},
      // The last candidate's validation text.
      {"no folder after the missing file",
       {missingFile.get(), noFolder.get()},
       FormatLangConst(QStringLiteral("cBatchPrinting08"), {QString()})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TResult result;
    TfrmBatchPrinting::Execute(&c.labels, nullptr, result, false, nullptr);
    EXPECT_EQ(result.ErrS, c.error);
  }
  TResult untouched;
  untouched.ErrS = QStringLiteral("earlier");
  TfrmBatchPrinting::Execute(static_cast<const std::vector<TVisualLabel*>*>(nullptr), nullptr,
                             untouched, false, nullptr);
  EXPECT_EQ(untouched.ErrS, QString());
}

TEST_F(BatchPrintingWindowTest, CancelledConfirmationStopsAndEnablesStart) {
  const QString file = drop + QStringLiteral("orders.csv");
  ASSERT_TRUE(Dropped(file, Records({QStringLiteral("Ada")})));
  std::unique_ptr<TVisualLabel> label = BatchLabel(
      QStringLiteral("Orders"), drop + QStringLiteral("template.csv"), {1, 0, 0, 300, true, drop});
  ui->Answers = {mrCancel};
  bool seen = false;
  WhenModal<TfrmBatchPrinting>([&](TfrmBatchPrinting& window) {
    seen = true;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestrelpad - Batch printing"));
    EXPECT_TRUE(window.btnBatchPrinting_Settings->isVisible());
    EXPECT_TRUE(window.btnUserGuide->isVisible());
    EXPECT_TRUE(window.btnStart->isEnabled());
    EXPECT_FALSE(window.btnStop->isEnabled());
    QTest::mouseClick(window.btnStart, Qt::LeftButton);
    ASSERT_EQ(ui->Texts.size(), 1);
    EXPECT_EQ(ui->Texts[0], FormatLangConst(QStringLiteral("cBatchPrinting03"), {file}));
    EXPECT_EQ(ui->Last.question,
              QStringLiteral("Would you like to print new data from this file using the label "
                             "\"Orders\"?"));
    EXPECT_FALSE(window.BatchPrintingManager().Running);
    EXPECT_FALSE(window.timerBatchPrinting->isActive());
    EXPECT_TRUE(window.btnStart->isEnabled());
    EXPECT_FALSE(window.btnStop->isEnabled());
    const QString log = Log(window);
    EXPECT_TRUE(log.contains(QStringLiteral("Label \"Orders\" is ready for printing.")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Waiting for the file to appear in the \"%1\" folder...").arg(drop)));
    EXPECT_TRUE(log.contains(QStringLiteral("New file found in batch print folder :\n") + file))
        << log.toStdString();
    SaveScreenshot(window, QStringLiteral("BatchPrinting-Log"));
    QTest::mouseClick(window.btnClose, Qt::LeftButton);
  });
  TResult result;
  TfrmBatchPrinting::Execute(label.get(), nullptr, result, false, nullptr);
  EXPECT_TRUE(seen);
  EXPECT_EQ(result.ErrS, QString());
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_FALSE(QFile::exists(out + QStringLiteral("ada.pdf")));
}

TEST_F(BatchPrintingWindowTest, ABatchPrintingTaskStartsAtOnceAndPrintsTheDroppedFile) {
  const QString file = drop + QStringLiteral("orders.csv");
  ASSERT_TRUE(
      Dropped(file, Records({QStringLiteral("Ada Kestrel"), QStringLiteral("Bob Merlin")})));
  ui->FilesToSave = {out + QStringLiteral("orders.pdf")};
  std::unique_ptr<TVisualLabel> label = BatchLabel(
      QStringLiteral("Orders"), drop + QStringLiteral("template.csv"), {1, 0, 1, 300, false, drop});
  const QString location = Save(*label, QStringLiteral("Orders"));
  TTask task;
  task.SetTaskType(AllTaskTypesMain()->ttBatchPrint);
  task.BatchPrintSettingsSourceLocation = location;
  const QString taskFile = dir.path() + QStringLiteral("/batch-task.json");
  ASSERT_EQ(task.SaveToFile(taskFile, satSaveCopy), QString());
  TTaskWindows windows;
  windows.RunBatchPrinting = [](TVisualLabel* label, TImportSettings* settings) {
    std::vector<TVisualLabel*> labels{label};
    return RunBatchPrintingWindow(
        labels,
        settings ? std::vector<TImportSettings*>{settings} : std::vector<TImportSettings*>{}, true);
  };
  InstallTaskWindows(windows);
  bool seen = false;
  WhenModal<TfrmBatchPrinting>([&](TfrmBatchPrinting& window) {
    seen = true;
    EXPECT_TRUE(window.IsFromATask);
    EXPECT_FALSE(window.btnBatchPrinting_Settings->isVisible());
    EXPECT_FALSE(window.btnUserGuide->isVisible());
    EXPECT_TRUE(window.timerBatchPrinting->isActive());
    EXPECT_FALSE(window.btnStart->isEnabled());
    EXPECT_TRUE(window.btnStop->isEnabled());
    // The first tick ran at the start: the file is printed and renamed.
    EXPECT_FALSE(QFile::exists(file));
    const QStringList renamed = QDir(drop).entryList({QStringLiteral("orders.csv_*.printed")});
    EXPECT_EQ(renamed.size(), 1);
    EXPECT_TRUE(
        Log(window).contains(QStringLiteral("The data from the file has been printed out.")))
        << Log(window).toStdString();
    SaveScreenshot(window, QStringLiteral("BatchPrinting-Running"));
    QTest::mouseClick(window.btnStop, Qt::LeftButton);
    EXPECT_TRUE(
        Log(window).contains(QStringLiteral("Batch printing has been stopped by the user.")));
    QTest::mouseClick(window.btnClose, Qt::LeftButton);
  });
  EXPECT_EQ(PerformTaskByLocation(taskFile), QString());
  EXPECT_TRUE(seen);
  const QString text = PdfText(out + QStringLiteral("orders.pdf"));
  EXPECT_TRUE(text.contains(QStringLiteral("Ada Kestrel"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Bob Merlin"))) << text.toStdString();
}

TEST_F(BatchPrintingWindowTest, AFailingPrintLeavesTheFileAndSaysWhy) {
  const QString file = drop + QStringLiteral("orders.csv");
  ASSERT_TRUE(Dropped(file, Records({QStringLiteral("Ada")})));
  // The PDF goes into a folder that does not exist.
  ui->FilesToSave = {dir.path() + QStringLiteral("/none/x.pdf")};
  std::unique_ptr<TVisualLabel> label = BatchLabel(
      QStringLiteral("Orders"), drop + QStringLiteral("template.csv"), {1, 0, 0, 300, false, drop});
  bool seen = false;
  WhenModal<TfrmBatchPrinting>([&](TfrmBatchPrinting& window) {
    seen = true;
    QTest::mouseClick(window.btnStart, Qt::LeftButton);
    ASSERT_EQ(ui->Types.size(), 1u);
    EXPECT_EQ(ui->Types[0], dtError);
    const QString why = ui->Texts.value(0);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(Log(window).contains(QStringLiteral("Error printing: ") + why))
        << Log(window).toStdString();
    EXPECT_FALSE(Log(window).contains(QStringLiteral("The data from the file has been printed")));
    EXPECT_FALSE(window.BatchPrintingManager().Running);
    EXPECT_TRUE(window.btnStart->isEnabled());
    QTest::mouseClick(window.btnClose, Qt::LeftButton);
  });
  TResult result;
  TfrmBatchPrinting::Execute(label.get(), nullptr, result, false, nullptr);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(QDir(drop).entryList(QDir::Files), QStringList{QStringLiteral("orders.csv")});
}

TEST_F(BatchPrintingWindowTest, SeveralLabelsShareTheWindowAndTheSettingsButtonAsksForSettings) {
  const QString second = dir.path() + QStringLiteral("/second/");
  ASSERT_TRUE(QDir().mkpath(second));
  const QString watched = dir.path() + QStringLiteral("/stock.csv");
  ASSERT_TRUE(Write(watched, Records({QStringLiteral("Ada")})));
  std::unique_ptr<TVisualLabel> orders = BatchLabel(
      QStringLiteral("Orders"), drop + QStringLiteral("template.csv"), {1, 0, 0, 300, false, drop});
  std::unique_ptr<TVisualLabel> stock =
      BatchLabel(QStringLiteral("Stock"), watched, {0, 1, 0, 1000, false, {}});
  std::vector<TVisualLabel*> labels{orders.get(), stock.get()};
  bool seen = false;
  WhenModal<TfrmBatchPrinting>([&](TfrmBatchPrinting& window) {
    seen = true;
    ASSERT_EQ(window.BatchPrintingManager().Tasks.size(), 2u);
    QTest::mouseClick(window.btnStart, Qt::LeftButton);
    const QString log = Log(window);
    EXPECT_TRUE(
        log.contains(QStringLiteral("  Label \"Stock\":\n  Waiting for changes in file \"") +
                     watched + QStringLiteral("\"...")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("  Label \"Orders\":\n  Label \"Orders\" is ready")));
    SaveScreenshot(window, QStringLiteral("BatchPrinting-SeveralTasks"));
    QTest::mouseClick(window.btnBatchPrinting_Settings, Qt::LeftButton);
  });
  TResult result;
  TfrmBatchPrinting::Execute(&labels, nullptr, result, false, nullptr);
  EXPECT_TRUE(seen);
  EXPECT_EQ(result.ErrS, kBatchPrintingOpenSettings);
}

}  // namespace
}  // namespace kp::test

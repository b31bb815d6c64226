// The designer's import commands: Ctrl+L on a label without a data source opens the import
// settings window on a new source; OK takes the settings into the label as one undo step and
// imports the records into the print-data table; Cancel changes nothing. "Batch printing" without
// a data source leads to the import settings' batch printing tab.
#include "DesignerWindowFixture.h"

#include "gui/designer/window/BatchPrintingCommands.h"
#include "gui/designer/window/ImportCommands.h"
#include "gui/importsettings/ConnectionPage.h"
#include "gui/importsettings/ImportSettingsWindow.h"
#include "designer/LabelDocument.h"
#include "foundation/LangConst.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualLabel.h"
#include "support/ImportSettingsServices.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>

#include <functional>

namespace kp {
namespace {

class ImportCommandsTest : public LabelDesignerWindowTest {
 protected:
  void SetUp() override {
    objects.TemplateServices(std::make_unique<test::TImportSettingsTemplateServices>());
    objects.ImportSettingsTypes();
    objects.Fields();
    objects.Tables();
    LabelDesignerWindowTest::SetUp();
  }
  // Runs the command while the import settings window, once it shows, gets the user's steps.
  void WithWindow(QAction* command, const std::function<void(TfrmImportSettings&)>& steps) {
    bool done = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* shown = dynamic_cast<TfrmImportSettings*>(QApplication::activeModalWidget());
      if (!shown || done) return;
      done = true;
      steps(*shown);
    });
    timer.start();
    command->trigger();
    EXPECT_TRUE(done) << "the import settings window did not show";
  }
  static void ChooseCsv(TfrmImportSettings& w, const QString& path) {
    QComboBox& kinds = *w.cboxImportSettingsType;
    const int csv = kinds.findText(AllImportSettingsTypesMain()->edtCSV->Caption);
    kinds.setCurrentIndex(csv);
    kinds.activated(csv);
    w.ConnectionPage()->edDBPath->setText(path);
  }
  const TImportSettings& Settings(TfrmLabelDesigner& window) const {
    return *ImportSettingsOf(*window.CurrentLabel());
  }
};

TEST_F(ImportCommandsTest, OkIsOneUndoStepAndImportsTheRecords) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  auto* commands = new TDesignerImportCommands(*window);
  const QString csv = dir.path() + QStringLiteral("/people.csv");
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("Name,Code\r\nAda,KP-1\r\nAlan,KP-2\r\nGrace,KP-3\r\n");
  file.close();
  EXPECT_EQ(commands->actImportData->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
  EXPECT_FALSE(window->Document().CanUndo());

  ui->Selects = {0};  // add a new data source
  WithWindow(commands->actImportData, [&](TfrmImportSettings& w) {
    ChooseCsv(w, csv);
    w.btnOK->click();
  });
  EXPECT_TRUE(ui->Texts.contains(LangConst("cMsg554")));
  ASSERT_EQ(Settings(*window).Items.size(), 1u);
  EXPECT_EQ(Settings(*window).Items[0]->ConnStr, csv);
  EXPECT_EQ(Settings(*window).Owner, window->CurrentLabel());
  EXPECT_EQ(window->PrintDataGrid()->model()->rowCount(), 3);
  EXPECT_TRUE(window->CurrentLabel()->Modified() || window->Document().IsModified(0));

  // Cancel changes nothing and records no step.
  WithWindow(commands->actImportSettings, [&](TfrmImportSettings& w) {
    w.ConnectionPage()->edDBPath->setText(QStringLiteral("/elsewhere.csv"));
    w.btnCancel->click();
  });
  EXPECT_EQ(Settings(*window).Items[0]->ConnStr, csv);

  window->Document().Undo();
  EXPECT_TRUE(Settings(*window).Items.empty());
  EXPECT_FALSE(window->Document().CanUndo());
  window->Document().Redo();
  ASSERT_EQ(Settings(*window).Items.size(), 1u);
  EXPECT_EQ(Settings(*window).Items[0]->ConnStr, csv);
}

TEST_F(ImportCommandsTest, SettingsAreCopiedFromALabelFileAndSavedIntoOne) {
  TImportSettings settings;
  settings.Items.push_back(std::make_unique<TImportDataSource>(&settings));
  settings.Items[0]->SetImportSettingsType(AllImportSettingsTypesMain()->edtCSV);
  settings.Items[0]->ConnStr = QStringLiteral("/data/people.csv");
  ui->FilesToOpen = {Path("C")};
  SaveImportSettingsToLabelFile(settings, nullptr);
  TVisualLabel saved;
  ASSERT_EQ(saved.LoadFromLocation(Path("C")), "");
  ASSERT_EQ(ImportSettingsOf(saved)->Items.size(), 1u);
  EXPECT_EQ(ImportSettingsOf(saved)->Items[0]->ConnStr, "/data/people.csv");

  TLabelTemplate owner;
  TImportSettings copy(&owner);
  ui->FilesToOpen = {Path("C")};
  ASSERT_TRUE(CopyImportSettingsFromLabelFile(copy, nullptr));
  ASSERT_EQ(copy.Items.size(), 1u);
  EXPECT_EQ(copy.Items[0]->ConnStr, "/data/people.csv");
  EXPECT_EQ(copy.Owner, &owner);
  EXPECT_FALSE(CopyImportSettingsFromLabelFile(copy, nullptr));  // cancelled

  // Saving into labels needs all rights.
  objects.Settings().Users.CurrentUser = objects.Settings().Users.Items.back().get();
  ui->FilesToOpen = {Path("A")};
  SaveImportSettingsToLabelFile(settings, nullptr);
  TVisualLabel untouched;
  ASSERT_EQ(untouched.LoadFromLocation(Path("A")), "");
  EXPECT_TRUE(ImportSettingsOf(untouched)->Items.empty());
  EXPECT_EQ(ui->FilesToOpen.size(), 1u);
}

// A label opened without a data source of its own, while the print data has one, is offered a
// set-up; a label with its own source is not asked.
TEST_F(ImportCommandsTest, ALabelOpenedWithoutADataSourceIsOfferedOne) {
  TImportSettings settings;
  settings.Items.push_back(std::make_unique<TImportDataSource>(&settings));
  settings.Items[0]->SetImportSettingsType(AllImportSettingsTypesMain()->edtCSV);
  settings.Items[0]->ConnStr = QStringLiteral("/data/people.csv");
  ui->FilesToOpen = {Path("C")};
  SaveImportSettingsToLabelFile(settings, nullptr);

  TfrmLabelDesigner* window = Open(Path("C"));
  ASSERT_NE(window, nullptr);
  auto* commands = new TDesignerImportCommands(*window);
  window->OnOfferDataSource = [commands] { commands->OfferDataSource(); };
  const QString offer = LangConst("cMsg565");
  ui->Texts.clear();
  ui->Answers = {mrNo};
  const int before = window->Document().Labels().Count();
  window->OpenLabel(Path("A"));
  EXPECT_EQ(window->Document().Labels().Count(), before + 1);
  EXPECT_TRUE(WaitFor([&] { return ui->Texts.contains(offer); }));
  EXPECT_TRUE(ImportSettingsOf(*window->CurrentLabel())->Items.empty());  // No: nothing set up

  ui->Texts.clear();
  window->OpenLabel(Path("C"));
  QTest::qWait(400);
  EXPECT_FALSE(ui->Texts.contains(offer));
}

// The "Batch printing" button on a label without a data source: the incorrect settings message,
// then the import settings window on its batch printing tab.
TEST_F(ImportCommandsTest, BatchPrintingWithoutASourceOpensTheSettingsOnTheBatchPrintingTab) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  auto* imports = new TDesignerImportCommands(*window);
  auto* batch = new TDesignerBatchPrintingCommands(*window, *imports);
  EXPECT_TRUE(window->LabelToolBar()->actions().contains(batch->btnBatchPrinting));
  EXPECT_EQ(batch->btnBatchPrinting->text(), QStringLiteral("Batch printing"));
  ui->Selects = {0};  // add a new data source
  QString shownTab;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* shown = dynamic_cast<TfrmImportSettings*>(QApplication::activeModalWidget());
    if (!shown || !shownTab.isEmpty()) return;
    shownTab = shown->pctrlDataLoadMain->currentWidget()->objectName();
    shown->reject();
  });
  timer.start();
  batch->btnBatchPrinting->trigger();
  EXPECT_EQ(shownTab, QStringLiteral("tsBatchPrinting"));
  EXPECT_TRUE(ui->Texts.contains(
      FormatLangConst(QStringLiteral("cBatchPrinting06"), {LangConst("cBatchPrinting05")})))
      << ui->Texts.join(u'|').toStdString();
  // The window's own message about a missing source is not shown.
  EXPECT_FALSE(ui->Texts.contains(LangConst("cMsg554")));
}

}  // namespace
}  // namespace kp

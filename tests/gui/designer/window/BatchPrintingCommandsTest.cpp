// The designer's "Batch printing" button on a label without a data source: the incorrect
// settings message, then the import settings window on its batch printing tab.
#include "DesignerWindowFixture.h"

#include "foundation/LangConst.h"
#include "gui/designer/window/BatchPrintingCommands.h"
#include "gui/designer/window/ImportCommands.h"
#include "gui/importsettings/ImportSettingsWindow.h"
#include "support/ImportSettingsServices.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QToolBar>

namespace kp {
namespace {

class BatchPrintingCommandsTest : public LabelDesignerWindowTest {
 protected:
  void SetUp() override {
    objects.TemplateServices(std::make_unique<test::TImportSettingsTemplateServices>());
    objects.ImportSettingsTypes();
    objects.Fields();
    objects.Tables();
    LabelDesignerWindowTest::SetUp();
  }
};

TEST_F(BatchPrintingCommandsTest, WithoutASourceTheSettingsOpenOnTheBatchPrintingTab) {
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

// The main window's developer tools (developer button, its actions and the self-test button),
// the forced close when the desktop session ends, and the warning on a change of the screen's
// resolution.
#include "ShellTestFixture.h"

#include "DialogTestHelpers.h"

#include "support/Screenshot.h"

#include "designer/LabelDocument.h"
#include "foundation/JsonHelpers.h"
#include "gui/shell/DeveloperCommands.h"
#include "gui/shell/frmMain.h"
#include "template/LabelTemplate.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTest>
#include <QToolButton>

namespace kp {

using test::ShowAndSettle;

class DeveloperCommandsTest : public test::ShellWindowTest {
 protected:
  // Both switches belong to the whole program and not to a window, so they are turned off here to
  // keep one test from changing the next.
  void TearDown() override {
    DeveloperMode() = false;
    TLabelDocument::AllowToSaveInPredefinedLabels = false;
    ShellWindowTest::TearDown();
  }
};

TEST_F(DeveloperCommandsTest, ButtonsShowInDeveloperModeOnlyAndTheTestButtonShowsTheReport) {
  {
    TfrmMain main;
    ShowAndSettle(main);
    EXPECT_FALSE(main.DeveloperCommands()->DeveloperButton()->isVisible());
    EXPECT_FALSE(main.DeveloperCommands()->TestButton()->isVisible());
  }
  // Switched on before the second window is constructed; the first one is already gone and had to
  // show neither button.
  DeveloperMode() = true;
  TfrmMain main;
  ShowAndSettle(main);
  TDeveloperCommands& commands = *main.DeveloperCommands();
  ASSERT_TRUE(commands.DeveloperButton()->isVisible());
  ASSERT_TRUE(commands.TestButton()->isVisible());
  // Both at the far right of the bar, after "Get help".
  const QWidget* help = main.TopBar()->findChild<QWidget*>(QStringLiteral("btnGetHelp"));
  ASSERT_NE(help, nullptr);
  EXPECT_GT(commands.DeveloperButton()->x(), commands.TestButton()->x());
  EXPECT_GT(commands.TestButton()->x(), help->x());
  test::SaveScreenshot(*main.TopBar(), QStringLiteral("MainWindowDeveloperButtons"));

  QString shown;
  // Registered before the click, because the click does not return until the report's dialog is
  // closed.
  WhenModal([&shown](TfrmQ& dialog) {
    shown = dialog.ClipboardText();
    test::SaveScreenshot(dialog, QStringLiteral("MainWindowSelfTestReport"));
  });
  QTest::mouseClick(commands.TestButton(), Qt::LeftButton);
  EXPECT_TRUE(shown.contains(QStringLiteral("All tests passed."))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("=== OVERALL: ALL PASSED ===")));
  EXPECT_TRUE(shown.contains(QStringLiteral("[PASS] wrap parity: ")));

  // Works on the window that is open, without a new one being constructed.
  commands.RunAction(TDeveloperCommands::daHideDebugButtons);
  EXPECT_FALSE(commands.DeveloperButton()->isVisible());
  EXPECT_FALSE(commands.TestButton()->isVisible());
}

TEST_F(DeveloperCommandsTest, ActionsSetTheSiteAndSwitchAndCopyTheCatalogues) {
  // The results are dropped: the calls are there so that both catalogues exist before the copy
  // actions need them.
  objects.Barcodes();
  objects.FormulaFunctions();
  DeveloperMode() = true;
  TfrmMain main;
  TDeveloperCommands& commands = *main.DeveloperCommands();
  // Count and position are fixed here, so adding or moving an action means changing these numbers.
  EXPECT_EQ(TDeveloperCommands::ActionCaptions().size(), 9);
  EXPECT_EQ(TDeveloperCommands::ActionCaptions()[4],
            QStringLiteral("Copy all formula functions with their descriptions to JSON."));

  commands.RunAction(TDeveloperCommands::daSetMainDomainDebug);
  EXPECT_EQ(objects.Settings().SiteAddress(), kTestSiteAddress);
  // Run after the debug action, so it also shows that the test address can be undone.
  commands.RunAction(TDeveloperCommands::daSetMainDomainNormal);
  EXPECT_EQ(objects.Settings().SiteAddress(), kProductionSiteAddress);
  commands.RunAction(TDeveloperCommands::daAllowSaveInPredefinedLabels);
  EXPECT_TRUE(TLabelDocument::AllowToSaveInPredefinedLabels);

  commands.RunAction(TDeveloperCommands::daCopyBarcodeTypesWithIds);
  const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
  // One line for each barcode type. A line break after the last one would give an extra empty
  // entry and fail this count.
  EXPECT_EQ(lines.size(), objects.Barcodes().Count());
  EXPECT_TRUE(lines.contains(QStringLiteral("20 - Code 128"))) << lines.join(u'|').toStdString();

  commands.RunAction(TDeveloperCommands::daCopyFormulaFunctions);
  const Json functions = Json::parse(QApplication::clipboard()->text().toStdString());
  std::string leftCall;
  // The keys are whole calls with their parameters, so the function is found by how its key
  // begins: rfind with position 0 matches only at the start.
  for (const auto& [call, function] : functions.items())
    if (call.rfind("Left(", 0) == 0) leftCall = call;
  ASSERT_FALSE(leftCall.empty());
  const Json& left = functions[leftCall];
  EXPECT_FALSE(left["description"].get<std::string>().empty());
  ASSERT_GE(left["parameters"].size(), 1u);
  EXPECT_EQ(left["parameters"][0]["accepts"], Json::array({"float"})) << left.dump();
  EXPECT_FALSE(left["example"].get<std::string>().empty());
}

TEST_F(DeveloperCommandsTest, UpgradingAFolderRewritesOldLabelsAsKtplAndStopsAtABrokenOne) {
  const QString folder = DataFolder() + QStringLiteral("old/");
  // The old label goes into a subfolder to show that the upgrade looks below the folder it is
  // given.
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("sub")));
  TLabelTemplate label;
  Json json;
  ASSERT_EQ(label.ToJSON(json), QString());
  // A low version and an empty guid make this an old label. After the upgrade the version must be
  // higher than 2500 and a guid must be filled in.
  json["version"] = 2500;
  json["guid"] = "";
  QFile old(folder + QStringLiteral("sub/Old.json"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write(QByteArray::fromStdString(json.dump()));
  old.close();

  EXPECT_EQ(TDeveloperCommands::UpgradeTemplatesInFolder(folder), QStringLiteral("Done."));
  // The old file must be gone once its .ktpl version stands beside it.
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("sub/Old.json")));
  TLabelTemplate upgraded;
  ASSERT_EQ(upgraded.LoadFromLocation(folder + QStringLiteral("sub/Old.ktpl")), QString());
  EXPECT_FALSE(upgraded.Guid().isEmpty());
  EXPECT_GT(upgraded.Version(), 2500);

  QFile broken(folder + QStringLiteral("Broken.ktpl"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("{ not a label");
  broken.close();
  // The second run covers the same folder, now with a file that cannot be read as a label. The
  // result begins with "ERROR: " in place of "Done.", and the broken file is left where it is.
  const QString outcome = TDeveloperCommands::UpgradeTemplatesInFolder(folder);
  EXPECT_TRUE(outcome.startsWith(QStringLiteral("ERROR: "))) << outcome.toStdString();
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Broken.ktpl")));
}

TEST_F(DeveloperCommandsTest, TheEndOfTheSessionClosesTheWindowWithoutAsking) {
  StartLog();
  TfrmMain main;
  ShowAndSettle(main);
  // Any question would be a fault here: it is answered No so that the window would stay.
  bool asked = false;
  // The timer keeps firing inside the event loop of a modal dialog, so it would catch a question
  // even while SessionEnds is waiting for the answer. Without an open question the cast gives null
  // and nothing happens.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&asked] {
    if (auto* dialog = dynamic_cast<TfrmQ*>(QApplication::activeModalWidget())) {
      asked = true;
      dialog->reject();
    }
  });
  watch.start(5);
  main.SessionEnds();
  watch.stop();
  EXPECT_FALSE(asked);
  EXPECT_TRUE(ShellPass().SessionEnding);
  EXPECT_FALSE(main.isVisible());
  EXPECT_TRUE(LogContains(QStringLiteral("the desktop session is ending")));
}

TEST_F(DeveloperCommandsTest, AChangeOfTheScreensResolutionWarnsAndIsLogged) {
  StartLog();
  TfrmMain other;
  ShowAndSettle(other);
  QString warning;
  // Registered before the change is reported, because DpiChanged waits for the warning to be
  // closed.
  WhenModal([&warning](TfrmQ& dialog) {
    warning = dialog.ClipboardText();
    test::SaveScreenshot(dialog, QStringLiteral("MainWindowDpiWarning"));
  });
  other.DpiChanged(144);
  EXPECT_TRUE(warning.contains(QStringLiteral(
      "Display scaling has changed. Please restart the application to apply the new settings")))
      << warning.toStdString();
  EXPECT_TRUE(LogContains(QStringLiteral("Screen DPI changed to: 144")));
}

}  // namespace kp

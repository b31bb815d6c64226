// The catalogue window's callers, with a stand-in catalogue: the designer's Open, Open recent,
// Restore from history and New label from predefined, and the main menu's Catalogs entries.
#include "DesignerWindowFixture.h"

#include "foundation/Result.h"
#include "gui/designer/window/LabelFileCommands.h"
#include "gui/shell/WindowRoutines.h"
#include "gui/shell/frmMain.h"
#include "render/VisualLabel.h"

#include <QAction>
#include <QMenu>

#include <vector>

namespace kp {
namespace {

// Drives the designer window's actions and the main menu's entries while CatalogExecute in the
// shell context is replaced by a lambda that records the options and answers with prepared paths.
// Each test calls CatalogAnswers before it triggers an action, then checks the recorded request in
// asked and the state the caller is left in. The context is copied into before when the fixture is
// constructed, and TearDown installs that copy again, because the lambda holds this and must not
// be reachable once the fixture is gone.
class CatalogCallersTest : public LabelDesignerWindowTest {
 protected:
  void SetUp() override {
    LabelDesignerWindowTest::SetUp();
    // The labels lie directly in dir.path(), so this separate folder lets the Open test tell the
    // default starting folder from the folder of the label opened last.
    objects.Settings().Locations.Folders.Labels = dir.path() + QStringLiteral("/Labels/");
  }
  void TearDown() override {
    InstallShellContext(before);
    LabelDesignerWindowTest::TearDown();
  }
  // The stand-in catalogue answers with the paths (none: closed) and keeps what it was asked.
  void CatalogAnswers(const QStringList& paths) {
    // A changed copy of the current context is installed, which leaves its other routines as they
    // were. A second call replaces the answer while asked keeps growing, so later checks read
    // asked[1] or asked.back().
    TShellContext shell = ShellContext();
    shell.CatalogExecute = [this, paths](TFileSelectionOptions& options) {
      // The options are copied before SelectedPaths is filled, so the record shows the request as
      // the caller made it.
      asked.push_back(options);
      askedLabel = options.VisualLabel;
      options.SelectedPaths = paths;
      return paths.isEmpty() ? 2 : 1;
    };
    InstallShellContext(shell);
  }

  TShellContext before = ShellContext();
  std::vector<TFileSelectionOptions> asked;
  const TVisualLabel* askedLabel = nullptr;
};

TEST_F(CatalogCallersTest, OpenShowsTheLabelsCatalogueAndOpensEveryChosenLabel) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  CatalogAnswers({Path("B"), Path("C")});
  QAction* open = window->Action(QStringLiteral("actOpenTemplate"));
  open->trigger();
  ASSERT_EQ(asked.size(), 1u);
  // The reference holds only until the next trigger, because another push_back may move the
  // vector's elements.
  const TFileSelectionOptions& o = asked[0];
  EXPECT_EQ(o.ItemKind, 0);
  EXPECT_EQ(o.DialogType, TFileSelectionDialogType::Files);
  EXPECT_EQ(o.Caption, QStringLiteral("Open label"));
  EXPECT_TRUE(o.MultiSelect);
  EXPECT_TRUE(o.IsSelectionDialog);
  EXPECT_EQ(o.InitialPath, objects.Settings().Locations.Folders.Labels);
  // A was open already, so B and C make three tabs; C, the last in the list, becomes current and
  // is the path remembered.
  EXPECT_EQ(Captions(*window).size(), 3);
  EXPECT_EQ(CurrentName(*window), QStringLiteral("C"));
  EXPECT_EQ(User().OpenLabelPath, Path("C"));
  // The next Open starts in the folder of the label opened last.
  CatalogAnswers({});
  open->trigger();
  EXPECT_EQ(asked.back().InitialPath, dir.path() + u'/');
  EXPECT_EQ(Captions(*window).size(), 3);
}

TEST_F(CatalogCallersTest, OpenRecentAndNewFromPredefinedAskTheirViews) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  CatalogAnswers({Path("B")});
  window->Action(QStringLiteral("actRecentLabels"))->trigger();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].DialogType, TFileSelectionDialogType::Recent);
  EXPECT_EQ(CurrentName(*window), QStringLiteral("B"));

  CatalogAnswers({Path("C")});
  // The choice and the name are set before the trigger, because trigger() runs the action before
  // it returns.
  ui->Selects = {1};  // "New label from predefined"
  ui->Inputs = {QStringLiteral("From C")};
  window->Action(QStringLiteral("actNewTemplate"))->trigger();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].ItemKind, 5);
  EXPECT_FALSE(asked[1].MultiSelect);
  EXPECT_EQ(CurrentName(*window), QStringLiteral("From C"));
}

TEST_F(CatalogCallersTest, RestoreFromHistoryListsTheCurrentLabelsVersions) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  CatalogAnswers({Path("B"), Path("C")});
  // Taken before the action, so that the request is compared with the label that was current when
  // the catalogue was asked.
  const TVisualLabel* current = window->CurrentLabel();
  window->Action(QStringLiteral("actRestoreTemplateFromHistory"))->trigger();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].DialogType, TFileSelectionDialogType::History);
  EXPECT_EQ(askedLabel, current);
  // Only the first chosen version: the content of B under A's location and identity.
  const TVisualLabel& label = *window->CurrentLabel();
  EXPECT_EQ(label.Location(), Path("A"));
  EXPECT_EQ(label.Guid(), guidA);
  EXPECT_TRUE(window->LabelTabCaption(0).contains(QStringLiteral("60.0 x 30.0")))
      << window->LabelTabCaption(0).toStdString();
  EXPECT_EQ(Captions(*window).size(), 1);
}

TEST_F(CatalogCallersTest, TheCatalogsEntriesOpenTheCatalogueAsAManager) {
  CatalogAnswers({});
  TfrmMain main;
  const struct {
    const char* action;
    int kind;
  } entries[] = {{"actCatalogUsers", 1},
                 {"actCatalogLayouts", 3},
                 {"actCatalogImportSettings", 2},
                 {"actCatalogTasks", 4}};
  for (const auto& entry : entries) {
    QAction* action = main.MainMenu()->findChild<QAction*>(QString::fromLatin1(entry.action));
    ASSERT_NE(action, nullptr) << entry.action;
    action->trigger();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().ItemKind, entry.kind) << entry.action;
    EXPECT_FALSE(asked.back().IsSelectionDialog) << entry.action;
  }
  EXPECT_EQ(asked.size(), 4u);
  // The result is a message: the cancel text for a closed catalogue, an empty string after a
  // choice.
  EXPECT_EQ(OpenCatalog(3), kOperationCanceledByUser);
  CatalogAnswers({QStringLiteral("x")});
  EXPECT_EQ(OpenCatalog(3), QString());
}

}  // namespace
}  // namespace kp

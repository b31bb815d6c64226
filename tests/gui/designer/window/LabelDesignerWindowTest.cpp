// The designer window on the program's open-label list: start labels in tabs with their
// captions, the "already open" switch, closing tabs, the saved state and its questions, the
// remembered labels across an exit and a restart, view mode for a user who may not design, a
// missing label, the identity questions of a copied file, and a picture of the window.
#include "DesignerWindowFixture.h"
#include "FixtureLabels.h"

#include "designer/DesignerTemplateList.h"
#include "designer/TemplateUndo.h"
#include "foundation/ContentType.h"
#include "foundation/Conversions.h"
#include "foundation/Fonts.h"
#include "foundation/UserInteraction.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/designer/fieldtree/DesignerDataFieldTree.h"
#include "gui/designer/fieldtree/DropDataField.h"
#include "gui/designer/panels/DesignTabs.h"
#include "gui/designer/panels/ElementList.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/window/DesignerPanels.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "gui/shell/ProgramForms.h"
#include "gui/shell/ShellPass.h"
#include "gui/shell/frmMain.h"
#include "model/settings/AppSettings.h"
#include "model/users/Users.h"
#include "printdata/ImportContext.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"
#include "template/LabelFileReader.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace kp {
namespace {

// Each case is a fresh start with the same two labels, another unit and another remembered label.
// It checks that tabs, open-label list, surface and visible panels agree on the current label.
TEST_F(LabelDesignerWindowTest, StartLabelsOpenInTabsWithTheirSizes) {
  struct Case {
    const char* currentLabel;  // remembered at the last exit
    TUnitOfLength unit;
    QStringList captions;
    const char* current;
  };
  // Sizes are stored in millimetres and converted for the caption: 100 / 25.4 = 3.937 shows as
  // 3.94 in, and 40 mm as 1.57 in. The third case remembers "b" in lower case and still gets B, so
  // the location is matched without regard to case. With nothing remembered the first label is
  // current.
  const Case cases[] = {
      {"", uolMM, {"  A | 100.0 x 40.0 mm  ", "  B | 60.0 x 30.0 mm  "}, "A"},
      {"B", uolMM, {"  A | 100.0 x 40.0 mm  ", "  B | 60.0 x 30.0 mm  "}, "B"},
      {"b", uolInch, {"  A | 3.94 x 1.57 in  ", "  B | 2.36 x 1.18 in  "}, "B"},
      {"", uolCM, {"  A | 10.00 x 4.00 cm  ", "  B | 6.00 x 3.00 cm  "}, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.captions.join(u',').toStdString());
    // The window from the case before has to go, or Open would reach the running window instead of
    // making a start.
    FreeProgramForms();
    User().UnitOfLengthClass.SetUnitOfLength(c.unit);
    User().CurrentLabelLocation =
        *c.currentLabel ? Path(QString::fromLatin1(c.currentLabel)) : QString();
    ui->Texts.clear();
    // The blank entry between the two separators must not become a tab.
    TfrmLabelDesigner* window = Open(Path("A") + QStringLiteral("| |") + Path("B"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Captions(*window), c.captions);
    EXPECT_EQ(CurrentName(*window), QString::fromLatin1(c.current));
    // Tab index and list index have to stay equal, since other tests and the window use one to
    // address the other.
    EXPECT_EQ(window->LabelTabs()->currentIndex(), List().CurrentIndex);
    EXPECT_EQ(window->LabelTabs()->tabToolTip(0),
              Path("A") + QStringLiteral("\n(") + Path("A") + QStringLiteral(")\nID: ") + guidA);
    EXPECT_FALSE(window->IsLabelTabModified(0));
    EXPECT_FALSE(window->IsLabelTabModified(1));
    // A label opened from where it was saved raises no question about its identity.
    EXPECT_TRUE(ui->Texts.isEmpty()) << ui->Texts.join(u'\n').toStdString();
    EXPECT_EQ(window->Surface()->VisualLabel(), window->CurrentLabel());
    EXPECT_TRUE(Panel(*window, "panTemplate")->isVisible());
    EXPECT_FALSE(Panel(*window, "panWelcome_Top")->isVisible());
  }
}

TEST_F(LabelDesignerWindowTest, OpeningAnOpenLabelSwitchesToItsTab) {
  // During the start a repeated label opens once and asks nothing.
  TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("B") + u'|' + Path("A"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->LabelTabs()->count(), 2);
  EXPECT_TRUE(ui->Texts.isEmpty());

  // B is brought to the front, so that ending on A proves a switch and not just an unchanged tab.
  window->ShowOpenLabel(1);
  // The second path is A's in upper case. It must find the open label too, with the same message
  // and no third tab.
  for (const QString& location : {Path("A"), Path("A").toUpper()}) {
    ui->Texts.clear();
    window->ShowOpenLabel(1);
    window->OpenLabelLocation(location);
    EXPECT_EQ(ui->Texts,
              QStringList{QStringLiteral("Label \"A\" is already open in the Label designer.")});
    EXPECT_EQ(CurrentName(*window), QStringLiteral("A"));
    EXPECT_EQ(window->LabelTabs()->currentIndex(), 0);
    EXPECT_EQ(window->LabelTabs()->count(), 2);
  }
}

// Closes one tab of each set and compares the tabs, the list, the current label and the panels.
// The tab to close is made current first, because CloseCurrent acts on the current label.
TEST_F(LabelDesignerWindowTest, ClosingATabSelectsItsNeighbour) {
  struct Case {
    const char* labels;
    int closeAt;
    QStringList left;
    const char* current;  // "" for the welcome state
  };
  const Case cases[] = {
      {"A|B|C", 2, {"A", "B"}, "B"},  // the last: the one before it
      {"A|B|C", 1, {"A", "C"}, "C"},  // a middle one: the one that moves into its place
      {"A", 0, {}, ""},               // the only one: the welcome state
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closeAt);
    FreeProgramForms();
    QStringList locations;
    for (const QString& name : QString::fromLatin1(c.labels).split(u'|')) locations << Path(name);
    TfrmLabelDesigner* window = Open(locations.join(u'|'));
    ASSERT_NE(window, nullptr);
    window->LabelTabs()->setCurrentIndex(c.closeAt);
    // Selecting a tab in the bar must move the list's index as well; otherwise the close command
    // would hit another label.
    ASSERT_EQ(List().CurrentIndex, c.closeAt);
    CloseCurrent(*window);
    QStringList left;
    for (const auto& label : List().Templates) left << label->Name();
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(window->LabelTabs()->count(), c.left.size());
    // CurrentName gives an empty text when no label is open, which matches the "" of the last
    // case.
    EXPECT_EQ(CurrentName(*window), QString::fromLatin1(c.current));
    EXPECT_EQ(window->LabelTabs()->currentIndex(), List().CurrentIndex);
    // With no label left, the welcome bar replaces both the tab list and the label area, and there
    // is no current design.
    const bool welcome = c.left.isEmpty();
    EXPECT_EQ(Panel(*window, "panWelcome_Top")->isVisible(), welcome);
    EXPECT_EQ(Panel(*window, "panTemplate")->isVisible(), !welcome);
    EXPECT_EQ(Panel(*window, "panTemplateList")->isVisible(), !welcome);
    EXPECT_EQ(window->CurrentDesign() == nullptr, welcome);
  }
}

TEST_F(LabelDesignerWindowTest, TheCloseButtonShowsOnTheActiveTabOnly) {
  TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("B"));
  ASSERT_NE(window, nullptr);
  QTabBar* tabs = window->LabelTabs();
  QWidget* active = tabs->tabButton(tabs->currentIndex(), QTabBar::RightSide);
  // With two tabs, 1 minus the current index is the other one: 0 gives 1, and 1 gives 0.
  QWidget* other = tabs->tabButton(1 - tabs->currentIndex(), QTabBar::RightSide);
  ASSERT_TRUE(active && other);
  EXPECT_TRUE(active->isVisible());
  EXPECT_FALSE(other->isVisible());
  EXPECT_EQ(active->toolTip(), QStringLiteral("Close (Ctrl+W)"));
  QTest::mouseClick(active, Qt::LeftButton);
  // The tab goes through a timer after the click, so the count is waited for and not read at once.
  EXPECT_TRUE(WaitFor([window] { return window->LabelTabs()->count() == 1; }));
}

TEST_F(LabelDesignerWindowTest, DraggingATabMovesItsLabelAndHistoryWithoutASwitch) {
  TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("B") + u'|' + Path("C"));
  ASSERT_NE(window, nullptr);
  window->LabelTabs()->setCurrentIndex(0);
  // Kept as plain pointers to compare identity: after the move the same undo history and the same
  // shown label must still be there, not newly made ones.
  TTemplateUndo* undoA = List().Undos[0].get();
  const TVisualLabel* shown = window->Surface()->VisualLabel();
  // Moving index 0 to 2 turns A, B, C into B, C, A. The undo histories move in step with the
  // labels, and the current index goes from 0 to 2 because A stays current.
  window->LabelTabs()->moveTab(0, 2);
  QStringList order;
  for (const auto& label : List().Templates) order << label->Name();
  EXPECT_EQ(order, (QStringList{"B", "C", "A"}));
  EXPECT_EQ(List().Undos[2].get(), undoA);
  EXPECT_EQ(CurrentName(*window), QStringLiteral("A"));
  EXPECT_EQ(List().CurrentIndex, 2);
  EXPECT_EQ(window->Surface()->VisualLabel(), shown);
  // The caption is asked for by index, so this shows that B's data now answers for index 0.
  EXPECT_EQ(window->LabelTabCaption(0), QStringLiteral("  B | 60.0 x 30.0 mm  "));
}

// The change handler keeps the current tab's caption and modified mark up to date.
TEST_F(LabelDesignerWindowTest, TabsFollowChangesOfTheLabel) {
  TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("B"));
  ASSERT_NE(window, nullptr);
  window->LabelTabs()->setCurrentIndex(0);
  // Valid only until the undo below, which puts another label object in place; after that the
  // label is asked for again.
  TVisualLabel* label = window->CurrentLabel();
  label->GetDesign()->Source->ActualPrintSettings().SetWidth(80);
  EXPECT_EQ(window->LabelTabs()->tabText(0), QStringLiteral("  A | 80.0 x 40.0 mm  "));
  // The tab's data holds the modified mark and its icon shows it. Only the changed tab may have
  // them.
  EXPECT_TRUE(window->LabelTabs()->tabData(0).toBool());
  EXPECT_FALSE(window->LabelTabs()->tabIcon(0).isNull());
  EXPECT_FALSE(window->LabelTabs()->tabData(1).toBool());
  window->Action(QStringLiteral("actUndo"))->trigger();
  EXPECT_EQ(window->LabelTabs()->tabText(0), QStringLiteral("  A | 100.0 x 40.0 mm  "));
  // Undo replaces the label by a copy of the opened state.
  EXPECT_EQ(window->CurrentLabel()->ModifiedDate(), List().Undos[0]->SavedModifiedDate);
  // The surface has to be given the replacing label too, or it would go on drawing the old object.
  EXPECT_EQ(window->Surface()->VisualLabel(), window->CurrentLabel());
  EXPECT_FALSE(window->LabelTabs()->tabData(0).toBool());
  // Redo leaves the opened state again, so the mark comes back with the width of 80 mm.
  window->Action(QStringLiteral("actRedo"))->trigger();
  EXPECT_EQ(window->LabelTabs()->tabText(0), QStringLiteral("  A | 80.0 x 40.0 mm  "));
  EXPECT_TRUE(window->LabelTabs()->tabData(0).toBool());
  // Saving makes the present state the saved one, which clears mark and icon without changing the
  // label.
  window->Action(QStringLiteral("actSaveTemplate"))->trigger();
  EXPECT_FALSE(window->LabelTabs()->tabData(0).toBool());
  EXPECT_TRUE(window->LabelTabs()->tabIcon(0).isNull());
}

// Change, question, answer: what IsLabelSaved returns and what stays on the label.
TEST_F(LabelDesignerWindowTest, TheSaveQuestionDecidesWhetherTheLabelMayClose) {
  struct Case {
    int answer;
    bool result;
    bool savedAfter;  // no question the second time
  };
  // Cancel forbids closing, Don't save allows it but leaves the label changed, and Save allows it
  // and leaves nothing to ask about.
  const Case cases[] = {{mrCancel, false, false}, {mrNo, true, false}, {mrOk, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    FreeProgramForms();
    // Written anew for each case, so that a text saved by an earlier case cannot pass for this
    // one's result.
    test::WriteFixtureLabel(Path("A"), 100, 40);
    TfrmLabelDesigner* window = Open(Path("A"));
    ASSERT_NE(window, nullptr);
    // Before any change the label counts as saved; the same call gives false once the text
    // differs.
    EXPECT_TRUE(window->IsLabelSaved(true, true));
    TVisualLabel* label = window->CurrentLabel();
    label->GetDesign()->Source->Elements().First()->SetText(QStringLiteral("Changed"));
    EXPECT_TRUE(window->IsLabelTabModified(0));
    EXPECT_FALSE(window->IsLabelSaved(true, true));
    // Cleared here so that exactly one question is counted for the call under test.
    ui->Texts.clear();
    ui->Answers = {c.answer};
    EXPECT_EQ(window->IsLabelSaved(false, false), c.result);
    ASSERT_EQ(ui->Texts.size(), 1);
    EXPECT_EQ(ui->Texts[0],
              QStringLiteral("Do you want to save changes to the label \"A\" before closing?"));
    EXPECT_EQ(ui->Last.question,
              QStringLiteral("Your changes will be lost if you don’t save them."));
    EXPECT_EQ(ui->Last.button1, QStringLiteral("Save"));
    EXPECT_EQ(ui->Last.button2, QStringLiteral("Don't save"));
    EXPECT_EQ(ui->Last.buttons, dbYesNoCancel);
    EXPECT_EQ(ui->Last.seconds, 30);
    ui->Texts.clear();
    // The second call tells the two allowing answers apart: after Don't save the label is still
    // unsaved and its tab still marked, after Save neither holds.
    EXPECT_EQ(window->IsLabelSaved(false, true), c.savedAfter);
    EXPECT_EQ(window->IsLabelTabModified(0), !c.savedAfter);
    // Reads the file itself, since only the Save answer may have written the new text to disk.
    TVisualLabel reread;
    reread.LoadFromLocation(Path("A"));
    EXPECT_EQ(reread.Designs().First()->Elements().First()->Text() == QStringLiteral("Changed"),
              c.answer == mrOk);
  }
}

// A check over all labels asks label by label and stops at a Cancel, on that label.
TEST_F(LabelDesignerWindowTest, CancelOnOneLabelLeavesTheNextUnasked) {
  TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("B") + u'|' + Path("C"));
  ASSERT_NE(window, nullptr);
  // B and C are changed and A is not, so A has to be passed over without a question.
  for (int i : {1, 2})
    List().Templates[i]->GetDesign()->Source->Elements().First()->SetText(QStringLiteral("x"));
  // The check starts with A in front; ending on B shows that the window brought up the label it
  // asked about.
  window->ShowOpenLabel(0);
  // One answer is enough: Cancel on B ends the check, and the single expected text proves that C's
  // question never came.
  ui->Answers = {mrCancel};
  EXPECT_FALSE(window->IsLabelSaved(false, false));
  EXPECT_EQ(ui->Texts, QStringList{QStringLiteral(
                           "Do you want to save changes to the label \"B\" before closing?")});
  EXPECT_EQ(CurrentName(*window), QStringLiteral("B"));
  EXPECT_EQ(window->LabelTabs()->currentIndex(), 1);
}

TEST_F(LabelDesignerWindowTest, SavedStateNeedsNoQuestionWithoutALabelOrDesignRights) {
  // The data folder is new, so there is no remembered label to open either.
  TfrmLabelDesigner* window = Open(QString());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->CurrentLabel(), nullptr);
  // Each of these checks has to cope with a null current label and report that nothing needs
  // saving.
  EXPECT_TRUE(window->IsLabelSaved(false, false));
  EXPECT_TRUE(window->Document().CheckAndSaveDataToPrint(false));
  QStringList names;
  EXPECT_FALSE(window->Document().AnyOfDataToPrintWasModified(names));
  EXPECT_TRUE(ui->Texts.isEmpty());
  // The welcome bar only: no tabs, no label tool bar, no label area.
  EXPECT_TRUE(Panel(*window, "panWelcome_Top")->isVisible());
  EXPECT_FALSE(Panel(*window, "panTemplateEdit_Top")->isVisible());
  EXPECT_FALSE(Panel(*window, "panTemplateList")->isVisible());
  EXPECT_FALSE(Panel(*window, "panTemplate")->isVisible());
  test::SaveScreenshot(*window, QStringLiteral("LabelDesignerWelcome"));
}

TEST_F(LabelDesignerWindowTest, FilePrintDataIsAskedForWithTheLabelNames) {
  TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("B"));
  ASSERT_NE(window, nullptr);
  // The import contexts run parallel to the labels, so index 1 belongs to B, and B is the one name
  // reported.
  List().ImportContexts[1]->PrintDataChanged = true;
  QStringList names;
  EXPECT_TRUE(window->Document().AnyOfDataToPrintWasModified(names));
  EXPECT_EQ(names, QStringList{QStringLiteral("B")});
  // Answers are used in order. Cancel makes the first check fail, and the change stays recorded,
  // so the second check asks again; No lets that one pass.
  ui->Answers = {mrCancel, mrNo};
  EXPECT_FALSE(window->Document().CheckAndSaveDataToPrint(false));
  EXPECT_TRUE(window->Document().CheckAndSaveDataToPrint(false));
  ASSERT_EQ(ui->Texts.size(), 2);
  EXPECT_EQ(ui->Texts[0],
            QStringLiteral("Label print data has been changed.\r\n\r\nLabels: \"B\""));
  // With this setting off the check passes without asking: the count stays at two.
  User().SaveDataToPrint = false;
  EXPECT_TRUE(window->Document().CheckAndSaveDataToPrint(false));
  EXPECT_EQ(ui->Texts.size(), 2);
}

// Three runs follow each other: a session that leaves A and B open, a restart that must bring them
// back from the settings file, and a launch for the single label C that must not change what is
// remembered.
TEST_F(LabelDesignerWindowTest, OpenLabelsAndTheCurrentOneReopenAfterARestart) {
  {
    TfrmLabelDesigner* window = Open(QString());
    ASSERT_NE(window, nullptr);
    window->OpenLabelLocation(Path("A"));
    window->OpenLabelLocation(Path("B"));
    // Selecting the tab that is already current raises no change in a tab bar, so the test goes to
    // A first and then to B to record B as current.
    window->LabelTabs()->setCurrentIndex(0);
    window->LabelTabs()->setCurrentIndex(1);
    EXPECT_EQ(User().CurrentLabelLocation, Path("B"));
  }
  // Exit: the windows go, the user settings are written.
  FreeProgramForms();
  // Saved after the window is gone, in the same order as at the end of the program.
  ASSERT_TRUE(User().SaveToFile(true).isEmpty());
  QFile file(User().GetFileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray content = file.readAll();
  // Parsing starts at the first brace, so anything the writer puts before the JSON is skipped.
  const auto json = nlohmann::json::parse(content.mid(content.indexOf('{')).toStdString());
  EXPECT_EQ(json["designer"]["openedLabels"], QString(Path("A") + u'|' + Path("B")).toStdString());
  EXPECT_EQ(json["designer"]["currentLabel"], Path("B").toStdString());

  // A plain restart: a fresh list and window, the settings read again.
  List().Clear();
  // The remembered values in memory are emptied, so that whatever opens next can only come from
  // the file.
  List().LocationsToOpen().clear();
  User().CurrentLabelLocation.clear();
  ASSERT_TRUE(User().LoadFromFile().isEmpty());
  TfrmLabelDesigner* window = Open(QString());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Captions(*window), (QStringList{"  A | 100.0 x 40.0 mm  ", "  B | 60.0 x 30.0 mm  "}));
  EXPECT_EQ(CurrentName(*window), QStringLiteral("B"));

  // A run of the designer command for one label leaves the remembered set as it was.
  FreeProgramForms();
  // In this launch mode the window opens the given label without taking it into the remembered
  // set.
  objects.Settings().StartParams.LaunchMode = lmDesigner;
  List().Clear();
  window = Open(Path("C"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(CurrentName(*window), QStringLiteral("C"));
  FreeProgramForms();
  ASSERT_TRUE(User().SaveToFile(true).isEmpty());
  QFile again(User().GetFileName());
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  content = again.readAll();
  const auto kept = nlohmann::json::parse(content.mid(content.indexOf('{')).toStdString());
  // Still A and B, with B current, although C was the only label open when the settings were
  // written.
  EXPECT_EQ(kept["designer"]["openedLabels"], QString(Path("A") + u'|' + Path("B")).toStdString());
  EXPECT_EQ(kept["designer"]["currentLabel"], Path("B").toStdString());
}

TEST_F(LabelDesignerWindowTest, AUserWhoMayNotDesignGetsViewMode) {
  // The fixture gave Operator the main window and print roles only.
  objects.Settings().Users.CurrentUser =
      objects.Settings().Users.FindByName(QStringLiteral("Operator"));
  // Switched on deliberately: opening the window must turn it off again, because the user's rights
  // outrank the saved setting.
  User().Designer_EditMode = true;
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(User().Designer_EditMode);
  EXPECT_FALSE(window->IsEditMode());
  EXPECT_FALSE(Panel(*window, "panTemplateEdit")->isEnabled());
  EXPECT_FALSE(Panel(*window, "panTemplateEdit")->isVisible());
  // In view mode a finished picture of the label takes the place of the editing area, so the
  // preview has to hold one.
  EXPECT_TRUE(Panel(*window, "panTemplateShow")->isVisible());
  EXPECT_FALSE(window->TemplatePreview()->pixmap().isNull());
  // The commands that change or save the label disappear, while opening another label stays
  // possible.
  for (const char* name : {"actSaveTemplate", "actUndo", "actRedo"})
    EXPECT_FALSE(window->Action(QString::fromLatin1(name))->isVisible()) << name;
  EXPECT_TRUE(window->Action(QStringLiteral("actOpenTemplate"))->isVisible());
  // A user who may not design is never asked to save.
  window->CurrentLabel()->GetDesign()->Source->Elements().First()->SetText(QStringLiteral("x"));
  EXPECT_TRUE(window->IsLabelSaved(false, false));
  EXPECT_TRUE(ui->Texts.isEmpty());
  test::SaveScreenshot(*window, QStringLiteral("LabelDesignerViewMode"));
}

TEST_F(LabelDesignerWindowTest, AMissingLabelShowsTheNotFoundPanel) {
  // Never created, so the location is valid as a path but leads to no file.
  const QString missing = dir.path() + QStringLiteral("/Gone.ktpl");
  TfrmLabelDesigner* window = Open(Path("A") + u'|' + missing);
  ASSERT_NE(window, nullptr);
  // The missing label still has a tab of its own; the panel with the explanation takes the place
  // of the main area once that tab is current.
  window->LabelTabs()->setCurrentIndex(1);
  EXPECT_EQ(window->LabelTabCaption(1), QStringLiteral("  Gone (Not found)  "));
  EXPECT_TRUE(Panel(*window, "panlabelNotFound")->isVisible());
  EXPECT_FALSE(Panel(*window, "panMain")->isVisible());
  // The button belongs to locating the file by hand, which makes sense here because the file may
  // just have moved.
  EXPECT_TRUE(Panel(*window, "btnlabelNotFound")->isVisible());
  EXPECT_EQ(window->LabelNotFoundText(),
            QStringLiteral("Label file not found. Original file: \r\n") + missing +
                QStringLiteral("\r\n(") + missing +
                QStringLiteral(")\r\n\r\nThe label was moved, renamed, or deleted outside "
                               "Kestrelpad.\r\n\r\nLocate the label file manually or close this "
                               "tab."));
  // Going back to a label that loaded must undo the change of panels, since both labels share one
  // window.
  window->LabelTabs()->setCurrentIndex(0);
  EXPECT_FALSE(Panel(*window, "panlabelNotFound")->isVisible());
  EXPECT_TRUE(Panel(*window, "panMain")->isVisible());
}

// A damaged file is there: it opens no tab marked missing and no recent entry; the user reads
// the reader's reason in an error message.
TEST_F(LabelDesignerWindowTest, ADamagedLabelFileSaysWhyAndOpensNoTab) {
  const QString damaged = Path("Damaged");
  QFile file(damaged);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{\"Kestrelpad\": \"Label\", garbage");
  file.close();
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  // Emptied after A has opened, so that an entry found at the end could only come from the damaged
  // file.
  User().RecentTemplateLocations.clear();
  ui->Texts.clear();
  ui->Types.clear();
  window->OpenLabelLocation(damaged);
  ASSERT_EQ(ui->Texts.size(), 1);
  EXPECT_TRUE(ui->Texts[0].startsWith(QStringLiteral("The label \"") + damaged +
                                      QStringLiteral("\" could not be read. ")))
      << ui->Texts[0].toStdString();
  EXPECT_TRUE(ui->Texts[0].contains(QStringLiteral("Error parsing JSON: line 1")))
      << ui->Texts[0].toStdString();
  EXPECT_FALSE(ui->Texts[0].contains(QStringLiteral("not found")));
  EXPECT_EQ(ui->Types, std::vector<TDlgType>{dtError});
  // The failed label leaves no trace: A keeps the only tab and stays current.
  EXPECT_EQ(window->LabelTabs()->count(), 1);
  EXPECT_EQ(CurrentName(*window), QStringLiteral("A"));
  EXPECT_TRUE(User().RecentTemplateLocations.isEmpty());
}

TEST_F(LabelDesignerWindowTest, ALabelOfANewerProgramShowsTheVersionMessage) {
  // The writer stamps the running program's version: the file is edited after it.
  test::WriteFixtureLabel(Path("Newer"), 100, 40);
  QFile file(Path("Newer"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  file.close();
  // Only the version changes; the rest of the label stays as written, so nothing else can explain
  // the message.
  auto json = nlohmann::json::parse(text.mid(text.indexOf('{')).toStdString());
  json["version"] = ProgramVersionNumber() + 100000;
  // The old text has to be cut off, because the new dump may be shorter and leftover bytes would
  // make the file invalid.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray::fromStdString(json.dump()));
  file.close();
  TfrmLabelDesigner* window = Open(Path("Newer"));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->CurrentLabel()->IsLabelNewerThanProgram());
  // The panel of the missing label is used again with another text. The button to locate the file
  // stays hidden, since the file was found.
  EXPECT_TRUE(Panel(*window, "panlabelNotFound")->isVisible());
  EXPECT_FALSE(Panel(*window, "panMain")->isVisible());
  EXPECT_FALSE(Panel(*window, "btnlabelNotFound")->isVisible());
  EXPECT_TRUE(window->LabelNotFoundText().startsWith(
      QStringLiteral("This computer is running an older version of Kestrelpad (") +
      VersionToText(ProgramVersionNumber(), true) + QStringLiteral(") than this label (") +
      VersionToText(ProgramVersionNumber() + 100000, true) + QStringLiteral(").")))
      << window->LabelNotFoundText().toStdString();
}

// A label that shows data fields and has no record gets the notice until the user hides it.
TEST_F(LabelDesignerWindowTest, TheDynamicDataNoticeStaysClosedOnceClosed) {
  // The formula functions and the field have to exist before the label that uses [Weight] is
  // loaded.
  objects.FormulaFunctions();
  objects.Fields().GetOrAddField(QStringLiteral("Weight"), QString(), ptString, fptTemplateVar);
  {
    TVisualLabel label;
    ASSERT_TRUE(label.LoadFromLocation(Path("B")).isEmpty());
    // B's first element becomes a formula on the field, saved under a new name so that the
    // fixture's B stays as it is.
    label.Designs().First()->Elements().First()->SetText(
        SetContentTypeMarker(QStringLiteral("[Weight]"), ctFormula, false));
    ASSERT_TRUE(label.SaveToLocation(Path("Fields")).isEmpty());
  }
  TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("Fields"));
  ASSERT_NE(window, nullptr);
  window->show();
  QWidget* notice = Panel(*window, "panNoRealData");
  // A shows plain text and gets no notice; the label with the field gets it as soon as its tab is
  // current.
  window->LabelTabs()->setCurrentIndex(1);
  EXPECT_TRUE(notice->isVisible());
  test::SaveScreenshot(*window, QStringLiteral("LabelDesignerDynamicDataNotice"));
  window->LabelTabs()->setCurrentIndex(0);
  EXPECT_FALSE(notice->isVisible());
  // Up to here the notice comes back with the tab, so hiding it by a switch of tabs is not the
  // same as closing it.
  window->LabelTabs()->setCurrentIndex(1);
  QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("imgCloseNoRealDataPanel")),
                    Qt::LeftButton);
  EXPECT_FALSE(notice->isVisible());
  // After the click the same round trip must leave it hidden.
  window->LabelTabs()->setCurrentIndex(0);
  window->LabelTabs()->setCurrentIndex(1);
  EXPECT_FALSE(notice->isVisible());
}

// The bottom panel takes its saved height in either mode and gives it back when the window goes.
TEST_F(LabelDesignerWindowTest, ThePrintDataPanelKeepsItsHeight) {
  struct Case {
    bool editMode;
    int saved;
    const char* panel;  // the one whose height is saved
  };
  // Each mode has a panel and a setting of its own: 160 for the print data in edit mode, 90 for
  // the preview in view mode. Both settings are set in both cases, so a mix-up of the two would
  // show.
  for (const Case& c : {Case{true, 160, "panBottom"}, Case{false, 90, "panTemplateShow"}}) {
    SCOPED_TRACE(c.panel);
    FreeProgramForms();
    User().Designer_EditMode = c.editMode;
    User().Designer_PrintDataHeight = 160;
    User().Designer_PreviewHeight = 90;
    TfrmLabelDesigner* window = Open(Path("A"));
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->RestoreBottomPanelHeight();
    QTest::qWait(20);
    EXPECT_EQ(window->IsEditMode(), c.editMode);
    // Two pixels of tolerance leave room for the splitter's own rounding.
    EXPECT_NEAR(Panel(*window, c.panel)->height(), c.saved, 2);
    auto* splitter = window->findChild<QSplitter*>(QStringLiteral("panMain"));
    // The new sizes add up to the old total, so the splitter has no reason to scale them.
    const int total = splitter->sizes()[0] + splitter->sizes()[1];
    splitter->setSizes({total - 220, 220});
    QTest::qWait(20);
    // The height is read back, not assumed to be 220, because the layout has the last word on it.
    const int kept = Panel(*window, c.panel)->height();
    // Freeing the window writes the height back into the setting of the mode it was in, which is
    // checked next.
    FreeProgramForms();
    EXPECT_EQ(c.editMode ? static_cast<int>(User().Designer_PrintDataHeight)
                         : User().Designer_PreviewHeight,
              kept);
  }
}

// A copy of A's file (its stored location and GUID are A's) opened beside A.
TEST_F(LabelDesignerWindowTest, ACopiedLabelFileIsOfferedANewIdentity) {
  struct Case {
    std::deque<int> answers;
    int questions;  // cMsg716, then cMsg717
    bool newGuid;
  };
  // A yes to the first question gives the copy a new GUID, and the second question is dropped. A
  // no leads to the second, which offers the new GUID once more; two times no keeps A's GUID.
  const Case cases[] = {{{mrOk}, 1, true}, {{mrNo, mrOk}, 2, true}, {{mrNo, mrNo}, 2, false}};
  for (const Case& c : cases) {
    // Makes a distinct number for each case: 11, 21 and 20.
    SCOPED_TRACE(c.questions * 10 + c.newGuid);
    FreeProgramForms();
    // QFile::copy does not overwrite, so the copy from the case before has to be removed.
    QFile::remove(Path("Copy"));
    ASSERT_TRUE(QFile::copy(Path("A"), Path("Copy")));
    TfrmLabelDesigner* window = Open(Path("A"));
    ASSERT_NE(window, nullptr);
    ui->Texts.clear();
    ui->Answers = c.answers;
    window->OpenLabelLocation(Path("Copy"));
    ASSERT_EQ(ui->Texts.size(), c.questions);
    EXPECT_TRUE(ui->Texts[0].startsWith(
        QStringLiteral("The label \"Copy\" was opened from a different file path")));
    if (c.questions > 1) {
      EXPECT_TRUE(ui->Texts[1].startsWith(
          QStringLiteral("The label \"Copy\" has the same internal ID as the already open label "
                         "\"A\".")));
    }
    TVisualLabel* copy = window->CurrentLabel();
    // A different GUID means a new identity. The tab is marked as modified in just these cases,
    // because the new GUID is not yet in the file.
    EXPECT_EQ(copy->Guid().compare(guidA, Qt::CaseInsensitive) != 0, c.newGuid);
    EXPECT_EQ(window->IsLabelTabModified(1), c.newGuid);
    // The new identity is one undo step.
    if (c.newGuid) {
      window->Action(QStringLiteral("actUndo"))->trigger();
      EXPECT_EQ(window->CurrentLabel()->Guid().compare(guidA, Qt::CaseInsensitive), 0);
    }
  }
}

// The shipped sample opens without the identity question wherever it lies; a copy of it opened
// beside it is still asked about, by its GUID.
TEST_F(LabelDesignerWindowTest, TheShippedSampleOpensWithoutAnIdentityQuestion) {
  const QString sample = QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl");
  ui->Texts.clear();
  TfrmLabelDesigner* window = Open(sample);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(ui->Texts.isEmpty()) << ui->Texts.join(u'|').toStdString();
  // The sample is matched by its location here, so the message about the open label comes and no
  // question about its ID.
  window->OpenLabelLocation(sample);  // once more, not at the start: only "already open"
  EXPECT_EQ(ui->Texts,
            QStringList{QStringLiteral("Label \"sample\" is already open in the Label designer.")});
  ui->Texts.clear();
  ASSERT_TRUE(QFile::copy(sample, Path("SampleCopy")));
  // A single answer is scripted, because the question about the different file path is left out
  // for the sample's copy and only the one about the ID remains.
  ui->Answers = {mrNo};
  window->OpenLabelLocation(Path("SampleCopy"));
  ASSERT_EQ(ui->Texts.size(), 1);
  EXPECT_TRUE(ui->Texts[0].startsWith(
      QStringLiteral("The label \"SampleCopy\" has the same internal ID as the already open "
                     "label \"sample\".")));
}

// The main window's designer and printing pages both dock the one window, in edit and view mode.
TEST_F(LabelDesignerWindowTest, TheMainWindowDocksTheDesignerOnBothPages) {
  // Declared before the main window and so destroyed after it: the seams have to be in place for
  // as long as the main window can call them.
  const TDesignerWindowInShell designerInShell;
  User().CurrentLabelLocation = Path("A");
  {
    TfrmMain main;
    main.ProgramInit_MainForm();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(WaitFor([] { return TfrmLabelDesigner::Instance() != nullptr; }));
    TfrmLabelDesigner* window = TfrmLabelDesigner::Instance();
    // The window exists before it has finished starting, so mode and label are read only after its
    // activation.
    ASSERT_TRUE(WaitFor([window] { return window->ActivationCompleted; }));
    EXPECT_EQ(main.DockedForm(), window);
    EXPECT_TRUE(window->IsEditMode());
    ASSERT_TRUE(WaitFor([window] { return window->CurrentLabel() != nullptr; }));
    EXPECT_EQ(CurrentName(*window), QStringLiteral("A"));
    // Changing the page keeps the same window object docked and only changes its mode. On the
    // printing page the preview replaces the editor and the undo command is hidden.
    main.Tabs()->setCurrentIndex(TfrmMain::tabPrinting);
    QTest::qWait(20);
    EXPECT_EQ(main.DockedForm(), window);
    EXPECT_FALSE(window->IsEditMode());
    EXPECT_TRUE(Panel(*window, "panTemplateShow")->isVisible());
    EXPECT_FALSE(window->Action(QStringLiteral("actUndo"))->isVisible());
    main.Tabs()->setCurrentIndex(TfrmMain::tabDesigner);
    QTest::qWait(20);
    // Coming back has to restore both the editing area and its commands.
    EXPECT_TRUE(Panel(*window, "panTemplateEdit")->isVisible());
    EXPECT_TRUE(window->Action(QStringLiteral("actUndo"))->isVisible());
    test::SaveScreenshot(main, QStringLiteral("LabelDesignerInMainWindow"));
  }
}

// Ctrl+W belongs to the label area: pressed in the print-data grid it closes nothing.
TEST_F(LabelDesignerWindowTest, ShortcutsReachOnlyTheAreaWithTheFocus) {
  TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("B"));
  ASSERT_NE(window, nullptr);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // The focus decides which of the two action lists is active, and with it which area's shortcuts
  // work.
  window->PrintDataGrid()->setFocus();
  ASSERT_TRUE(WaitFor([window] { return window->PrintDataGrid()->hasFocus(); }));
  EXPECT_FALSE(window->ActionListEditor().Active());
  EXPECT_TRUE(window->ActionListPrintData().Active());
  QTest::keyClick(window->PrintDataGrid(), Qt::Key_W, Qt::ControlModifier);
  // There is no event to wait for when nothing should happen, so the pause gives a wrongly started
  // close time to show.
  QTest::qWait(200);
  EXPECT_EQ(window->LabelTabs()->count(), 2);

  // The same key on the surface closes the tab, which proves that the first press failed because
  // of the focus and not because of the key.
  window->Surface()->setFocus();
  ASSERT_TRUE(WaitFor([window] { return window->Surface()->hasFocus(); }));
  EXPECT_TRUE(window->ActionListEditor().Active());
  QTest::keyClick(window->Surface(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(WaitFor([window] { return window->LabelTabs()->count() == 1; }));
}

TEST_F(LabelDesignerWindowTest, ScreenshotWithTwoLabels) {
  User().Designer_PrintDataHeight = 160;
  // The field tree is filled from this catalogue, so it has to exist before the window opens.
  objects.Fields();
  TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("B"));
  ASSERT_NE(window, nullptr);
  window->ShowOpenLabel(0);
  // The element list and the field tree fill after their timers.
  QTest::qWait(700);
  // The grid is only part of the panel, so of the 160 pixels set above it must have more than 100.
  EXPECT_EQ(window->PrintDataGrid()->height() > 100, true);
  for (const char* name : {"panDesigns", "panElementList", "panDataSourceFields"})
    EXPECT_NE(Panel(*window, name), nullptr) << name;
  EXPECT_EQ(window->DesignsPanel()->objectName(), QStringLiteral("panDesigns"));
  test::SaveScreenshot(*window, QStringLiteral("LabelDesignerTwoLabels"));
}

// The panels around the surface follow the current label; a form design added and deleted
// comes back with one Ctrl+Z in the window.
TEST_F(LabelDesignerWindowTest, AFormDesignDeletedIsBackAfterOneUndo) {
  TfrmLabelDesigner* window = Open(Path("A") + u'|' + Path("B"));
  ASSERT_NE(window, nullptr);
  window->ShowOpenLabel(0);
  TDesignerPanels* panels = window->Panels();
  ASSERT_NE(panels, nullptr);
  EXPECT_EQ(panels->DesignTabs()->Tabs()->count(), 1);
  // Filled directly, without waiting for the list's timer. The two rows are the text and the
  // rectangle of the fixture label.
  panels->ElementList()->FillLabelElementList();
  EXPECT_EQ(panels->ElementList()->List()->topLevelItemCount(), 2);

  // The dialogs of AddDesign take these scripted values in order: the confirmations, the kind of
  // design and its name.
  ui->Answers = {mrOk, mrOk};
  ui->Selects = {1};  // data entry form
  ui->Inputs = {QStringLiteral("Order form")};
  panels->DesignTabs()->AddDesign();
  ASSERT_EQ(window->CurrentLabel()->Designs().Count(), 2);
  EXPECT_EQ(window->CurrentLabel()->Designs().Items(1)->DesignType(), dtForm);
  EXPECT_EQ(panels->DesignTabs()->Tabs()->count(), 2);
  // Changes within one millisecond are one undo step: the delete must be a step of its own.
  QTest::qWait(2);
  ui->Answers = {mrOk};
  panels->DesignTabs()->DeleteDesign();
  // The deleted design has to leave both the label and the design tabs, so the panels cannot be
  // showing an old state when the undo comes.
  ASSERT_EQ(window->CurrentLabel()->Designs().Count(), 1);
  EXPECT_EQ(panels->DesignTabs()->Tabs()->count(), 1);

  // The undo is pressed as a real key, which arrives only in an active window with the focus on
  // the surface.
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->Surface()->setFocus();
  ASSERT_TRUE(WaitFor([window] { return window->ActionListEditor().Active(); }));
  QTest::keyClick(window->Surface(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(window->CurrentLabel()->Designs().Count(), 2);
  // The name shows that the undo brought back the same form and did not just create an empty
  // design.
  EXPECT_EQ(window->CurrentLabel()->Designs().Items(1)->Name(), QStringLiteral("Order form"));
  EXPECT_EQ(panels->DesignTabs()->Tabs()->count(), 2);
  // Switching labels refills the panels for the other label.
  window->ShowOpenLabel(1);
  // B has a single design, so a leftover second tab would belong to A.
  EXPECT_EQ(panels->DesignTabs()->Tabs()->count(), 1);
}

// A named element is offered as "element.<name>" in the field tree, and a field dragged from
// the tree onto the text "Weight: 2 kg" makes the formula; one undo gives the text back.
TEST_F(LabelDesignerWindowTest, FieldTreeOffersNamedElementsAndDropsFieldsOnTexts) {
  objects.Fields();  // the program's field catalogue
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  TDesignerPanels* panels = window->Panels();
  TElementList* list = panels->ElementList();
  list->FillLabelElementList();
  TVisualLabelElement* text = window->CurrentDesign()->VisualElements->First();
  ASSERT_NE(text, nullptr);
  // The rename acts on the selected rows, so the selection is emptied and only the row with the
  // text is chosen.
  list->List()->clearSelection();
  for (int i = 0; i < list->List()->topLevelItemCount(); ++i)
    if (list->List()->topLevelItem(i)->text(TElementList::colContent).contains("Kestrelpad"))
      list->List()->topLevelItem(i)->setSelected(true);
  ui->Answers = {mrOk};
  ui->Inputs = {QStringLiteral("Price")};
  list->RenameSelectedElement();
  EXPECT_EQ(text->Source()->Name(), QStringLiteral("Price"));

  TDesignerDataFieldTree* tree = panels->FieldTree();
  EXPECT_TRUE(tree->FillTimer()->isActive()) << "a label change refills the tree";
  // Fills the tree at once, after the line above has shown that the rename had started the timer.
  tree->FillNow();
  const QList<QTreeWidgetItem*> found = tree->Tree()->findItems(
      QStringLiteral("element.Price"), Qt::MatchExactly | Qt::MatchRecursive);
  // Exactly one node may carry the name, and its group is checked through the parent.
  ASSERT_EQ(found.size(), 1);
  ASSERT_NE(found.front()->parent(), nullptr);
  EXPECT_EQ(found.front()->parent()->text(0), QStringLiteral("Named element texts"));

  // Changes within one millisecond share a time stamp and so one undo step: pauses keep the
  // rename, this text and the drop apart.
  QTest::qWait(3);
  text->Source()->SetText(QStringLiteral("Weight: 2 kg"));
  QTest::qWait(3);
  // Kept to show that the drop changes the label in place; only an undo replaces the object.
  const TVisualLabel* before = window->CurrentLabel();
  const std::vector<TFieldProps*>& fields = tree->DataFieldList();
  // Looks for the first field that does not stand for a named element, so the text does not end up
  // referring to itself. The index stays -1 if there is none, and the test stops there.
  int index = -1;
  for (int i = 0; i < static_cast<int>(fields.size()) && index < 0; ++i)
    if (!fields[i]->TemplateVarName().startsWith(QStringLiteral("element."))) index = i;
  ASSERT_GE(index, 0);
  const QString name = fields[index]->TemplateVarName();
  // The index counts in the tree's field list, so the list must not be refilled between here and
  // the drop.
  std::unique_ptr<QMimeData> data(CreateDataFieldMimeData(index, name));
  TLabelDesigner* surface = window->Surface();
  const QPoint at = surface->GetElementScreenRect(text).center().toPoint();
  // A drop is preceded by an enter event in real use, and the surface has to accept it before the
  // drop is sent.
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(surface, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
  QApplication::sendEvent(surface, &drop);
  // The label part "Weight: " is kept as a quoted text and the value "2 kg" gives way to the
  // field: for a field named Code the result is #formula#'Weight: ' + [Code].
  EXPECT_EQ(text->Source()->Text(), QStringLiteral("#formula#'Weight: ' + [") + name + u']');
  EXPECT_EQ(window->CurrentLabel(), before);

  window->Action(QStringLiteral("actUndo"))->trigger();
  // The undo puts another label in place, so the text is reached through the current design and
  // not through the element pointer from before.
  ASSERT_NE(window->CurrentDesign(), nullptr);
  EXPECT_EQ(window->CurrentDesign()->VisualElements->First()->Source()->Text(),
            QStringLiteral("Weight: 2 kg"));
}

// The main window asks the designer before the program closes: Cancel keeps it open.
TEST_F(LabelDesignerWindowTest, TheMainWindowAsksTheDesignerBeforeClosing) {
  // Connects the main window's closing check to the designer; it is declared first so that it
  // outlives the main window.
  const TDesignerWindowInShell designerInShell;
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  // Without a change the designer would have nothing to ask, and the main window could close.
  window->CurrentDesign()->VisualElements->First()->Source()->SetText(QStringLiteral("changed"));
  TfrmMain main;
  main.show();
  ui->Texts.clear();
  ui->Answers = {mrCancel};
  // QWidget::close returns false when the close event is refused, which is how the designer's
  // Cancel gets back to the caller.
  EXPECT_FALSE(main.close());
  ASSERT_FALSE(ui->Texts.isEmpty());
  EXPECT_TRUE(ui->Texts.front().contains(QStringLiteral("A"))) << ui->Texts.front().toStdString();
}

}  // namespace
}  // namespace kp

// The designer window's label file commands, undo history and saving: a new label saved into
// the Labels folder with its history copy and message, an older label file saved in the current
// form, undo back to the saved state, the recent-labels list, content replaced from a file or
// the clipboard as one undo step, and saves that fail without harm to the file on disk.
#include "DesignerWindowFixture.h"

#include "designer/TemplateUndo.h"
#include "foundation/LangConst.h"
#include "gui/designer/fieldtree/DesignerDataFieldTree.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/window/DesignerPanels.h"
#include "gui/designer/window/LabelFileCommands.h"
#include "render/VisualLabel.h"
#include "support/FullDisk.h"
#include "support/Screenshot.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"

#include <sys/mount.h>
#include <unistd.h>

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace kp {
namespace {

// Gives an empty array when the file can't be opened, so two missing files compare equal. A
// comparison proves that a file was kept only if the first hash was taken while the file existed.
QByteArray Sha256Of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The tests queue the answers of the dialogs in ui (Selects, Inputs, Answers, FilesToSave,
// FilesToOpen) before they trigger a command, because the dialogs run inside the trigger.
// Afterwards they read back from ui->Texts and ui->Types what the user was told.
class LabelFileCommandsTest : public LabelDesignerWindowTest {
 protected:
  // The base SetUp comes first, and the folders are then pointed into the test's own directory.
  // Both paths end in a slash because file names are appended to them directly, as in f.Labels +
  // "P.ktpl".
  void SetUp() override {
    LabelDesignerWindowTest::SetUp();
    TFolderLocations& f = objects.Settings().Locations.Folders;
    f.Labels = dir.path() + QStringLiteral("/Labels/");
    f.History = dir.path() + QStringLiteral("/History/");
    ASSERT_TRUE(QDir().mkpath(f.Labels));
  }

  bool Enabled(TfrmLabelDesigner& window, const char* name) {
    return window.Action(QString::fromLatin1(name))->isEnabled();
  }
  void Trigger(TfrmLabelDesigner& window, const char* name) {
    window.Action(QString::fromLatin1(name))->trigger();
  }
  // A change of the first element's text, reported as one data change; the pause keeps the
  // time stamps of two changes apart.
  void ChangeText(TfrmLabelDesigner& window, const QString& text) {
    QTest::qWait(3);
    window.CurrentLabel()->Designs().First()->Elements().Items(0)->SetText(text);
  }
  // Walks down from CurrentLabel() on each call and keeps no pointer to an element, so it can be
  // used between undo and redo steps whatever they do to the objects.
  QString Text(TfrmLabelDesigner& window) {
    return window.CurrentLabel()->Designs().First()->Elements().Items(0)->Text();
  }
  // New label, blank, with the given name.
  void NewBlankLabel(TfrmLabelDesigner& window, const QString& name) {
    // Choice 0 of the new-label command is the blank label; choice 1 starts from a predefined one.
    // Selects and Inputs are overwritten here but Answers is left alone, so a test that needs
    // particular answers sets them before the call.
    ui->Selects = {0};
    ui->Inputs = {name};
    Trigger(window, "actNewTemplate");
  }
};

TEST_F(LabelFileCommandsTest, ANewLabelIsSavedIntoTheLabelsFolderWithItsHistoryCopy) {
  objects.Fields();  // the program's field catalogue, for the field tree of the screenshot
  // An empty path opens the window with no label, so the new label below gets tab 0.
  TfrmLabelDesigner* window = Open(QString());
  ASSERT_NE(window, nullptr);
  NewBlankLabel(*window, QStringLiteral("Box"));
  ASSERT_NE(window->CurrentLabel(), nullptr);
  TVisualLabel& label = *window->CurrentLabel();
  EXPECT_EQ(label.Location(), QStringLiteral("Box.ktpl"));
  // Without a label properties window the first new label is one 100 x 50 mm label a page.
  EXPECT_EQ(window->LabelTabCaption(0), QStringLiteral("  Box | 100.0 x 50.0 mm  "));
  EXPECT_TRUE(label.IsNew());
  // A new label starts without a snapshot, unlike a label opened from a file, whose loaded state
  // is already snapshot 1. There is no saved state to go back to, hence the modified mark from the
  // start.
  EXPECT_EQ(window->CurrentUndo()->Count(), 0);
  EXPECT_TRUE(window->IsLabelTabModified(0));
  EXPECT_TRUE(Enabled(*window, "actSaveTemplate"));
  TDesignerDataFieldTree* tree = window->Panels()->FieldTree();
  // The tree is filled from a timer. Counting its items before the timer has stopped could find it
  // still empty.
  ASSERT_TRUE(WaitFor([tree] { return !tree->FillTimer()->isActive(); }));
  QTest::qWait(50);
  EXPECT_GT(tree->Tree()->topLevelItemCount(), 0);
  test::SaveScreenshot(*window, QStringLiteral("LabelDesignerNewLabel"));

  // Kept from before the save: the first save of a new label must not change its GUID, and the
  // history copy's name begins with it.
  const QString guid = label.Guid();
  ui->Texts.clear();
  // A key press reaches the shortcut only in an active window, so the window is activated and
  // waited for. This save goes through Ctrl+S; the other tests trigger the action directly.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // The shortcuts answer once the focus areas have settled on the editor.
  ASSERT_TRUE(WaitFor([window] {
    return !window->timerEnableEditorActions->isActive() &&
           !window->timerEnablePrintDataActions->isActive();
  }));
  ASSERT_TRUE(window->ActionListEditor().Active());
  QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
  const QString saved = dir.path() + QStringLiteral("/Labels/Box.ktpl");
  ASSERT_TRUE(QFileInfo(saved).isFile());
  // The save turns the bare file name "Box.ktpl" into the full path in the Labels folder.
  EXPECT_EQ(window->CurrentLabel()->Location(), saved);
  EXPECT_FALSE(window->CurrentLabel()->IsNew());
  EXPECT_FALSE(window->IsLabelTabModified(0));
  EXPECT_FALSE(Enabled(*window, "actSaveTemplate"));
  EXPECT_EQ(window->CurrentLabel()->Guid(), guid);
  EXPECT_EQ(User().RecentTemplateLocations.value(0), saved);
  EXPECT_EQ(User().CurrentLabelLocation, saved);
  ASSERT_FALSE(ui->Texts.isEmpty());
  // The real path, not the folder macro of the stored form.
  EXPECT_EQ(ui->Texts.last(), QStringLiteral("Label saved to \"") + saved + u'"');
  EXPECT_EQ(ui->Last.seconds, 10);

  const QStringList copies =
      QDir(dir.path() + QStringLiteral("/History/Labels")).entryList(QDir::Files);
  ASSERT_EQ(copies.size(), 1) << copies.join(u' ').toStdString();
  // The expected name is the GUID, an underscore, eight digits, an underscore, six digits and
  // ".ktpl". The GUID is escaped so that none of its characters acts as a pattern.
  EXPECT_TRUE(QRegularExpression(u'^' + QRegularExpression::escape(guid) +
                                 QStringLiteral("_\\d{8}_\\d{6}\\.ktpl$"))
                  .match(copies[0])
                  .hasMatch())
      << copies[0].toStdString();
  // Reading the file into a fresh label shows that the GUID reached the disk and not just the
  // label in memory. LoadFromLocation returns an empty string on success and the reason on
  // failure.
  TVisualLabel reread;
  ASSERT_EQ(reread.LoadFromLocation(saved), QString());
  EXPECT_EQ(reread.Guid(), guid);
}

// With a label open, a new blank label takes its page setup.
TEST_F(LabelFileCommandsTest, ANewLabelTakesThePageSetupOfTheOpenLabel) {
  TfrmLabelDesigner* window = Open(Path("B"));
  ASSERT_NE(window, nullptr);
  ui->Answers = {mrOk, mrOk, mrNo};  // new blank label "Box", no copy of the import settings
  NewBlankLabel(*window, QStringLiteral("Box"));
  ASSERT_EQ(window->LabelTabs()->count(), 2);
  EXPECT_EQ(window->CurrentLabel()->Location(), QStringLiteral("Box.ktpl"));
  // 60.0 x 30.0 mm is the size of label B. Had the page setup not been taken over, the caption
  // would show the 100.0 x 50.0 mm of a first new label.
  EXPECT_EQ(window->LabelTabCaption(1), QStringLiteral("  Box | 60.0 x 30.0 mm  "));
}

// The history of a new label is empty, so its first change makes snapshot 1 and there is nothing
// before it to return to. The second change makes snapshot 2, and undo then goes back to the first
// change, not to the untouched label.
TEST_F(LabelFileCommandsTest, ANewLabelsFirstChangeCannotBeUndone) {
  TfrmLabelDesigner* window = Open(QString());
  ASSERT_NE(window, nullptr);
  NewBlankLabel(*window, QStringLiteral("Box"));
  ASSERT_NE(window->CurrentLabel(), nullptr);
  // SetName is called directly here and not through ChangeText, so the test makes its own pause to
  // keep the time stamps of the two changes apart.
  QTest::qWait(3);
  window->CurrentLabel()->Designs().First()->SetName(QStringLiteral("First"));
  EXPECT_EQ(window->CurrentUndo()->Count(), 1);
  EXPECT_FALSE(Enabled(*window, "actUndo"));
  QTest::qWait(3);
  window->CurrentLabel()->Designs().First()->SetName(QStringLiteral("Second"));
  EXPECT_TRUE(Enabled(*window, "actUndo"));
  Trigger(*window, "actUndo");
  EXPECT_EQ(window->CurrentLabel()->Designs().First()->Name(), QStringLiteral("First"));
  // Still never saved: the mark stays.
  EXPECT_TRUE(window->IsLabelTabModified(0));
}

// Saving a .ktpj label writes a .ktpl file of the same base name beside it and leaves the old file
// byte for byte as it was. The result counts as another label, with its own GUID and creation
// date.
TEST_F(LabelFileCommandsTest, AnOlderLabelFileIsSavedInTheCurrentFormWithANewGuid) {
  const QString old = dir.path() + QStringLiteral("/Old.ktpj");
  ASSERT_TRUE(QFile::copy(QStringLiteral(KP_TEMPLATE_DATA_DIR "/old_v15.ktpj"), old));
  const QByteArray oldHash = Sha256Of(old);
  TfrmLabelDesigner* window = Open(old);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->CurrentLabel(), nullptr);
  ASSERT_FALSE(window->CurrentLabel()->IsLabelMissing());
  const QString oldGuid = window->CurrentLabel()->Guid();

  ChangeText(*window, QStringLiteral("changed"));
  Trigger(*window, "actSaveTemplate");
  const QString current = dir.path() + QStringLiteral("/Old.ktpl");
  ASSERT_TRUE(QFileInfo(current).isFile()) << ui->Texts.join(u'|').toStdString();
  EXPECT_EQ(Sha256Of(old), oldHash);
  const TVisualLabel& label = *window->CurrentLabel();
  EXPECT_EQ(label.Location(), current);
  EXPECT_FALSE(label.Guid().isEmpty());
  EXPECT_NE(label.Guid(), oldGuid);
  // Dates count in days, so the difference times 86400 is in seconds: 0.0005 days is 43.2 s and
  // passes, 0.001 days is 86.4 s and fails.
  EXPECT_LT(std::abs(label.CreateDate() - NowDateTime()) * 86400, 60);
  EXPECT_FALSE(window->IsLabelTabModified(0));
  TVisualLabel reread;
  ASSERT_EQ(reread.LoadFromLocation(current), QString());
  EXPECT_EQ(reread.Guid(), label.Guid());
  // The oldest snapshot must carry the new GUID too. Otherwise undoing to the start would bring
  // back the GUID of the old file.
  EXPECT_EQ(window->CurrentUndo()->Snapshots.front()->Guid(), label.Guid());
}

// Saving to a new file never replaces another label there without the save dialog: a new
// label whose name is taken in the Labels folder, and an older-form label whose current-form
// file exists. Cancel keeps both files; a chosen name saves there.
TEST_F(LabelFileCommandsTest, ANewFileNeverReplacesAnotherLabelUnasked) {
  const QString labels = dir.path() + QStringLiteral("/Labels/");
  const QString taken = labels + QStringLiteral("Box.ktpl");
  ASSERT_TRUE(QFile::copy(Path("B"), taken));
  const QString old = dir.path() + QStringLiteral("/Old.ktpj");
  ASSERT_TRUE(QFile::copy(QStringLiteral(KP_TEMPLATE_DATA_DIR "/old_v15.ktpj"), old));
  // The file that the older label would be saved to, Old.ktpl beside Old.ktpj, is already there
  // and holds label C.
  const QString oldTaken = dir.path() + QStringLiteral("/Old.ktpl");
  ASSERT_TRUE(QFile::copy(Path("C"), oldTaken));
  struct Case {
    const char* name;
    QString existing;
  };
  for (const Case& c : {Case{"new label", taken}, Case{"older form", oldTaken}}) {
    SCOPED_TRACE(c.name);
    const QByteArray before = Sha256Of(c.existing);
    // The first case starts without a label and makes one named like the file in the Labels
    // folder. The second opens the older label and changes it, so that there is something to save.
    TfrmLabelDesigner* window = Open(c.existing == taken ? QString() : old);
    ASSERT_NE(window, nullptr);
    if (c.existing == taken)
      NewBlankLabel(*window, QStringLiteral("Box"));
    else
      ChangeText(*window, QStringLiteral("changed"));
    ASSERT_NE(window->CurrentLabel(), nullptr);
    // With no file name queued, the save dialog acts as cancelled.
    ui->FilesToSave.clear();
    Trigger(*window, "actSaveTemplate");
    EXPECT_EQ(Sha256Of(c.existing), before) << "replaced unasked";
    EXPECT_TRUE(Enabled(*window, "actSaveTemplate")) << "the label is still unsaved";
    const QString chosen = labels + QStringLiteral("Chosen %1.ktpl").arg(c.name);
    ui->FilesToSave = {chosen};
    Trigger(*window, "actSaveTemplate");
    EXPECT_TRUE(QFileInfo(chosen).isFile());
    EXPECT_EQ(window->CurrentLabel()->Location(), chosen);
    EXPECT_EQ(Sha256Of(c.existing), before);
    // The windows are freed before the list of the labels they show, and both before the next
    // case, which then starts with no label open.
    FreeProgramForms();
    List().Clear();
  }
}

// Runs the history to both ends. The loaded state is snapshot 1 and two changes make 3; two undos
// must give a label that counts as saved again, with no mark, no save command and no question on
// closing.
TEST_F(LabelFileCommandsTest, UndoingBackToTheSavedStateLeavesTheLabelSaved) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(Enabled(*window, "actUndo"));
  EXPECT_FALSE(Enabled(*window, "actRedo"));
  EXPECT_FALSE(Enabled(*window, "actSaveTemplate"));
  // Selecting and zooming take no step.
  window->CurrentDesign()->SetZoom(2);
  window->CurrentDesign()->ClearSelection();
  EXPECT_EQ(window->CurrentUndo()->Count(), 1);

  ChangeText(*window, QStringLiteral("one"));
  ChangeText(*window, QStringLiteral("two"));
  // The window is the one recorder: one snapshot per change.
  EXPECT_EQ(window->CurrentUndo()->Count(), 3);
  EXPECT_TRUE(Enabled(*window, "actSaveTemplate"));
  EXPECT_TRUE(window->IsLabelTabModified(0));

  Trigger(*window, "actUndo");
  EXPECT_EQ(Text(*window), QStringLiteral("one"));
  Trigger(*window, "actUndo");
  EXPECT_EQ(Text(*window), QStringLiteral("Kestrelpad"));
  EXPECT_FALSE(window->CurrentLabel()->Modified());
  EXPECT_FALSE(Enabled(*window, "actSaveTemplate"));
  EXPECT_FALSE(Enabled(*window, "actUndo"));
  EXPECT_TRUE(Enabled(*window, "actRedo"));
  EXPECT_FALSE(window->IsLabelTabModified(0));
  // The modified mark includes an icon on the tab, which has to go as well.
  EXPECT_TRUE(window->LabelTabs()->tabIcon(0).isNull());

  Trigger(*window, "actRedo");
  Trigger(*window, "actRedo");
  EXPECT_EQ(Text(*window), QStringLiteral("two"));
  EXPECT_TRUE(Enabled(*window, "actSaveTemplate"));
  EXPECT_FALSE(Enabled(*window, "actRedo"));

  // Back to the saved state once more, this time to close the label there. The number of texts
  // shown must not grow, since a question about saving would add one.
  Trigger(*window, "actUndo");
  Trigger(*window, "actUndo");
  const int asked = ui->Texts.size();
  CloseCurrent(*window);
  EXPECT_EQ(ui->Texts.size(), asked);
  EXPECT_EQ(List().Count(), 0);
}

// The snapshots are the loaded state and "one"; after the undo, "one" waits for redo. The change
// to "other" drops it and takes its place, so the count is 2 and not 3, and a single undo reaches
// the loaded text.
TEST_F(LabelFileCommandsTest, AChangeAfterAnUndoCutsTheRedoBranch) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  ChangeText(*window, QStringLiteral("one"));
  Trigger(*window, "actUndo");
  ASSERT_TRUE(Enabled(*window, "actRedo"));
  ChangeText(*window, QStringLiteral("other"));
  EXPECT_FALSE(Enabled(*window, "actRedo"));
  EXPECT_EQ(window->CurrentUndo()->Count(), 2);
  Trigger(*window, "actUndo");
  EXPECT_EQ(Text(*window), QStringLiteral("Kestrelpad"));
}

// Changes are told apart by their time stamps, so two changes with the same stamp have to form one
// step. If the snapshot kept only the first of the two, redo would restore one colour and lose the
// other.
TEST_F(LabelFileCommandsTest, ChangesWithinOneMillisecondAreOneStepThatRedoRestoresWhole) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  ChangeText(*window, QStringLiteral("one"));
  TLabelElement& box = *window->CurrentLabel()->Designs().First()->Elements().Items(1);
  // Two reports in a row, as a command that sets two properties outside a batch makes them.
  const TDateTime before = window->CurrentLabel()->ModifiedDate();
  TDateTime stamp = 0;
  // Whether two calls share a millisecond is down to timing, so the pair is tried up to 50 times.
  // The colour differs in each attempt, so each call is a real change, and the pause rules out a
  // stamp shared with the attempt before. Equal previous and current stamps therefore mean that
  // this pair fell together.
  for (int attempt = 0; attempt < 50; ++attempt) {
    QTest::qWait(3);
    box.SetBrushColor1(0x00FF00 + attempt);
    box.SetBrushColor2(0x00FF00 + attempt);
    if (window->CurrentLabel()->PrevModifiedDate() == window->CurrentLabel()->ModifiedDate()) {
      stamp = window->CurrentLabel()->ModifiedDate();
      break;
    }
  }
  // Without a shared stamp there is nothing to check, so the test is skipped rather than failed.
  if (stamp == 0) GTEST_SKIP() << "no two changes fell into one millisecond";
  const TLabelElement& changed = *window->CurrentLabel()->Designs().First()->Elements().Items(1);
  // Copied by value, because the undo and redo steps below may change or replace the element it
  // was read from.
  const TColor color1 = changed.BrushColor1();
  ASSERT_EQ(changed.BrushColor2(), color1);

  // Undoes all the colour attempts but not the change to "one". At most 50 attempts of two changes
  // each give 100 steps, so the limit of 200 is enough and still ends the loop if undo gets stuck.
  for (int i = 0; i < 200 && window->CurrentLabel()->ModifiedDate() > before; ++i)
    Trigger(*window, "actUndo");
  EXPECT_EQ(Text(*window), QStringLiteral("one"));
  for (int i = 0; i < 200 && Enabled(*window, "actRedo"); ++i) Trigger(*window, "actRedo");
  // Fetched again after the undo and redo steps instead of reusing the earlier reference. The last
  // redo has to bring back both colours of the pair along with its stamp.
  const TLabelElement& redone = *window->CurrentLabel()->Designs().First()->Elements().Items(1);
  EXPECT_EQ(window->CurrentLabel()->ModifiedDate(), stamp);
  EXPECT_EQ(redone.BrushColor1(), color1);
  EXPECT_EQ(redone.BrushColor2(), color1);
}

TEST_F(LabelFileCommandsTest, TheRecentListKeeps99PathsWithoutDuplicates) {
  TfrmLabelDesigner* window = Open(QString());
  ASSERT_NE(window, nullptr);
  // L0 to L119 are added with the newest first, and the limit of 99 leaves L119 down to L21. L100
  // is still among them, so adding it again moves it to the top without pushing out another entry,
  // and L21 stays last.
  for (int i = 0; i < 120; ++i)
    window->Document().AddToRecentLabels(dir.path() + QStringLiteral("/L%1.ktpl").arg(i));
  const QString again = dir.path() + QStringLiteral("/L100.ktpl");
  window->Document().AddToRecentLabels(again);
  // A reference to the user's own list, so clearing it below empties the list that the window
  // works with.
  QStringList& recent = User().RecentTemplateLocations;
  EXPECT_EQ(recent.size(), 99);
  EXPECT_EQ(recent.first(), again);
  EXPECT_EQ(QSet<QString>(recent.begin(), recent.end()).size(), 99);
  EXPECT_EQ(recent.last(), dir.path() + QStringLiteral("/L21.ktpl"));

  // Opening puts the label on top once; Open recent opens the chosen entry.
  recent.clear();
  window->OpenLabelLocation(Path("A"));
  CloseCurrent(*window);
  window->OpenLabelLocation(Path("B"));
  window->OpenLabelLocation(Path("A"));
  // A was opened, then B, then A again. The second opening moves A to the top instead of listing
  // it twice, which leaves B at index 1, the entry chosen below.
  EXPECT_EQ(recent, QStringList({Path("A"), Path("B")}));
  CloseCurrent(*window);
  CloseCurrent(*window);
  ui->Selects = {1};
  Trigger(*window, "actRecentLabels");
  EXPECT_EQ(CurrentName(*window), QStringLiteral("B"));
}

TEST_F(LabelFileCommandsTest, LoadPasteAndRestoreReplaceTheContentAsOneUndoStep) {
  QFile source(Path("B"));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray labelB = source.readAll();
  struct Case {
    const char* command;
    bool loaded;  // the content of label B replaces the current one
  };
  const Case cases[] = {{"actLoadTemplateFromFile", true},
                        {"actPasteTemplateFromClipboard", true},
                        {"actPasteTemplateFromClipboard", false},
                        {"actRestoreTemplateFromHistory", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.loaded ? " B" : " no label"));
    TfrmLabelDesigner* window = Open(Path("A"));
    ASSERT_NE(window, nullptr);
    ui->FilesToOpen = {Path("B")};
    // The clipboard gets the label's JSON text from its first brace on, without any bytes that
    // stand before it in the file.
    ui->Clipboard = c.loaded ? QString::fromUtf8(labelB.mid(labelB.indexOf('{')))
                             : QStringLiteral("not a label");
    Trigger(*window, c.command);
    const TVisualLabel& label = *window->CurrentLabel();
    EXPECT_EQ(label.Location(), Path("A"));
    EXPECT_EQ(label.Guid(), guidA);
    EXPECT_EQ(window->LabelTabCaption(0).contains(QStringLiteral("60.0 x 30.0")), c.loaded)
        << window->LabelTabCaption(0).toStdString();
    // The loaded state plus one step for the whole replacement gives 2. A paste that finds no
    // label takes no step and leaves the count at 1.
    EXPECT_EQ(window->CurrentUndo()->Count(), c.loaded ? 2 : 1);
    EXPECT_EQ(window->IsLabelTabModified(0), c.loaded);
    if (c.loaded) {
      Trigger(*window, "actUndo");
      EXPECT_TRUE(window->LabelTabCaption(0).contains(QStringLiteral("100.0 x 40.0")));
      EXPECT_FALSE(window->IsLabelTabModified(0));
    }
    FreeProgramForms();
    List().Clear();
  }
}

TEST_F(LabelFileCommandsTest, APredefinedLabelIsSavedIntoTheLabelsFolder) {
  // Its name taken in the Labels folder: the save dialog and a new GUID; otherwise, on Yes, the
  // Labels folder under its own name and GUID. The predefined file stays as it is.
  TFolderLocations& f = objects.Settings().Locations.Folders;
  f.Resources = dir.path() + QStringLiteral("/Resources/");
  const QString predefined = f.Resources + QStringLiteral("Predefined/P.ktpl");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(predefined).absolutePath()));
  // WriteFixtureLabel returns the GUID of the label it writes, which is compared with the GUID
  // after the save.
  const QString guid = test::WriteFixtureLabel(predefined, 80, 40);
  const QByteArray hash = Sha256Of(predefined);
  const QString inLabels = f.Labels + QStringLiteral("P.ktpl");
  const QString chosen = f.Labels + QStringLiteral("Mine.ktpl");
  for (const bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "name taken" : "name free");
    // The first pass leaves files under both names, so they are removed before each pass;
    // otherwise the name would not be free in the second.
    QFile::remove(inLabels);
    QFile::remove(chosen);
    if (taken) test::WriteFixtureLabel(inLabels, 50, 25);
    // Empty when the name is free, since P.ktpl doesn't exist then. It is compared only in the
    // pass where the name is taken.
    const QByteArray takenHash = Sha256Of(inLabels);
    TfrmLabelDesigner* window = Open(predefined);
    ASSERT_NE(window, nullptr);
    ChangeText(*window, QStringLiteral("changed"));
    ui->FilesToSave = {chosen};
    Trigger(*window, "actSaveTemplate");
    const QString target = taken ? chosen : inLabels;
    ASSERT_TRUE(QFileInfo(target).isFile());
    // A name is queued for the save dialog in both passes. It is used up only if the dialog was
    // really shown, so a queue that is still full shows that the save went ahead without it.
    EXPECT_EQ(ui->FilesToSave.empty(), taken);
    EXPECT_EQ(window->CurrentLabel()->Location(), target);
    EXPECT_EQ(window->CurrentLabel()->Guid() != guid, taken);
    EXPECT_FALSE(window->IsLabelTabModified(0));
    EXPECT_EQ(Sha256Of(predefined), hash);
    if (taken) {
      EXPECT_EQ(Sha256Of(inLabels), takenHash);
    }
    FreeProgramForms();
    List().Clear();
  }
}

// "New label from predefined" starts in the shipped predefined-labels folder, and a label there
// becomes a new label under the name given.
TEST_F(LabelFileCommandsTest, ANewLabelFromPredefinedStartsInTheShippedFolder) {
  TFolderLocations& f = objects.Settings().Locations.Folders;
  // cleanPath resolves the ".." and drops a trailing slash, so the slash is put back for the
  // folder names appended below.
  f.Resources = QDir::cleanPath(QStringLiteral(KP_SAMPLES_DIR "/../res")) + u'/';
  f.CommonResources = f.Resources + QStringLiteral("common/");
  f.EnglishResources = f.LocalizedResources = f.Resources + QStringLiteral("en/");
  const QString folder = f.EnglishResources + QStringLiteral("Predefined labels");
  const QStringList shipped = QDir(folder).entryList({QStringLiteral("*.ktpl")}, QDir::Files);
  ASSERT_FALSE(shipped.isEmpty()) << folder.toStdString();
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  ui->Selects = {1};
  ui->Inputs = {QStringLiteral("Shipping")};
  ui->FilesToOpen = {folder + u'/' + shipped.first()};
  // Emptied so that the list holds only the folders that the open dialog starts in during this
  // command.
  ui->OpenFolders.clear();
  Trigger(*window, "actNewTemplate");
  EXPECT_EQ(ui->OpenFolders, QStringList{folder});
  ASSERT_EQ(window->LabelTabs()->count(), 2);
  const TVisualLabel* label = window->CurrentLabel();
  EXPECT_EQ(label->Name(), QStringLiteral("Shipping"));
  EXPECT_FALSE(label->IsLabelMissing());
  // The label used is the first by name in the shipped folder, and it has 4 elements. Shipping a
  // label whose name sorts before it, or changing its elements, means changing this number.
  EXPECT_EQ(label->Designs().First()->Elements().Count(), 4);
}

// The rename is a step of its own: loaded state, "one" and the rename make 3 snapshots. Two undos
// take the text back to the loaded one, yet the design keeps its new name, so undo does not revert
// a name given in the properties.
TEST_F(LabelFileCommandsTest, ADesignRenamedInThePropertiesKeepsItsNameThroughUndo) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  ChangeText(*window, QStringLiteral("one"));
  bool asked = false;
  // Stands in for the properties dialog. It edits the copy it is handed and returns true to accept
  // it; the pause keeps the stamp of the rename apart from that of the text change.
  window->FileCommands().OnEditLabelProperties = [&asked](TVisualLabel& copy, bool newBlankLabel) {
    asked = !newBlankLabel;
    QTest::qWait(3);
    copy.Designs().First()->SetName(QStringLiteral("Renamed"));
    return true;
  };
  window->FileCommands().ShowLabelProperties(false);
  EXPECT_TRUE(asked);
  EXPECT_EQ(window->CurrentUndo()->Count(), 3);
  Trigger(*window, "actUndo");
  Trigger(*window, "actUndo");
  EXPECT_EQ(Text(*window), QStringLiteral("Kestrelpad"));
  EXPECT_EQ(window->CurrentLabel()->Designs().First()->Name(), QStringLiteral("Renamed"));

  // A dialog that changes nothing takes no step.
  window->FileCommands().OnEditLabelProperties = [](TVisualLabel&, bool) { return true; };
  window->FileCommands().ShowLabelProperties(false);
  EXPECT_EQ(window->CurrentUndo()->Count(), 3);
}

// The copy takes the unsaved change with it under a GUID of its own. The open label keeps its
// location, GUID and modified mark, and its file is untouched. The copy still goes to the top of
// the recent list.
TEST_F(LabelFileCommandsTest, SaveACopyLeavesTheOpenLabelAsItWas) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  ChangeText(*window, QStringLiteral("changed"));
  const QByteArray hashA = Sha256Of(Path("A"));
  const QString copy = dir.path() + QStringLiteral("/Copy of A.ktpl");
  ui->FilesToSave = {copy};
  Trigger(*window, "actSaveACopy");
  ASSERT_TRUE(QFileInfo(copy).isFile());
  TVisualLabel written;
  ASSERT_EQ(written.LoadFromLocation(copy), QString());
  EXPECT_NE(written.Guid(), guidA);
  EXPECT_EQ(written.Designs().First()->Elements().Items(0)->Text(), QStringLiteral("changed"));
  EXPECT_EQ(Sha256Of(Path("A")), hashA);
  EXPECT_EQ(window->CurrentLabel()->Location(), Path("A"));
  EXPECT_EQ(window->CurrentLabel()->Guid(), guidA);
  EXPECT_TRUE(window->IsLabelTabModified(0));
  EXPECT_EQ(User().RecentTemplateLocations.value(0), copy);
  // A cancelled dialog writes nothing and says nothing.
  ui->Texts.clear();
  // The one queued file name was used up by the copy above, so this save dialog comes back without
  // a name.
  Trigger(*window, "actSaveAs");
  EXPECT_TRUE(ui->Texts.isEmpty());
  EXPECT_EQ(window->CurrentLabel()->Location(), Path("A"));
}

TEST_F(LabelFileCommandsTest, ACopyIsANewLabelSavedIntoTheLabelsFolder) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  ui->Texts.clear();
  Trigger(*window, "actCopyTemplate");  // the proposed name is kept
  ASSERT_EQ(List().Count(), 2);
  // The first text shown is the name proposed in the name dialog, made from the name of label A.
  EXPECT_EQ(ui->Texts.value(0), QStringLiteral("A - Copy"));
  const TVisualLabel& copy = *window->CurrentLabel();
  EXPECT_EQ(copy.Location(), QStringLiteral("A - Copy.ktpl"));
  EXPECT_TRUE(copy.IsNew());
  EXPECT_NE(copy.Guid(), guidA);
  EXPECT_TRUE(window->LabelTabCaption(1).contains(QStringLiteral("100.0 x 40.0")));
  Trigger(*window, "actSaveTemplate");
  EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/Labels/A - Copy.ktpl")).isFile());
  EXPECT_FALSE(window->IsLabelTabModified(1));
}

// Follows one typed name, "Box/Small", through both answers. On Yes the slash becomes a hyphen,
// "Box-Small" is offered, and with no more input queued it is taken. On No "Box/Small" is offered
// unchanged and the second queued input, "Box", replaces it.
TEST_F(LabelFileCommandsTest, ALabelNameWithASlashIsAskedForAgain) {
  // Yes to the cleaning offer: the name comes back cleaned and is taken as offered; No: it comes
  // back as typed and the user types another.
  struct Case {
    int clean;
    std::deque<QString> typed;
    const char* offeredAgain;
    const char* name;
  };
  const Case cases[] = {
      {mrOk, {QStringLiteral("Box/Small")}, "Box-Small", "Box-Small"},
      {mrNo, {QStringLiteral("Box/Small"), QStringLiteral("Box")}, "Box/Small", "Box"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmLabelDesigner* window = Open(QString());
    ASSERT_NE(window, nullptr);
    ui->Texts.clear();
    ui->Selects = {0};
    ui->Inputs = c.typed;
    ui->Answers = {mrOk, mrOk, c.clean};  // blank label, the name, the cleaning offer
    Trigger(*window, "actNewTemplate");
    const qsizetype offer = ui->Texts.indexOf(GetLangConst(QStringLiteral("cMsg003")));
    ASSERT_GE(offer, 0) << ui->Texts.join(u'|').toStdString();
    // The text right after the cleaning offer is the name that the dialog proposes when it asks
    // again.
    EXPECT_EQ(ui->Texts.value(offer + 1), QString::fromUtf8(c.offeredAgain));
    ASSERT_NE(window->CurrentLabel(), nullptr);
    EXPECT_EQ(window->CurrentLabel()->Name(), QString::fromUtf8(c.name));
    EXPECT_EQ(window->CurrentLabel()->Location(), QString::fromUtf8(c.name) + ".ktpl");
    FreeProgramForms();
    List().Clear();
  }
}

// The texts name the file manager, not a program of another system.
TEST_F(LabelFileCommandsTest, TextsNameTheFileManager) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Action(QStringLiteral("actShowInExplorer"))->text(),
            QStringLiteral("Show in file manager"));
  for (const char* key : {"cMsg716", "cMsg717"}) {
    const QString text = GetLangConst(QString::fromLatin1(key));
    EXPECT_TRUE(text.contains(QStringLiteral("(for example, in a file manager)"))) << key;
    EXPECT_FALSE(text.contains(QStringLiteral("Explorer"))) << key;
  }
}

// An empty name is refused with the reason, and the name is asked for again.
TEST_F(LabelFileCommandsTest, AnEmptyLabelNameIsRefusedWithTheReason) {
  TfrmLabelDesigner* window = Open(QString());
  ASSERT_NE(window, nullptr);
  ui->Texts.clear();
  ui->Types.clear();
  ui->Selects = {0};
  // Three spaces must count as an empty name. The second input answers the repeated question.
  ui->Inputs = {QStringLiteral("   "), QStringLiteral("Box")};
  Trigger(*window, "actNewTemplate");
  const qsizetype refused = ui->Texts.indexOf(QStringLiteral("Label name must not be empty."));
  ASSERT_GE(refused, 0) << ui->Texts.join(u'|').toStdString();
  // Texts and Types are filled in step, so the index of a message in one gives its kind in the
  // other.
  EXPECT_EQ(ui->Types[static_cast<std::size_t>(refused)], dtWarn);
  ASSERT_NE(window->CurrentLabel(), nullptr);
  EXPECT_EQ(window->CurrentLabel()->Name(), QStringLiteral("Box"));
}

// Paste from clipboard without a label there says so, with the reader's reason, as an error,
// and leaves the label as it was.
TEST_F(LabelFileCommandsTest, PasteWithoutALabelOnTheClipboardSaysWhy) {
  struct Case {
    const char* clipboard;
    const char* reason;
  };
  // The cases go one stage further each time: no text, text that isn't JSON, JSON that isn't an
  // object, and an object that isn't a label. Only the start of the message is compared, so
  // details after the reason may differ.
  const Case cases[] = {{"", "Clipboard does not contain text."},
                        {"not a label", "Error parsing JSON: line 1"},
                        {"[1, 2]", "Error parsing JSON: the text holds no JSON object."},
                        {R"({"name": "x"})", "Not a Kestrelpad label."}};
  // One window serves all the cases, because a refused paste leaves the label unmodified for the
  // next one.
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clipboard);
    ui->Texts.clear();
    ui->Types.clear();
    ui->Clipboard = QString::fromUtf8(c.clipboard);
    Trigger(*window, "actPasteTemplateFromClipboard");
    ASSERT_EQ(ui->Texts.size(), 1);
    EXPECT_TRUE(ui->Texts[0].startsWith(QStringLiteral("The clipboard holds no label. ") +
                                        QString::fromUtf8(c.reason)))
        << ui->Texts[0].toStdString();
    EXPECT_EQ(ui->Types, std::vector<TDlgType>{dtError});
    EXPECT_FALSE(window->IsLabelTabModified(0));
  }
}

// The GUID read from the file becomes part of the history copy's name. With "../../Escaped" used
// as it stands, the copy would leave History/Labels and land two folders up, in the test
// directory. The slashes have to become hyphens, which gives "..-..-Escaped_" as the start of the
// name.
TEST_F(LabelFileCommandsTest, AGuidFromTheFileCannotLeadTheHistoryCopyOutOfItsFolder) {
  QFile file(Path("A"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray content = file.readAll();
  // Closed here because a QFile that is already open can't be opened again for writing. The second
  // close flushes the new content before the window reads the file.
  file.close();
  ASSERT_TRUE(content.contains(guidA.toUtf8()));
  content.replace(guidA.toUtf8(), QByteArrayLiteral("../../Escaped"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
  file.close();

  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->CurrentLabel()->Guid(), QStringLiteral("../../Escaped"));
  ChangeText(*window, QStringLiteral("changed"));
  Trigger(*window, "actSaveTemplate");
  EXPECT_FALSE(window->IsLabelTabModified(0));
  // The name of the copy starts with a dot, which makes the file hidden on Unix. Without
  // QDir::Hidden the list would come back empty.
  const QStringList copies =
      QDir(dir.path() + QStringLiteral("/History/Labels")).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(copies.size(), 1) << copies.join(u' ').toStdString();
  EXPECT_TRUE(copies[0].startsWith(QStringLiteral("..-..-Escaped_"))) << copies[0].toStdString();
  EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("Escaped_*")}, QDir::Files).isEmpty());
}

TEST_F(LabelFileCommandsTest, TheSurfaceUndoLeavesASavedStateUnmodified) {
  // The surface on its own, with a history of its own.
  TVisualLabel label;
  ASSERT_EQ(label.LoadFromLocation(Path("A")), QString());
  TTemplateUndo history;
  TLabelDesigner surface;
  surface.SetVisualLabel(&label);
  surface.SetUndoHistory(&history);
  QTest::qWait(3);
  label.Designs().First()->Elements().Items(0)->SetText(QStringLiteral("one"));
  // The loaded state and the change to "one" make 2 snapshots, as they do in the window.
  ASSERT_EQ(history.Count(), 2);
  ASSERT_TRUE(surface.Undo());
  EXPECT_FALSE(label.Modified());
  // The undo has to bring back the date of the saved state along with its text, not set the time
  // of the undo itself.
  EXPECT_EQ(label.ModifiedDate(), history.Snapshots.front()->ModifiedDate());
}

class FailedSaveTest : public LabelFileCommandsTest {
 protected:
  // The label at the path, changed and saved after breakIt (which answers why the fault cannot
  // be made here, or nothing): the save fails, the file keeps its bytes, the user is told, and
  // closing still asks.
  void ExpectFailedSaveKeepsTheFile(const QString& path, const std::function<QString()>& breakIt) {
    const QByteArray hash = Sha256Of(path);
    TfrmLabelDesigner* window = Open(path);
    ASSERT_NE(window, nullptr);
    ChangeText(*window, QStringLiteral("changed"));
    // The fault is made only after the label was loaded and changed, so that the save alone meets
    // it. The skip returns from this method, not from the test that called it, so the cleanup
    // after the call still runs.
    if (const QString reason = breakIt(); !reason.isEmpty()) GTEST_SKIP() << reason.toStdString();
    ui->Texts.clear();
    Trigger(*window, "actSaveTemplate");
    EXPECT_EQ(ui->Texts.size(), 1) << ui->Texts.join(u'|').toStdString();
    EXPECT_EQ(Sha256Of(path), hash);
    // A failed save must not leave a partly written or temporary file beside the label.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(path).fileName()});
    EXPECT_TRUE(window->IsLabelTabModified(0));
    EXPECT_TRUE(Enabled(*window, "actSaveTemplate"));
    ui->Texts.clear();
    // Cancel answers the question about the unsaved changes, so the label has to stay open and in
    // the list.
    ui->Answers = {mrCancel};
    CloseCurrent(*window);
    ASSERT_EQ(ui->Texts.size(), 1);
    EXPECT_TRUE(ui->Texts[0].contains(QStringLiteral("\"Kept\""))) << ui->Texts[0].toStdString();
    EXPECT_EQ(List().Count(), 1);
  }
};

TEST_F(FailedSaveTest, AReadOnlyFolderKeepsTheOldFile) {
  // A folder without write rights; a user who writes there anyway (root) gets a folder of a
  // file system mounted read-only.
  const QString folder = dir.path() + QStringLiteral("/ReadOnly");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QByteArray folderName = QFile::encodeName(folder);
  const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  // A trial run: the write right is taken away and access() is asked whether writing is still
  // possible, as it is for root. The right is then given back, because the label still has to be
  // written into the folder.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const bool rightsBypassed = ::access(folderName.constData(), W_OK) == 0;
  QFile::setPermissions(folder, writable);
  // Holds a mount only if the folder's rights don't stop this user. Whether it is set decides
  // further down how the folder is made read-only and whether its rights need restoring.
  std::optional<test::TFullDisk> mount;
  if (rightsBypassed) {
    mount.emplace(folder);
    if (!mount->IsMounted())
      GTEST_SKIP() << "the folder stays writable for this user and "
                   << mount->Reason().toStdString();
  }
  const QString path = folder + QStringLiteral("/Kept.ktpl");
  test::WriteFixtureLabel(path, 80, 40);
  ExpectFailedSaveKeepsTheFile(path, [&]() -> QString {
    // With a mount, the file system is remounted read-only in place, with the label already on it.
    // Without one, taking away the folder's write right is enough.
    if (!mount) {
      QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    } else if (::mount("tmpfs", folderName.constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
      return QStringLiteral("the folder cannot be mounted read-only: ") +
             QString::fromLocal8Bit(std::strerror(errno));
    }
    // Checks that the fault really took hold. If writing is still possible the save would succeed,
    // so the test is skipped with this reason; an empty string means the fault is in place.
    if (::access(folderName.constData(), W_OK) == 0)
      return QStringLiteral("the read-only folder stays writable for this user");
    return QString();
  });
  // The window and its labels go before the folder is unmounted.
  FreeProgramForms();
  List().Clear();
  // Files can't be deleted from a folder without the write right, so it is given back for the
  // temporary directory to be removed.
  if (!mount) QFile::setPermissions(folder, writable);
}

TEST_F(FailedSaveTest, AFullDiskKeepsTheOldFile) {
  test::TFullDisk disk(dir.path() + QStringLiteral("/Full"));
  if (!disk.IsMounted()) GTEST_SKIP() << disk.Reason().toStdString();
  const QString path = disk.Folder() + QStringLiteral("/Kept.ktpl");
  // Written before the disk is filled, since there would be no room for it afterwards. Fill() runs
  // later, inside the callback, once the window has loaded and changed the label.
  test::WriteFixtureLabel(path, 80, 40);
  ExpectFailedSaveKeepsTheFile(path, [&disk] {
    return disk.Fill() ? QString() : QStringLiteral("the disk could not be filled");
  });
  // The window and its labels go before the disk is unmounted.
  FreeProgramForms();
  List().Clear();
}

}  // namespace
}  // namespace kp

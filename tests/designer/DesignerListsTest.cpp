/*
 * Checks the undo history of a label and the list of open labels, both without a window. The
 * labels are bare ones that differ in location and modified date, so a snapshot is recognised by
 * its date. The first test walks, cuts, renames and empties one history. The second takes one list
 * through adding, replacing, deleting and clearing, so each step builds on the state the step
 * before left.
 */
#include "designer/DesignerTemplateList.h"
#include "designer/TemplateUndo.h"
#include "model/data/AllFieldsMain.h"
#include "render/VisualLabel.h"
#include "support/TestCoreObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kp {

namespace {

class DesignerListsTest : public ::testing::Test {
 protected:
  void SetUp() override { objects.Fields(); }

  static std::unique_ptr<TVisualLabel> Label(const QString& location, TDateTime modified = 0) {
    auto label = std::make_unique<TVisualLabel>();
    label->SetLocation(location);
    label->SetModifiedDate(modified);
    return label;
  }
  // No date used here is negative, so -1 can stand for "no label" and one comparison covers both
  // outcomes.
  static TDateTime At(const TVisualLabel* label) { return label ? label->ModifiedDate() : -1; }

  test::TTestCoreObjects objects;
};

TEST_F(DesignerListsTest, UndoAndRedoPickByModifiedDate) {
  TTemplateUndo undo;
  // Each label dies at the end of its statement, so the history has to hold copies.
  for (TDateTime t : {1.0, 2.0, 3.0}) undo.Add(*Label(QStringLiteral("a"), t));
  struct Case {
    TDateTime at;
    TDateTime undo;  // -1: none
    TDateTime redo;
  };
  // Both searches are strict: at 2 they skip the snapshot of 2 and give 1 and 3. No snapshot has
  // 2.5, so its neighbours 2 and 3 are found.
  const Case cases[] = {{3, 2, -1}, {2, 1, 3}, {1, -1, 2}, {2.5, 2, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(At(undo.Undo(c.at)), c.undo) << c.at;
    EXPECT_EQ(At(undo.Redo(c.at)), c.redo) << c.at;
    EXPECT_EQ(undo.CanUndo(c.at), c.undo >= 0);
    EXPECT_EQ(undo.CanRedo(c.at), c.redo >= 0);
  }
  // Undo from 3 to 2, then a change (time 4, previous 2) cuts the state that was undone.
  undo.DeleteNewerThan(2);
  auto changed = Label(QStringLiteral("a"), 4);
  changed->SetModified(true);
  undo.Add(*changed);
  std::vector<TDateTime> times;
  for (const auto& snapshot : undo.Snapshots) times.push_back(snapshot->ModifiedDate());
  EXPECT_EQ(times, (std::vector<TDateTime>{1, 2, 4}));
  // The label was added with its modified flag set; the stored snapshot has it cleared.
  EXPECT_FALSE(undo.Snapshots.back()->Modified());

  undo.SetLocation(QStringLiteral("saved.ktpl"));
  undo.SetGuid(QStringLiteral("NEW"));
  for (const auto& snapshot : undo.Snapshots) {
    EXPECT_EQ(snapshot->Location(), "saved.ktpl");
    EXPECT_EQ(snapshot->Guid(), "NEW");
  }
  // Every date is above -1, so this empties the history.
  undo.DeleteNewerThan(-1);
  EXPECT_EQ(undo.Count(), 0);
}

TEST_F(DesignerListsTest, OpenLabelsKeepRemovedOnesUntilCleared) {
  TDesignerTemplateList list;
  EXPECT_FALSE(list.Changed);
  EXPECT_EQ(list.GetCurrentLabel(), nullptr);
  list.Add(Label(QStringLiteral("/labels/One.ktpl")), false);
  list.Add(Label(QStringLiteral("/labels/Two.ktpl")), true);
  EXPECT_TRUE(list.Changed);
  EXPECT_EQ(list.IndexOfLocation(QStringLiteral("/LABELS/two.KTPL")), 1);
  EXPECT_EQ(list.IndexOfLocation(QStringLiteral("/labels/Three.ktpl")), -1);
  ASSERT_NE(list.GetCurrentUndo(), nullptr);
  ASSERT_NE(list.GetCurrentImportContext(), nullptr);

  // The label that is current already changes nothing.
  list.Changed = false;
  TVisualLabel* two = list.GetCurrentLabel();
  // The list already owns this pointer. SetCurrentLabel must recognise it and not keep a second
  // owner, or the label would be freed twice.
  list.SetCurrentLabel(std::unique_ptr<TVisualLabel>(two));
  EXPECT_FALSE(list.Changed);
  EXPECT_EQ(list.GetCurrentLabel(), two);
  list.SetCurrentLabel(Label(QStringLiteral("/labels/Two-b.ktpl")));
  EXPECT_TRUE(list.Changed);
  EXPECT_EQ(list.RemovedTemplates.size(), 1u);
  EXPECT_EQ(list.RemovedTemplates.front().get(), two);  // still alive for windows

  // Deleting the current index leaves the index for the caller.
  list.Delete(1);
  // Index 1 is now past the one label left, and GetCurrentLabel answers null for it.
  EXPECT_EQ(list.CurrentIndex, 1);
  EXPECT_EQ(list.GetCurrentLabel(), nullptr);
  list.CurrentIndex = 0;
  EXPECT_EQ(list.GetCurrentLabel()->Location(), "/labels/One.ktpl");
  // An index out of range is ignored.
  list.Delete(5);
  EXPECT_EQ(list.Count(), 1);
  // Undo histories and import contexts are matched to labels by index, so they must shrink
  // together.
  EXPECT_EQ(list.Undos.size(), 1u);
  EXPECT_EQ(list.ImportContexts.size(), 1u);
  EXPECT_EQ(list.OpenLabelLocations(), QStringList{"/labels/One.ktpl"});
  // The replaced label and the deleted one.
  EXPECT_EQ(list.RemovedTemplates.size(), 2u);

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.RemovedTemplates.empty());
  EXPECT_EQ(list.CurrentIndex, -1);

  // The program's list is the one the user settings see, while it exists.
  TDesignerTemplateList& program = objects.DesignerTemplates();
  EXPECT_EQ(DesignerTemplateList(), &program);
  objects.Free(&program);
  EXPECT_EQ(DesignerTemplateList(), nullptr);
}

}  // namespace

}  // namespace kp

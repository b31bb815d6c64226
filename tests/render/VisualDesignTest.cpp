/*
 * Runs the editing commands of a design on selected elements and checks both the visual elements
 * and the template elements behind them, reached through Source(). Each test builds a label, marks
 * a selection, calls one command and reads back positions, identifiers, counts and the new
 * selection. A recorder attached after the set-up counts the change reports of the command alone.
 * The fixture's interaction object supplies the clipboard text and the answers to questions, so a
 * test sets those before it pastes.
 */
#include "RenderTestSupport.h"

#include "template/Designs.h"

namespace kp {
namespace {

class VisualDesignTest : public RenderTest {
 protected:
  // Selected elements at the given lefts and widths, 5 mm high at top 0.
  std::vector<TVisualLabelElement*> Selected(TVisualLabel& label, std::vector<float> lefts,
                                             std::vector<float> widths) {
    std::vector<TVisualLabelElement*> elements;
    // Both lists need the same length: the widths are read by the index of the lefts.
    for (std::size_t i = 0; i < lefts.size(); ++i) {
      elements.push_back(AddElement(label, eltPolygon, lefts[i], 0, widths[i], 5));
      elements.back()->SetSelected(true);
    }
    return elements;
  }
  static std::vector<float> Lefts(const std::vector<TVisualLabelElement*>& elements) {
    std::vector<float> lefts;
    for (const TVisualLabelElement* e : elements) lefts.push_back(e->Source()->Left());
    return lefts;
  }
};

TEST_F(VisualDesignTest, AlignSelectionHorizontally) {
  struct Case {
    TLabelHorizontalAlignOption option;
    std::vector<float> lefts, widths, expected;
  };
  // Equal spacing keeps the outer elements and shares out the free space: from 10 to 60 are 50 mm,
  // the widths take 40, so two gaps of 5 put the middle one at 25. The second row gives the same
  // elements out of order; they are spaced by position, not by index. Centring uses the middle of
  // the whole span, 35 - 10 = 25, and haRight the rightmost edge, 45.
  const Case cases[] = {
      {haSpaceEqually, {10, 30, 50}, {10, 20, 10}, {10, 25, 50}},
      {haSpaceEqually, {50, 10, 30}, {10, 10, 20}, {50, 10, 25}},
      {haCenter, {10, 40}, {20, 20}, {25, 25}},
      {haLeft, {10, 40}, {20, 5}, {10, 10}},
      {haRight, {10, 40}, {20, 5}, {25, 40}},
  };
  for (const Case& c : cases) {
    auto label = MakeLabel(100, 50);
    const auto elements = Selected(*label, c.lefts, c.widths);
    label->GetDesign()->AlignSelection(c.option, vaNoChange);
    EXPECT_EQ(Lefts(elements), c.expected) << c.option;
  }
}

TEST_F(VisualDesignTest, SpacingTwoElementsEquallyChangesNothingAtAll) {
  auto label = MakeLabel(100, 50);
  const auto elements = Selected(*label, {10, 40}, {5, 5});
  elements[1]->Source()->SetTop(20);
  // With two elements there is no middle one to move, and the whole call is dropped: vaTop is not
  // applied either. The same vaTop without the spacing moves the second element to 0 below.
  label->GetDesign()->AlignSelection(haSpaceEqually, vaTop);
  EXPECT_EQ(Lefts(elements), (std::vector<float>{10, 40}));
  EXPECT_EQ(elements[1]->Source()->Top(), 20);
  label->GetDesign()->AlignSelection(haNoChange, vaTop);
  EXPECT_EQ(elements[1]->Source()->Top(), 0);
}

TEST_F(VisualDesignTest, ResizeSelectionToTheSmallestOrLargest) {
  auto label = MakeLabel(100, 50);
  const auto elements = Selected(*label, {0, 20, 40}, {10, 30, 20});
  elements[1]->Source()->SetHeight(8);
  TRecorder recorder;
  // Attached after the elements are made and sized, so that one report is expected for the whole
  // resize and not one for each element.
  label->AddOnChangeHandler(&recorder, &TRecorder::OnChange);
  // Width and height follow separate options: the smallest width is 10, the largest height 8, and
  // no element had both before.
  label->GetDesign()->ResizeSelection(roSmallest, roLargest);
  for (const TVisualLabelElement* e : elements) {
    EXPECT_EQ(e->Source()->Width(), 10);
    EXPECT_EQ(e->Source()->Height(), 8);
  }
  EXPECT_EQ(recorder.VisualReports(), 1);
}

TEST_F(VisualDesignTest, RepeatMakesTouchingCopiesAndSelectsOnlyThem) {
  auto label = MakeLabel(100, 50);
  TVisualLabelElement* element = AddElement(*label, eltPolygon, 5, 0, 10, 5);
  // Not selected, so it must be neither repeated nor selected afterwards.
  AddElement(*label, eltPolygon, 0, 20, 5, 5)->SetSelected(false);
  element->SetSelected(true);
  TVisualDesign& design = *label->GetDesign();
  design.RepeatElement(lerdRight, 3);
  ASSERT_EQ(design.VisualElements->Count(), 5);
  ASSERT_EQ(design.SelectedElements().size(), 3u);
  std::vector<float> lefts;
  std::vector<quint32> ids;
  for (const TVisualLabelElement* copy : design.SelectedElements()) {
    lefts.push_back(copy->Source()->Left());
    ids.push_back(copy->Source()->ID());
  }
  // Each copy starts where the one before it ends: 5 + 10 = 15, then 25 and 35. The identifiers go
  // on from the two already in use.
  EXPECT_EQ(lefts, (std::vector<float>{15, 25, 35}));
  EXPECT_EQ(ids, (std::vector<quint32>{3, 4, 5}));
  EXPECT_EQ(design.Source->Elements().Count(), 5);

  // A line steps down by its border width.
  design.ClearSelection();
  TVisualLabelElement* line = AddElement(*label, eltLine, 0, 10, 20, 1);
  // The height of the line is 1, so steps of 0.5 show that the border width decides; the height
  // would give 11 and 12.
  line->Source()->SetBorderWidth(0.5f);
  line->SetSelected(true);
  design.RepeatElement(lerdDown, 2);
  ASSERT_EQ(design.SelectedElements().size(), 2u);
  EXPECT_FLOAT_EQ(design.SelectedElements()[0]->Source()->Top(), 10.5f);
  EXPECT_FLOAT_EQ(design.SelectedElements()[1]->Source()->Top(), 11.0f);
}

TEST_F(VisualDesignTest, DeleteSelectionRemovesTheTemplateElementsToo) {
  auto label = MakeLabel(100, 50);
  const auto elements = Selected(*label, {0, 10, 20}, {5, 5, 5});
  // The middle element is left out, so the selection has a gap and the survivor can be told by its
  // left of 10.
  elements[1]->SetSelected(false);
  TVisualDesign& design = *label->GetDesign();
  design.DeleteSelection();
  ASSERT_EQ(design.VisualElements->Count(), 1);
  EXPECT_EQ(design.Source->Elements().Count(), 1);
  EXPECT_EQ(design.VisualElements->First()->Source()->Left(), 10);
  EXPECT_TRUE(design.SelectedElements().empty());
}

TEST_F(VisualDesignTest, ZoomIsKeptWithinItsRange) {
  struct Case {
    double value, stored;
  };
  // Values are held between 0.01 and 100, but -1 is stored as it is. The order matters: the last
  // row leaves the zoom at 2.5 for the check of an unchanged value below.
  const Case cases[] = {{0.001, 0.01}, {500, 100}, {-1, -1}, {2.5, 2.5}};
  auto label = MakeLabel();
  TVisualDesign& design = *label->GetDesign();
  for (const Case& c : cases) {
    design.SetZoom(c.value);
    EXPECT_EQ(design.Zoom(), c.stored) << c.value;
  }
  TRecorder recorder;
  label->AddOnChangeHandler(&recorder, &TRecorder::OnChange);
  // Setting the zoom and the offset to the values they already have must not be reported.
  design.SetZoom(2.5);
  design.SetViewPointOffset(QPointF());
  EXPECT_TRUE(recorder.reports.empty());
  design.SetZoom(3);
  EXPECT_EQ(recorder.VisualReports(), 1);
}

TEST_F(VisualDesignTest, CopyAndPasteOfElementsThroughTheClipboard) {
  auto label = MakeLabel(100, 50);
  const auto elements = Selected(*label, {1, 20}, {5, 7});
  elements[0]->Source()->SetText("first");
  // Stays unselected and must not be copied: two elements are pasted, not three.
  AddElement(*label, eltEllipse, 40, 0, 5, 5);
  TVisualDesign& design = *label->GetDesign();
  design.CopySelectedToClipboard();
  EXPECT_TRUE(interaction->clipboard.contains("\"first\""));
  EXPECT_TRUE(interaction->clipboard.startsWith("{\n    "));

  // Another element is selected before pasting, to show that the pasted ones replace the selection
  // instead of joining it.
  design.VisualElements->Items(2)->SetSelected(true);
  design.PasteFromClipboard();
  ASSERT_EQ(design.VisualElements->Count(), 5);
  ASSERT_EQ(design.SelectedElements().size(), 2u);
  EXPECT_EQ(design.SelectedElements()[0]->Source()->Text(), "first");
  EXPECT_EQ(design.SelectedElements()[0]->Source()->ID(), 4u);
  EXPECT_EQ(design.SelectedElements()[1]->Source()->Width(), 7);
  EXPECT_EQ(design.SelectedElements()[1]->Source()->ID(), 5u);

  // Text that cannot be read as elements leaves the elements and the selection as they were.
  interaction->clipboard = "not a label";
  design.PasteFromClipboard();
  EXPECT_EQ(design.VisualElements->Count(), 5);
  EXPECT_EQ(design.SelectedElements().size(), 2u);
}

TEST_F(VisualDesignTest, PastingADesignAsksForItsName) {
  auto source = MakeLabel(60, 40);
  source->Designs().First()->SetName("Front");
  AddElement(*source, eltPolygon, 1, 1, 5, 5);
  source->CopySelectedDesignToClipboard();

  struct Case {
    int button;
    const char* answer;
    int designs;
  };
  // Cancelling adds nothing even with a name typed in, and a name of blanks counts as no name.
  // Only the last row adds a second design.
  const Case cases[] = {{mrCancel, "Back", 1}, {mrOk, "   ", 1}, {mrOk, "Back", 2}};
  for (const Case& c : cases) {
    auto label = MakeLabel();
    interaction->inputButton = c.button;
    interaction->inputAnswer = c.answer;
    label->PasteDesignFromClipboard();
    // The name of the copied design is offered as the answer, whatever the user does with it.
    EXPECT_EQ(interaction->lastQuestionText, "Front");
    ASSERT_EQ(label->VisualDesigns->Count(), c.designs) << c.answer;
    if (c.designs == 2) {
      EXPECT_EQ(label->DesignIndex(), 1);
      const TDesign& pasted = *label->GetDesign()->Source;
      EXPECT_EQ(pasted.Name(), "Back");
      EXPECT_EQ(pasted.Elements().Count(), 1);
      // The copy gets an identifier of its own, so the two designs cannot be taken for one
      // another.
      EXPECT_NE(pasted.Guid(), source->Designs().First()->Guid());
      EXPECT_EQ(label->GetDesign()->VisualElements->Count(), 1);
    }
  }
}

TEST_F(VisualDesignTest, CopiesPerSerialNumberNeedTwoCopiesOutsideThePageScope) {
  auto label = MakeLabel();
  TVisualLabelElement* counter = AddElement(*label, eltCounter, 0, 0, 5, 5);
  EXPECT_EQ(label->GetDesign()->GetElementForCopiesPerSerialNumberFeature(), nullptr);
  counter->Source()->CounterSettings().SetCopiesPerSerialNumber(2);
  // Two copies are set, yet counting by page rules the counter out; changing the scope alone to
  // the job makes it the element found.
  counter->Source()->CounterSettings().SetScope(csLabelsPerPage);
  EXPECT_FALSE(label->IsThereElementForCopiesPerSerialNumberFeature());
  counter->Source()->CounterSettings().SetScope(csLabelsPerJob);
  EXPECT_EQ(label->GetDesign()->GetElementForCopiesPerSerialNumberFeature(), counter);
  EXPECT_TRUE(label->IsThereElementForCopiesPerSerialNumberFeature());
}

}  // namespace
}  // namespace kp

/*
 * Checks a visual label without painting anything: how print quantities, the name, the chosen
 * design, the view state and forms follow from its designs. Most tests build a label through
 * LabelWithDesigns, change it through its setters and read the result back from the label or from
 * a TRecorder, which collects the flags of each change report. The designs exist twice, as model
 * designs in Designs() and as visual designs in VisualDesigns. The second list has to be rebuilt
 * after the first is filled, or the indexes the tests use would not match.
 */
#include "RenderTestSupport.h"

#include "model/data/DataRec.h"
#include "template/Designs.h"

namespace kp {
namespace {

class VisualLabelTest : public RenderTest {
 protected:
  // Designs of the given types named D0, D1 ...; the visual designs rebuilt.
  static std::unique_ptr<TVisualLabel> LabelWithDesigns(std::vector<TDesignType> types) {
    auto label = std::make_unique<TVisualLabel>();
    // A new label already holds one design, so it is emptied first; otherwise D0 would not stand
    // at index 0.
    label->Designs().Clear(true);
    for (std::size_t i = 0; i < types.size(); ++i) {
      auto design = std::make_unique<TDesign>(label.get());
      design->SetName(QStringLiteral("D%1").arg(i));
      design->SetDesignType(types[i]);
      label->Designs().Add(std::move(design));
    }
    // Comes after the loop because the visual designs are made from the model designs present at
    // this moment.
    label->CreateVisualDesigns();
    return label;
  }
  // One entry per visual design in list order, forms included, so an expected list has as many
  // numbers as the label has designs.
  static std::vector<int> Quantities(const TVisualLabel& label) {
    std::vector<int> quantities;
    for (const TVisualDesign* design : *label.VisualDesigns)
      quantities.push_back(design->PrintQuantity);
    return quantities;
  }
};

TEST_F(VisualLabelTest, PrintQuantitiesPerDesign) {
  struct Case {
    const char* text;
    std::vector<int> expected;
    bool alternating;
  };
  // With label, form, label, a list hands its numbers to the label designs only: "2/3" gives D0 2
  // and D2 3, and the form D1 keeps its 9. A single number goes to all three, the form too. A part
  // that is no number, or is empty after the comma, becomes 0. Only the slash turns on alternating
  // printing.
  const Case cases[] = {{"2/3", {2, 9, 3}, true},
                        {"5", {5, 5, 5}, false},
                        {"1,x", {1, 9, 0}, false},
                        {" 4 ,", {4, 9, 0}, false}};
  for (const Case& c : cases) {
    auto label = LabelWithDesigns({dtLabel, dtForm, dtLabel});
    // The 9 occurs in none of the texts, so finding it afterwards proves that a design was left
    // untouched.
    for (TVisualDesign* design : *label->VisualDesigns) design->PrintQuantity = 9;
    label->SetDesignsPrintQuantity(c.text);
    EXPECT_EQ(Quantities(*label), c.expected) << c.text;
    EXPECT_EQ(label->IsAlternatingPrint, c.alternating) << c.text;
  }
  auto label = LabelWithDesigns({dtLabel, dtLabel});
  label->SetDesignsPrintQuantity("2,3");
  EXPECT_EQ(label->GetTotalDesignsPrintQuantity(), 5);
}

TEST_F(VisualLabelTest, NameListsThePrintedDesignsOfALabelWithSeveral) {
  auto label = LabelWithDesigns({dtLabel, dtForm, dtLabel});
  label->SetLocation("/labels/Box.ktpl");
  EXPECT_EQ(label->GetName(), "Box");
  // The name follows the order of this list, not that of the designs: {2, 0} reads "D2, D0".
  label->ActualDesignIndexesToPrint = {2, 0};
  EXPECT_EQ(label->GetName(), "Box (D2, D0)");
  // The form does not count as a second label design, so the name stays bare even with an index to
  // print.
  auto single = LabelWithDesigns({dtLabel, dtForm});
  single->SetLocation("/labels/Box.ktpl");
  single->ActualDesignIndexesToPrint = {0};
  EXPECT_EQ(single->GetName(), "Box");
}

TEST_F(VisualLabelTest, DesignIndexOutOfRangeBecomesTheFirstDesign) {
  auto label = LabelWithDesigns({dtLabel, dtLabel});
  TRecorder recorder;
  label->AddOnChangeHandler(&recorder, &TRecorder::OnChange);
  // Adding the same object and method again registers nothing new, so each change below is
  // reported once, not twice.
  label->AddOnChangeHandler(&recorder, &TRecorder::OnChange);
  EXPECT_EQ(label->OnChangeHandlerCount(), 1);
  label->SetDesignIndex(1);
  // There are only indexes 0 and 1. The 7 falls back to 0, which is a real change from 1 and
  // therefore gives the second report.
  label->SetDesignIndex(7);
  EXPECT_EQ(label->DesignIndex(), 0);
  ASSERT_EQ(recorder.reports.size(), 2u);
  EXPECT_TRUE(recorder.reports[1].testFlag(lctVisual_DesignIndex));
  EXPECT_TRUE(recorder.reports[1].testFlag(lctVisual));
  // The index is already 0, so no report follows.
  label->SetDesignIndex(0);
  EXPECT_EQ(recorder.reports.size(), 2u);
  label->RemoveOnChangeHandler(&recorder, &TRecorder::OnChange);
  EXPECT_EQ(label->OnChangeHandlerCount(), 0);
}

TEST_F(VisualLabelTest, NestedUpdatesReportOnceAndChangesClearThePreparation) {
  auto label = LabelWithDesigns({dtLabel, dtLabel});
  TRecorder recorder;
  label->AddOnChangeHandler(&recorder, &TRecorder::OnChange);
  label->BeginUpdate();
  label->BeginUpdate();
  label->SetDesignIndex(1);
  label->GetDesign()->SetZoom(2);
  // Closes only the inner update. The reports wait for the outer one, which then delivers the
  // index and zoom changes together.
  label->EndUpdate();
  EXPECT_TRUE(recorder.reports.empty());
  // Set by hand while the update is open, so that the last EndUpdate can be seen to clear it.
  label->IsPreparedForRender = true;
  label->SetModified(false);  // no pending data change: only the visual report remains
  label->EndUpdate();
  ASSERT_EQ(recorder.reports.size(), 1u);
  EXPECT_TRUE(recorder.reports[0].testFlag(lctVisual));
  EXPECT_TRUE(recorder.reports[0].testFlag(lctVisual_DesignIndex));
  EXPECT_FALSE(label->IsPreparedForRender);

  // A data change of the model reaches the handlers too.
  recorder.reports.clear();
  label->IsPreparedForRender = true;
  label->Designs().First()->SetName("Renamed");
  ASSERT_EQ(recorder.reports.size(), 1u);
  EXPECT_TRUE(recorder.reports[0].testFlag(lctData));
  EXPECT_FALSE(label->IsPreparedForRender);

  recorder.reports.clear();
  label->BeginUpdate();
  label->Designs().First()->SetName("Again");
  label->SetShowHiddenElements(true);
  // Ends the update by dropping both the pending data change and the pending view change, and
  // leaves the label unmodified although a design was renamed.
  label->EndUpdateWithoutCallOnChange();
  EXPECT_TRUE(recorder.reports.empty());
  EXPECT_FALSE(label->Modified());
}

TEST_F(VisualLabelTest, DynamicDataIsShownOnlyWithARecordOrInAPrintJob) {
  auto label = MakeLabel();
  EXPECT_FALSE(label->ShowDynamicData());
  label->IsPrintJob = true;
  EXPECT_TRUE(label->ShowDynamicData());
  label->IsPrintJob = false;
  TDataRec record;
  label->SetDynamicData(&record);
  ASSERT_NE(label->DynamicData(), nullptr);
  EXPECT_NE(label->DynamicData(), &record);  // a copy
  EXPECT_TRUE(label->ShowDynamicData());
  // The switch wins over the record: dynamic data stays hidden although the label still holds one.
  label->SetShowDynamicData(false);
  EXPECT_FALSE(label->ShowDynamicData());
  label->SetDynamicData(nullptr);
  EXPECT_EQ(label->DynamicData(), nullptr);
}

TEST_F(VisualLabelTest, ACopyTakesTheViewStateButNotTheRecordOrTheDrawingMode) {
  auto source = LabelWithDesigns({dtLabel, dtLabel});
  source->SetDesignIndex(1);
  TVisualDesign& design = *source->GetDesign();
  AddElement(*source, eltPolygon, 0, 0, 5, 5);
  // The second of two elements is selected, so a copy that simply took the first would fail the
  // element type check.
  TVisualLabelElement* selected = AddElement(*source, eltEllipse, 5, 0, 5, 5);
  selected->SetSelected(true);
  design.SetZoom(3);
  design.SetViewPointOffset(QPointF(4, 5));
  design.LayerIndex = 0;
  TDataRec record;
  source->SetDynamicData(&record);
  source->EditMode = true;
  source->PrinterDPI = 600;
  source->DrawEmpty = true;
  source->PrintSettingsForPrint().BleedOffset.Left = 2;

  TVisualLabel copy;
  copy.Assign(source.get());
  EXPECT_EQ(copy.DesignIndex(), 1);
  const TVisualDesign& copied = *copy.GetDesign();
  EXPECT_EQ(copied.Zoom(), 3);
  EXPECT_EQ(copied.ViewPointOffset(), QPointF(4, 5));
  EXPECT_EQ(copied.LayerIndex, 0);
  ASSERT_EQ(copied.SelectedElements().size(), 1u);
  EXPECT_EQ(copied.SelectedElements()[0]->Source()->ElementType(), eltEllipse);
  // The copy's selection refers to an element of its own model, not to the one in the source
  // label.
  EXPECT_NE(copied.SelectedElements()[0]->Source(), selected->Source());
  EXPECT_EQ(copy.DynamicData(), nullptr);
  EXPECT_FALSE(copy.EditMode);
  // The copy does not take the source's 600 and has 203 instead, whereas DrawEmpty and the bleed
  // offset do come across.
  EXPECT_EQ(copy.PrinterDPI, 203);
  EXPECT_TRUE(copy.DrawEmpty);
  EXPECT_EQ(copy.PrintSettingsForPrint().BleedOffset.Left, 2);
  EXPECT_FALSE(copy.Modified());
}

TEST_F(VisualLabelTest, FormsAreFoundByNameOrAsTheFirstForm) {
  auto label = LabelWithDesigns({dtLabel, dtLabel});
  EXPECT_EQ(label->GetForm(""), nullptr);
  // Starts from index 1 so that the fall back to 0, for a label without a form, is visible.
  label->SetDesignIndex(1);
  label->SetDesignIndexByForm("");
  EXPECT_EQ(label->DesignIndex(), 0);
  auto withForm = LabelWithDesigns({dtLabel, dtForm, dtLabel});
  EXPECT_EQ(withForm->GetForm(""), withForm->VisualDesigns->Items(1));
  // The name is matched without regard to case and finds a design of any type: D2 is a label
  // design. Only the empty name looks for the first form.
  EXPECT_EQ(withForm->GetForm("d2"), withForm->VisualDesigns->Items(2));
  withForm->SetDesignIndexByForm("");
  EXPECT_EQ(withForm->DesignIndex(), 1);
  EXPECT_EQ(withForm->GetPrintableDesignCount(), 2);
  EXPECT_EQ(withForm->GetDesignByName("D0"), withForm->VisualDesigns->Items(0));
}

TEST_F(VisualLabelTest, ANewLabelGetsItsIdentity) {
  TVisualLabel label(nullptr, "Shelf");
  EXPECT_TRUE(label.IsNew());
  EXPECT_EQ(label.Location(), "Shelf.ktpl");
  EXPECT_FALSE(label.Guid().isEmpty());
  EXPECT_GT(label.CreateDate(), 0);
  EXPECT_EQ(label.ModifiedDate(), label.CreateDate());
  EXPECT_FALSE(label.Modified());
  EXPECT_EQ(label.VisualDesigns->Count(), 1);
}

}  // namespace
}  // namespace kp

/*
 * Exercises a label template as a whole: its designs, their layers and elements, the way changes
 * travel up to the label, and copying. A setter below the label ends as a set of lct flags in
 * `reports` once Record has been called, while BeginUpdate and EndUpdate fold a run of changes
 * into one report. LayerTest describes a design by the layer numbers of its elements, and Fill
 * gives the copy tests a label with content in its many parts. Because adding an element is itself
 * a change, tests call Record or clear the reports after the set-up.
 */
#include "TemplateTestSupport.h"

#include "foundation/ContentType.h"
#include "foundation/Crypto.h"

#include <QImage>

#include <thread>

namespace kp {
namespace {

TEST_F(TemplateTest, NewTemplateHasOneDefaultDesignWithOneDefaultLayer) {
  TLabelTemplate label;
  EXPECT_FALSE(label.Modified());
  EXPECT_FALSE(label.OnChange());
  EXPECT_EQ(label.UpdateCount(), 0);
  EXPECT_EQ(label.TemplateType(), ttNormal);
  EXPECT_EQ(label.OnPrintPrepareScript(), "#javascript#");
  EXPECT_EQ(label.EmbeddedPrintDataUsage(), dsuAuto);
  EXPECT_EQ(label.ImportDataUsage(), dsuAuto);
  EXPECT_EQ(label.DataEntryUsage(), dsuAuto);
  EXPECT_EQ(label.ModifiedDate(), 0);
  EXPECT_TRUE(label.Guid().isEmpty());

  ASSERT_EQ(label.Designs().Count(), 1);
  const TDesign& design = *label.Designs().First();
  EXPECT_EQ(design.Owner(), &label);
  EXPECT_EQ(design.Name(), "Default");
  // A GUID in text form without braces has 32 hex digits and 4 hyphens, 36 characters in all.
  EXPECT_EQ(design.Guid().size(), 36);
  EXPECT_EQ(design.DesignType(), dtLabel);
  EXPECT_TRUE(design.UseCommonPrintSettings());
  // Comparing addresses shows that the design hands out the label's own settings object, not an
  // equal copy, so a later change to the common settings reaches the design.
  EXPECT_EQ(&design.ActualPrintSettings(), &label.CommonPrintSettings());
  EXPECT_EQ(design.BrushColor1(), 0xFFFFFFu);
  EXPECT_EQ(design.BrushOpacity1(), 100);
  EXPECT_EQ(design.OnBeforePrintScript(), "#javascript#");
  EXPECT_EQ(design.OnAfterPrintScript(), "#javascript#");
  EXPECT_EQ(design.OnBeforeFormShowScript(), "#javascript#");
  EXPECT_EQ(design.PrintSettings().Owner(), &label);
  EXPECT_EQ(design.Elements().Count(), 0);
  ASSERT_EQ(design.Layers().Count(), 1);
  EXPECT_EQ(design.Layers().First()->Name(), "Default");
  EXPECT_EQ(design.Layers().First()->ConditionalVisibilityFormula(), "#formula#");

  EXPECT_EQ(label.CommonPrintSettings().PaperWidth(), 210.0f);
  EXPECT_EQ(label.RecordsMapping().Parts(), 2);
  EXPECT_EQ(label.PrintDataEntrySettings().DefaultPrintQuantity(), "1");
  EXPECT_EQ(label.MetaLabelStructure().Script(), "#pascal#");
  // Two new labels never share a design identity.
  TLabelTemplate other;
  EXPECT_NE(other.Designs().First()->Guid(), design.Guid());
}

TEST_F(TemplateTest, DesignAndLayerListsKeepTheirDefaults) {
  TLabelTemplate label;
  TDesigns& designs = label.Designs();
  // The flag decides whether the list may end up empty: true leaves no design at all, false puts a
  // default design back.
  designs.Clear(true);
  EXPECT_EQ(designs.Count(), 0);
  designs.Clear(false);
  ASSERT_EQ(designs.Count(), 1);
  EXPECT_EQ(designs.First()->Name(), "Default");

  TDesigns empty(&label);
  empty.Clear(true);
  // Even an empty source leaves one design behind, so code that calls First() after an Assign
  // still finds a design.
  designs.Assign(empty);
  EXPECT_EQ(designs.Count(), 1);

  TDesign& design = *designs.First();
  TLabelLayers emptyLayers(&design);
  emptyLayers.Clear();
  // A second layer is added first so that the Assign has something to cut down: two layers become
  // the single default one.
  design.Layers().CreateDefaultLayer();
  design.Layers().Assign(emptyLayers);
  ASSERT_EQ(design.Layers().Count(), 1);
  EXPECT_EQ(design.Layers().First()->Name(), "Default");

  design.Clear();
  // Unlike the layer list's Assign, clearing the design doesn't put a default layer back, so
  // Layers().First() can't be relied on until a layer has been created.
  EXPECT_EQ(design.Layers().Count(), 0);

  // The second argument works like the flag of TDesigns::Clear: true leaves the label without
  // designs, false gives it one again.
  label.Clear(false, true);
  EXPECT_EQ(label.Designs().Count(), 0);
  label.Clear(false, false);
  EXPECT_EQ(label.Designs().Count(), 1);
}

TEST_F(TemplateTest, FormDesignNeverUsesCommonPrintSettings) {
  TLabelTemplate label;
  TDesign& design = *label.Designs().First();
  design.SetDesignType(dtForm);
  // The flag is stored even though the getter answers false for a form. Going back to dtLabel
  // brings the stored true to light, so the design type masks the flag and doesn't erase it.
  design.SetUseCommonPrintSettings(true);
  EXPECT_FALSE(design.UseCommonPrintSettings());
  EXPECT_EQ(&design.ActualPrintSettings(), &design.PrintSettings());
  design.SetDesignType(dtLabel);
  EXPECT_TRUE(design.UseCommonPrintSettings());
  design.SetUseCommonPrintSettings(false);
  EXPECT_EQ(&design.ActualPrintSettings(), &design.PrintSettings());
}

class LayerTest : public TemplateTest {
 protected:
  // Layers 0 .. layerCount-1 with one element on each layer listed.
  void Build(int layerCount, std::initializer_list<int> elementLayers) {
    while (design().Layers().Count() < layerCount) design().Layers().CreateDefaultLayer();
    for (int layer : elementLayers) AddElement(design())->SetLayerIndex(layer);
  }
  // Lists the layer number of each element in element order, so one comparison covers the whole
  // design: {0, 1, 2, 1} says that the second and fourth elements share layer 1.
  std::vector<int> ElementLayers() {
    std::vector<int> layers;
    for (const TLabelElement* element : design().Elements())
      layers.push_back(element->LayerIndex());
    return layers;
  }
  // Relies on the default design that a new label creates for itself.
  TDesign& design() { return *label.Designs().First(); }

  TLabelTemplate label;
};

TEST_F(LayerTest, DeletingALayerMovesAndRenumbersItsElements) {
  Build(4, {0, 2, 3, 1});
  design().Layers().Items(2)->SetName("two");
  design().Layers().Items(3)->SetName("three");

  // Layer 0 can't be deleted, and 4 is one past the last index of four layers. Both calls leave
  // the layers and elements as they were.
  design().Layers().DeleteLayerAndMoveObjectsToAnotherLayer(0, 1);
  design().Layers().DeleteLayerAndMoveObjectsToAnotherLayer(4, 1);
  EXPECT_EQ(design().Layers().Count(), 4);
  EXPECT_EQ(ElementLayers(), (std::vector<int>{0, 2, 3, 1}));

  // The element on layer 2 moves to the target layer 1, and the one on layer 3 drops to 2 because
  // its layer moved down. So {0, 2, 3, 1} becomes {0, 1, 2, 1}.
  design().Layers().DeleteLayerAndMoveObjectsToAnotherLayer(2, 1);
  ASSERT_EQ(design().Layers().Count(), 3);
  EXPECT_EQ(design().Layers().Items(2)->Name(), "three");
  EXPECT_EQ(ElementLayers(), (std::vector<int>{0, 1, 2, 1}));

  // A negative target ends on layer 0; a negative layer raises and changes nothing.
  design().Layers().DeleteLayerAndMoveObjectsToAnotherLayer(1, -5);
  // Both elements from layer 1 are now on layer 0 and the one on layer 2 follows its layer down to
  // 1, which turns {0, 1, 2, 1} into {0, 0, 1, 0}.
  EXPECT_EQ(ElementLayers(), (std::vector<int>{0, 0, 1, 0}));
  EXPECT_THROW(design().Layers().DeleteLayerAndMoveObjectsToAnotherLayer(-1, 0), TException);
  EXPECT_EQ(design().Layers().Count(), 2);
}

TEST_F(LayerTest, EmptyLayersAreFoundAndDeleted) {
  Build(4, {0, 3, 3, 0});
  // Indexes outside the list count as empty and don't raise, whereas deleting layer -1 throws. A
  // true result therefore doesn't prove that the layer exists.
  EXPECT_TRUE(design().Layers().IsLayerEmpty(-1));
  EXPECT_TRUE(design().Layers().IsLayerEmpty(4));
  EXPECT_TRUE(design().Layers().IsLayerEmpty(1));
  EXPECT_FALSE(design().Layers().IsLayerEmpty(3));

  design().Layers().Items(3)->SetName("top");
  // Layers 1 and 2 go, so "top" slides from index 3 to 1 and its two elements must be renumbered
  // with it: {0, 3, 3, 0} becomes {0, 1, 1, 0}.
  design().DeleteEmptyLayers();
  ASSERT_EQ(design().Layers().Count(), 2);
  EXPECT_EQ(design().Layers().Items(1)->Name(), "top");
  EXPECT_EQ(ElementLayers(), (std::vector<int>{0, 1, 1, 0}));

  // Layer 0 stays even when it is empty.
  TLabelTemplate other;
  TDesign& lone = *other.Designs().First();
  lone.DeleteEmptyLayers();
  EXPECT_EQ(lone.Layers().Count(), 1);
}

TEST_F(LayerTest, CorrectLayerIndexPutsStrayElementsOnLayerZero) {
  // With two layers only 0 and 1 are valid. The value 2 is the first one past the end and -1 lies
  // below the range, so both edges are covered.
  Build(2, {1, 2, -1});
  for (TLabelElement* element : design().Elements()) design().CorrectLayerIndex(*element);
  EXPECT_EQ(ElementLayers(), (std::vector<int>{1, 0, 0}));
}

TEST_F(TemplateTest, ChangesInsideAnUpdateReportOnceAtTheEnd) {
  TLabelTemplate label;
  TLabelElement* element = AddElement(*label.Designs().First());
  Record(label);
  // Adding the element has already marked the label as changed, so the flag and the date are reset
  // to show only what the update below does.
  label.SetModified(false);
  label.SetModifiedDate(0);

  label.BeginUpdate();
  label.BeginUpdate();
  element->SetLeft(5);
  element->SetText("#formula#[Price]");
  element->SetBorderWidth(2);
  // This only ends the inner of the two nested updates. The report and the new date wait for the
  // outermost EndUpdate, while Modified turns true as soon as something changes.
  label.EndUpdate();
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(label.ModifiedDate(), 0);
  EXPECT_TRUE(label.Modified());
  label.EndUpdate();

  ASSERT_EQ(reports.size(), 1u);
  // The report joins the flags of all the changes in the batch. The text with a field contributes
  // lctData_Element_Fields, which a plain change to an element such as its border width doesn't
  // carry.
  EXPECT_EQ(reports[0], lctData | lctData_Element | lctData_Element_Fields);
  EXPECT_GT(label.ModifiedDate(), 0);
  // The previous date is the one from before the batch, here the 0 set above, even though three
  // setters ran in between.
  EXPECT_EQ(label.PrevModifiedDate(), 0);

  // A batch without changes still reports once, because the label was already modified.
  label.BeginUpdate();
  label.EndUpdate();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], TLabelChangeTypes(lctData));
  // ... but not once the loaders' way of clearing Modified is used.
  label.BeginUpdate();
  element->SetTop(3);
  // The flag must be cleared after the last change and before EndUpdate. Earlier, the next setter
  // would set it again; later, the report would already be out.
  label.SetModified(false);
  label.EndUpdate();
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(TemplateTest, ChangeOutsideAnUpdateStampsTheDates) {
  TLabelTemplate label;
  Record(label);
  // A recognisable old date, so that the change below can be seen to move it into PrevModifiedDate
  // before the current time is stored.
  label.SetModifiedDate(100);
  label.SetTemplateType(ttMeta);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], TLabelChangeTypes(lctData));
  EXPECT_TRUE(label.Modified());
  EXPECT_EQ(label.PrevModifiedDate(), 100);
  EXPECT_GT(label.ModifiedDate(), 40000);  // some day after 2009

  // Setting the value it already has reports nothing, at every level.
  TDesign& design = *label.Designs().First();
  TLabelElement* element = AddElement(design);
  reports.clear();
  label.SetTemplateType(ttMeta);
  design.SetName("Default");
  design.Layers().First()->SetName("Default");
  // Several of these values are the model's defaults, such as width 1, font size 8, start number 1
  // and paper width 210. Changing one of those defaults turns its line into a real change and
  // makes this test fail.
  element->SetWidth(1);
  element->SetFontSize(8);
  element->SetAnchorMargins({});
  element->SetText(QString());
  element->CounterSettings().SetStartNumber(1);
  label.CommonPrintSettings().SetPaperWidth(210);
  label.MetaLabelStructure().SetScript("#pascal#");
  label.RecordsMapping().SetParts(2);
  label.PrintDataEntrySettings().SetRepeatDataEntry(false);
  EXPECT_TRUE(reports.empty());

  // SimulateChange passes the set on as given, with lctData.
  label.SimulateChange(lctVisual);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], lctVisual | lctData);
}

TEST_F(TemplateTest, WhoReportsWhat) {
  TLabelTemplate label;
  TDesign& design = *label.Designs().First();
  TLabelElement* element = AddElement(design);
  Record(label);
  struct Case {
    const char* change;
    std::function<void()> act;
    TLabelChangeTypes expected;
  };
  // The cases run in order on the same label, and what one changes stays for the next. Each needs
  // a value that differs from the current one, because setting an equal value reports nothing and
  // trips the check for an empty list.
  const Case cases[] = {
      {"template setter", [&] { label.SetPrintData("x"); }, lctData},
      {"design setter", [&] { design.SetDescription("d"); }, lctData},
      {"layer setter", [&] { design.Layers().First()->SetConditionalVisibility(true); }, lctData},
      {"layer added", [&] { design.Layers().CreateDefaultLayer(); }, lctData},
      {"element setter", [&] { element->SetLocked(true); }, lctData | lctData_Element},
      {"element field text", [&] { element->SetConditionalVisibilityFormula("#formula#[A]"); },
       lctData | lctData_Element | lctData_Element_Fields},
      {"2D component", [&] { element->SetBarcode2DComponentData("#formula#[B]"); },
       lctData | lctData_Element | lctData_Element_Fields},
      {"point", [&] { element->Points().First()->SetLocationX(0.5f); }, lctData | lctData_Element},
      {"counter", [&] { element->CounterSettings().SetScope(csRecordsPerJob); },
       lctData | lctData_Element},
      {"form control", [&] { element->FormControlProps().SetDataField("Qty"); },
       lctData | lctData_Element},
      {"record details", [&] { element->RecordDetailsSettings().SetEnabled(true); },
       lctData | lctData_Element},
      {"design print settings", [&] { design.PrintSettings().SetWidth(40); }, lctData},
      {"meta entry added", [&] { label.MetaLabelStructure().PrimaryTemplates().AddNew(); },
       lctData},
      {"user field added",
       [&] { label.PrintDataEntrySettings().UserDefinedFields.AddField("Qty", ""); }, lctData},
  };
  for (const Case& c : cases) {
    reports.clear();
    c.act();
    ASSERT_FALSE(reports.empty()) << c.change;
    // Only the last report is compared, since one action may send more than one.
    EXPECT_EQ(reports.back(), c.expected) << c.change;
  }

  // Element list membership and order carry lctData_Elements; a move reports twice.
  reports.clear();
  TLabelElement* second = AddElement(design);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), lctData | lctData_Elements);
  reports.clear();
  second->SendToBack();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], lctData | lctData_Elements);
}

TEST_F(TemplateTest, ClearAndDestructionReports) {
  auto label = std::make_unique<TLabelTemplate>();
  AddElement(*label->Designs().First());
  label->SetVersion(2600);
  label->SetGuid("G");
  label->SetStorePrintDataInLabel(true);
  label->SetPrintData("{}");
  label->SetIsLabelMissing(true);
  label->SetUpgraded(true);
  Record(*label);

  // Clear resets many parts, each of which may report. The update folds them into the single
  // report expected below.
  label->BeginUpdate();
  label->Clear(false, false);
  label->EndUpdate();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].testFlag(lctData));
  EXPECT_TRUE(label->Modified());
  EXPECT_EQ(label->Version(), 0);
  EXPECT_TRUE(label->Guid().isEmpty());
  EXPECT_FALSE(label->StorePrintDataInLabel());
  EXPECT_TRUE(label->PrintData().isEmpty());
  EXPECT_FALSE(label->IsLabelMissing());
  EXPECT_TRUE(label->Upgraded());  // never reset by Clear
  EXPECT_EQ(label->Designs().First()->Elements().Count(), 0);

  // The label gets an element and a meta entry again so that its destruction has children to tear
  // down. Their removal must not reach the handler, whose owner may already be half destroyed.
  AddElement(*label->Designs().First());
  label->MetaLabelStructure().PrimaryTemplates().AddNew();
  reports.clear();
  label.reset();
  EXPECT_TRUE(reports.empty());
}

TEST_F(TemplateTest, StorePrintDataInLabelOffEmptiesThePrintData) {
  TLabelTemplate label;
  label.SetPrintData("{\"rows\":[]}");
  label.SetStorePrintDataInLabel(true);
  EXPECT_EQ(label.PrintData(), "{\"rows\":[]}");
  // Switching the flag off throws the print data away, so code that still needs the data must read
  // it first. Data set before the flag is switched on survives that step.
  label.SetStorePrintDataInLabel(false);
  EXPECT_TRUE(label.PrintData().isEmpty());
}

TEST_F(TemplateTest, KeyIsTheGuidOrTheHashOfTheName) {
  TLabelTemplate label;
  label.SetLocation("/srv/labels/Shelf.ktpl");
  EXPECT_EQ(label.Name(), "Shelf");
  // Without a GUID the key comes from the name alone, which is the file name without folder or
  // extension. Two such labels called "Shelf" in different folders therefore share a key.
  EXPECT_EQ(label.GetGuidOrHashOfNameIfNoGuid(), MD5Hex("Shelf"));
  EXPECT_EQ(MD5Hex("Shelf"), MD5Hex("Shelf").toUpper());
  label.CreateGuid();
  EXPECT_EQ(label.Guid().size(), 36);
  // Creating a GUID changes the key, so anything stored under the hash of the name is no longer
  // found through this method.
  EXPECT_EQ(label.GetGuidOrHashOfNameIfNoGuid(), label.Guid());
}

TEST_F(TemplateTest, LabelWideQueries) {
  TLabelTemplate label;
  label.Designs().CreateDefaultDesign();
  TLabelElement* a = AddElement(*label.Designs().Items(0));
  TLabelElement* b = AddElement(*label.Designs().Items(1));
  TLabelElement* c = AddElement(*label.Designs().Items(1));
  label.Designs().Items(1)->Layers().CreateDefaultLayer();
  // Elements come design by design, and within a design in list order.
  EXPECT_EQ(label.GetAllElements(), (std::vector<TLabelElement*>{a, b, c}));
  // One layer in the first design and two in the second make three.
  EXPECT_EQ(label.GetAllLayers().size(), 3u);
  EXPECT_FALSE(label.IsLabelDisplaysDynamicImage());
  c->SetBackgroundImage_LoadDynamicImage(true);
  EXPECT_TRUE(label.IsLabelDisplaysDynamicImage());

  label.SetVersion(2634);
  // The version is set after these objects were made, yet they all return it, so they look it up
  // through their owners and keep no copy from construction. An element without an owner answers
  // 0.
  EXPECT_EQ(c->LabelTemplateVersion(), 2634);
  EXPECT_EQ(c->Points().First()->LabelTemplateVersion(), 2634);
  EXPECT_EQ(c->Sides().LabelTemplateVersion(), 2634);
  EXPECT_EQ(c->CounterSettings().LabelTemplateVersion(), 2634);
  EXPECT_EQ(label.Designs().Items(1)->Layers().First()->LabelTemplateVersion(), 2634);
  EXPECT_EQ(label.MetaLabelStructure().PrimaryTemplates().AddNew()->LabelTemplateVersion(), 2634);
  EXPECT_EQ(label.MetaLabelStructure().EndJobTemplates().LabelTemplateVersion(), 2634);
  TLabelElement loose(nullptr);
  EXPECT_EQ(loose.LabelTemplateVersion(), 0);
}

// A label with something in every part, for the copy tests.
void Fill(TLabelTemplate& label) {
  label.SetVersion(2634);
  label.SetGuid("LABEL-GUID");
  label.SetLocation("/srv/labels/Shelf.ktpl");
  label.SetTemplateType(ttMeta);
  label.SetStorePrintDataInLabel(true);
  label.SetPrintData("{\"rows\":[]}");
  label.SetImportDataUsage(dsuDeny);
  label.SetLocationOnLoad("/srv/labels/Shelf.ktpl");
  label.CommonPrintSettings().SetHorizontalCount(3);
  // The import settings are filled from JSON here, and the copy test reads them back the same way
  // to check that they were carried over.
  Json settings = {{"version", 2634}};
  label.ImportSettings().FromJSON(&settings);
  label.MetaLabelStructure().StartGroupTemplates().AddNew()->SetGroupFieldName("Lot");
  label.PrintDataEntrySettings().UserDefinedFields.AddField("Qty", "{[Count]}");
  label.RecordsMapping().SetMode(rmmCustom);

  TDesign& second = *label.Designs().CreateDefaultDesign();
  second.SetName("Back");
  second.SetUseCommonPrintSettings(false);
  second.PrintSettings().SetWidth(40);
  second.Layers().CreateDefaultLayer()->SetName("Top");
  // The element is told its design when it is built, and the list takes ownership only at the end.
  // Its layer number 1 is valid because the "Top" layer was created just before.
  auto element = std::make_unique<TLabelElement>(&second);
  element->SetID(7);
  element->SetName("Price");
  element->SetElementType(eltPolygon);
  element->SetPolygonType(posStar);
  element->SetLayerIndex(1);
  element->CounterSettings().SetName("Serial");
  element->FormControlProps().SetDataField("Qty");
  element->RecordDetailsSettings().SetMaximumRecords(4);
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  element->BackgroundImage_StaticBinary().SetGPImage(image);
  second.Elements().Add(std::move(element));
}

TEST_F(TemplateTest, AssignMakesADeepCopy) {
  TLabelTemplate source;
  Fill(source);
  TLabelTemplate copy;
  Record(copy);
  copy.Assign(&source);
  ASSERT_FALSE(reports.empty());
  EXPECT_TRUE(reports.back().testFlag(lctData));

  EXPECT_EQ(copy.Guid(), "LABEL-GUID");
  EXPECT_EQ(copy.Version(), 2634);
  EXPECT_EQ(copy.TemplateType(), ttMeta);
  EXPECT_EQ(copy.PrintData(), source.PrintData());
  EXPECT_EQ(copy.ImportDataUsage(), dsuDeny);
  EXPECT_EQ(copy.LocationOnLoad(), source.LocationOnLoad());
  EXPECT_EQ(copy.CommonPrintSettings().HorizontalCount(), 3);
  Json settings = Json::object();
  copy.ImportSettings().ToJSON(settings);
  EXPECT_EQ(settings.value("version", 0), 2634);
  EXPECT_EQ(copy.RecordsMapping().Mode(), rmmCustom);
  ASSERT_EQ(copy.PrintDataEntrySettings().UserDefinedFields.Count(), 1);
  EXPECT_NE(copy.PrintDataEntrySettings().UserDefinedFields.First(),
            source.PrintDataEntrySettings().UserDefinedFields.First());

  ASSERT_EQ(copy.Designs().Count(), 2);
  for (int i = 0; i < 2; ++i) {
    // A copy keeps the GUIDs of the source designs, whereas a new label gives its default design a
    // fresh one.
    EXPECT_EQ(copy.Designs().Items(i)->Guid(), source.Designs().Items(i)->Guid());
    // Every owner must lead to the copy. A design or settings object still pointing at the source
    // would report its changes there and would dangle once the source is gone.
    EXPECT_EQ(copy.Designs().Items(i)->Owner(), &copy);
    EXPECT_EQ(copy.Designs().Items(i)->PrintSettings().Owner(), &copy);
  }
  const TDesign& second = *copy.Designs().Items(1);
  EXPECT_FALSE(second.UseCommonPrintSettings());
  EXPECT_EQ(second.PrintSettings().Width(), 40.0f);
  ASSERT_EQ(second.Layers().Count(), 2);
  EXPECT_EQ(second.Layers().Items(1)->Owner(), &second);
  ASSERT_EQ(second.Elements().Count(), 1);
  const TLabelElement& element = *second.Elements().First();
  const TLabelElement& original = *source.Designs().Items(1)->Elements().First();
  EXPECT_NE(&element, &original);
  EXPECT_EQ(element.Owner(), &second);
  EXPECT_EQ(element.ID(), 7u);
  EXPECT_EQ(element.Name(), "Price");
  EXPECT_EQ(element.LayerIndex(), 1);
  // The 18 points belong to the star polygon chosen in Fill.
  EXPECT_EQ(element.Points().Count(), 18);
  EXPECT_EQ(element.Points().First()->Owner(), &element);
  EXPECT_EQ(element.CounterSettings().Name(), "Serial");
  EXPECT_EQ(element.FormControlProps().DataField(), "Qty");
  EXPECT_EQ(element.RecordDetailsSettings().MaximumRecords(), 4);
  ASSERT_TRUE(element.BackgroundImage_StaticBinary().HasImage());
  EXPECT_EQ(element.BackgroundImage_StaticBinary().GPImage(),
            original.BackgroundImage_StaticBinary().GPImage());
  // QImage shares its pixels between copies until one is written to, so equal images alone
  // wouldn't prove a deep copy. constBits() doesn't detach, and different addresses therefore mean
  // separate pixel buffers.
  EXPECT_NE(element.BackgroundImage_StaticBinary().GPImage().constBits(),
            original.BackgroundImage_StaticBinary().GPImage().constBits());
  ASSERT_EQ(copy.MetaLabelStructure().StartGroupTemplates().Count(), 1);
  EXPECT_EQ(copy.MetaLabelStructure().StartGroupTemplates().First()->Owner(),
            &copy.MetaLabelStructure());
}

TEST_F(TemplateTest, AssignInsideAnUpdateKeepsTheSourceDates) {
  TLabelTemplate source;
  source.SetCreateDate(45000.25);
  source.SetModifiedDate(45001.5);
  TLabelTemplate copy;
  Record(copy);
  // The order matters for keeping the dates: the update holds the report back, and clearing
  // Modified before EndUpdate drops it. Otherwise the closing report would overwrite 45001.5 with
  // the current time.
  copy.BeginUpdate();
  copy.Assign(&source);
  copy.SetModified(false);
  copy.EndUpdate();
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(copy.CreateDate(), 45000.25);
  EXPECT_EQ(copy.ModifiedDate(), 45001.5);

  copy.Assign(&source);  // outside an update the final report stamps the date
  EXPECT_GT(copy.ModifiedDate(), 45001.5);
  // Nothing is compared after these two calls, so the test only shows that a null source and the
  // label itself are accepted.
  copy.Assign(nullptr);
  copy.Assign(&copy);
}

TEST_F(TemplateTest, ACopyCanBeChangedOnAnotherThread) {
  TLabelTemplate source;
  Fill(source);
  const TLabelElement& original = *source.Designs().Items(1)->Elements().First();
  const QImage originalImage = original.BackgroundImage_StaticBinary().GPImage();

  auto copy = std::make_unique<TLabelTemplate>();
  // The copy is finished before the thread starts, so the worker never reads the source itself.
  // Any data still shared between the two labels would be touched from both threads.
  copy->Assign(&source);
  std::thread worker([&copy] {
    for (TDesign* design : copy->Designs()) {
      design->SetName("changed");
      for (TLabelElement* element : design->Elements()) {
        element->SetPolygonType(posHex);
        element->CounterSettings().SetName("Other");
        QImage image = element->BackgroundImage_StaticBinary().GPImage();
        // Filling detaches the local image if its pixels are shared, so the element changes only
        // when the image is set again in the next step.
        image.fill(Qt::blue);
        element->BackgroundImage_StaticBinary().SetGPImage(image);
      }
      design->Layers().Clear();
    }
    // The copy is also destroyed on the worker, which covers the teardown of its designs and
    // elements there. The lambda holds the pointer by reference, so this thread must leave it
    // alone until the join.
    copy.reset();
  });
  // Reading the source meanwhile is safe, and it stays as it was.
  int points = 0;
  for (int i = 0; i < 200; ++i) points = original.Points().Count();
  // The join must come before the checks, so that they see the source after all the worker's
  // changes.
  worker.join();
  EXPECT_EQ(points, 18);
  EXPECT_EQ(source.Designs().Items(1)->Name(), "Back");
  EXPECT_EQ(original.CounterSettings().Name(), "Serial");
  EXPECT_EQ(original.BackgroundImage_StaticBinary().GPImage(), originalImage);
  EXPECT_EQ(source.Designs().Items(1)->Layers().Count(), 2);
}

}  // namespace
}  // namespace kp

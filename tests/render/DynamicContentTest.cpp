// Element content for a record: shown texts, padding and affixes, designer warnings,
// visibility by formula, layers, record-details copies, print-job copies and the fields a
// label uses.
#include "RenderTestSupport.h"

#include "barcode/BarcodeTypes.h"
#include "model/data/DataFieldHelpers.h"
#include "render/RecordDetailsElements.h"
#include "template/LabelLayer.h"
#include "template/LabelLayers.h"

namespace kp {

namespace {

// Most tests fill a record, prepare the label with it and then read the elements' results, such as
// OutputText, Visible and ErrorsInfo, without drawing anything.
class DynamicContentTest : public DataRenderTest {
 protected:
  // The element is 20 × 5 mm and 2 mm from the left; a test with several elements passes a
  // different top for each.
  TVisualLabelElement* Text(TVisualLabel& label, const QString& text, float top = 2) {
    TVisualLabelElement* element = AddElement(label, eltRoundRectangle, 2, top, 20, 5);
    element->Source()->SetText(text);
    return element;
  }
};

TEST_F(DynamicContentTest, TextsWithAndWithoutDynamicData) {
  auto label = MakeLabel();
  TVisualLabelElement* plain = Text(*label, QStringLiteral("  spaced  "));
  TVisualLabelElement* formula = Text(*label, QStringLiteral("#formula# [Name] "), 10);
  TDataRec record;
  SetField(record, QStringLiteral("Name"), QStringLiteral("Ann"));

  PrepareWith(*label, &record);
  EXPECT_EQ(plain->OutputText, QStringLiteral("  spaced  "));
  // The spaces around the formula are not part of its value.
  EXPECT_EQ(formula->OutputText, QStringLiteral("Ann"));

  // Without a record: the text as written, trimmed and without its marker.
  PrepareWith(*label, nullptr);
  EXPECT_EQ(plain->OutputText, QStringLiteral("spaced"));
  EXPECT_EQ(formula->OutputText, QStringLiteral("[Name]"));
}

TEST_F(DynamicContentTest, PaddingPrefixAndPostfix) {
  struct Case {
    const char* text;
    int width;
    TAlignment side;
    const char* prefix;
    const char* postfix;
    const char* expected;
  };
  // The alignment names the side on which the text stands, so right-justified text is filled on
  // the left: 42 in width 6 gets four zeros in front. When centred in width 5 it gets three, one
  // before and two after. A text longer than the width is not cut. The affixes come after the
  // padding and do not count: width 4 gives 0042 and then "No. 0042 pcs".
  const Case cases[] = {
      {"42", 6, taRightJustify, "", "", "000042"},
      {"42", 5, taCenter, "", "", "04200"},
      {"42", 4, taLeftJustify, "", "", "4200"},
      {"1234567", 6, taRightJustify, "", "", "1234567"},
      {"42", 4, taRightJustify, "No. ", " pcs", "No. 0042 pcs"},
  };
  for (const Case& c : cases) {
    auto label = MakeLabel();
    TVisualLabelElement* element = Text(*label, QString::fromLatin1(c.text));
    element->Source()->SetPaddingWidth(c.width);
    element->Source()->SetPaddingChar(QStringLiteral("0"));
    element->Source()->SetPaddingAlignment(c.side);
    element->Source()->SetTextPrefix(QString::fromLatin1(c.prefix));
    element->Source()->SetTextPostfix(QString::fromLatin1(c.postfix));
    TDataRec record;
    PrepareWith(*label, &record);
    EXPECT_EQ(element->OutputText, QString::fromLatin1(c.expected)) << c.text << " " << c.width;
  }
}

TEST_F(DynamicContentTest, AnElementWithAnErrorGetsNoAffixes) {
  auto label = MakeLabel();
  TVisualLabelElement* element = Text(*label, QStringLiteral("#formula#NoSuchFunction(1)"));
  element->Source()->SetTextPrefix(QStringLiteral("<<"));
  element->Source()->SetTextPostfix(QStringLiteral(">>"));
  TDataRec record;
  PrepareWith(*label, &record);
  // Without an error the two checks below would prove nothing, so the test stops here if the
  // unknown function went unnoticed.
  ASSERT_FALSE(element->ErrorsInfo.isEmpty());
  EXPECT_FALSE(element->OutputText.startsWith(QStringLiteral("<<")));
  EXPECT_FALSE(element->OutputText.endsWith(QStringLiteral(">>")));
}

TEST_F(DynamicContentTest, DesignerWarningsAndFallbacks) {
  auto label = MakeLabel();
  label->EditMode = true;
  TVisualLabelElement* text = Text(*label, QStringLiteral("#formula#[Unknown]"));
  TVisualLabelElement* code = AddElement(*label, eltBarcode, 2, 10, 30, 15);
  code->Source()->SetText(QStringLiteral("#formula#[Unknown]"));
  code->Source()->SetBarcodeType(58);  // QR Code
  TDataRec record;

  // A data source: the variable names no field the import settings list.
  objects.ImportSettingsDataSourceCounter([](const ILabelImportSettings&) { return 1; });
  PrepareWith(*label, &record);
  EXPECT_EQ(text->WarningsInfo, QStringLiteral("<TemplateVarDoesNotMatchAnyDataField>"));

  // No data source: the element's own text, and the symbology's sample for a barcode.
  objects.ImportSettingsDataSourceCounter({});
  // The counter of data sources lies outside the label, so the label is told by hand to prepare
  // itself again.
  label->IsPreparedForRender = false;
  label->PrepareForRender(false, TDpi(96, 96));
  EXPECT_TRUE(text->WarningsInfo.isEmpty());
  EXPECT_EQ(text->OutputText, QStringLiteral("[Unknown]"));
  EXPECT_EQ(code->OutputText, GetBarcodeSampleData(58, false, 0));
  // Guards the comparison above, which would also hold if both the sample and the output were
  // empty.
  EXPECT_FALSE(code->OutputText.isEmpty());
}

TEST_F(DynamicContentTest, NotPrintableElementsAreHiddenOnlyWhenPrinting) {
  auto label = MakeLabel();
  TVisualLabelElement* element = Text(*label, QStringLiteral("x"));
  element->Source()->SetNotPrintable(true);
  TDataRec record;
  PrepareWith(*label, &record, false);
  EXPECT_TRUE(element->Visible);
  // Only the printing flag differs in the second preparation; the element and its source stay as
  // they were.
  label->IsPreparedForRender = false;
  label->PrepareForRender(true, TDpi(96, 96));
  EXPECT_FALSE(element->Visible);
}

TEST_F(DynamicContentTest, VisibilityByFormula) {
  struct Case {
    const char* text;
    const char* condition;
    bool visible;
  };
  // The first four rows judge the element's own text, where 0.5 counts as not zero and a word as
  // filled. The others evaluate the condition itself: the number 1 shows the element, 0 and 2 hide
  // it, and a word shows it. [Flag] is replaced by the record's "0" and so hides it.
  const Case cases[] = {
      {"0", "<ConditionalVisibility_IfNotEmptyAndNotZero>", false},
      {"", "<ConditionalVisibility_IfNotEmptyAndNotZero>", false},
      {"0.5", "<ConditionalVisibility_IfNotEmptyAndNotZero>", true},
      {"word", "<ConditionalVisibility_IfNotEmptyAndNotZero>", true},
      {"x", "1", true},
      {"x", "'1'", true},
      {"x", "0", false},
      {"x", "2", false},
      {"x", "'word'", true},
      {"x", "true", true},
      {"x", "[Flag]", false},
  };
  // Each case gets a label of its own, so no visibility is carried over from the case before.
  for (const Case& c : cases) {
    auto label = MakeLabel();
    TVisualLabelElement* element = Text(*label, QString::fromLatin1(c.text));
    element->Source()->SetConditionalVisibility(true);
    element->Source()->SetConditionalVisibilityFormula(QStringLiteral("#formula#") +
                                                       QString::fromLatin1(c.condition));
    TDataRec record;
    SetField(record, QStringLiteral("Flag"), QStringLiteral("0"));
    PrepareWith(*label, &record);
    EXPECT_EQ(element->Visible, c.visible) << c.text << " / " << c.condition;
  }
}

TEST_F(DynamicContentTest, ElementsOfAHiddenLayerAreNeitherEvaluatedNorDrawn) {
  auto label = MakeLabel();
  TDesign& design = *label->GetDesign()->Source;
  auto layer = std::make_unique<TLabelLayer>(&design);
  layer->SetConditionalVisibility(true);
  layer->SetConditionalVisibilityFormula(QStringLiteral("#formula#[Show]"));
  design.Layers().Add(std::move(layer));
  // The layer was added to the design after the label was made, so the visual side is built anew
  // to get a visual layer for it. This comes before the element is added, so that the element
  // belongs to the new visual design.
  label->CreateVisualDesigns();
  TVisualLabelElement* element = Text(*label, QStringLiteral("#formula#'evaluated'"));
  // Index 1 is the layer added above, the same one that Items(1) returns below.
  element->Source()->SetLayerIndex(1);
  SolidFill(*element, 0x0000FF);

  TDataRec record;
  TFieldProps* show = SetField(record, QStringLiteral("Show"), QStringLiteral("0"));
  PrepareWith(*label, &record);
  EXPECT_FALSE(label->GetDesign()->VisualLayers->Items(1)->Visible);
  // The formula is a constant and needs no field, so its text can be empty only because it was not
  // evaluated.
  EXPECT_TRUE(element->OutputText.isEmpty());

  record.SetValue(show, QStringLiteral("1"));
  PrepareWith(*label, &record);
  EXPECT_TRUE(label->GetDesign()->VisualLayers->Items(1)->Visible);
  EXPECT_EQ(element->OutputText, QStringLiteral("evaluated"));

  // Hidden again: nothing of the element is drawn.
  record.SetValue(show, QStringLiteral("0"));
  label->DrawLabelBorder = false;
  // 189 × 113 pixels are 50 × 30 mm at 96 dpi.
  QImage image = NewImage(QSize(189, 113), 96);
  label->Print(image, QRectF(0, 0, 189, 113), {}, &record, false, {}, {});
  label->SetDynamicData(&record);
  // The image is wiped between the two prints, so the pixel checked below comes from the second
  // one alone.
  image.fill(Qt::white);
  label->Print(image, QRectF(0, 0, 189, 113), {}, &record, false, {}, {});
  // At 96 dpi the element covers about x 8 to 83 and y 8 to 26, so this pixel would have the fill
  // colour if the element were drawn.
  EXPECT_TRUE(IsColor(image, 40, 15, Qt::white, 10));
}

TEST_F(DynamicContentTest, CounterElementShowsTheRecordsCounterValue) {
  auto label = MakeLabel();
  TVisualLabelElement* counter = AddElement(*label, eltCounter, 2, 2, 20, 5);
  counter->Source()->SetText(
      TVisualLabelElement::AddCounterValueField(QStringLiteral("[Counter Calculated Value]")));
  // The name ties the element to its value: the record holds it under the field that
  // GetCounterFieldProps returns for the same name.
  counter->Source()->CounterSettings().SetName(QStringLiteral("Serial"));
  TDataRec record;
  record.SetValue(GetCounterFieldProps(QStringLiteral("Serial")), QStringLiteral("17"));
  PrepareWith(*label, &record);
  EXPECT_EQ(counter->OutputText, QStringLiteral("17"));

  // A value that is no integer counts as 1, and so does every value in the designer.
  record.SetValue(GetCounterFieldProps(QStringLiteral("Serial")), QStringLiteral("x"));
  PrepareWith(*label, &record);
  EXPECT_EQ(counter->OutputText, QStringLiteral("1"));
  // The good value is put back first, so that the 1 expected in the designer cannot come from the
  // bad value before it.
  record.SetValue(GetCounterFieldProps(QStringLiteral("Serial")), QStringLiteral("17"));
  label->EditMode = true;
  PrepareWith(*label, &record);
  EXPECT_EQ(counter->OutputText, QStringLiteral("1"));
}

// Preparing an element with record details fills its RecordDetailsElements, one entry for each
// detail row shown. The tests read the texts and positions of these entries.
class RecordDetailsTest : public DynamicContentTest {
 protected:
  // A record with `rows` detail rows whose field Item is "r1", "r2", ...
  void FillDetails(TDataRec& record, int rows) {
    for (int i = 1; i <= rows; ++i) {
      auto row = std::make_unique<TDataRec>();
      SetField(*row, QStringLiteral("Item"), QStringLiteral("r%1").arg(i));
      // The record takes over the row, so the row must be filled before this line.
      record.RecordDetails.Add(std::move(row));
    }
  }
  TVisualLabelElement* DetailElement(TVisualLabel& label, int start, int maximum,
                                     TLabelElementRepeatDirection direction, float spacing) {
    // The text mixes both levels: Item is found in the detail row and Order only in the main
    // record, while the three counters are supplied by the repetition itself.
    TVisualLabelElement* element = Text(
        label,
        QStringLiteral("#textWithFormulas#{[Item]}|{[DataRecordCounter]}|{[DataRecordCounterDec]}|"
                       "{[TotalDataRecords]}|{[Order]}"),
        20);
    // The start counts from 1, and a maximum of 0 sets no limit.
    TElementRecordDetailsSettings& details = element->Source()->RecordDetailsSettings();
    details.SetEnabled(true);
    details.SetStartFromRecord(start);
    details.SetMaximumRecords(maximum);
    details.SetRepeatDirection(direction);
    details.SetRepeatSpacing(spacing);
    return element;
  }
  static QStringList Texts(const TVisualLabelElement& element) {
    QStringList texts;
    for (int i = 0; i < element.RecordDetailsElements->Count(); ++i)
      texts << element.RecordDetailsElements->Items(i)->OutputText;
    return texts;
  }
};

TEST_F(RecordDetailsTest, RowsCountersAndTheMainRecordsValues) {
  auto label = MakeLabel();
  TVisualLabelElement* element = DetailElement(*label, 2, 0, lerdDown, 1);
  TDataRec record;
  SetField(record, QStringLiteral("Order"), QStringLiteral("A7"));
  FillDetails(record, 5);
  PrepareWith(*label, &record);
  // Starting at row 2 of 5 shows four rows. The counter starts at 1 with the first row shown, but
  // the total stays 5, and the descending counter is the total plus 1 minus the counter: 5, 4, 3,
  // 2.
  EXPECT_EQ(Texts(*element),
            QStringList({"r2|1|5|5|A7", "r3|2|4|5|A7", "r4|3|3|5|A7", "r5|4|2|5|A7"}));
  // The first row shown uses the element itself; copies are made only from the second row on.
  EXPECT_EQ(element->RecordDetailsElements->Items(0), element);

  // The maximum is the number of the last row shown.
  element->Source()->RecordDetailsSettings().SetMaximumRecords(3);
  PrepareWith(*label, &record);
  // A maximum of 3 with start 2 leaves rows 2 and 3, so two texts and not three. The total becomes
  // 3 and the descending counter runs 3, 2.
  EXPECT_EQ(Texts(*element), QStringList({"r2|1|3|3|A7", "r3|2|2|3|A7"}));
}

TEST_F(RecordDetailsTest, CopiesStackInTheirDirection) {
  struct Case {
    TLabelElementRepeatDirection direction;
    float dx;
    float dy;
  };
  // The element is 20 × 5 mm; the spacing 1 mm.
  const Case cases[] = {{lerdDown, 0, 6}, {lerdUp, 0, -6}, {lerdRight, 21, 0}, {lerdLeft, -21, 0}};
  // Each step is the element's size in that direction plus the spacing: 20 + 1 = 21 mm sideways
  // and 5 + 1 = 6 mm up or down. To the left the third entry lands at 40 - 42 = -2 mm, so the
  // label's edge does not hold it back.
  for (const Case& c : cases) {
    auto label = MakeLabel(100, 100);
    TVisualLabelElement* element = DetailElement(*label, 1, 0, c.direction, 1);
    element->Source()->SetLeft(40);
    element->Source()->SetTop(40);
    TDataRec record;
    FillDetails(record, 3);
    PrepareWith(*label, &record);
    // The loop below reads the entries by index, so the test must stop here if there are too few.
    ASSERT_EQ(element->RecordDetailsElements->Count(), 3);
    // Entry 0 is the element in its own place, so the shifts are measured from entry 1.
    for (int i = 1; i < 3; ++i) {
      const TVisualLabelElement* copy = element->RecordDetailsElements->Items(i);
      EXPECT_FLOAT_EQ(copy->ActualLeft, 40 + c.dx * i) << c.direction;
      EXPECT_FLOAT_EQ(copy->ActualTop, 40 + c.dy * i) << c.direction;
    }
  }
}

TEST_F(DynamicContentTest, FormulasMarkTheirElement) {
  auto label = MakeLabel();
  TVisualLabelElement* price =
      Text(*label, QStringLiteral("#formula#[Price] SetError('Price missing')"));
  TVisualLabelElement* name = Text(
      *label,
      QStringLiteral("#formula#If(IsEditorMode, 'Sample', [Name]) SetWordWrappingCharacters('/')"),
      10);
  TDataRec record;
  SetField(record, QStringLiteral("Price"), QStringLiteral("12.50"));
  SetField(record, QStringLiteral("Name"), QStringLiteral("Ann"));

  PrepareWith(*label, &record);
  // SetError marks the element but neither replaces its text nor adds to it;
  // SetWordWrappingCharacters leaves the name's text alone in the same way.
  EXPECT_EQ(price->OutputText, QStringLiteral("12.50"));
  EXPECT_EQ(price->ErrorsInfo, QStringLiteral("Price missing"));
  EXPECT_EQ(name->OutputText, QStringLiteral("Ann"));
  EXPECT_EQ(name->WrapCharacters(), QStringLiteral("/"));
  EXPECT_TRUE(name->ErrorsInfo.isEmpty());

  label->EditMode = true;
  label->IsPreparedForRender = false;
  PrepareWith(*label, &record);
  // The record still holds Ann, so it is the label's EditMode and not a lack of data that turns
  // IsEditorMode on.
  EXPECT_EQ(name->OutputText, QStringLiteral("Sample"));

  // The error lasts only as long as the formula sets it.
  price->Source()->SetText(QStringLiteral("#formula#[Price]"));
  label->IsPreparedForRender = false;
  PrepareWith(*label, &record);
  EXPECT_TRUE(price->ErrorsInfo.isEmpty());
}

TEST_F(DynamicContentTest, APrintJobCopyKeepsItsTexts) {
  auto label = MakeLabel();
  TVisualLabelElement* element = Text(*label, QStringLiteral("#formula#[Name]"));
  TDataRec record;
  TFieldProps* name = SetField(record, QStringLiteral("Name"), QStringLiteral("first"));
  PrepareWith(*label, &record);
  // Set only after the first preparation, which has to fill the text that the copy then keeps. The
  // second preparation runs with the changed record and must leave that text as it is.
  label->IsPrintJob = true;
  record.SetValue(name, QStringLiteral("second"));
  PrepareWith(*label, &record);
  EXPECT_EQ(element->OutputText, QStringLiteral("first"));
}

TEST_F(DynamicContentTest, FieldsUsedInLabelOnceInOrderOfFirstUse) {
  for (const char* name : {"First", "Second", "Third"})
    fields->GetOrAddField(QString::fromLatin1(name), QString(), ptString, fptTemplateVar);
  auto label = MakeLabel();
  Text(*label, QStringLiteral("#formula#[Second] + [First]"));
  Text(*label, QStringLiteral("{[First]} and {[Third]}"), 10);
  // Replaces the text of the second element, which had no marker, with the same text behind the
  // marker that makes its braces count as formulas.
  label->GetDesign()->VisualElements->Items(1)->Source()->SetText(
      QStringLiteral("#textWithFormulas#{[First]} and {[Third]}"));
  Text(*label, QStringLiteral("plain [NotAField]"), 18);
  // Building the label may have marked it as modified, so the flag is cleared to show below that
  // asking for the fields does not set it.
  label->SetModified(false);

  const std::vector<TFieldProps*> used = label->GetAllFieldsUsedInLabel();
  QStringList names;
  for (const TFieldProps* field : used) names << field->TemplateVarName();
  // The fields were registered as First, Second, Third, so this order can only come from their use
  // in the texts. First is used twice and listed once.
  EXPECT_EQ(names, QStringList({"Second", "First", "Third"}));
  // The same objects as in the field list are expected, not copies with equal names.
  for (const TFieldProps* field : used)
    EXPECT_EQ(fields->GetFieldByTemplateVarName(field->TemplateVarName()), field);
  EXPECT_FALSE(label->Modified());
}

}  // namespace

}  // namespace kp

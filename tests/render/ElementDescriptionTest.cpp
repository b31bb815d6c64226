// The texts that describe elements: kind names, content descriptions with their cut, the
// fields a content names, the list caption and the hint over the design surface.
#include "RenderTestSupport.h"

#include "barcode/Barcode.h"
#include "foundation/LangConst.h"
#include "model/settings/AppSettings.h"
#include "model/settings/UnitOfLength.h"

namespace kp {
namespace {

// Each test gets a new fixture object and with it a new label, whose element IDs start again at 1.
// The expected texts rely on this, since they contain IDs such as #1 and #10.
class ElementDescriptionTest : public DataRenderTest {
 protected:
  // The unit is fixed at millimetres because the hint texts print sizes in the user's unit. A test
  // may switch it halfway, as this runs again before the next one.
  void SetUp() override {
    DataRenderTest::SetUp();
    objects.Settings().UserSettings.UnitOfLengthClass.SetUnitOfLength(uolMM);
    label = MakeLabel(100, 60);
  }
  // The fixed place, left 2, top 3, 40 wide and 10 high in mm, is where the sizes in the expected
  // hints come from. Elements pile up on the shared label, so every call also uses up an ID.
  TVisualLabelElement* Add(TElementType type, const QString& text = QString()) {
    TVisualLabelElement* element = AddElement(*label, type, 2, 3, 40, 10);
    element->Source()->SetText(text);
    return element;
  }

  std::unique_ptr<TVisualLabel> label;
};

TEST_F(ElementDescriptionTest, KindNames) {
  struct Case {
    TElementType type;
    TPolygonType polygon;
    TFormControlType control;
    const char* expected;
  };
  // The polygon kind counts only for eltPolygon and the control kind only for eltFormControl;
  // elsewhere posRect and fctUnknown are fillers. Within those two types, posUser and fctUnknown
  // fall back to a general name.
  const Case cases[] = {
      {eltPolygon, posRect, fctUnknown, "Rectangle"},
      {eltPolygon, posTri, fctUnknown, "Triangle"},
      {eltPolygon, posRhomb, fctUnknown, "Rhombus"},
      {eltPolygon, posPent, fctUnknown, "Pentagon"},
      {eltPolygon, posHex, fctUnknown, "Hexagon"},
      {eltPolygon, posStar, fctUnknown, "Star"},
      {eltPolygon, posUser, fctUnknown, "Polygon"},
      {eltRoundRectangle, posRect, fctUnknown, "Rounded rectangle"},
      {eltEllipse, posRect, fctUnknown, "Ellipse"},
      {eltLine, posRect, fctUnknown, "Line"},
      {eltPie, posRect, fctUnknown, "Pie"},
      {eltArc, posRect, fctUnknown, "Arc"},
      {eltBarcode, posRect, fctUnknown, "Barcode"},
      {eltFormControl, posRect, fctInputField, "Input field"},
      {eltFormControl, posRect, fctDropdown, "Dropdown"},
      {eltFormControl, posRect, fctCheckbox, "Checkbox"},
      {eltFormControl, posRect, fctList, "List"},
      {eltFormControl, posRect, fctButton, "Button"},
      {eltFormControl, posRect, fctUnknown, "Form control"},
      // The polygon kind means nothing to other kinds.
      {eltCounter, posStar, fctUnknown, "Serial number (Counter)"},
      {eltUnknown, posRect, fctUnknown, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TVisualLabelElement::GetElementTypeName(c.type, c.polygon, c.control), c.expected)
        << c.expected;
}

// The display name is coarser than the kind name for form controls: a button is "Form control"
// here, though GetElementTypeName says "Button". A polygon keeps its own kind until a picture
// outranks it.
TEST_F(ElementDescriptionTest, DisplayNameOfPicturesAndFormControls) {
  TVisualLabelElement* button = Add(eltFormControl);
  button->Source()->SetFormControlType(fctButton);
  EXPECT_EQ(button->GetElementDisplayName(), "Form control");
  TVisualLabelElement* star = Add(eltPolygon);
  star->Source()->SetPolygonType(posStar);
  EXPECT_EQ(star->GetElementDisplayName(), "Star");
  star->Source()->SetBackgroundImage_StaticSVG(QStringLiteral("<svg/>"));
  EXPECT_EQ(star->GetElementDisplayName(), "Image");
  TVisualLabelElement* loaded = Add(eltRoundRectangle);
  // The switch alone makes it an image; no text or picture has been given to this element.
  loaded->Source()->SetBackgroundImage_LoadDynamicImage(true);
  EXPECT_EQ(loaded->GetElementDisplayName(), "Image");
}

TEST_F(ElementDescriptionTest, ContentDescriptions) {
  // Exactly 100 characters. With 50 more the formula has 150 and is cut back to these 100 plus
  // dots, while the text of just 100 stays whole, so the limit itself is still allowed.
  const QString hundred = QString(50, u'a') + QString(50, u'b');
  struct Case {
    const char* name;
    TElementType type;
    TElementTextFormat format;
    QString text;
    // Counts the content only, without the marker, the "Formula: " prefix or the dots. The case
    // with limit 9 shows the order of steps: "[A]\r\n+\n[B]" has 10 characters, but 9 once each
    // line break is one blank, so nothing is cut.
    int maxTextLen;
    QString expected;
  };
  const Case cases[] = {
      {"a long formula is cut", eltRoundRectangle, etfPlain,
       "#formula#" + hundred + QString(50, u'c'), 100, "Formula: " + hundred + "..."},
      {"a text of the limit is whole", eltRoundRectangle, etfPlain, hundred, 100,
       "Text: " + hundred},
      {"HTML text", eltRoundRectangle, etfHTML, "<b>Hi</b>", 100, "Text (HTML): <b>Hi</b>"},
      {"RTF text", eltRoundRectangle, etfRTF, "{\\rtf1 x}", 100, "Text (RTF): {\\rtf1 x}"},
      {"plain text keeps its line breaks", eltRoundRectangle, etfPlain, "one\r\ntwo\nthree", 100,
       "Text: one\r\ntwo\nthree"},
      {"a formula's line breaks become blanks before the cut", eltRoundRectangle, etfPlain,
       "#formula#[A]\r\n+\n[B]", 9, "Formula: [A] + [B]"},
      {"Pascal", eltRoundRectangle, etfPlain, "#pascal#Result := 'x';", 100,
       "Pascal: Result := 'x';"},
      {"JavaScript", eltBarcode, etfPlain, "#javascript#x\r\ny", 100, "JavaScript: x y"},
      {"mixed text", eltRoundRectangle, etfPlain, "#textWithFormulas#Hi {[Name]}", 100,
       "Mixed text: Hi {[Name]}"},
      {"a marker alone", eltRoundRectangle, etfPlain, "#formula#", 100, ""},
      {"no text", eltRoundRectangle, etfPlain, "", 100, ""},
      {"a counter", eltCounter, etfPlain, "Counter [Counter Calculated Value]", 100, ""},
  };
  // Elements of earlier cases stay on the label, which does no harm here because the content
  // description contains no ID.
  for (const Case& c : cases) {
    TVisualLabelElement* element = Add(c.type, c.text);
    element->Source()->SetTextFormat(c.format);
    EXPECT_EQ(element->GetDisplayContent(c.maxTextLen), c.expected) << c.name;
  }
}

TEST_F(ElementDescriptionTest, FieldsAndCaption) {
  // The caption replaces the name in the list of fields only; the formula text itself still reads
  // [Price]. Code gets no caption here and is listed by its name.
  fields->GetOrAddField(QStringLiteral("Price"), QStringLiteral("Price"), ptString, fptCatalogField)
      ->Caption = QStringLiteral("Unit price");
  struct Case {
    const char* name;
    QString elementName;
    // All cases share one label, so their order matters. The first three get IDs 1 to 3, six
    // fillers take 4 to 9, and the next case gets 10, the first ID of two digits. Moving a case
    // changes the expected captions.
    int ids;  // elements added before, to give the element its ID
    QString text;
    QString fields;
    // An ID of one digit without a name is followed by four blanks, one of two digits by two. A
    // name is trimmed and quoted after the ID. Fields and content are joined by "; " here, but by
    // a line break in the form without ID, which drops the name as well.
    QString caption;  // with the ID
    QString captionWithoutID;
  };
  const Case cases[] = {
      // A field is named once, by its caption when the catalogue gives one.
      {"formula", "", 0, "#formula#[Price] + [Code] + [Price]", "[Unit price], [Code]",
       " #1    Fields: [Unit price], [Code]; Formula: [Price] + [Code] + [Price]",
       "Fields: [Unit price], [Code]\r\nFormula: [Price] + [Code] + [Price]"},
      {"plain text names no fields", "", 0, "[Price]", "", " #2    Text: [Price]", "Text: [Price]"},
      {"Pascal", "  Total ", 0, "#pascal#Result := GetFieldValue('Code');", "[Code]",
       " #3 \"Total\"  Fields: [Code]; Pascal: Result := GetFieldValue('Code');",
       "Fields: [Code]\r\nPascal: Result := GetFieldValue('Code');"},
      {"two-digit ID", "", 6, "#javascript#1", "", " #10  JavaScript: 1", "JavaScript: 1"},
      {"no text", "", 0, "", "", " #11  ", ""},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < c.ids; ++i) Add(eltRoundRectangle);
    TVisualLabelElement* element = Add(eltRoundRectangle, c.text);
    element->Source()->SetName(c.elementName);
    // The limit of 100 is longer than any text in the table, so no case is cut. Pascal code names
    // its field through the GetFieldValue call, whereas brackets in plain text count as text.
    EXPECT_EQ(element->GetDisplayDataFields(100), c.fields) << c.name;
    EXPECT_EQ(element->GetDisplayCaption(100, false), c.caption) << c.name;
    EXPECT_EQ(element->GetDisplayCaption(100, true), c.captionWithoutID) << c.name;
  }
}

TEST_F(ElementDescriptionTest, HintOfANamedBarcode) {
  // The caption is read from the barcode list, so the expected hint follows that list instead of
  // repeating its wording. The pointer is checked first because the caption is read through it
  // below.
  const TBarcode* code128 = AllBarcodes()->GetBarcodeByBarcodeType(20);
  ASSERT_NE(code128, nullptr);
  TVisualLabelElement* element = Add(eltBarcode, QStringLiteral("#formula#[Code]"));
  element->Source()->SetBarcodeType(20);
  element->Source()->SetName(QStringLiteral(" Box "));
  // Shown with one decimal, as 12.3.
  element->Source()->SetAngle(12.34f);
  element->Source()->SetConditionalVisibility(true);
  // This fixed token is shown as a sentence, whereas a visibility formula of the user's own is
  // shown as written, without its marker.
  element->Source()->SetConditionalVisibilityFormula(
      QStringLiteral("<ConditionalVisibility_IfNotEmptyAndNotZero>"));
  EXPECT_EQ(element->GetBriefInfo(false),
            "#1 (\"Box\") Barcode \"" + code128->BarcodeCaption +
                "\"\r\n"
                "Width: 40.00 Height: 10.00 Left: 2.00 Top: 3.00 mm\r\n"
                "Angle: 12.3 °\r\n"
                "Conditional visibility: If the data to display is not empty and not equal to "
                "zero\r\n"
                "\r\n"
                "Fields: [Code]\r\n"
                "Formula: [Code]");
  // Off the label: the identity and the content only.
  EXPECT_EQ(element->GetBriefInfo(true), "#1 \"Box\"\r\nFields: [Code]\r\nFormula: [Code]");
}

TEST_F(ElementDescriptionTest, HintSizesErrorsAndWarnings) {
  // A line shows its border width as its height; sizes in the user's unit.
  TVisualLabelElement* line = Add(eltLine);
  // The element is 10 mm high, yet the hint must say 0.50.
  line->Source()->SetBorderWidth(0.5f);
  // 25.4 mm is one inch, so the same left edge reads 25.40 in mm and 1.00000 in inches.
  line->Source()->SetLeft(25.4f);
  line->Source()->SetConditionalVisibility(true);
  line->Source()->SetConditionalVisibilityFormula(QStringLiteral("#formula#[Show]"));
  EXPECT_EQ(line->GetBriefInfo(false),
            "#1 Line\r\nWidth: 40.00 Height: 0.50 Left: 25.40 Top: 3.00 mm\r\nAngle: 0.0 °\r\n"
            "Conditional visibility: [Show]\r\n\r\n");
  // The unit is looked up at each call, so the existing element follows the switch at once. The
  // unit also sets the decimals: two for mm, three for cm, five for inches. The height of 0.5 mm
  // becomes 0.5 / 25.4 = 0.01969.
  objects.Settings().UserSettings.UnitOfLengthClass.SetUnitOfLength(uolInch);
  EXPECT_TRUE(line->GetBriefInfo(false).contains(
      "Width: 1.57480 Height: 0.01969 Left: 1.00000 Top: 0.11811 in\r\n"));

  // A form control has no angle; errors and warnings follow after an empty line.
  TVisualLabelElement* input = Add(eltFormControl, QStringLiteral("Name"));
  // Set to a value other than zero on purpose: the hint must still say 0.0.
  input->Source()->SetAngle(30);
  input->ErrorsInfo = QStringLiteral("Bad");
  // A known token in angle brackets is replaced by its message, while the error text above appears
  // as it is. The error comes before the warning in the hint.
  input->WarningsInfo = QStringLiteral("<NoDataToDisplayInElement>");
  objects.Settings().UserSettings.UnitOfLengthClass.SetUnitOfLength(uolCM);
  EXPECT_EQ(input->GetBriefInfo(false),
            "#2 Form control\r\nWidth: 4.000 Height: 1.000 Left: 0.200 Top: 0.300 cm\r\n"
            "Angle: 0.0 °\r\n\r\nText: Name\r\n\r\nError: \"Bad\"\r\n\r\n"
            "Warnings: \"No data to display in label element.\r\n\r\n"
            "Add data to the Label print data section at the bottom.\"");

  struct Case {
    QString warning;
    QString shown;
  };
  // One token with a message in the language table, and one free text that must pass through
  // unchanged.
  const Case cases[] = {
      {"<TemplateVarDoesNotMatchAnyDataField>",
       GetLangConst(QStringLiteral("cMsg596"))},  // a long text of its own
      {"Something else", "Something else"},
  };
  // With the error still set, its line would stand between the content and the warning, and the
  // comparison of the ending would fail.
  input->ErrorsInfo.clear();
  for (const Case& c : cases) {
    input->WarningsInfo = c.warning;
    // The short form of the hint leaves out sizes but keeps warnings. Only the ending is compared,
    // so the identity line plays no part.
    EXPECT_TRUE(
        input->GetBriefInfo(true).endsWith("Text: Name\r\n\r\nWarnings: \"" + c.shown + u'"'))
        << c.warning.toStdString();
  }
}

}  // namespace
}  // namespace kp

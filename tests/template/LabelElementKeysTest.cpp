/*
 * Reads single elements from short JSON texts and checks what the reader makes of keys that are
 * missing, out of range, out of date or of another type. ReadElement takes the element's JSON and,
 * where the meaning of a key depends on it, the version of the file. Several tests then write the
 * element with ToJSON and read the result again, so that both directions agree on the same
 * numbers. Reading also has an effect outside the element: names of elements and counters are
 * registered in the shared list behind AllFieldsMain().
 */
#include "LabelFileTestSupport.h"

#include "model/data/FieldProps.h"
#include "template/LabelElementReader.h"

#include <QBuffer>
#include <QImage>

namespace kp {
namespace {

// A 1 x 1 GIF: a format the platform reads but has no encoder for.
const QByteArray kGifPicture =
    QByteArray::fromBase64("R0lGODlhAQABAIAAAP8AAAAAACwAAAAAAQABAAACAkQBADs=");

// In this test -1 stands for an option that is not set. The reader replaces it with the
// catalogue's value where the symbology has one and leaves -1 where it has none or is unknown,
// while a stored value wins over the catalogue.
TEST_F(LabelFileTest, BarcodeOptionsThatAreNotSetComeFromTheCatalogue) {
  struct Case {
    const char* barcode;
    int option1;
    int option2;
    // Also -1 when the symbology has no dot size.
    float dotSize;
  };
  const Case cases[] = {
      {R"({"type":58})", 1, -1, -1},              // QR: error correction level by default
      {R"({"type":58,"option1":3})", 3, -1, -1},  // a stored option is kept
      {R"({"type":115})", -1, -1, 0.8f},          // DotCode has a dot size
      {R"({"type":0})", -1, -1, -1},              // no symbology, nothing filled
      {R"({"type":99999})", -1, -1, -1},          // unknown to the catalogue
  };
  for (const Case& c : cases) {
    const TLabelElement& e =
        ReadElement(QStringLiteral(R"({"type":6,"barcode":%1})").arg(QLatin1String(c.barcode)));
    EXPECT_EQ(e.BarcodeOption1(), c.option1) << c.barcode;
    EXPECT_EQ(e.BarcodeOption2(), c.option2) << c.barcode;
    EXPECT_FLOAT_EQ(e.BarcodeDotSize(), c.dotSize) << c.barcode;
  }
  // An option that is not set is not written, and reading fills it from the catalogue again.
  TLabelElement& qr = ReadElement(R"({"type":6,"barcode":{"type":58}})");
  // Undoes the filling done by the reader, so that the writer sees an option that is not set.
  qr.SetBarcodeOption1(-1);
  Json obj = Json::object();
  qr.ToJSON(obj);
  EXPECT_FALSE(obj["barcode"].contains("option1"));
  // The object has no "option1" now, so the 1 can only come from the catalogue, as in the first
  // case above.
  EXPECT_EQ(ReadElement(QString::fromStdString(obj.dump())).BarcodeOption1(), 1);
}

// There are two separate fallbacks. A group that is present but lacks a key gives the reader's own
// value for that key, while an absent group leaves what the new element was built with. Horizontal
// alignment is taLeftJustify in the first case and taCenter in the second, so the two sets of
// defaults must not be merged.
TEST_F(LabelFileTest, MissingKeysOfPresentGroupsTakeFixedValues) {
  const TLabelElement& withGroups =
      ReadElement(R"({"textOptions":{},"font":{"bold":true},"border":{},"brush":{},"anchors":{},)"
                  R"("backgroundImage":{}})");
  EXPECT_EQ(withGroups.TextAlignment(), taLeftJustify);
  EXPECT_EQ(withGroups.TextVerticalAlignment(), taAlignTop);
  // Only "bold" is given; the other styles count as off.
  EXPECT_EQ(withGroups.FontStyle(), TFontStyles(fsBold));
  EXPECT_EQ(withGroups.FontColor1(), clNone);
  EXPECT_EQ(withGroups.FontColor2(), clNone);
  EXPECT_EQ(withGroups.BorderType(), ebtClear);
  EXPECT_EQ(withGroups.BorderDashStyle(), DashStyleSolid);
  EXPECT_EQ(withGroups.BorderColor1(), clNone);
  EXPECT_EQ(withGroups.BrushColor1(), clNone);
  // A different value from the one a new element has, which is checked further down as
  // bgftFitProportional.
  EXPECT_EQ(withGroups.BackgroundImageFillType(), bftFit);

  // Without the groups the new element's values stay.
  const TLabelElement& bare = ReadElement(R"({"id":4})");
  EXPECT_EQ(bare.TextAlignment(), taCenter);
  EXPECT_EQ(bare.TextVerticalAlignment(), taVerticalCenter);
  EXPECT_EQ(bare.BorderType(), ebtSolid);
  EXPECT_EQ(bare.BorderDashStyle(), DashStyleDash);
  EXPECT_EQ(bare.FontColor1(), 0u);
  EXPECT_EQ(bare.BackgroundImageFillType(), bgftFitProportional);
  // An element without "id" gets 0, the value that GetNextElementID does not count as taken.
  EXPECT_EQ(ReadElement(R"({"name":"x"})").ID(), 0u);
}

// The file numbers are 0 for top, 1 for centre and 2 for bottom. The key is spelled with a capital
// "L" in the middle; the reader and writer both use that spelling, and changing it would lose the
// alignment of existing files.
TEST_F(LabelFileTest, VerticalAlignmentIsStoredOutOfDeclaredOrder) {
  struct Case {
    int stored;
    TVerticalAlignment read;
  };
  // 7 is no alignment: the element keeps its own (centred).
  const Case cases[] = {
      {0, taAlignTop}, {1, taVerticalCenter}, {2, taAlignBottom}, {7, taVerticalCenter}};
  for (const Case& c : cases)
    EXPECT_EQ(
        ReadElement(QStringLiteral(R"({"textOptions":{"verticalALignment":%1}})").arg(c.stored))
            .TextVerticalAlignment(),
        c.read)
        << c.stored;
  // The other direction: the bottom alignment has to leave as the 2 that the table above reads.
  TLabelElement& e = ReadElement("{}");
  e.SetTextVerticalAlignment(taAlignBottom);
  Json obj = Json::object();
  e.ToJSON(obj);
  EXPECT_EQ(obj["textOptions"]["verticalALignment"], 2);
}

TEST_F(LabelFileTest, EnumerationsOutsideTheirRangeAreNotStored) {
  // The two ranged ones take their first member; the others are treated as missing.
  const TLabelElement& e = ReadElement(
      R"({"type":42,"subType":99,"textOptions":{"format":9,"alignment":5,"brushType":8,)"
      R"("paddingAlignment":-1},"brush":{"type":5,"hatchStyle":53},)"
      R"("anchors":{"leftType":6},"recordDetailsSettings":{"repeatDirection":7},)"
      R"("formControlProps":{"buttonOnClickAction":3},"counterSettings":{"scope":4}})");
  // The table lookup answers 42 with the eltUnknown row, but the reader does not store such a
  // number: the element becomes a polygon, and "subType" 99 then becomes the rectangle.
  EXPECT_EQ(e.ElementType(), eltPolygon);
  EXPECT_EQ(e.PolygonType(), posRect);
  EXPECT_EQ(e.TextFormat(), etfPlain);
  // The same value as for a missing key in a present group, not the taCenter of a new element.
  EXPECT_EQ(e.TextAlignment(), taLeftJustify);
  EXPECT_EQ(e.TextBrushType(), ebtClear);
  EXPECT_EQ(e.PaddingAlignment(), taRightJustify);
  EXPECT_EQ(e.BrushType(), ebtClear);
  EXPECT_EQ(e.BrushHatchStyle(), HatchStyleHorizontal);
  EXPECT_EQ(e.AnchorLeftType(), oatNone);
  EXPECT_EQ(e.RecordDetailsSettings().RepeatDirection(), lerdDown);
  EXPECT_EQ(e.FormControlProps().ButtonOnClickAction(), bcaNone);
  EXPECT_EQ(e.CounterSettings().Scope(), csLabelsPerJob);

  // The same rule one level up: label type, design type, design brush and the type of the meta
  // structure each fall back when their number is out of range.
  ASSERT_EQ(
      LabelTemplateFromJSONText(
          LabelText(2630, QStringLiteral(R"("labelType":4,"designs":[{"type":2,)"
                                         R"("brush":{"type":9}}],"metaStructure":{"type":2})")),
          label),
      "");
  EXPECT_EQ(label.TemplateType(), ttNormal);
  EXPECT_EQ(label.Designs().First()->DesignType(), dtLabel);
  EXPECT_EQ(label.Designs().First()->BrushType(), ebtClear);
  EXPECT_EQ(label.MetaLabelStructure().StructureType(), mtstNormal);
}

// The version of the file decides which key holds the polygon kind. With both keys present, 1517
// reads "polygonType" 1 as the triangle, and 1518 reads "subType" 2 as the rhombus, so the limit
// lies exactly between the two.
TEST_F(LabelFileTest, PolygonKindKeyChangedAfterVersion1517) {
  const QString element = QStringLiteral(R"({"type":0,"subType":2,"polygonType":1})");
  EXPECT_EQ(ReadElement(element, 1517).PolygonType(), posTri);
  EXPECT_EQ(ReadElement(element, 1518).PolygonType(), posRhomb);
  // A form control always takes "subType" as its control kind.
  EXPECT_EQ(ReadElement(R"({"type":7,"subType":2,"polygonType":1})", 1517).FormControlType(),
            fctCheckbox);
}

// Old files kept the second component apart from the text. The reader appends it after a "|" and
// drops its formula marker, since the text already starts with one: "#formula#[A]" and
// "#formula#[B]" give "#formula#[A]|[B]".
TEST_F(LabelFileTest, LegacyTwoDComponentDataIsFoldedIntoTheText) {
  const TLabelElement& folded =
      ReadElement(R"({"text":"#formula#[A]","barcode":{"twoDComponentData":"#formula#[B]"}})");
  EXPECT_EQ(folded.Text(), "#formula#[A]|[B]");
  EXPECT_EQ(folded.Barcode2DComponentData(), "[B]");
  const TLabelElement& onlyMarker =
      ReadElement(R"({"text":"#formula#[A]","barcode":{"twoDComponentData":"#formula#"}})");
  // A marker with nothing behind it counts as empty, so no trailing "|" is added.
  EXPECT_EQ(onlyMarker.Text(), "#formula#[A]");
  const TLabelElement& none = ReadElement(R"({"text":"#formula#[A]","barcode":{}})");
  EXPECT_EQ(none.Text(), "#formula#[A]");
}

// Reading an element registers its name under "element." and its counter under "counter.", each
// with its own variable type. The fields are found through AllFieldsMain(), not through the label.
TEST_F(LabelFileTest, NamedElementsAndCountersBecomeDataFields) {
  const TLabelElement& e =
      ReadElement(R"({"type":8,"name":"Price","id":7,"counterSettings":{"name":"  Serial  "}})");
  // Blanks around the name are cut off before it is registered, which is why the lookup below uses
  // "counter.Serial".
  EXPECT_EQ(e.CounterSettings().Name(), "Serial");
  TFieldProps* element =
      AllFieldsMain()->GetFieldByTemplateVarName(QStringLiteral("element.Price"));
  // Ends the test on null, because the next check goes through the pointer.
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->TemplateVarType, tvtElementProperty);
  TFieldProps* counter =
      AllFieldsMain()->GetFieldByTemplateVarName(QStringLiteral("counter.Serial"));
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->TemplateVarType, tvtCounter);
  // A second label with an element of the same name finds the same field.
  TLabelTemplate second;
  ASSERT_EQ(LabelTemplateFromJSONText(ElementLabelText(2630, R"({"name":"price"})"), second), "");
  // Pointers are compared: "price" must not put another field in the place of "Price", so names
  // that differ in case share one field.
  EXPECT_EQ(AllFieldsMain()->GetFieldByTemplateVarName(QStringLiteral("element.Price")), element);

  // An unnamed counter is registered by its automatic name.
  ASSERT_EQ(LabelTemplateFromJSONText(
                LabelText(2630, QStringLiteral(R"("guid":"L","designs":[{"guid":"D",)"
                                               R"("elements":[{"type":8,"id":3}]}])")),
                label),
            "");
  // The automatic name is built from the label's guid L, the design's guid D and the element's id
  // 3.
  EXPECT_NE(AllFieldsMain()->GetFieldByTemplateVarName(QStringLiteral("counter.@auto_L_D_3")),
            nullptr);
  // This element is no counter, yet its counter settings are read and trimmed in the same way.
  EXPECT_EQ(ReadElement(R"({"counterSettings":{"name":" A "}})").CounterSettings().Name(), "A");
}

TEST_F(LabelFileTest, DrawnPointsReplaceTheDefaultOnes) {
  const TLabelElement& drawn = ReadElement(
      R"({"type":0,"subType":5,"starPoints":3,"points":[{"locationX":0.5},{"locationX":1,)"
      R"("locationY":1},7,{"locationY":"1"}],"sides":[{"visible":false},{},{}]})");
  // Four entries, one of them the number 7, leave three points.
  ASSERT_EQ(drawn.Points().Count(), 3);  // the entry that is no object is skipped
  // The first entry has only "locationX"; a missing coordinate is 0.
  EXPECT_FLOAT_EQ(drawn.Points().Items(0)->LocationY(), 0);
  // The coordinate came as the string "1" and is read as a number.
  EXPECT_FLOAT_EQ(drawn.Points().Items(2)->LocationY(), 1);
  ASSERT_EQ(drawn.Sides().Count(), 3);
  EXPECT_FALSE(drawn.Sides().Items(0)->Visible());
  // A side without the key is visible.
  EXPECT_TRUE(drawn.Sides().Items(1)->Visible());
  // Empty lists are rebuilt from the kind.
  EXPECT_EQ(ReadElement(R"({"points":[],"sides":[]})").Points().Count(), 4);
}

// The picture remembers the format it came in, but the writer can only use a format the platform
// can encode. A GIF is therefore written as PNG, while a JPEG is written as JPEG.
TEST_F(LabelFileTest, PictureWithoutEncoderIsWrittenAsPng) {
  TLabelElement& e = ReadElement("{}");
  ReadStaticPicture(QString::fromLatin1(kGifPicture.toBase64()), e.BackgroundImage_StaticBinary());
  ASSERT_TRUE(e.BackgroundImage_StaticBinary().HasImage());
  EXPECT_EQ(e.BackgroundImage_StaticBinary().Format(), "gif");
  Json obj = Json::object();
  e.ToJSON(obj);
  const QByteArray written = QByteArray::fromBase64(
      QByteArray::fromStdString(obj["backgroundImage"]["staticBinaryBase64"]));
  // 0x89 followed by "PNG" is how a PNG file starts; on failure the first eight bytes are printed
  // as hex.
  EXPECT_TRUE(written.startsWith("\x89PNG")) << written.left(8).toHex().toStdString();
  const TLabelElement& back = ReadElement(QString::fromStdString(obj.dump()));
  ASSERT_TRUE(back.BackgroundImage_StaticBinary().HasImage());
  // PNG is lossless, so the colour can be compared exactly.
  EXPECT_EQ(back.BackgroundImage_StaticBinary().GPImage().pixelColor(0, 0), QColor(255, 0, 0));

  // A picture in a format the platform writes stays in it.
  QImage jpeg(4, 4, QImage::Format_RGB32);
  jpeg.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  jpeg.save(&buffer, "JPEG");
  ReadStaticPicture(QString::fromLatin1(bytes.toBase64()), e.BackgroundImage_StaticBinary());
  // A fresh object, so that nothing of the PNG written before can satisfy the check.
  Json again = Json::object();
  e.ToJSON(again);
  // FF D8 is the start marker of a JPEG stream.
  EXPECT_TRUE(QByteArray::fromBase64(
                  QByteArray::fromStdString(again["backgroundImage"]["staticBinaryBase64"]))
                  .startsWith("\xFF\xD8"));
}

}  // namespace
}  // namespace kp

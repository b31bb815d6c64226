// The label render pipeline: PNG output at a resolution, the fit to a target's label size,
// empty and preview drawing, layers and form controls, and failures handed to the caller.
#include "RenderTestSupport.h"

#include "template/LabelLayer.h"
#include "template/LabelLayers.h"

#include <QTemporaryDir>

namespace kp {

namespace {

// Built on the fixture with the field and formula catalogues, because the full pipeline evaluates
// element texts against a record.
class LabelRenderTest : public DataRenderTest {};

TEST_F(LabelRenderTest, PngOfTheExactPixelSizeWithTheRecordsData) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    float ppi;
    QSize size;
  };
  // 50 × 30 mm: 590.55 × 354.33 at 300 ppi, 1181.1 × 708.66 at 600 ppi, truncated.
  const Case cases[] = {{300, QSize(590, 354)}, {600, QSize(1181, 708)}};
  for (const Case& c : cases) {
    auto label = MakeLabel(50, 30);
    // Without the label's border the only ink comes from the two elements.
    label->DrawLabelBorder = false;
    TVisualLabelElement* text = AddElement(*label, eltRoundRectangle, 5, 5, 40, 20);
    text->Source()->SetText("#formula#[Name]");
    text->Source()->SetFontSize(20);
    // A red strip over the last 3 mm, about 35 pixels at 300 ppi, so the probe 4 pixels above the
    // bottom edge lands in it at both resolutions.
    TVisualLabelElement* box = AddElement(*label, eltRoundRectangle, 0, 27, 50, 3);
    SolidFill(*box, 0x0000FF);
    TDataRec record;
    SetField(record, "Name", "Kestrel");
    label->SetDynamicData(&record);

    const QString file = dir.filePath(QStringLiteral("label%1.png").arg(c.ppi));
    ASSERT_EQ(label->SaveToFileOrCopyToClipboardAsImage(file, c.ppi, label->DynamicData()),
              QString());
    const QImage image(file);
    ASSERT_EQ(image.size(), c.size) << c.ppi;
    // The image stores whole dots per metre, so the resolution is not exact: 300 ppi becomes
    // 11811, which reads back as 299.9994.
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, c.ppi, 0.5);
    EXPECT_TRUE(IsColor(image, image.width() / 2, image.height() - 4, Qt::red)) << c.ppi;
    // The record's text is drawn inside the text element.
    const double scale = c.ppi / 25.4;
    const QRect area(QPoint(5 * scale, 5 * scale), QPoint(45 * scale, 25 * scale));
    EXPECT_FALSE(InkBounds(image, area).isEmpty()) << c.ppi;
  }

  // Without a file name the PNG goes to the clipboard.
  auto label = MakeLabel(50, 30);
  ASSERT_EQ(label->SaveToFileOrCopyToClipboardAsImage(QString(), 100, nullptr), QString());
  // 50 × 30 mm at 100 ppi is 196.85 × 118.11 pixels, cut down to whole pixels like the files
  // above.
  EXPECT_EQ(QImage::fromData(interaction->clipboardImage, "PNG").size(), QSize(196, 118));
}

// Target metrics at 200 dpi: the label cell and its corner radii in pixels.
void SetTarget(TDrawParams& params, float width, float height, float radiusX, float radiusY) {
  params.DpiX = params.DpiY = 200;
  params.LabelSizePx = {width, height};
  params.LabelRadiusPx = {radiusX, radiusY};
}

TEST_F(LabelRenderTest, DesignIsFittedToTheTargetForOneCall) {
  auto label = MakeLabel(100, 50);
  TLabelPrintSettings& settings = label->GetDesign()->Source->ActualPrintSettings();
  TPrintTargetSettings& target = label->PrintSettingsForPrint();
  target.LabelSizeX = 100;
  target.LabelSizeY = 100;
  // The cell is square while the design is twice as wide as high, so the fit has to change the
  // design's height from 50 to 100 mm.
  SetTarget(target.DrawParams, 800, 800, 20, 40);
  label->SetModified(false);
  QImage image = NewImage(QSize(800, 800), 200);
  ASSERT_EQ(label->Print(image, QRectF(0, 0, 800, 800), {}, nullptr, false, {}, {}), QString());
  // Drawn 100 × 100 mm (787 pixels at 200 dpi) for the call, 100 × 50 afterwards.
  EXPECT_NEAR(label->Bounds().height(), label->Bounds().width(), 0.5);
  // The settings hold the design's own size again, although the bounds still show the square drawn
  // last.
  EXPECT_FLOAT_EQ(settings.Width(), 100);
  EXPECT_FLOAT_EQ(settings.Height(), 50);
  // The change of size is temporary: it must not mark the template as modified, nor leave the
  // label counted as prepared for a size it no longer has.
  EXPECT_FALSE(label->Modified());
  EXPECT_FALSE(label->IsPreparedForRender);

  // A target of the design's own size keeps the size and only takes the corner radii.
  target.LabelSizeY = 50.05f;
  SetTarget(target.DrawParams, 787, 394, 20, 40);
  ASSERT_EQ(label->Print(image, QRectF(0, 0, 787, 394), {}, nullptr, false, {}, {}), QString());
  EXPECT_NEAR(label->Bounds().height() * 2, label->Bounds().width(), 1);
  // The target's radii of 20 and 40 pixels served the call alone and are not left behind in the
  // design.
  EXPECT_FLOAT_EQ(settings.HorizontalRadius(), 0);
}

TEST_F(LabelRenderTest, EmptyLabelsAndTheDesignBackground) {
  struct Case {
    bool drawEmpty;
    bool transparent;
    QColor expected;
  };
  const Case cases[] = {
      {true, false, QColor(0xC0, 0xC0, 0xC0)},   // silver, no elements, no design fill
      {true, true, QColor(0xFF, 0xFF, 0x00)},    // the label's background colour
      {false, false, QColor(0x00, 0x80, 0x00)},  // the design's first colour only
  };
  for (const Case& c : cases) {
    auto label = MakeLabel(30, 30);
    TDesign& design = *label->GetDesign()->Source;
    design.SetBrushType(ebtGradientLinear);
    design.SetBrushColor1(0x008000);
    TVisualLabelElement* element = AddElement(*label, eltRoundRectangle, 20, 20, 10, 10);
    SolidFill(*element, 0x0000FF);
    label->DrawEmpty = c.drawEmpty;
    label->IsTransparentDrawEmpty = c.transparent;
    label->PrepareForRender(false, TDpi(96, 96));
    label->BackgroundColor = 0x00FFFF;
    QImage image = NewImage(QSize(114, 114), 96);
    QPainter painter(&image);
    label->Render(painter, {}, {}, {});
    painter.end();
    // At 96 dpi the element covers about 76 to 113 pixels each way. The probe at 40 therefore sees
    // the background alone, while the one at 100 is inside the element and is red only when
    // elements are drawn.
    EXPECT_TRUE(IsColor(image, 40, 40, c.expected, 10)) << c.drawEmpty << c.transparent;
    EXPECT_EQ(IsColor(image, 100, 100, Qt::red, 10), !c.drawEmpty) << c.drawEmpty;
  }
}

TEST_F(LabelRenderTest, PreviewIntoAnEmptyAreaUsesA400PixelBox) {
  auto label = MakeLabel(100, 50);
  QImage canvas(400, 400, QImage::Format_ARGB32);
  // Zero width and height stand for the empty area. In a 400 pixel box a 100 × 50 mm label scales
  // to 400 × 200, leaving (400 - 200) / 2 = 100 rows above and below.
  label->RenderLabelPreviewOnCanvas(canvas, 0, 0, nullptr, 0x808080, false, true, 10);
  // 400 × 200 centred in the box: white from row 100 to 299, the background above and below.
  EXPECT_TRUE(IsColor(canvas, 200, 50, QColor(0x80, 0x80, 0x80), 5));
  EXPECT_TRUE(IsColor(canvas, 200, 200, Qt::white, 5));
  // Two pixels inside the label's top left corner at (0, 100), so a label placed too far right or
  // down would show here.
  EXPECT_TRUE(IsColor(canvas, 2, 102, Qt::white, 5));
  EXPECT_TRUE(IsColor(canvas, 200, 350, QColor(0x80, 0x80, 0x80), 5));
  EXPECT_EQ(interaction->questions, 0);
}

TEST_F(LabelRenderTest, OnlyTheChosenLayerIsDrawnAndFormControlsNever) {
  auto label = MakeLabel(40, 20);
  TDesign& design = *label->GetDesign()->Source;
  design.Layers().Add(std::make_unique<TLabelLayer>(&design));
  // The visual designs are built anew once the layer exists, and before the elements, which
  // AddElement attaches to the current visual design.
  label->CreateVisualDesigns();
  TVisualLabelElement* first = AddElement(*label, eltRoundRectangle, 0, 0, 10, 10);
  TVisualLabelElement* second = AddElement(*label, eltRoundRectangle, 20, 0, 10, 10);
  TVisualLabelElement* control = AddElement(*label, eltFormControl, 0, 10, 40, 10);
  SolidFill(*first, 0x0000FF);
  SolidFill(*second, 0x0000FF);
  SolidFill(*control, 0x0000FF);
  second->Source()->SetLayerIndex(1);
  // Picks the second layer, the one holding just the second element.
  label->GetDesign()->LayerIndex = 1;
  label->DrawLabelBorder = false;
  QImage image = NewImage(QSize(151, 76), 96);
  ASSERT_EQ(label->Print(image, QRectF(0, 0, 151, 76), {}, nullptr, true, {}, {}), QString());
  // 10 mm is 37.8 pixels at 96 dpi, so the probes fall near the middle of the first element, the
  // second element and the form control, in that order.
  EXPECT_TRUE(IsColor(image, 18, 18, Qt::white, 10));
  EXPECT_TRUE(IsColor(image, 94, 18, Qt::red, 10));
  EXPECT_TRUE(IsColor(image, 75, 56, Qt::white, 10));
}

TEST_F(LabelRenderTest, AFailedDrawingIsLoggedAndReturnedWithoutADialog) {
  auto label = MakeLabel(40, 20);
  // A null image has no pixels to paint on, which makes the drawing fail from the start.
  QImage none;
  const QString error = label->Print(none, QRectF(0, 0, 10, 10), {}, nullptr, false, {}, {});
  EXPECT_TRUE(error.startsWith(QStringLiteral("Print error (Image): "))) << error.toStdString();
  const QString saved = label->SaveToFileOrCopyToClipboardAsImage(
      QStringLiteral("/no/such/folder/label.png"), 96, nullptr);
  EXPECT_FALSE(saved.isEmpty());
  // The counter goes up with each question put to the user, so zero means that both failures were
  // reported through the return value alone.
  EXPECT_EQ(interaction->questions, 0);
}

}  // namespace

}  // namespace kp

/*
 * Checks the arithmetic that places labels on a page: how many fit, which gaps spread them, which
 * margins an output gets and how millimetres become device pixels. The simpler tests fill
 * TPrintSettings or TDrawParams by hand and call one function at a time. The others take the whole
 * path: MakeLabel gives a template, SetPrinterName picks the output, ReadParamsFromTemplate takes
 * over the design's settings, and FillDrawParams computes metrics, counts and layout problems.
 * Input that departs from the template is set between the last two calls, because FillDrawParams
 * works from the settings it finds and replaces some of them.
 */
#include "PrintTestSupport.h"

#include "print/settings/PrintSettingsLayout.h"

namespace kp {

namespace {

class LayoutTest : public PrintTest {};

// A row of n labels needs 30n + 5(n - 1) mm, since no gap follows the last label: 4 need 135, so
// 109 still holds 3. A width short by a rounding error (99.99995) counts as 100, while 99.9 does
// not.
TEST_F(LayoutTest, LabelsAcrossAndDownInMillimetres) {
  struct Case {
    float printableWidth;
    int across;
  };
  // 30 mm labels with 5 mm gaps: 3 × 30 + 2 × 5 = 100.
  const Case cases[] = {{100, 3}, {99.99995f, 3}, {109, 3}, {99.9f, 2}, {135, 4}, {20, 0}};
  for (const Case& c : cases) {
    TPrintSettings ps;
    // The margins of 4 and 6 mm take the added 10 mm away again, which leaves printableWidth for
    // the labels. The height is that of one label, so one fits down even where none fits across.
    ps.PageSize = {c.printableWidth + 10, 50};
    ps.PageMargins = {4, 0, 6, 0};
    ps.LabelSizeX = 30;
    ps.LabelSizeY = 50;
    ps.Layout_Gap = {5, 0};
    EXPECT_EQ(TPrintSettingsLayout(ps).SetAutoLabelLayout(false).X, c.across) << c.printableWidth;
    EXPECT_EQ(ps.Layout_Count.X, c.across);
    EXPECT_EQ(ps.Layout_Count.Y, 1);
  }
  // Even 99 tiny labels fit: the count stays 0.
  TPrintSettings tiny;
  tiny.PageSize = {1000, 1000};
  tiny.LabelSizeX = tiny.LabelSizeY = 1;
  EXPECT_EQ(TPrintSettingsLayout(tiny).SetAutoLabelLayout(false), (TPointF{0, 0}));
}

// The space left over is divided by the gaps between the labels: across (100 - 3 × 30) / 2 = 5,
// down (60 - 2 × 25) / 1 = 10. The result is both returned and stored in Layout_Gap.
TEST_F(LayoutTest, GapsThatSpreadTheLabels) {
  TPrintSettings ps;
  ps.PageSize = {100, 60};
  ps.LabelSizeX = 30;
  ps.LabelSizeY = 25;
  ps.Layout_Count = {3, 2};
  EXPECT_EQ(TPrintSettingsLayout(ps).SetAutoLabelLayout(true), (TPointF{5, 10}));
  EXPECT_EQ(ps.Layout_Gap, (TPointF{5, 10}));
  ps.Layout_Count = {1, 2};  // one label across: no gaps either way
  EXPECT_EQ(TPrintSettingsLayout(ps).SetAutoLabelLayout(true), (TPointF{0, 0}));
}

// The margins leave 900 × 700 pixels. Four labels across take 4 × 200 + 3 × 25 = 875 and a fifth
// would need 1100; down, 700 / 100 gives 7.
TEST_F(LayoutTest, LabelsAcrossAndDownInPixels) {
  TDrawParams params;
  params.PageWidth = 1000;
  params.PageHeight = 800;
  params.MarginsPx = {50, 0, 50, 100};
  params.LabelSizePx = {200, 100};
  params.GapPx = {25, 0};
  EXPECT_EQ(TPrintSettingsLayout::GetLabelCount(params, false), (TPointF{4, 7}));
  // With true the result holds proportions instead of counts, height over width each time: 700 /
  // 900 for the printable area in X and 100 / 200 for the label in Y. A label of zero width gives
  // 0 rather than a division by zero.
  EXPECT_EQ(TPrintSettingsLayout::GetLabelCount(params, true), (TPointF{700.0f / 900, 0.5f}));
  params.LabelSizePx = {0, 0};
  EXPECT_EQ(TPrintSettingsLayout::GetLabelCount(params, true).Y, 0);

  // The label size that fills the printable area, truncated, in pixels or millimetres.
  params.DpiX = params.DpiY = 254;
  params.LabelSizePx = {10, 10};
  // Across, (900 - 2 × 25) / 3 = 283.3 is cut to 283 pixels; down, 700 / 2 = 350. At 254 dpi a
  // millimetre has 10 pixels, so the truncated pixels become 28.3 and 35 mm. A count of 0 cannot
  // be divided by and returns the present label size.
  EXPECT_EQ(TPrintSettingsLayout::CalcLabelSize(params, {3, 2}, false), (TPointF{283, 350}));
  EXPECT_EQ(TPrintSettingsLayout::CalcLabelSize(params, {3, 2}, true), (TPointF{28.3f, 35}));
  EXPECT_EQ(TPrintSettingsLayout::CalcLabelSize(params, {0, 2}, false), (TPointF{10, 10}));
}

// With fit the result stays inside the given box: a 50 × 25 template in 100 × 40 would be 50 high
// at full width, so the height decides and gives 80 × 40. Without fit the template's longer side
// takes the given size and the other may exceed the box, as in 100 × 50. A width of -1 hands both
// values back unchanged.
TEST_F(LayoutTest, SizeWithTheTemplatesAspectRatio) {
  struct Case {
    float labelWidth, labelHeight, width, height;
    bool fit;
    TPointF expected;
  };
  const Case cases[] = {
      {50, 25, 100, 100, true, {100, 50}}, {25, 50, 100, 100, true, {50, 100}},
      {50, 25, 100, 40, true, {80, 40}},   {50, 25, 100, 40, false, {100, 50}},
      {25, 50, 40, 100, true, {40, 80}},   {25, 50, 40, 100, false, {50, 100}},
      {50, 25, -1, 100, true, {-1, 100}},
  };
  for (const Case& c : cases) {
    auto label = MakeLabel(c.labelWidth, c.labelHeight);
    TPrintSettings ps(label.get());
    EXPECT_EQ(TPrintSettingsLayout(ps).GetSizeByPreserveTemplateRatio(c.width, c.height, c.fit),
              c.expected)
        << c.labelWidth << "x" << c.labelHeight << " " << c.width << "x" << c.height;
  }
}

TEST_F(LayoutTest, MarginsFromTheNonPrintableArea) {
  TPrintSettings ps;
  ps.SetPrinterName(kBuiltInPrinterPDF);
  TDrawParams& p = ps.DrawParams;
  p.DpiX = p.DpiY = 254;  // 10 pixels per millimetre
  p.PageWidth = 1000;
  p.PageHeight = 2000;
  p.PrintableWidth = 1000;
  p.PrintableHeight = 2000;
  // With no unreachable border reported, the built-in outputs get fixed margins. The 5 and 10 mm
  // of the PDF output do not depend on the page: MetricsOfTheBuiltInOutputs expects the same on
  // A4.
  EXPECT_TRUE(TPrintSettingsLayout(ps).SetMarginsByNonPrintFields(false));
  EXPECT_EQ(ps.PageMargins, (TRectF{0, 0, 5, 10}));
  ps.SetPrinterName(kBuiltInPrinterExcel);
  TPrintSettingsLayout(ps).SetMarginsByNonPrintFields(false);
  EXPECT_EQ(ps.PageMargins, (TRectF{0, 0, 50, 50}));

  // One pixel more than the printer cannot reach; landscape turns them onto the paper.
  p.PhysicalOffsetX = 49;
  p.PhysicalOffsetY = 19;
  p.PrintableWidth = 900;
  p.PrintableHeight = 1900;
  TPrintSettingsLayout(ps).SetMarginsByNonPrintFields(false);
  // Right and bottom are what remains of the page: 1000 - 49 - 900 = 51 and 2000 - 19 - 1900 = 81.
  // One pixel is added to each side before the conversion at 10 pixels per millimetre, so 49 gives
  // 5 mm and 51 gives 5.2. These replace the fixed margins although the output is still the Excel
  // one.
  EXPECT_EQ(p.NonPrintableMargins, (TRectF{49, 19, 51, 81}));
  EXPECT_EQ(ps.PageMargins, (TRectF{5, 2, 5.2f, 8.2f}));
  TPrintSettingsLayout(ps).SetMarginsByNonPrintFields(true);
  EXPECT_EQ(ps.PageMargins, (TRectF{2, 5, 8.2f, 5.2f}));
  ps.AutoPageMargins = false;
  ps.PageMargins = {1, 1, 1, 1};
  EXPECT_FALSE(TPrintSettingsLayout(ps).SetMarginsByNonPrintFields(false));
  EXPECT_EQ(ps.PageMargins, (TRectF{1, 1, 1, 1}));
}

// A tolerance of -1 is not applied. The relative one is a fraction of the size: 0.002 of 50 allows
// 0.1, so 50.05 passes and 50.15 fails. The absolute one is in the unit of the sizes. In the last
// case the difference of 1.1 exceeds both, 0.2 and 1.
TEST_F(LayoutTest, SizeComparisons) {
  struct Case {
    double a, b, relative, absolute;
    bool equal;
  };
  const Case cases[] = {{0, 0, -1, -1, true},          {50.05, 50, 0.002, -1, true},
                        {50.15, 50, 0.002, -1, false}, {1, 0, 0.5, -1, false},
                        {1, 0, -1, 2, true},           {100.9, 100, -1, 1, true},
                        {101.1, 100, 0.002, 1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(TPrintSettings::IsSizeEqToAnother(c.a, c.b, c.relative, c.absolute), c.equal)
        << c.a << " " << c.b;
}

TEST_F(LayoutTest, DrawParameterArithmetic) {
  TPrintSettings ps;
  TDrawParams& p = ps.DrawParams;
  // Different resolutions, 10 pixels per millimetre across and 20 down, reveal a value converted
  // with the wrong axis.
  p.DpiX = 254;
  p.DpiY = 508;
  p.SetMargins({1, 2, 3, 4}, false);
  EXPECT_EQ(p.MarginsMM, (TRectF{1, 2, 3, 4}));
  EXPECT_NEAR(p.MarginsPx.Top, 40, 1e-3);
  // Turning exchanges left with top and right with bottom before the conversion, so the left
  // margin is 2 mm × 10 and the top one 1 mm × 20, both 20 pixels. The gaps below follow the same
  // order.
  p.SetMargins({1, 2, 3, 4}, true);
  EXPECT_EQ(p.MarginsMM, (TRectF{2, 1, 4, 3}));
  EXPECT_NEAR(p.MarginsPx.Left, 20, 1e-3);
  EXPECT_NEAR(p.MarginsPx.Top, 20, 1e-3);
  p.SetGaps({1, 2}, true);
  EXPECT_NEAR(p.GapPx.X, 20, 1e-3);
  EXPECT_NEAR(p.GapPx.Y, 20, 1e-3);

  p.PageWidth = 100;
  p.PageHeight = 200;
  p.PhysicalOffsetX = 3;
  TDrawParams rotated;
  // Assigning with true exchanges page width with height and the X offset with the Y offset, but
  // takes the margins over as they are.
  rotated.Assign(p, true);
  EXPECT_EQ(rotated.PageWidth, 200);
  EXPECT_EQ(rotated.PhysicalOffsetY, 3);
  EXPECT_EQ(rotated.MarginsMM, p.MarginsMM);
  EXPECT_EQ(rotated.PrintSettings, nullptr);  // the back link stays with its object
  TDrawParams copy = p;
  EXPECT_EQ(copy.PrintSettings, nullptr);
  // The source has no back link, yet the target keeps its own; otherwise the parameters inside ps
  // would lose their settings on assignment.
  p = rotated;
  EXPECT_EQ(p.PrintSettings, &ps);

  // One 100 × 150 mm label on a 100 × 150 mm page without margins.
  auto label = MakeLabel(100, 150, 100, 150);
  TPrintSettings one(label.get());
  one.SetPrinterName(QStringLiteral("NotInstalled"));
  one.ReadParamsFromTemplate(label->Designs().First()->Name());
  one.FillDrawParams();
  EXPECT_TRUE(one.DrawParams.IsOneLabelPerPage());
  // Label and page still have the same size, but a shift of the print is enough to end the
  // one-label case.
  one.PrintOffsetLeft = 0.5f;
  EXPECT_FALSE(one.DrawParams.IsOneLabelPerPage());
}

TEST_F(LayoutTest, MetricsOfTheBuiltInOutputs) {
  auto label = MakeLabel(50, 30);
  const QString design = label->Designs().First()->Name();
  TPrintSettings pdf(label.get());
  pdf.SetPrinterName(kBuiltInPrinterPDF);
  pdf.ReadParamsFromTemplate(design);
  pdf.AutoPageMargins = true;
  pdf.FillDrawParams();
  EXPECT_EQ(pdf.DrawParams.DpiX, 72);
  EXPECT_EQ(pdf.DrawParams.DpiY, 72);
  // A4 in points: 210 / 25.4 × 72 = 595.3 and 297 / 25.4 × 72 = 841.9. The resolution for saved
  // images is a separate value.
  EXPECT_NEAR(pdf.DrawParams.PageWidth, 595.3, 0.05);
  EXPECT_NEAR(pdf.DrawParams.PageHeight, 841.9, 0.05);
  EXPECT_EQ(pdf.DrawParams.PhysicalOffsetX, 0);
  EXPECT_EQ(pdf.SaveAsImages_DPI, 720);
  EXPECT_EQ(pdf.PageMargins, (TRectF{0, 0, 5, 10}));

  TPrintSettings images(label.get());
  images.SetPrinterName(kBuiltInPrinterImages);
  images.ReadParamsFromTemplate(design);
  images.FillDrawParams();
  EXPECT_EQ(images.DrawParams.DpiX, 600);
  // The image output makes the label itself the page: 50 / 25.4 × 600 = 1181.1 by 30 / 25.4 × 600
  // = 708.7. Being wider than high, it is landscape, and the layout becomes a single label.
  EXPECT_NEAR(images.DrawParams.PageWidth, 1181.1, 0.05);
  EXPECT_NEAR(images.DrawParams.PageHeight, 708.7, 0.05);
  EXPECT_TRUE(images.OrientationIsLandscape());
  EXPECT_EQ(images.Layout_Count, (TPoint{1, 1}));
  EXPECT_EQ(images.DrawParams.LabelCount, (TPoint{1, 1}));
  EXPECT_FALSE(images.UsePrintOptionsFromTemplate);

  // A printer that is not installed: 203 dpi and the settings' page.
  TPrintSettings missing(label.get());
  missing.SetPrinterName(QStringLiteral("NotInstalled"));
  missing.ReadParamsFromTemplate(design);
  // Switched off on purpose: FillDrawParams must switch it on again and set the image resolution
  // to the 203 dpi it falls back to. The absent printer itself is not recorded as a problem.
  missing.SaveAsImages_DPI_Auto = false;
  missing.FillDrawParams();
  EXPECT_EQ(missing.DrawParams.DpiX, 203);
  EXPECT_TRUE(missing.SaveAsImages_DPI_Auto);
  EXPECT_EQ(missing.SaveAsImages_DPI, 203);
  EXPECT_NEAR(missing.DrawParams.PageWidth, 210 / 25.4 * 203, 0.01);
  EXPECT_NEAR(missing.DrawParams.LabelSizePx.X, 50 * 203 * kInchesPerMm, 0.01);
  EXPECT_FALSE(missing.ErrorUnitStorage.HasAny());

  // Only normal templates get metrics.
  label->SetTemplateType(ttPrinterLanguage);
  TPrintSettings raw(label.get());
  raw.SetPrinterName(QStringLiteral("NotInstalled"));
  raw.FillDrawParams();
  EXPECT_EQ(raw.DrawParams.DpiX, 0);
}

TEST_F(LayoutTest, AutomaticPlacementByPageSize) {
  struct Case {
    float pageWidth, pageHeight;
    bool landscape;
    TPoint count;
  };
  // 20 × 11 mm labels without margins or gaps.
  const Case cases[] = {{100, 100, false, {1, 1}},
                        {110, 100, false, {5, 9}},
                        {210, 297, false, {10, 27}},
                        {210, 297, true, {19, 14}}};
  // On 110 × 100 the page is filled, 110 / 20 = 5 by 100 / 11 = 9, while 100 × 100 keeps one label
  // although as many would fit. In landscape the labels lie turned on the paper, so its 210 mm
  // side holds 210 / 11 = 19 and its 297 mm side 297 / 20 = 14.
  for (const Case& c : cases) {
    auto label = MakeLabel(20, 11, c.pageWidth, c.pageHeight);
    TPrintSettings ps(label.get());
    ps.SetPrinterName(QStringLiteral("NotInstalled"));
    ps.ReadParamsFromTemplate(label->Designs().First()->Name());
    ps.Layout_AutoPlacement = true;
    ps.SetOrientationIsLandscape(c.landscape);
    // Outside the grid in both directions, so that the start position must be brought back to the
    // last column and to row 1.
    ps.Layout_StartPrintingWith = {40, 0};
    ps.FillDrawParams();
    EXPECT_EQ(ps.Layout_Count, c.count) << c.pageWidth << " " << c.landscape;
    // Layout_Count follows the paper and DrawParams.LabelCount the turned device page, hence the
    // exchange in landscape: {19, 14} becomes {14, 19}.
    const TPoint device = c.landscape ? TPoint{c.count.Y, c.count.X} : c.count;
    EXPECT_EQ(ps.DrawParams.LabelCount, device);
    EXPECT_EQ(ps.Layout_StartPrintingWith, (TPoint{c.count.X, 1}));
  }
}

TEST_F(LayoutTest, ProblemsOfLayoutsThatDoNotFit) {
  struct Case {
    const char* what;
    TRectF margins;
    TPoint count;
    std::vector<std::uint8_t> codes;
  };
  // 60 × 40 mm labels on A4 at 203 dpi.
  const Case cases[] = {
      {"fits", {0, 0, 0, 0}, {3, 7}, {}},
      {"too many across", {0, 0, 0, 0}, {4, 7}, {0}},
      {"too many down", {0, 0, 0, 0}, {3, 8}, {1}},
      {"one across off the page", {160, 0, 0, 0}, {1, 1}, {2}},
      {"start beyond the page", {0, 300, 0, 0}, {1, 1}, {3}},
      {"negative margin", {-1, 0, 0, 0}, {1, 1}, {3}},
  };
  // A4 holds 210 / 60 = 3 across and 297 / 40 = 7 down. A single label that does not fit has its
  // own code: 160 + 60 = 220 exceeds 210 and gives 2, not 0. The whole list is compared, so an
  // additional problem fails a case too.
  for (const Case& c : cases) {
    auto label = MakeLabel(60, 40);
    TPrintSettings ps(label.get());
    ps.SetPrinterName(QStringLiteral("NotInstalled"));
    ps.ReadParamsFromTemplate(label->Designs().First()->Name());
    // Both automatics must be off, or FillDrawParams would replace the margins and the count under
    // test with its own.
    ps.AutoPageMargins = false;
    ps.Layout_AutoPlacement = false;
    ps.PageMargins = c.margins;
    ps.Layout_Count = c.count;
    ps.FillDrawParams();
    std::vector<std::uint8_t> codes;
    for (int i = 0; i < ps.ErrorUnitStorage.Count(); ++i)
      codes.push_back(ps.ErrorUnitStorage.Items(i).Code);
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

TEST_F(LayoutTest, ScaledLabelWarningOnlyWithABarcode) {
  struct Case {
    float settingsWidth;
    bool barcode;
    bool warning;
  };
  const Case cases[] = {{50.05f, true, false}, {50.15f, true, true}, {50.15f, false, false}};
  for (const Case& c : cases) {
    auto label = MakeLabel(50, 30);
    if (c.barcode) AddBarcode(*label);
    TPrintSettings ps(label.get());
    ps.SetPrinterName(QStringLiteral("NotInstalled"));
    ps.ReadParamsFromTemplate(label->Designs().First()->Name());
    // The settings' own width has to apply here, not the template's 50 mm; the difference between
    // the two is what makes the label scaled.
    ps.UsePrintOptionsFromTemplate = false;
    ps.LabelSizeX = c.settingsWidth;
    ps.FillDrawParams();
    EXPECT_EQ(ps.ErrorUnitStorage.FindByCode(4) != nullptr, c.warning) << c.settingsWidth;
    // Code 4 is only a warning, so the storage may hold it and still report no errors.
    EXPECT_FALSE(ps.ErrorUnitStorage.HasErrors());
  }
}

}  // namespace

}  // namespace kp

/*
 * Tests a stock layout, a label sheet description kept as one JSON file: saving and renaming it,
 * reading incomplete or odd values, and applying it to page settings. Fill gives several tests the
 * same layout in inches. ApplyStockLayout reads such a file again, converts its lengths to
 * millimetres and passes them to an IPageLayoutSettings, for which a recording fake stands in.
 */
#include "SettingsTestSupport.h"

#include "model/settings/PageLayoutSettings.h"
#include "model/settings/StockLayout.h"

namespace kp {
namespace {

class CatalogItemTest : public SettingsTest {
 protected:
  static TDateTime Local(int y, int m, int d, int h, int n) {
    return QDateTimeToDateTime(QDateTime(QDate(y, m, d), QTime(h, n), Qt::LocalTime));
  }
  // All lengths are in inches. The right margin is not set, because the test of ApplyStockLayout
  // needs to see it worked out.
  static void Fill(TStockLayout& layout) {
    layout.Guid = "6F1C2A3B-0000-4000-8000-00000000A4A4";
    layout.CreateDate = Local(2026, 1, 2, 10, 30);
    layout.ModifiedDate = 0;
    layout.VendorName = "Avery";
    layout.Number = "L7160";
    layout.UnitOfLength = uolInch;
    layout.CountX = 3;
    layout.CountY = 7;
    layout.GapX = 0.1;
    layout.PageSizeX = 8.5;
    layout.PageSizeY = 11;
    layout.LabelSizeX = 2.5;
    layout.LabelSizeY = 1.5;
    layout.LabelMarginLeft = 0.25;
    layout.LabelMarginTop = 0.5;
  }
};

TEST_F(CatalogItemTest, StockLayoutFileForm) {
  // The zone must be set before Fill, which builds its dates from local time. Otherwise the bytes
  // compared with the fixture would depend on the machine's zone.
  ScopedTimeZone zone("UTC0");
  TStockLayout layout;
  Fill(layout);
  const QString path = DataPath("Catalogs/Stock layouts/L7160.json");
  ASSERT_EQ(layout.SaveToFile(path, satSaveAs), "");
  EXPECT_EQ(ReadBytes(path), FixtureBytes("stock_layout_l7160.json"));

  TStockLayout read;
  ASSERT_EQ(read.LoadFromFile(path), "");
  EXPECT_EQ(read.Name(), "L7160");
  EXPECT_EQ(read.Version, 2634);
  EXPECT_EQ(read.UnitOfLength, uolInch);
  EXPECT_DOUBLE_EQ(read.GapX, 0.1);
  EXPECT_EQ(read.CreateDate, layout.CreateDate);
  // Comparing the whole JSON also covers the fields that are not checked one by one.
  EXPECT_EQ(read.ToJSON(), layout.ToJSON());
}

TEST_F(CatalogItemTest, SavedAsRenamedAndCopied) {
  TStockLayout layout;
  Fill(layout);
  const QString first = DataPath("Stock layouts/first.json");
  const QString second = DataPath("Stock layouts/second.json");
  const QString third = DataPath("Stock layouts/third.json");
  const QString copy = DataPath("Stock layouts/copy.json");
  ASSERT_EQ(layout.SaveToFile(first, satNone), "");  // new folder created
  EXPECT_EQ(layout.Location, first);

  ASSERT_EQ(layout.SaveToFile(second, satNone), "");  // moved
  EXPECT_FALSE(QFileInfo::exists(first));
  EXPECT_EQ(layout.Location, second);

  ASSERT_EQ(layout.SaveToFile(third, satSaveAs), "");  // saved as: the old file stays
  EXPECT_TRUE(QFileInfo::exists(second));
  EXPECT_EQ(layout.Location, third);

  const QString guid = layout.Guid;
  // A copy gets a new Guid and the object in memory takes it over, while its Location stays at the
  // third file. That file keeps the old Guid, so object and file differ until the next save.
  ASSERT_EQ(layout.SaveToFile(copy, satSaveCopy), "");
  EXPECT_EQ(layout.Location, third);
  EXPECT_NE(layout.Guid, guid);
  TStockLayout copied;
  ASSERT_EQ(copied.LoadFromFile(copy), "");
  EXPECT_EQ(copied.Guid, layout.Guid);
  TStockLayout kept;
  ASSERT_EQ(kept.LoadFromFile(third), "");
  EXPECT_EQ(kept.Guid, guid);

  // No folder can be created under /proc, so the save fails for any account. Location must change
  // only after a successful write, or the object would point to a file that does not exist.
  EXPECT_FALSE(layout.SaveToFile("/proc/no/such/x.json", satNone).isEmpty());
  EXPECT_EQ(layout.Location, third);
}

TEST_F(CatalogItemTest, ReadingRules) {
  // In this notation the sign is reversed: CET-1 is one hour ahead of UTC.
  ScopedTimeZone zone("CET-1");
  const QString path = DataPath("no_version.json");
  // The file starts with a byte order mark and ends with a line break. The error is about the
  // version and not about parsing, so both are accepted.
  WriteBytes(path, "\xEF\xBB\xBF{\"vendorName\":\"V\"}\r\n");
  TStockLayout layout;
  EXPECT_EQ(layout.LoadFromFile(path), "There is no program version in the data.");
  EXPECT_EQ(layout.VendorName, "");
  // The file was read, so Location names it even though its content was refused and no field was
  // filled. A file that cannot be read, as next, leaves Location alone.
  EXPECT_EQ(layout.Location, path);
  EXPECT_EQ(layout.LoadFromFile(DataPath("missing.json")).isEmpty(), false);
  EXPECT_EQ(layout.Location, path);

  // Numbers are read leniently: "3 pcs" gives 3, "x" gives 0, and a decimal comma works, so "1,5"
  // is 1.5.
  ASSERT_EQ(layout.FromJSON(QString(R"({"version":"2500","countX":"3 pcs","countY":"x",
                                        "unitOfLength":"mm","gapX":"1,5","orientationIsLandscape":
                                        "true"})")),
            "");
  EXPECT_EQ(layout.Version, 2500);
  EXPECT_EQ(layout.CountX, 3);
  EXPECT_EQ(layout.CountY, 0);
  EXPECT_EQ(layout.UnitOfLength, uolMM);
  EXPECT_DOUBLE_EQ(layout.GapX, 1.5);
  EXPECT_TRUE(layout.OrientationIsLandscape);
  // Only an absent version is refused. One that is no number counts as 0, and reading goes on.
  ASSERT_EQ(layout.FromJSON(QString(R"({"version":"abc","unitOfLength":7,"number":"N"})")), "");
  EXPECT_EQ(layout.Version, 0);
  EXPECT_EQ(layout.Number, "N");
  EXPECT_EQ(layout.FromJSON(QString("x")), "Error reading file. Error parsing JSON");

  const TDateTime before = NowDateTime();
  // The version decides how a time is understood. 10:00 at +02:00 is 08:00 UTC: data of version
  // 2624 gives that UTC time, while data of 2625 gives 09:00, the local time in this zone.
  ASSERT_EQ(
      layout.FromJSON(QString(R"({"version":2624,"modifiedDate":"2026-03-01T10:00:00+02:00"})")),
      "");
  EXPECT_EQ(DateTimeToQDateTime(layout.ModifiedDate).time(), QTime(8, 0));  // as UTC
  EXPECT_GE(layout.CreateDate, before);  // missing: the time of reading
  ASSERT_EQ(
      layout.FromJSON(QString(R"({"version":2625,"modifiedDate":"2026-03-01T10:00:00+02:00"})")),
      "");
  EXPECT_EQ(DateTimeToQDateTime(layout.ModifiedDate).time(), QTime(9, 0));  // local

  // A new layout takes its unit from the user settings at the moment it is created.
  settings->UserSettings.UnitOfLengthClass.SetUnitOfLength(uolCM);
  EXPECT_EQ(TStockLayout().UnitOfLength, uolCM);
}

// Records what ApplyStockLayout passes on. The three automatic flags start as true so that the
// test can see them being switched off.
class FakePrintSettings : public IPageLayoutSettings {
 public:
  void SetUsePrintOptionsFromTemplate(bool v) override { useTemplate = v; }
  void SetAutoPageMargins(bool v) override { autoMargins = v; }
  void SetLayoutAutoPlacement(bool v) override { autoPlacement = v; }
  // With allowLandscape off the request is refused without a sign, and only IsOrientationLandscape
  // tells the caller.
  void SetOrientationLandscape(bool v) override { landscape = v && allowLandscape; }
  bool IsOrientationLandscape() const override { return landscape; }
  void SetPageSize(float x, float y) override { page = {x, y}; }
  void SetPageMargins(float l, float t, float r, float b) override { margins = {l, t, r, b}; }
  void SetLayoutCount(int x, int y) override { count = {x, y}; }
  void SetLayoutGap(float x, float y) override { gap = {x, y}; }
  void SetLabelSizeX(float v) override { label[0] = v; }
  void SetLabelSizeY(float v) override { label[1] = v; }
  void SetLabelRadius(float x, float y) override { radius = {x, y}; }

  bool allowLandscape = true;
  bool useTemplate = true, autoMargins = true, autoPlacement = true, landscape = false;
  std::array<float, 2> page{}, gap{}, label{}, radius{};
  std::array<int, 2> count{};
  std::array<float, 4> margins{};
};

TEST_F(CatalogItemTest, StockLayoutInInchesAppliedInMillimetres) {
  TStockLayout layout;
  Fill(layout);
  layout.LabelMarginBottom = 0.25;
  const QString path = DataPath("Catalogs/Stock layouts/L7160.json");
  ASSERT_EQ(layout.SaveToFile(path, satNone), "");

  FakePrintSettings print;
  // [Catalogs] is replaced by the catalogs folder; the later calls reach the same file by its full
  // path.
  ApplyStockLayout("[Catalogs]/Stock layouts/L7160.json", print);
  EXPECT_FALSE(print.useTemplate || print.autoMargins || print.autoPlacement);
  EXPECT_EQ(print.count, (std::array<int, 2>{3, 7}));
  // 8.5 inches times 25.4 gives 215.9 mm.
  EXPECT_FLOAT_EQ(print.page[0], 215.9f);
  EXPECT_FLOAT_EQ(print.page[1], 279.4f);
  EXPECT_FLOAT_EQ(print.gap[0], 2.54f);
  EXPECT_FLOAT_EQ(print.label[0], 63.5f);
  EXPECT_FLOAT_EQ(print.margins[0], 6.35f);  // left
  EXPECT_FLOAT_EQ(print.margins[1], 12.7f);  // top
  // Right margin 0: 215.9 - 6.35 - 3 * 63.5 - 2 * 2.54 = 13.97 mm.
  EXPECT_NEAR(print.margins[2], 13.97f, 1e-3);
  // Worked out like the right margin, it would be 279.4 - 12.7 - 7 * 38.1 = 0 without a vertical
  // gap. The result 6.35 shows that a margin above 0 is used as given.
  EXPECT_FLOAT_EQ(print.margins[3], 6.35f);  // bottom as given

  layout.OrientationIsLandscape = true;
  ASSERT_EQ(layout.SaveToFile(path, satNone), "");
  ApplyStockLayout(path, print);
  // Landscape swaps the counts, 3 x 7 becoming 7 x 3, and the page sides along with them.
  EXPECT_EQ(print.count, (std::array<int, 2>{7, 3}));
  EXPECT_FLOAT_EQ(print.page[0], 279.4f);
  EXPECT_FLOAT_EQ(print.label[0], 63.5f);    // label sizes are not turned
  EXPECT_FLOAT_EQ(print.margins[1], 6.35f);  // top from the left margin

  // The file still says landscape, but the settings refuse it and the counts stay 3 x 7. Applying
  // must therefore ask for the orientation after setting it and not rely on the layout.
  print.allowLandscape = false;  // the orientation read back decides
  ApplyStockLayout(path, print);
  EXPECT_EQ(print.count, (std::array<int, 2>{3, 7}));
}

}  // namespace
}  // namespace kp

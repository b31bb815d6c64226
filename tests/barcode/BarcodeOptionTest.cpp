/*
 * Checks the up to three options that FillBarcodeOptions gives a symbology: caption, values, value
 * captions, default and type. Most tests fill a single barcode that has nothing but its number
 * set, then compare it with tables. The last one also walks the whole catalogue for rules that
 * hold whatever the symbology. Values and ValueCaptions are parallel lists, so an index into one
 * is valid for the other.
 */
#include "barcode/AllBarcodes.h"
#include "barcode/BarcodeOption.h"
#include "support/TestCoreObjects.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

// The number is the only input, so these tests need neither the catalogue nor the core objects.
TBarcode Filled(int bt) {
  TBarcode barcode;
  barcode.BarcodeType = bt;
  FillBarcodeOptions(barcode);
  return barcode;
}

TEST(BarcodeOptionTest, QrCodeSizes) {
  const TBarcode qr = Filled(58);
  const TBarcodeOption& level = qr.Options[0];
  EXPECT_EQ(level.Caption, "Error correction:");
  EXPECT_EQ(level.Values, QList<int>({1, 2, 3, 4}));
  EXPECT_EQ(level.ValueCaptions.first(), "~20% (Level L)");
  EXPECT_EQ(level.DefValue, 1);

  const TBarcodeOption& size = qr.Options[1];
  EXPECT_EQ(size.Caption, "Size:");
  // "Auto" with the value -1 comes first, then versions 1 to 40, which makes 41. Version n has 17
  // + 4n modules a side: 21 for version 1 and 177 for version 40.
  ASSERT_EQ(size.Values.size(), 41);
  EXPECT_EQ(size.Values.first(), -1);
  EXPECT_EQ(size.ValueCaptions.first(), "Auto");
  EXPECT_EQ(size.ValueCaptions[1], "21 x 21 (Version 1)");
  EXPECT_EQ(size.Values.last(), 40);
  EXPECT_EQ(size.ValueCaptions.last(), "177 x 177 (Version 40)");
  EXPECT_EQ(size.DefValue, -1);
  // An empty caption is the mark of an unused option.
  EXPECT_TRUE(qr.Options[2].Caption.isEmpty());
}

TEST(BarcodeOptionTest, DefaultsAndValuesOfSymbologies) {
  struct Case {
    int bt;
    int option;  // 0 to 2
    const char* caption;
    int count;
    int firstValue;
    int lastValue;
    const char* lastCaption;
    int defValue;
  };
  // Count, first and last value together also show gaps. 57 has only 4 values between 2 and 6, and
  // 74 has 21 entries although -1 and 1 to 25 would make 26. Where the first value is -1, the
  // count includes that entry.
  const Case cases[] = {
      {1000, 0, "If it's impossible to determine EAN or UPC:", 3, 0, 2, "UPC", 0},
      {8, 1, "Check digits:", 2, -1, 1, "modulo-43", -1},
      {47, 1, "Check digit:", 5, 0, 4, "Mod-11 & Mod-10", 0},
      {55, 0, "Error correction capacity:", 10, -1, 9, "512 words", -1},
      {106, 1, "Number of data columns:", 21, -1, 20, "20", -1},
      {57, 0, "Encoding mode:", 4, 2, 6, "Reader Program, SEC (Mode 6)", 4},
      {71, 1, "Size:", 49, -1, 48, "26 x 64 (DMRE)", -1},
      {102, 2, "Additional settings when the size is \"Auto\":", 3, -1, 101, "Allow DMRE", 100},
      {74, 1, "Columns:", 21, -1, 25, "25", -1},
      {139, 1, "Number of Columns:", 10, -1, 9, "9", -1},
      {84, 1, "Number of data columns:", 5, -1, 4, "4", -1},
      {112, 1, "Symbol size:", 37, -1, 36, "151 x 151", -1},
      {97, 1, "Size:", 5, -1, 4, "17 x 17 (Version M4)", -1},
      {115, 1, "Number of data columns:", 51, -1, 50, "50", -1},
      {116, 1, "Size:", 85, -1, 84, "189 x 189 (Version 84)", -1},
      {140, 1, "Number of channels:", 7, 0, 8, "8", -1},
      {141, 1, "Symbol size:", 11, -1, 10, "16X height (Version T)", -1},
      {142, 1, "Size:", 14, -1, 13, "162 x 162", -1},
      {145, 0, "Error correction:", 2, 2, 4, "~65% (Level H)", 2},
      {145, 1, "Size:", 39, -1, 38, "R17 x Automatic Width", -1},
  };
  for (const auto& c : cases) {
    const TBarcode barcode = Filled(c.bt);
    const TBarcodeOption& o = barcode.Options[static_cast<size_t>(c.option)];
    // The message counts options from 1, while the table and the array count from 0.
    const std::string where = std::to_string(c.bt) + " option " + std::to_string(c.option + 1);
    EXPECT_EQ(o.Caption, c.caption) << where;
    // Fatal, because first() and last() below must not be called on an empty list.
    ASSERT_EQ(o.Values.size(), c.count) << where;
    ASSERT_EQ(o.ValueCaptions.size(), c.count) << where;
    EXPECT_EQ(o.Values.first(), c.firstValue) << where;
    EXPECT_EQ(o.Values.last(), c.lastValue) << where;
    EXPECT_EQ(o.ValueCaptions.last(), c.lastCaption) << where;
    EXPECT_EQ(o.DefValue, c.defValue) << where;
    EXPECT_EQ(o.ValueType, opttList) << where;
  }
  // The dot size is set by the same fill as the options, not by the catalogue.
  EXPECT_FLOAT_EQ(Filled(115).DotSize, 0.8f);
  EXPECT_EQ(Filled(55).Options[0].ValueCaptions[1], "2 words");
  EXPECT_EQ(Filled(142).Options[1].ValueCaptions[7], "90x 90");
}

TEST(BarcodeOptionTest, Itf14BorderWidthIsAnIntegerOption) {
  const TBarcode itf = Filled(89);
  EXPECT_TRUE(itf.Options[0].Caption.isEmpty());
  EXPECT_TRUE(itf.Options[1].Caption.isEmpty());
  // The option keeps its place at index 2 although the two before it are unused, so code must not
  // stop at the first empty caption.
  const TBarcodeOption& border = itf.Options[2];
  EXPECT_EQ(border.Caption, "Border width:");
  EXPECT_EQ(border.ValueType, opttInteger);
  EXPECT_EQ(border.DefValue, 5);
  // An integer option takes a typed number, so it has a default but no list to choose from.
  EXPECT_TRUE(border.Values.isEmpty());
  EXPECT_TRUE(border.ValueCaptions.isEmpty());
}

TEST(BarcodeOptionTest, RefillingGivesTheSameListsAndUnusedOptionsStayEmpty) {
  TBarcode dm = Filled(71);
  // The copy has to be taken before the second fill. If that fill appended, the 49 sizes of 71
  // would become 98 and differ from the copy.
  const TBarcode once = dm;
  FillBarcodeOptions(dm);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(dm.Options[i].Values, once.Options[i].Values) << i;
    EXPECT_EQ(dm.Options[i].ValueCaptions, once.Options[i].ValueCaptions) << i;
  }

  const TBarcode code128 = Filled(20);
  for (const TBarcodeOption& o : code128.Options) {
    EXPECT_TRUE(o.Caption.isEmpty());
    EXPECT_TRUE(o.Values.isEmpty());
    EXPECT_TRUE(o.ValueCaptions.isEmpty());
    // An unused option still has the default -1, so the default alone does not tell whether an
    // option is in use.
    EXPECT_EQ(o.DefValue, -1);
  }

  // Across the catalogue: used options end with ":", lists pair up, unused ones are empty.
  test::TTestCoreObjects objects;
  // AllBarcodes() needs core objects that have built the catalogue; this test has no fixture, so
  // it makes its own.
  objects.Barcodes();
  for (const TBarcode& entry : AllBarcodes()->items) {
    for (const TBarcodeOption& o : entry.Options) {
      EXPECT_EQ(o.Values.size(), o.ValueCaptions.size()) << entry.BarcodeType;
      if (o.Caption.isEmpty()) {
        EXPECT_TRUE(o.Values.isEmpty()) << entry.BarcodeType;
      } else {
        EXPECT_TRUE(o.Caption.endsWith(':') && !o.Caption.endsWith("::")) << entry.BarcodeType;
        if (o.ValueType == opttList) {
          EXPECT_FALSE(o.Values.isEmpty()) << entry.BarcodeType;
          // A default of -1 is accepted without a matching value; any other default must be one of
          // the values offered.
          if (o.DefValue != -1) {
            EXPECT_TRUE(o.Values.contains(o.DefValue)) << entry.BarcodeType;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kp

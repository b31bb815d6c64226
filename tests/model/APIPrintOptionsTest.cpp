/*
 * Tests how print options are filled from JSON. Nearly all tests parse a literal through Read and
 * check single fields; the last one feeds raw text to the object itself. A field carries a
 * HasValue flag beside its value, so a key that was absent or refused can be told from one that
 * was given.
 */
#include "model/requests/APIPrintOptions.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

// Returns the options even when reading failed, so a test can look at what was stored before the
// failure. Without an error pointer the message is dropped.
TAPIPrintOptions Read(const char* json, TUnitOfLength unit = uolMM, QString* error = nullptr) {
  TAPIPrintOptions options;
  const QString result = options.FromJSON(Json::parse(json), unit);
  if (error) *error = result;
  return options;
}

TEST(APIPrintOptionsTest, AbsentKeysStayNotGiven) {
  // Both values come as text: "3" is converted to a number and "TRUE" to a Boolean, regardless of
  // letter case.
  const TAPIPrintOptions options = Read(R"({"copies": "3", "collate": "TRUE"})");
  EXPECT_EQ(options.Copies.Get(), 3);
  EXPECT_TRUE(options.Collate.Get());
  EXPECT_FALSE(options.FirstPage.HasValue);
  EXPECT_FALSE(options.Landscape.HasValue);
  EXPECT_FALSE(options.DPIAuto.HasValue);
  // Get throws on a field without a value, so code reading an optional field must test HasValue
  // first or use GetOr with a fallback.
  EXPECT_THROW(options.FirstPage.Get(), TException);
  EXPECT_EQ(options.FirstPage.GetOr(7), 7);
}

TEST(APIPrintOptionsTest, PageSizeGivesOrientationUnlessLandscapeIsGiven) {
  // Orientation follows from comparing the sides: 100 x 50 is landscape, 50 x 100 is not. With
  // only one side there is nothing to compare, and Landscape stays not given.
  EXPECT_TRUE(Read(R"({"pageSize": {"width": 100, "height": 50}})").Landscape.Get());
  EXPECT_FALSE(Read(R"({"pageSize": {"width": 50, "height": 100}})").Landscape.Get());
  EXPECT_FALSE(
      Read(R"({"pageSize": {"width": 100, "height": 50}, "landscape": false})").Landscape.Get());
  EXPECT_FALSE(Read(R"({"pageSize": {"width": 100}})").Landscape.HasValue);
  EXPECT_FALSE(Read(R"({"pageSize": 5})").PageSize.Width.HasValue);  // not an object: absent
}

TEST(APIPrintOptionsTest, LengthsAreConvertedFromTheUsersUnit) {
  const auto inches = Read(R"({"pageSize": {"width": 2, "height": "1"}})", uolInch);
  EXPECT_EQ(inches.PageSize.Width.Get(), static_cast<float>(2 * 25.40000000000031));
  EXPECT_FLOAT_EQ(inches.PageSize.Height.Get(), 25.4f);
  const auto cm = Read(R"({"labelSize": {"width": 2.5, "offsetTop": "x"}})", uolCM);
  EXPECT_FLOAT_EQ(cm.LabelSize.Width.Get(), 25.0f);
  // Text that is no number gives 0 and still counts as given, otherwise Get would throw here.
  EXPECT_EQ(cm.LabelSize.OffsetTop.Get(), 0.0f);
}

TEST(APIPrintOptionsTest, GivenValuesWinOverAutomaticSettings) {
  const auto margins = Read(R"({"pageMargins": {"auto": true, "left": 5}})");
  // The JSON says auto is true, but one given margin switches it off. The other sides stay not
  // given, so the caller has to supply them.
  EXPECT_FALSE(margins.PageMargins.Auto.Get());
  EXPECT_FLOAT_EQ(margins.PageMargins.Left.Get(), 5.0f);
  EXPECT_FALSE(margins.PageMargins.Right.HasValue);
  EXPECT_TRUE(Read(R"({"pageMargins": {"auto": true}})").PageMargins.Auto.Get());

  const auto layout = Read(R"({"labelsLayout": {"autoPlacement": true, "horizontalCount": 3}})");
  EXPECT_FALSE(layout.LabelsLayout.AutoPlacement.Get());
  EXPECT_EQ(layout.LabelsLayout.HorizontalCount.Get(), 3);

  const auto other = Read(R"({"other": {"dpi": 300}})");
  EXPECT_EQ(other.Other.DPI.Get(), 300);
  // The input never names this flag: giving a DPI is enough to set it to false.
  EXPECT_FALSE(other.DPIAuto.Get());
}

TEST(APIPrintOptionsTest, PrintingDirectionNamesAreExact) {
  EXPECT_EQ(Read(R"({"printingDirection": "leftToRight"})").PrintingDirection.Get(), 0);
  EXPECT_EQ(Read(R"({"printingDirection": "topToBottom"})").PrintingDirection.Get(), 1);
  // Unlike Boolean text, these names are matched with their letter case. An unknown name leaves
  // the field not given and does not fall back to direction 0.
  EXPECT_FALSE(Read(R"({"printingDirection": "LeftToRight"})").PrintingDirection.HasValue);
}

TEST(APIPrintOptionsTest, OtherKeysAndTheirOlderNames) {
  // With both format keys present the newer imageFormat wins; the older one counts only when it
  // stands alone, as in the last check. Numbers are picked out of text: "x2" gives 2 and "-7a"
  // gives -7.
  const auto first = Read(
      R"({"other": {"imageFormat": "png", "saveAsImagesFormat": "bmp",
                    "eachLabelInASeparateImage": 1, "pdfPagesAsImages": "true",
                    "duplexMode": "x2", "colorMode": 3, "defaultSource": "-7a"}})");
  EXPECT_EQ(first.Other.ImageFormat.Get(), "png");
  EXPECT_TRUE(first.Other.OneImagePerLabel.Get());
  EXPECT_TRUE(first.Other.PDFPagesAsImages.Get());
  EXPECT_EQ(first.Other.DuplexMode.Get(), 2);
  EXPECT_FALSE(first.Other.ColorMode.HasValue);  // above 2
  EXPECT_EQ(first.Other.DefaultSource.Get(), -7);
  EXPECT_FALSE(Read(R"({"other": {"duplexMode": 4}})").Other.DuplexMode.HasValue);
  EXPECT_EQ(Read(R"({"other": {"saveAsImagesFormat": "bmp"}})").Other.ImageFormat.Get(), "bmp");
}

TEST(APIPrintOptionsTest, BadIntegerStopsReadingAndKeepsWhatWasRead) {
  QString error;
  // 2.5 is no integer, so reading ends at copies and collate is not reached. A failed read can
  // therefore leave the object partly filled.
  const auto options =
      Read(R"({"firstPage": 1, "lastPage": 2, "copies": 2.5, "collate": true})", uolMM, &error);
  EXPECT_TRUE(error.startsWith("Error reading printOptions: ")) << error.toStdString();
  EXPECT_GT(error.size(), QString("Error reading printOptions: ").size());
  EXPECT_EQ(options.FirstPage.Get(), 1);
  EXPECT_EQ(options.LastPage.Get(), 2);
  EXPECT_FALSE(options.Copies.HasValue);
  EXPECT_FALSE(options.Collate.HasValue);
}

TEST(APIPrintOptionsTest, TextReaderIgnoresWhatIsNoObject) {
  // One object takes all three texts: an array and malformed text change nothing and throw
  // nothing, so the later valid object can still fill it.
  TAPIPrintOptions options;
  options.FromJSONText("[1]");
  options.FromJSONText("not json");
  EXPECT_FALSE(options.Copies.HasValue);
  options.FromJSONText(R"({"copies": 4})");
  EXPECT_EQ(options.Copies.Get(), 4);
  options.Clear();
  EXPECT_FALSE(options.Copies.HasValue);
}

}  // namespace
}  // namespace kp

/*
 * Checks the catalogue of barcode symbologies, the functions that answer questions about a
 * symbology by its number, and the list of ECI character sets. The fixture's core objects fill the
 * global catalogues once, and its tests then read them through AllBarcodes() and
 * AllBarcodesForRecognition(). Entries are compared with the functions of the same number, and
 * tables written out by hand fix the values those functions give. The ECI test needs no fixture,
 * because it fills a list of its own.
 */
#include "barcode/AllBarcodes.h"
#include "barcode/AllEci.h"
#include "barcode/BarcodeTypes.h"
#include "barcode/GS1FieldList.h"
#include "support/TestCoreObjects.h"

#include <gtest/gtest.h>

#include <set>

namespace kp {
namespace {

// The exact numbers the catalogue must offer, 96 with the 1000 of "Auto". A symbology added to or
// dropped from the catalogue needs a change here and in the counts below.
const std::set<int> kOfferedNumbers = {
    1,   2,   3,   4,   6,   7,   8,   9,   13,  16,  18,  20,  21,  22,  23,  24,
    25,  28,  29,  30,  31,  32,  34,  37,  40,  47,  49,  50,  51,  52,  53,  55,
    56,  57,  58,  60,  63,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,
    77,  79,  80,  81,  82,  84,  85,  86,  87,  89,  90,  92,  93,  96,  97,  98,
    99,  102, 104, 106, 108, 110, 112, 115, 116, 119, 120, 121, 128, 129, 130, 131,
    132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 1000};

class AllBarcodesTest : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share one pair of catalogues and must not change them.
  // Both are requested here because the tests themselves only use the global accessors.
  static void SetUpTestSuite() {
    objects = std::make_unique<test::TTestCoreObjects>();
    objects->Barcodes();
    objects->BarcodesForRecognition();
  }
  // Releases the core objects when the suite ends rather than at program exit, where static
  // objects are destroyed.
  static void TearDownTestSuite() { objects.reset(); }
  static const TBarcode& Entry(int bt) {
    const TBarcode* entry = AllBarcodes()->GetBarcodeByBarcodeType(bt);
    // Throwing ends the calling test with the missing number in its report, where dereferencing
    // the null pointer would end the whole run.
    if (!entry) throw std::runtime_error("no catalogue entry " + std::to_string(bt));
    return *entry;
  }

  static inline std::unique_ptr<test::TTestCoreObjects> objects;
};

TEST_F(AllBarcodesTest, HoldsTheOfferedSymbologiesSortedByCaption) {
  const TAllBarcodes* all = AllBarcodes();
  ASSERT_NE(all, nullptr);
  objects->Barcodes();  // a second call keeps the catalogue
  EXPECT_EQ(AllBarcodes(), all);
  ASSERT_EQ(all->Count(), 96);
  EXPECT_EQ(kOfferedNumbers.size(), 96u);

  // Together with the count of 96, equality with the 96 expected numbers proves that no number
  // occurs twice.
  std::set<int> numbers;
  for (int i = 0; i < all->Count(); ++i) {
    const TBarcode* entry = all->GetBarcodeByIndex(i);
    numbers.insert(entry->BarcodeType);
    if (i > 0) {
      // Strictly less, so two equal captions fail too. QString compares by character code, which
      // puts digits before letters and "2 of 5 Data Logic" first.
      EXPECT_LT(all->GetBarcodeByIndex(i - 1)->BarcodeCaption, entry->BarcodeCaption)
          << entry->BarcodeCaption.toStdString();
    }
  }
  EXPECT_EQ(numbers, kOfferedNumbers);
  EXPECT_EQ(all->GetBarcodeByIndex(0)->BarcodeCaption, "2 of 5 Data Logic");
  // Gives an entry's index by pointer subtraction. This works only while the lookup returns
  // pointers into items itself and not to copies.
  auto position = [&](int bt) { return &Entry(bt) - all->items.data(); };
  EXPECT_LT(position(20), position(60));  // "Code 128" < "Code 128 (Suppress Code Set C)"
  EXPECT_LT(position(60), position(23));  // < "Code 16K (regular and GS1)"

  // Lookups that find nothing return null: 5 is not among the offered numbers, and 96 is one past
  // the last index.
  EXPECT_EQ(all->GetBarcodeByBarcodeType(5), nullptr);
  EXPECT_EQ(all->GetBarcodeByBarcodeType(-1), nullptr);
  EXPECT_EQ(all->GetBarcodeByIndex(96), nullptr);
  EXPECT_EQ(all->GetBarcodeByIndex(-1), nullptr);
}

TEST_F(AllBarcodesTest, CaptionsCarryTheirGS1Suffix) {
  struct Case {
    int bt;
    const char* caption;
  };
  const Case cases[] = {{1000, "Auto"},
                        {72, "EAN-14 GS1"},
                        {75, "NVE-18 (SSCC-18) GS1"},
                        {130, "EAN Composite GS1"},
                        {58, "QR Code (regular and GS1)"},
                        {23, "Code 16K (regular and GS1)"},
                        {16, "GS1-128 (UCC/EAN-128)"},
                        {81, "GS1 DataBar Expanded Stacked"},
                        {143, "UPNQR (Univerzalnega Plačilnega Naloga QR)"},
                        {20, "Code 128"}};
  for (const auto& c : cases) {
    // The free function and the catalogue entry must give the same caption. The UTF-8 conversion
    // matters for 143, whose caption has a letter outside ASCII.
    EXPECT_EQ(GetBarcodeCaption(c.bt), QString::fromUtf8(c.caption)) << c.bt;
    EXPECT_EQ(Entry(c.bt).BarcodeCaption, QString::fromUtf8(c.caption)) << c.bt;
  }
  // Numbers without a symbology give an empty caption, not an error.
  for (int bt : {0, 5, 54, 127, 147}) EXPECT_TRUE(GetBarcodeCaption(bt).isEmpty()) << bt;
}

TEST_F(AllBarcodesTest, EntriesCarryTheCapabilitiesOfTheirNumber) {
  for (const TBarcode& entry : AllBarcodes()->items) {
    const int bt = entry.BarcodeType;
    // Auto is checked apart because its entry does not follow the functions:
    // GetBarcodeStretchableType(1000) is istAll in the table below, but the entry holds istNot.
    if (bt == kBarcodeTypeAuto) {
      EXPECT_FALSE(entry.IsBarcodeCanGS1 || entry.IsBarcodeNaturalGS1 ||
                   entry.IsBarcodeSupportsECI || entry.IsBarcodeComposite ||
                   entry.IsBarcodeHasDotSize || entry.IsBarcodeCanShowHumanReadableText);
      EXPECT_EQ(entry.StretchableType, istNot);
      EXPECT_TRUE(entry.SampleGS1Data_AsIs.isEmpty());
      continue;
    }
    EXPECT_EQ(entry.IsBarcodeCanGS1, IsGS1CapableBarcodeType(bt)) << bt;
    EXPECT_EQ(entry.IsBarcodeNaturalGS1, IsNaturalGS1BarcodeType(bt)) << bt;
    EXPECT_EQ(entry.IsBarcodeSupportsECI, IsBarcodeTypeWithECI(bt)) << bt;
    EXPECT_EQ(entry.IsBarcodeComposite, IsCompositeBarcodeType(bt)) << bt;
    EXPECT_EQ(entry.IsBarcodeHasDotSize, bt == 115) << bt;
    EXPECT_EQ(entry.IsBarcodeCanShowHumanReadableText, BarcodeTypeCanShowHumanReadableText(bt));
    EXPECT_EQ(entry.StretchableType, GetBarcodeStretchableType(bt)) << bt;
    // Only 115 has a dot size of its own; -1 marks the entries without one.
    EXPECT_FLOAT_EQ(entry.DotSize, bt == 115 ? 0.8f : -1.0f) << bt;
    // The second argument selects the notation: 0 for round brackets, 1 for square brackets, 2 for
    // the plain string without brackets.
    EXPECT_EQ(entry.SampleGS1Data_RoundBrackets, GetBarcodeGS1SampleData(bt, 0)) << bt;
    EXPECT_EQ(entry.SampleGS1Data_SquareBrackets, GetBarcodeGS1SampleData(bt, 1)) << bt;
    EXPECT_EQ(entry.SampleGS1Data_AsIs, GetBarcodeGS1SampleData(bt, 2)) << bt;
  }

  // Which catalogue entries show text: exactly the listed ones.
  const std::set<int> withText = {1,   2,   3,   4,   6,   7,   8,   9,   13,  16,  18, 20,
                                  21,  22,  25,  29,  30,  31,  32,  34,  37,  47,  50, 52,
                                  60,  69,  72,  73,  75,  77,  86,  87,  89,  96,  98, 99,
                                  120, 129, 130, 131, 132, 133, 134, 135, 136, 140, 146};
  std::set<int> shown;
  for (const TBarcode& entry : AllBarcodes()->items) {
    if (entry.IsBarcodeCanShowHumanReadableText) shown.insert(entry.BarcodeType);
  }
  // The loop above only shows that entries and functions agree, so an error common to both would
  // pass it. Comparing whole sets reports a symbology that lost its text as well as one that
  // gained it.
  EXPECT_EQ(shown, withText);

  struct Case {
    int bt;
    bool canGS1, naturalGS1, eci, composite, matrix, linear;
    TImageStretchType stretch;
  };
  // Matrix and linear are not opposites: 131 is composite and neither of them, and 146 is none of
  // the three. Likewise linear does not imply stretchable, as 89 shows with istNot.
  const Case cases[] = {
      {20, false, false, false, false, false, true, istAll},
      {13, false, false, false, false, false, true, istHorizontal_CutTop},
      {58, true, false, true, false, true, false, istNot},
      {71, true, false, true, false, true, false, istNot},
      {16, true, true, false, false, false, true, istAll},
      {131, true, true, false, true, false, false, istNot},
      {89, false, false, false, false, false, true, istNot},
      {146, false, false, false, false, false, false, istHorizontal_CutTop},
      {1000, false, false, false, false, false, true, istAll},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsGS1CapableBarcodeType(c.bt), c.canGS1) << c.bt;
    EXPECT_EQ(IsNaturalGS1BarcodeType(c.bt), c.naturalGS1) << c.bt;
    EXPECT_EQ(IsBarcodeTypeWithECI(c.bt), c.eci) << c.bt;
    EXPECT_EQ(IsCompositeBarcodeType(c.bt), c.composite) << c.bt;
    EXPECT_EQ(IsMatrixBarcodeType(c.bt), c.matrix) << c.bt;
    EXPECT_EQ(IsLinearBarcodeType(c.bt), c.linear) << c.bt;
    EXPECT_EQ(GetBarcodeStretchableType(c.bt), c.stretch) << c.bt;
  }
  // The sample data further down shows the difference: both parts of 134 carry an AI, while the
  // part of 130 after the bar is plain digits.
  EXPECT_TRUE(IsCompositeWithGS1LinearPart(134));
  EXPECT_FALSE(IsCompositeWithGS1LinearPart(130));
  EXPECT_TRUE(IsBarcodeTypeWithGSSeparator(71));
  EXPECT_FALSE(IsBarcodeTypeWithGSSeparator(58));
  EXPECT_TRUE(IsBarcodeTypeWithFastEncoding(143));
  EXPECT_FALSE(IsBarcodeTypeWithFastEncoding(92));
  EXPECT_TRUE(IsBarcodeTypeWithImpliedAI(75));
  EXPECT_FALSE(IsBarcodeTypeWithImpliedAI(16));
}

TEST_F(AllBarcodesTest, GS1Samples) {
  // Ninety digits, which make AI 91 the long field of the Data Matrix sample.
  const QString digits = QString("1234567890").repeated(9);
  EXPECT_EQ(GetBarcodeGS1SampleData(71, 0), "(01)12345678901234(21)1234567890123(91)" + digits);
  EXPECT_EQ(GetBarcodeGS1SampleData(71, 1), "[01]12345678901234[21]1234567890123[91]" + digits);
  // Without brackets, the variable-length field 21 has to be ended by the group separator,
  // character 29. Field 01 needs none because its length is fixed at 2 + 14 characters, and field
  // 91 needs none because it comes last.
  EXPECT_EQ(GetBarcodeGS1SampleData(71, 2),
            "0112345678901234211234567890123" + QString(QChar(29)) + "91" + digits);
  // The three notations of the Data Matrix sample are one element string.
  EXPECT_EQ(ConvertGS1ToSquareBrackets(GetBarcodeGS1SampleData(71, 2), 2),
            GetBarcodeGS1SampleData(71, 1));
  for (int bt : {16, 58, 131}) {
    EXPECT_EQ(GetBarcodeGS1SampleData(bt, 0), "(01)12345678901231");
    EXPECT_EQ(GetBarcodeGS1SampleData(bt, 1), "[01]12345678901231");
    EXPECT_EQ(GetBarcodeGS1SampleData(bt, 2), "0112345678901231");
  }
}

TEST_F(AllBarcodesTest, SampleData) {
  const QString sentence =
      "Kestrelpad is a free and easy-to-use label creation and printing software. " +
      kProductWebAddress;
  struct Case {
    int bt;
    bool gs1Mode;
    int notation;
    QString expected;
  };
  // The mode flag counts only where there is a choice. 58 switches between the GS1 sample and the
  // sentence, 20 cannot do GS1 and ignores the flag, and the composites 130, 131 and 136 give
  // their AI samples even with the flag off. The "000000" fallback serves the unknown number 5 and
  // also 98, which is in the catalogue.
  const Case cases[] = {
      {1, false, 0, "123-45678"},
      {20, true, 0, "ABC-abc-1234"},
      {1000, false, 0, "123456789012"},
      {72, true, 0, "1234567890123"},  // implied AI: no notation
      {75, true, 1, "12345678901234567"},
      {55, false, 0, sentence},
      {57, false, 0, kProductWebAddress},
      {119, false, 0, "JGB 012100123412345678AB19XY1A 0             123456"},
      {16, true, 0, "(01)12345678901231"},
      {31, true, 1, "[01]12345678901231"},
      {81, true, 2, "0112345678901231"},
      {131, false, 0, "(01)12345678901234|(01)12345678901234"},
      {130, false, 1, "[01]12345678901234|123456789012"},
      {134, true, 1, "[01]12345678901231|[01]12345678901234"},
      {136, false, 0, "(01)12345678901234|1234567"},
      {58, true, 1, "[01]12345678901231"},
      {58, false, 1, sentence},
      {23, false, 0, kProductWebAddress},
      {71, true, 0, GetBarcodeGS1SampleData(71, 0)},
      {71, true, 2, GetBarcodeGS1SampleData(71, 2)},
      {5, false, 0, "000000"},
      {98, false, 0, "000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetBarcodeSampleData(c.bt, c.gs1Mode, c.notation), c.expected)
        << c.bt << " gs1 " << c.gs1Mode << " notation " << c.notation;
  }
  // The run of blanks is part of the data: 4 + 26 + 2 + 13 + 6 characters make 51.
  EXPECT_EQ(GetBarcodeSampleData(119, false, 0).size(), 51);
  // Text that does not start with a known AI comes back unchanged, and so does empty text.
  EXPECT_EQ(ConvertGS1SampleToNotation("5ABC", 0), "5ABC");
  EXPECT_EQ(ConvertGS1SampleToNotation("", 1), "");
}

TEST_F(AllBarcodesTest, DetectsTheSymbologyFromData) {
  struct Case {
    const char* data;
    int choice;
    bool preferUPC;
    int expected;
  };
  // The choice and the UPC preference matter only for lengths that leave the symbology open.
  // Choice 1 gives 13, choice 2 gives a UPC number, and 0 leaves it to preferUPC. Twelve digits
  // give 34 even with choice 1, thirteen give 13 even with choice 2, and seventeen fall through to
  // 20. Empty data is treated like seven digits. Among texts with letters, one lower-case letter
  // or an underscore is enough to move from 8 to 20.
  const Case cases[] = {
      {"1234567", 0, true, 37},
      {"1234567", 0, false, 13},
      {"1234567", 1, true, 13},
      {"1234567", 2, false, 37},
      {"1234567", 5, false, 34},
      {"", 0, true, 37},
      {"", 0, false, 13},
      {"1234567890", 0, true, 34},
      {"1234567890", 0, false, 13},
      {"1234567890", 1, true, 13},
      {"1234567890", 2, false, 34},
      {"1234567890", 9, false, 34},
      {"123456789012", 1, false, 34},
      {"1234567890123", 2, true, 13},
      {"12345678901234567", 0, false, 20},
      {"ABC-1234", 0, false, 8},
      {"A B*$%./+", 0, false, 8},
      {"Aa-1234", 0, false, 20},
      {"ABC_1", 0, false, 20},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DetectBarcodeTypeByData(c.data, c.choice, c.preferUPC), c.expected)
        << c.data << " " << c.choice << " " << c.preferUPC;
}

TEST_F(AllBarcodesTest, SplitsCompositeData) {
  // The flag selects the part after the bar. Without a bar the whole text is the first part and
  // the second is empty.
  EXPECT_EQ(SplitCompositeData("[01]1|[01]2", false), "[01]1");
  EXPECT_EQ(SplitCompositeData("[01]1|[01]2", true), "[01]2");
  EXPECT_EQ(SplitCompositeData("[01]1", false), "[01]1");
  EXPECT_EQ(SplitCompositeData("[01]1", true), "");
  EXPECT_EQ(SplitCompositeData("|x", false), "");
  EXPECT_EQ(SplitCompositeData("|x", true), "x");
}

TEST_F(AllBarcodesTest, RecognitionCatalogueHoldsTheReaderFormats) {
  const TAllBarcodes* all = AllBarcodesForRecognition();
  ASSERT_NE(all, nullptr);
  // Twenty entries are "Auto", with the value 0, and one for each of nineteen formats.
  ASSERT_EQ(all->Count(), 20);
  QStringList captions;
  int bits = 0;
  for (const TBarcode& entry : all->items) {
    captions << entry.BarcodeCaption;
    // In this catalogue BarcodeType is a bit flag and not a symbology number, so the same field
    // must not be looked up across the two catalogues. The bits together fill positions 0 to 18,
    // from 1 up to 262144 for Plessey.
    bits |= entry.BarcodeType;
    EXPECT_TRUE(entry.Options[0].Caption.isEmpty());
  }
  QStringList sorted = captions;
  std::sort(sorted.begin(), sorted.end());
  // Comparing with a sorted copy allows equal captions, unlike the strict check of the main
  // catalogue.
  EXPECT_EQ(captions, sorted);
  EXPECT_EQ(bits, (1 << 19) - 1);
  EXPECT_EQ(all->GetBarcodeByBarcodeType(0)->BarcodeCaption, "Auto");
  EXPECT_EQ(all->GetBarcodeByBarcodeType(2048)->BarcodeCaption, "QR Code");
  EXPECT_EQ(all->GetBarcodeByBarcodeType(262144)->BarcodeCaption, "Plessey");
}

TEST(AllEciTest, ListsNoneAndTheCharacterSets) {
  TAllEci eci;
  eci.FillAllEci();
  ASSERT_EQ(eci.items.size(), 34u);
  EXPECT_EQ(eci.items[0].eci, -1);
  EXPECT_EQ(eci.items[0].caption, "None");
  // The index is a position in the list and not the ECI number: 26 stands at position 22.
  EXPECT_EQ(eci.GetIndexbyEci(26), 22);
  EXPECT_EQ(eci.items[22].caption, "UTF-8");
  EXPECT_EQ(eci.GetIndexbyEci(-1), 0);
  // As a result -1 means that the number is not listed, whereas as an argument it is the ECI value
  // of "None", found at index 0.
  EXPECT_EQ(eci.GetIndexbyEci(14), -1);
  EXPECT_EQ(eci.items[eci.GetIndexbyEci(20)].caption, "Shift JIS");
  EXPECT_EQ(eci.items.back().eci, 899);
  EXPECT_EQ(eci.items.back().caption, "8-bit binary data");
  // A second fill must replace the list; appending would give 68 items.
  eci.FillAllEci();
  EXPECT_EQ(eci.items.size(), 34u);
}

}  // namespace
}  // namespace kp

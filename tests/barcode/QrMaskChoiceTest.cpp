#include "barcode/QrMaskChoice.h"

#include <zint.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace kp {
namespace {

struct TSymbolDeleter {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using TSymbol = std::unique_ptr<zint_symbol, TSymbolDeleter>;

struct TCase {
  std::string data;
  int inputMode = UNICODE_MODE;
  int eccLevel = 0;  // option_1
  int version = 0;   // option_2
  int option3 = 0;
  int eci = 0;
  int angle = 0;
  bool isVector = true;
  int symbology = BARCODE_QRCODE;
  int outputOptions = BARCODE_BOX;
  int borderWidth = 1;
};

std::string Describe(const TCase& c) {
  return "data of " + std::to_string(c.data.size()) + " bytes \"" + c.data.substr(0, 24) +
         "\" mode " + std::to_string(c.inputMode) + " ecc " + std::to_string(c.eccLevel) +
         " version " + std::to_string(c.version) + " option 3 " + std::to_string(c.option3) +
         " eci " + std::to_string(c.eci) + " angle " + std::to_string(c.angle) +
         (c.isVector ? " vector" : " raster") + " symbology " + std::to_string(c.symbology) +
         " output options " + std::to_string(c.outputOptions);
}

TSymbol Prepared(const TCase& c) {
  TSymbol s(ZBarcode_Create());
  s->symbology = c.symbology;
  s->input_mode = c.inputMode;
  s->option_1 = c.eccLevel;
  s->option_2 = c.version;
  s->option_3 = c.option3;
  s->eci = c.eci;
  s->scale = 1.5f;
  s->border_width = c.borderWidth;
  s->output_options = c.outputOptions;
  return s;
}

// Each element of two libzint lists alike by the fields fieldsOf picks, and both as long.
template <typename TElement, typename TFields>
void ExpectEqualLists(const TElement* a, const TElement* b, const char* what, TFields fieldsOf) {
  int index = 0;
  for (; a && b; a = a->next, b = b->next, ++index)
    EXPECT_TRUE(fieldsOf(*a) == fieldsOf(*b)) << what << " " << index;
  EXPECT_TRUE(a == nullptr && b == nullptr) << "the counts of each " << what << " differ";
}

// Encodes the case both ways (after an encoding of earlier data, when given, left in both
// symbols) and expects every output libzint leaves to be equal: the result,
// the error text, the modules and row heights, the settings, and the drawing (every vector
// rectangle, or every raster pixel). Returns whether the fast path took it.
bool ExpectEqualToLibzint(const TCase& c, const std::string& earlier = std::string()) {
  SCOPED_TRACE(Describe(c));
  const TSymbol reference = Prepared(c);
  const TSymbol fast = Prepared(c);
  if (!earlier.empty()) {
    for (zint_symbol* s : {reference.get(), fast.get()})
      ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(earlier.data()),
                      static_cast<int>(earlier.size()));
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(c.data.data());
  const int length = static_cast<int>(c.data.size());
  const int expected =
      c.isVector ? ZBarcode_Encode_and_Buffer_Vector(reference.get(), bytes, length, c.angle)
                 : ZBarcode_Encode_and_Buffer(reference.get(), bytes, length, c.angle);
  bool usedFastPath = false;
  const int result =
      TQrMaskChoice::EncodeQrCode(*fast, bytes, length, c.angle, c.isVector, &usedFastPath);
  EXPECT_EQ(result, expected);
  EXPECT_STREQ(fast->errtxt, reference->errtxt);
  EXPECT_EQ(fast->rows, reference->rows);
  EXPECT_EQ(fast->width, reference->width);
  EXPECT_EQ(std::memcmp(fast->encoded_data, reference->encoded_data, sizeof(fast->encoded_data)),
            0);
  EXPECT_EQ(std::memcmp(fast->row_height, reference->row_height, sizeof(fast->row_height)), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(fast->text),
               reinterpret_cast<const char*>(reference->text));
  // The settings, the option with the mask among them, are as they were.
  EXPECT_EQ(std::memcmp(fast.get(), reference.get(), offsetof(zint_symbol, fgcolor)), 0);
  EXPECT_EQ(fast->option_3, c.option3);

  if (c.isVector) {
    const zint_vector* a = fast->vector;
    const zint_vector* b = reference->vector;
    EXPECT_EQ(a == nullptr, b == nullptr);
    if (a && b) {
      EXPECT_EQ(a->width, b->width);
      EXPECT_EQ(a->height, b->height);
      ExpectEqualLists(a->rectangles, b->rectangles, "rectangle", [](const zint_vector_rect& r) {
        return std::tuple(r.x, r.y, r.width, r.height, r.colour);
      });
      ExpectEqualLists(a->circles, b->circles, "circle", [](const zint_vector_circle& c) {
        return std::tuple(c.x, c.y, c.diameter, c.width, c.colour);
      });
      ExpectEqualLists(a->hexagons, b->hexagons, "hexagon", [](const zint_vector_hexagon& h) {
        return std::tuple(h.x, h.y, h.diameter, h.rotation);
      });
      ExpectEqualLists(a->strings, b->strings, "text", [](const zint_vector_string& t) {
        return std::tuple(t.x, t.y, t.fsize, t.width, t.halign,
                          std::string(reinterpret_cast<const char*>(t.text)));
      });
    }
  } else {
    EXPECT_EQ(fast->bitmap_width, reference->bitmap_width);
    EXPECT_EQ(fast->bitmap_height, reference->bitmap_height);
    EXPECT_EQ(fast->bitmap == nullptr, reference->bitmap == nullptr);
    if (fast->bitmap && reference->bitmap && fast->bitmap_width == reference->bitmap_width &&
        fast->bitmap_height == reference->bitmap_height) {
      const size_t size = static_cast<size_t>(fast->bitmap_width) * fast->bitmap_height * 3;
      EXPECT_EQ(std::memcmp(fast->bitmap, reference->bitmap, size), 0);
    }
  }
  return usedFastPath;
}

std::string Repeated(const std::string& piece, size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  text.resize(bytes);
  return text;
}

// The printed labels' own kind of data and each of QR Code's modes and options.
TEST(QrMaskChoiceTest, EqualsLibzintAcrossModesLevelsVersionsAndRotations) {
  const std::string kanji =
      "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";  // 漢字テスト
  std::vector<TCase> cases = {
      {"KP-00001-7"},
      {"KP-00001-7", UNICODE_MODE | FAST_MODE},
      {"0123456789012345678901234567890123456789"},
      {"HELLO WORLD $%*+-./:"},
      {"bytes and lower case, punctuation!?"},
      {kanji},
      {kanji + "mixed" + kanji + "12345"},
      // Latin-1 as bytes compacted to Kanji where it can be.
      {"\xC4\xD6\xDC\xE4\xF6\xFC\xDF\x88\x9F\xE0\x40", DATA_MODE, 0, 0, ZINT_FULL_MULTIBYTE},
      {"\x81\x40\x9F\xFC\xE0\x40\xEB\xBF", DATA_MODE},
      {"Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC 10",
       UNICODE_MODE, 0, 0, 0, 26},
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", UNICODE_MODE, 0, 0, 0, 7},
      {"[01]09501101530003[17]250101[10]ABC123", GS1_MODE},
      {"[01]09501101530003[21]12345678901234567890", GS1_MODE, 4},
      // As labels print them: bytes as they come, GS1 unchecked, fast encoding, and the
      // options the element drawing sets.
      {"KP-00001-7", DATA_MODE},
      {"Gr\xC3\xBC\xC3\x9F"
       "e 12345",
       DATA_MODE | FAST_MODE},
      {"[01]09501101530003[10]AB(C)", GS1_MODE | GS1NOCHECK_MODE},
      {"[01]09501101530003[10]ABC", GS1_MODE | GS1NOCHECK_MODE, 0, 0, 0, 0, 0, true, BARCODE_QRCODE,
       GS1_GS_SEPARATOR | BARCODE_BIND, 0},
      {"[01]09501101530003", GS1_MODE, 0, 0, 0, 26},
      {"KP-00001-7", DATA_MODE, 0, 0, 0, 0, 0, true, BARCODE_QRCODE, BARCODE_DOTTY_MODE, 0},
      {"KP-00001-7", DATA_MODE, 2, 0, 0, 0, 0, true, BARCODE_QRCODE, 0, 0},
  };
  for (int level = 1; level <= 4; ++level) {
    cases.push_back({"level test 1234567890", UNICODE_MODE, level});
    cases.push_back({Repeated("0123456789", 400), UNICODE_MODE, level});
  }
  // Every version, by short data in a forced size and by data that needs it.
  for (int version = 1; version <= 40; ++version) {
    cases.push_back({"KP-00042-1", UNICODE_MODE, 1 + version % 4, version});
    const size_t bytes = std::min<size_t>(static_cast<size_t>(version * version * 2), 2900);
    cases.push_back({Repeated("Label data 0123456789 ", bytes), UNICODE_MODE, 1});
  }
  cases.push_back({Repeated("x", 2953), UNICODE_MODE, 1});  // the longest byte data at L
  for (const int angle : {90, 180, 270}) {
    cases.push_back({"rotated KP-00003-3", UNICODE_MODE, 0, 0, 0, 0, angle});
    cases.push_back({"rotated raster", UNICODE_MODE, 0, 3, 0, 0, angle, false});
  }
  cases.push_back({"raster", UNICODE_MODE, 0, 0, 0, 0, 0, false});
  for (const TCase& c : cases) EXPECT_TRUE(ExpectEqualToLibzint(c)) << Describe(c);
}

// Random texts of every character class and length, levels and versions.
TEST(QrMaskChoiceTest, EqualsLibzintForRandomTexts) {
  std::mt19937 random(61);
  const std::string classes[] = {
      "0123456789",
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:",
      "abcdefghijklmnopqrstuvwxyz0123456789ABC-_=#!?()[]{}",
  };
  for (int i = 0; i < 2500; ++i) {
    TCase c;
    const std::string& set = classes[random() % 3];
    const size_t length = 1 + random() % (i % 40 == 0 ? 1000 : 80);
    for (size_t k = 0; k < length; ++k) c.data += set[random() % set.size()];
    if (i % 7 == 0) c.data += "\xC3\xA4\xE6\xBC\xA2";  // ä漢
    c.eccLevel = static_cast<int>(random() % 5);
    if (i % 5 == 0) c.version = 1 + static_cast<int>(random() % 12);
    if (i % 11 == 0) c.inputMode |= FAST_MODE;
    if (i % 13 == 0) c.angle = 90 * static_cast<int>(random() % 4);
    ExpectEqualToLibzint(c);
    if (HasFailure()) break;  // one case's report is enough
  }
}

TEST(QrMaskChoiceTest, ScoresEachMaskAsLibzintDoes) {
  // libzint 2.11's own penalties of this symbol, from its debug output.
  const TSymbol s = Prepared({});
  const std::string data = "KP-00001-7";
  ASSERT_EQ(ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<int>(data.size())),
            0);
  const auto penalties = TQrMaskChoice::Penalties(*s);
  ASSERT_TRUE(penalties.has_value());
  EXPECT_EQ(*penalties, (std::array<int, 8>{1083, 1073, 1103, 1023, 1126, 1084, 1128, 1056}));
}

TEST(QrMaskChoiceTest, OtherSymbolsAndGivenMasksAndErrorsAreLibzintsOwn) {
  const std::vector<TCase> cases = {
      {"KP-00001-7", UNICODE_MODE, 0, 0, 3 << 8},  // mask 2 given
      {"KP-00001-7", UNICODE_MODE, 0, 0, (1 << 8) | ZINT_FULL_MULTIBYTE},
      {"KP-00001-7", UNICODE_MODE, 0, 0, 0, 0, 0, true, BARCODE_MICROQR},
      {"KP-00001-7", UNICODE_MODE, 0, 0, 0, 0, 0, true, BARCODE_RMQR},
      {"KP-00001-7", UNICODE_MODE, 0, 0, 0, 0, 0, true, BARCODE_UPNQR},
      {"9501101530003", UNICODE_MODE, 0, 0, 0, 0, 0, true, BARCODE_EANX},
      {"KP-00001-7", UNICODE_MODE, 0, 0, 0, 0, 0, true, BARCODE_DATAMATRIX},
  };
  for (const TCase& c : cases) EXPECT_FALSE(ExpectEqualToLibzint(c)) << Describe(c);

  // Failures come from libzint's own encoding, with its texts.
  const std::vector<TCase> failures = {
      {Repeated("x", 2954), UNICODE_MODE, 1},
      {Repeated("0123456789", 100), UNICODE_MODE, 4, 2},
      {"[01]123", GS1_MODE},
      {"no brackets", GS1_MODE},
      {"KP-00001-7", UNICODE_MODE, 0, 0, 0, 1000000},  // no ECI
      {"", UNICODE_MODE},
  };
  for (const TCase& c : failures) EXPECT_FALSE(ExpectEqualToLibzint(c)) << Describe(c);

  // A symbol not cleared since its last encoding.
  EXPECT_FALSE(ExpectEqualToLibzint({"KP-00001-7"}, "earlier data"));
}

TEST(QrMaskChoiceTest, ModulesThatAreNoQrCodeAreLeftAlone) {
  TSymbol s = Prepared({});
  const std::string data = "KP-00001-7";
  ASSERT_EQ(ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<int>(data.size())),
            0);
  // Both copies of the format information disagree once a module of one is changed.
  s->encoded_data[8][0] ^= 1;
  unsigned char before[sizeof(s->encoded_data)];
  std::memcpy(before, s->encoded_data, sizeof(before));
  EXPECT_FALSE(TQrMaskChoice::Remask(*s).has_value());
  EXPECT_FALSE(TQrMaskChoice::Penalties(*s).has_value());
  EXPECT_EQ(std::memcmp(before, s->encoded_data, sizeof(before)), 0);
  s->rows = 22;
  s->width = 22;
  EXPECT_FALSE(TQrMaskChoice::Remask(*s).has_value());
}

}  // namespace
}  // namespace kp

/*
 * Checks the per-thread cache that keeps encoded symbols so that equal settings are not encoded
 * twice. Each request hands a newly set up symbol to Encoded(), which returns a reference to the
 * cached one. The tests tell a hit from a new encoding by comparing addresses and by the growth of
 * Encodings().
 */
#include "barcode/ZintSymbolCache.h"
#include "foundation/Exceptions.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kp {
namespace {

constexpr int kEan13 = 13;
constexpr int kQr = 58;

// A symbol set up as the element drawing does it, changed further by the caller.
std::unique_ptr<TZintBarcode> Symbol(int type, const QString& data,
                                     const std::function<void(TZintBarcode&)>& change = {}) {
  auto symbol = std::make_unique<TZintBarcode>();
  symbol->SetScale(1);
  symbol->SetBGColor(0xFFFFFF);
  symbol->SetFGColor(0x000000);
  symbol->SetBarcodeType(type);
  symbol->SetData(data);
  symbol->Clear();
  symbol->SetInputMode(kZintInputUnicode);
  symbol->FontName = "Liberation Sans";
  symbol->SetShowHumanReadableText(true);
  // Runs last, so the caller's change overrides the defaults above.
  if (change) change(*symbol);
  return symbol;
}

QImage Drawn(const TZintBarcode& symbol) {
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QRectF covered;
  symbol.RenderVector(painter, QRectF(10, 10, 380, 180), covered, istNot, {}, 96, 203);
  return image;
}

class ZintSymbolCacheTest : public ::testing::Test {
 protected:
  // Tests on one thread share a single cache, so each starts by emptying it. The encoding counter
  // is compared only as a difference, so its starting value does not matter.
  void SetUp() override { cache.Clear(); }
  TZintSymbolCache& cache = TZintSymbolCache::ForThisThread();
};

TEST_F(ZintSymbolCacheTest, EqualSettingsAreEncodedOnceAndDrawAsAFreshEncoding) {
  const int before = cache.Encodings();
  const TZintBarcode* first = &cache.Encoded(Symbol(kQr, "record 1"), true);
  const TZintBarcode* again = &cache.Encoded(Symbol(kQr, "record 1"), true);
  EXPECT_EQ(first, again);
  EXPECT_EQ(cache.Encodings() - before, 1);

  auto fresh = Symbol(kQr, "record 1");
  fresh->EncodeNow(true);
  // A cached symbol must draw the same pixels as one encoded outside the cache.
  EXPECT_EQ(Drawn(*again), Drawn(*fresh));
}

TEST_F(ZintSymbolCacheTest, AnyChangedSettingIsEncodedAnew) {
  // Each entry alters one setting that must be part of the comparison, including a field written
  // directly on the zint_symbol. If one were left out, the cache would return the wrong symbol.
  const std::function<void(TZintBarcode&)> changes[] = {
      [](TZintBarcode& s) { s.SetData("400638133393"); },
      [](TZintBarcode& s) { s.SetOption(1, 2); },
      [](TZintBarcode& s) { s.SetFGColor(0x0000FF); },
      [](TZintBarcode& s) { s.SetShowHumanReadableText(false); },
      [](TZintBarcode& s) { s.FontSize = 12; },
      [](TZintBarcode& s) { s.FontName = "DejaVu Sans"; },
      [](TZintBarcode& s) { s.Symbol()->whitespace_width = 2; },
  };
  const TZintBarcode* base = &cache.Encoded(Symbol(kEan13, "590123412345"), true);
  for (std::size_t k = 0; k < std::size(changes); ++k) {
    const int before = cache.Encodings();
    const TZintBarcode* changed = &cache.Encoded(Symbol(kEan13, "590123412345", changes[k]), true);
    EXPECT_NE(changed, base) << "change " << k;
    EXPECT_EQ(cache.Encodings() - before, 1) << "change " << k;
    // The unchanged one is kept still.
    EXPECT_EQ(&cache.Encoded(Symbol(kEan13, "590123412345"), true), base) << "change " << k;
  }
}

TEST_F(ZintSymbolCacheTest, FailuresAreRaisedEachTimeAndTheLeastRecentlyUsedGoes) {
  // The second round shows that a failed encoding is not kept as a usable entry.
  for (int round = 0; round < 2; ++round)
    EXPECT_THROW(cache.Encoded(Symbol(kEan13, "not digits"), true), TException);

  const TZintBarcode* kept = &cache.Encoded(Symbol(kQr, "kept"), true);
  const TZintBarcode* dropped = &cache.Encoded(Symbol(kQr, "dropped"), true);
  for (int k = 0; k < 3; ++k) {
    cache.Encoded(Symbol(kQr, QString::number(k)), true);
    // Used on every round, so it stays among the most recent.
    EXPECT_EQ(&cache.Encoded(Symbol(kQr, "kept"), true), kept);
  }
  // Five different symbols have been encoded by now, so the test relies on the cache holding fewer
  // than five. The pointer to the dropped one is only printed, never followed, as its symbol may
  // be gone.
  const int before = cache.Encodings();
  cache.Encoded(Symbol(kQr, "dropped"), true);
  EXPECT_EQ(cache.Encodings() - before, 1) << dropped;
}

}  // namespace
}  // namespace kp

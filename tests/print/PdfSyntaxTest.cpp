// The PDF syntax the writers share: the numbers of the content streams, and Flate streams that
// any zlib reader inflates back to their data, no larger than zlib's of the same level.
#include "print/pdf/PdfSyntax.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <limits>

namespace kp {
namespace {

TEST(PdfSyntaxTest, NumbersHaveAtMostThreeDecimalsWithoutTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0004, "0"},
      {0.0004, "0"},
      {100, "100"},
      {-100, "-100"},
      {1.5, "1.5"},
      {-1.5, "-1.5"},
      {0.05, "0.05"},
      {-0.007, "-0.007"},
      {12.1, "12.1"},
      {2834.6456, "2834.646"},
      {-0.9996, "-1"},
      {1417.3228, "1417.323"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
      {1e300, "1000000000000"},
      {-1e300, "-1000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    QByteArray out = "x ";
    AppendPdfNumber(out, c.value);
    EXPECT_EQ(out, QByteArray("x ") + c.text);
  }
}

// Inflated with zlib to the size expected; empty when zlib refuses it.
QByteArray Inflate(const QByteArray& packed, qsizetype size) {
  QByteArray data(size, Qt::Uninitialized);
  uLongf length = static_cast<uLongf>(size);
  if (uncompress(reinterpret_cast<Bytef*>(data.data()), &length,
                 reinterpret_cast<const Bytef*>(packed.constData()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      length != static_cast<uLongf>(size))
    return {};
  return data;
}

QByteArray ZlibDeflate(const QByteArray& data, int level) {
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  QByteArray packed(static_cast<qsizetype>(length), Qt::Uninitialized);
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &length,
                      reinterpret_cast<const Bytef*>(data.constData()),
                      static_cast<uLong>(data.size()), level),
            Z_OK);
  packed.resize(static_cast<qsizetype>(length));
  return packed;
}

// A page's content: clips, curves, bars and glyphs of numbers that differ from page to page.
QByteArray PageContent(quint32 seed) {
  QRandomGenerator random(seed);
  QByteArray content = "0.1 0 0 -0.1 0 141.732 cm\n";
  for (int k = 0; k < 120; ++k) {
    content += "q\n0 0 2834.646 1417.323 re\nW* n\n";
    AppendPdfNumber(content, random.bounded(3000.0));
    content += ' ';
    AppendPdfNumber(content, random.bounded(1500.0));
    content += " 13 566.929 re\nf*\nQ\nBT /F0 100 Tf\n1 0 0 -1 754.847 232.941 Tm [<0024>0.117 <";
    content += QByteArray::number(random.bounded(0x60), 16).rightJustified(4, '0');
    content += ">] TJ\nET\n";
  }
  return content;
}

// Each cross-reference entry is 20 bytes: ten digits of offset, the generation, "n".
TEST(PdfSyntaxTest, CrossReferenceEntriesAreTwentyBytesOfTenDigits) {
  const struct {
    qint64 offset;
    const char* entry;
  } cases[] = {
      {0, "0000000000 00000 n \n"},
      {9, "0000000009 00000 n \n"},
      {1234567, "0001234567 00000 n \n"},
      {9999999999, "9999999999 00000 n \n"},
      // Past ten digits the offset is written whole.
      {12345678901, "12345678901 00000 n \n"},
  };
  QByteArray table;
  for (const auto& c : cases) {
    EXPECT_EQ(PdfXrefEntry(c.offset), QByteArray(c.entry));
    AppendPdfXrefEntry(table, c.offset);
  }
  EXPECT_EQ(table.left(40), QByteArray("0000000000 00000 n \n0000000009 00000 n \n"));
}

TEST(PdfSyntaxTest, StreamsInflateToTheirDataAtEveryLevel) {
  QByteArray noise(3 << 20, Qt::Uninitialized);  // packed past the thread's kept buffer
  QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
  const QByteArray inputs[] = {QByteArray(), QByteArray("0 0 1 1 re f"), PageContent(1), noise,
                               PageContent(2)};
  for (const int level : {1, 4, 6, 9, 12})
    for (const QByteArray& input : inputs) {
      SCOPED_TRACE(level);
      SCOPED_TRACE(input.size());
      const QByteArray packed = PdfDeflate(input, level);
      ASSERT_FALSE(packed.isEmpty());
      EXPECT_EQ(Inflate(packed, input.size()), input);
      EXPECT_EQ(PdfDeflate(input.constData(), static_cast<std::size_t>(input.size()), level),
                packed);
    }
  // The page streams' level and the fonts' give files no larger than zlib's levels did.
  const QByteArray page = PageContent(3);
  EXPECT_LE(PdfDeflate(page, 4).size(), ZlibDeflate(page, 4).size());
  EXPECT_LE(PdfDeflate(page, 6).size(), ZlibDeflate(page, 6).size());
}

}  // namespace
}  // namespace kp

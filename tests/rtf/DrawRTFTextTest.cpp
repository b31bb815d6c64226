#include "platform/rtf/DrawRTFTextHost.h"

#include "support/InkLines.h"

#include <QImage>
#include <QPainter>

#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

extern "C" {
#include <uemf.h>
}

#include <gtest/gtest.h>

#include <vector>

namespace kp {
namespace {

QImage NewImage(const QSize& size, double dpi, const QColor& fill = Qt::white) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(fill);
  const int dotsPerMeter = qRound(dpi / 0.0254);
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  return image;
}

bool IsInk(const QColor& c) { return c.red() + c.green() + c.blue() < 3 * 160; }

QRect InkBounds(const QImage& image, const QRect& area) {
  return test::InkBoundsOf(image, area, IsInk);
}
std::vector<QRect> Lines(const QImage& image) { return test::InkLines(image, IsInk); }
int Count(const QImage& image, const QRect& area, const test::TPixelTest& is) {
  return test::CountPixels(image, area, is);
}
using test::InkBoundsOf;
using test::IsBluish;
using test::IsReddish;

QImage Draw(const QString& rtf, const QRect& rect, bool wordWrap = true, double dpi = 96,
            const QSize& size = QSize(600, 400)) {
  QImage image = NewImage(size, dpi);
  QPainter painter(&image);
  EXPECT_EQ(DrawRTFText(painter, rtf, rect, true, wordWrap), QString()) << rtf.toStdString();
  painter.end();
  return image;
}

TEST(DrawRTFTextTest, DrawsRunsInTheirFontsStylesColoursAndAlignment) {
  const QString rtf = QStringLiteral(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}"
      "{\\f1\\fmodern Liberation Mono;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\fs40 IIIIII\\par {\\b IIIIII}\\par {\\i IIIIII}\\par \\cf1 XXXXXX\\par "
      "\\cf2 XXXXXX\\par \\cf0\\f1 IIIIII\\par \\qc\\f0 IIIIII\\par \\ql\\u1044?\\par}");
  const QRect rect(10, 10, 580, 380);
  const QImage image = Draw(rtf, rect);
  const std::vector<QRect> lines = Lines(image);
  ASSERT_EQ(lines.size(), 8u);
  const QRect& plain = lines[0];
  EXPECT_NEAR(plain.left(), rect.left(), 6);
  // Bold strokes are thicker.
  EXPECT_GT(Count(image, lines[1], IsInk), Count(image, plain, IsInk) * 13 / 10);
  // Italic strokes lean: their top starts further right than their bottom.
  const auto slant = [&](const QRect& line) {
    const int third = line.height() / 3;
    return InkBounds(image, QRect(line.left(), line.top(), line.width(), third)).left() -
           InkBounds(image, QRect(line.left(), line.bottom() - third, line.width(), third)).left();
  };
  EXPECT_GT(slant(lines[2]), 2);
  EXPECT_LE(std::abs(slant(plain)), 1);
  // Colours: red, then blue, and nothing of the other colour on either line.
  EXPECT_GT(Count(image, lines[3], IsReddish), 100);
  EXPECT_EQ(Count(image, lines[3], IsBluish), 0);
  EXPECT_GT(Count(image, lines[4], IsBluish), 100);
  EXPECT_EQ(Count(image, lines[4], IsReddish), 0);
  EXPECT_EQ(Count(image, plain, IsReddish) + Count(image, plain, IsBluish), 0);
  // The second font: monospaced letters I stand much further apart.
  EXPECT_GT(lines[5].width(), plain.width() * 16 / 10);
  // The centred paragraph.
  EXPECT_NEAR(lines[6].center().x(), rect.center().x(), 3);
  EXPECT_NEAR(lines[6].width(), plain.width(), 1);
  // The Unicode escape draws its character, and its fallback is skipped.
  const QImage literal =
      Draw(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs40 \u0414}"), rect);
  const std::vector<QRect> literalLines = Lines(literal);
  ASSERT_EQ(literalLines.size(), 1u);
  EXPECT_EQ(image.copy(lines[7]), literal.copy(literalLines[0]));
}

TEST(DrawRTFTextTest, WrapsOrRunsOnAndClipsToTheRectangle) {
  const QString rtf = QStringLiteral(
      "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 one two three four five six "
      "seven eight nine ten eleven twelve}");
  const QRect rect(20, 20, 120, 300);
  const QImage wrapped = Draw(rtf, rect, true);
  const std::vector<QRect> wrappedLines = Lines(wrapped);
  EXPECT_GE(wrappedLines.size(), 4u);
  EXPECT_TRUE(rect.contains(InkBounds(wrapped, wrapped.rect())));

  const QImage running = Draw(rtf, rect, false);
  const std::vector<QRect> runningLines = Lines(running);
  ASSERT_EQ(runningLines.size(), 1u);
  EXPECT_EQ(runningLines[0].right(), rect.right());  // cut at the edge
  EXPECT_EQ(wrappedLines[0].top(), runningLines[0].top());

  // A line across the lower edge is cut there.
  const QRect low(20, 20, 120, wrappedLines[1].center().y() - 20);
  const QImage clipped = Draw(rtf, low, true);
  const QRect ink = InkBounds(clipped, clipped.rect());
  EXPECT_EQ(ink.bottom(), low.bottom());
}

TEST(DrawRTFTextTest, ATransparentBackgroundKeepsWhatIsUnderTheRectangle) {
  const QString rtf = QStringLiteral("{\\rtf1\\fs24 Hi}");
  const QRect rect(10, 10, 100, 50);
  for (const bool transparent : {true, false}) {
    QImage image = NewImage(QSize(200, 100), 96, Qt::green);
    QPainter painter(&image);
    ASSERT_EQ(DrawRTFText(painter, rtf, rect, transparent, true), QString());
    painter.end();
    const QColor between = image.pixelColor(90, 50);
    EXPECT_EQ(between, transparent ? QColor(Qt::green) : QColor(Qt::white)) << transparent;
    EXPECT_EQ(image.pixelColor(150, 50), QColor(Qt::green)) << transparent;
    EXPECT_FALSE(InkBounds(image, rect).isNull()) << transparent;
  }
}

TEST(DrawRTFTextTest, DrawsAtTheResolutionOfTheDevice) {
  const QString rtf =
      QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs40 H\\par\\li1440 H}");
  const QImage low = Draw(rtf, QRect(0, 0, 600, 400), true, 96);
  const QImage high = Draw(rtf, QRect(0, 0, 1800, 1200), true, 300, QSize(1800, 1200));
  const std::vector<QRect> lowLines = Lines(low);
  const std::vector<QRect> highLines = Lines(high);
  ASSERT_EQ(lowLines.size(), 2u);
  ASSERT_EQ(highLines.size(), 2u);
  EXPECT_NEAR(highLines[0].height(), lowLines[0].height() * 300.0 / 96, 3);
  // An indent of one inch.
  EXPECT_NEAR(lowLines[1].left() - lowLines[0].left(), 96, 2);
  EXPECT_NEAR(highLines[1].left() - highLines[0].left(), 300, 3);

  // Fonts and lengths can have resolutions of their own.
  QImage mixed = NewImage(QSize(1800, 1200), 300);
  QPainter painter(&mixed);
  ASSERT_EQ(DrawRTFText(painter, rtf, QRect(0, 0, 1800, 1200), true, true, {96, 300}), QString());
  painter.end();
  const std::vector<QRect> mixedLines = Lines(mixed);
  ASSERT_EQ(mixedLines.size(), 2u);
  EXPECT_EQ(mixedLines[0].height(), lowLines[0].height());
  EXPECT_NEAR(mixedLines[1].left() - mixedLines[0].left(), 300, 3);
}

// A Windows metafile of a 100 x 100 window: a blue ellipse over all of it, a red square in its
// top right quarter (no outlines), written record by record.
QByteArray SquareOnEllipseMetafile() {
  QByteArray records;
  const auto record = [&records](quint16 function, std::initializer_list<qint16> params) {
    const quint32 words = 3 + static_cast<quint32>(params.size());
    records.append(reinterpret_cast<const char*>(&words), 4);
    records.append(reinterpret_cast<const char*>(&function), 2);
    for (const qint16 p : params) records.append(reinterpret_cast<const char*>(&p), 2);
  };
  record(0x020B, {0, 0});                  // SetWindowOrg
  record(0x020C, {100, 100});              // SetWindowExt
  record(0x02FA, {5, 0, 0, 0, 0});         // CreatePenIndirect: no pen -> object 0
  record(0x02FC, {0, 0x0000, 0x00FF, 0});  // CreateBrushIndirect: solid blue -> object 1
  record(0x02FC, {0, 0x00FF, 0x0000, 0});  // solid red -> object 2
  record(0x012D, {0});                     // SelectObject
  record(0x012D, {1});
  record(0x0418, {100, 100, 0, 0});  // Ellipse: bottom, right, top, left
  record(0x012D, {2});
  record(0x041B, {50, 100, 0, 50});  // Rectangle
  record(0x0000, {});
  QByteArray header(18, '\0');
  const qint16 fields[] = {1, 9, 0x0300};
  std::memcpy(header.data(), fields, sizeof(fields));
  const quint32 size = static_cast<quint32>((header.size() + records.size()) / 2);
  std::memcpy(header.data() + 6, &size, 4);
  const qint16 objects = 3;
  std::memcpy(header.data() + 10, &objects, 2);
  return header + records;
}

// A table with borders whose second column starts at one inch, then a metafile of one inch.
TEST(DrawRTFTextTest, DrawsTablesInColumnsAndWindowsMetafilePictures) {
  const QString rtf =
      QStringLiteral(
          "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}\\fs24"
          "\\trowd\\trgaph60\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr"
          "\\brdrs\\cellx1440\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs"
          "\\clbrdrr\\brdrs\\cellx2880"
          "\\pard\\intbl II\\cell XXXX\\cell\\row"
          "\\trowd\\trgaph60\\cellx1440\\cellx2880\\pard\\intbl X\\cell\\cell\\row"
          "\\pard {\\pict\\wmetafile8\\picwgoal1440\\pichgoal1440 ") +
      QString::fromLatin1(SquareOnEllipseMetafile().toHex()) + QStringLiteral("}\\par}");
  const QRect rect(10, 10, 580, 380);
  const QImage image = Draw(rtf, rect);

  // The cells: the second column's text starts right of the one-inch line, not after a tab.
  const QRect firstRow(rect.left(), rect.top(), 300, 24);
  const QRect secondCell = InkBounds(image, QRect(rect.left() + 100, rect.top() + 4, 200, 18));
  EXPECT_GE(secondCell.left(), rect.left() + 96 + 2);
  EXPECT_LE(secondCell.left(), rect.left() + 96 + 16);
  // The border between the columns runs down the first row.
  int borderRows = 0;
  for (int y = firstRow.top(); y < firstRow.bottom(); ++y)
    for (int x = rect.left() + 92; x <= rect.left() + 100; ++x)
      if (IsInk(image.pixelColor(x, y))) {
        ++borderRows;
        break;
      }
  EXPECT_GE(borderRows, 15);
  // The second row's text stands below the first one's, in the first column.
  const QRect secondRow = InkBounds(image, QRect(rect.left() + 2, rect.top() + 26, 90, 22));
  EXPECT_FALSE(secondRow.isEmpty());

  // The picture: one inch (96 pixels) square below the table; red in its top right quarter
  // only, blue in the ellipse elsewhere.
  const QRect red = InkBoundsOf(image, rect, IsReddish);
  ASSERT_FALSE(red.isEmpty());
  EXPECT_NEAR(red.width(), 48, 3);
  EXPECT_NEAR(red.height(), 48, 3);
  const QRect picture(red.left() - 48, red.top(), 96, 96);
  EXPECT_NEAR(picture.left(), rect.left(), 3);
  EXPECT_GT(picture.top(), secondRow.bottom());
  EXPECT_TRUE(IsBluish(image.pixelColor(picture.left() + 24, picture.top() + 60)));
  EXPECT_TRUE(IsBluish(image.pixelColor(picture.left() + 70, picture.top() + 70)));
  EXPECT_FALSE(IsReddish(image.pixelColor(picture.left() + 24, picture.top() + 24)));
}

// An enhanced metafile of 100 x 100 device units, written with libuemf: a red square in its
// top right quarter, drawn without an outline.
QByteArray RedSquareEnhancedMetafile() {
  QTemporaryFile file(QDir::temp().filePath(QStringLiteral("kp-test-XXXXXX.emf")));
  EXPECT_TRUE(file.open());
  file.close();
  const QByteArray path = QFile::encodeName(file.fileName());
  EMFTRACK* track = nullptr;
  EMFHANDLES* handles = nullptr;
  EXPECT_EQ(emf_start(path.constData(), 65536, 65536, &track), 0);
  EXPECT_EQ(emf_htable_create(16, 16, &handles), 0);
  const auto append = [&](char* record) {
    EXPECT_EQ(emf_append(reinterpret_cast<PU_ENHMETARECORD>(record), track, 1), 0);
  };
  append(U_EMRHEADER_set(rectl_set(pointl_set(0, 0), pointl_set(99, 99)),
                         rectl_set(pointl_set(0, 0), pointl_set(2540, 2540)), nullptr, 0, nullptr,
                         sizel_set(100, 100), sizel_set(25, 25), 0));
  uint32_t brush = 0;
  emf_htable_insert(&brush, handles);
  append(U_EMRCREATEBRUSHINDIRECT_set(brush, logbrush_set(U_BS_SOLID, U_RGB(255, 0, 0), 0)));
  append(U_EMRSELECTOBJECT_set(brush));
  append(U_EMRSELECTOBJECT_set(U_NULL_PEN));
  append(U_EMRRECTANGLE_set(rectl_set(pointl_set(50, 0), pointl_set(100, 50))));
  append(U_EMREOF_set(0, nullptr, track));
  EXPECT_EQ(emf_finish(track, handles), 0);
  emf_free(&track);
  emf_htable_free(&handles);
  QFile written(file.fileName());
  EXPECT_TRUE(written.open(QIODevice::ReadOnly));
  return written.readAll();
}

TEST(DrawRTFTextTest, DrawsEnhancedMetafilePictures) {
  const QString rtf =
      QStringLiteral("{\\rtf1\\ansi {\\pict\\emfblip\\picwgoal1440\\pichgoal1440 ") +
      QString::fromLatin1(RedSquareEnhancedMetafile().toHex()) + QStringLiteral("}\\par}");
  const QRect rect(10, 10, 580, 380);
  const QImage image = Draw(rtf, rect);
  const QRect red = InkBoundsOf(image, rect, IsReddish);
  ASSERT_FALSE(red.isEmpty());
  // One inch is 96 pixels: the top right quarter of the picture at the text's start.
  EXPECT_NEAR(red.width(), 48, 4);
  EXPECT_NEAR(red.height(), 48, 4);
  EXPECT_NEAR(red.left(), rect.left() + 48, 4);
  EXPECT_NEAR(red.top(), rect.top(), 6);
}

TEST(DrawRTFTextTest, AnUnreadableTextDrawsNothing) {
  QImage image = NewImage(QSize(100, 100), 96);
  const QImage before = image;
  QPainter painter(&image);
  EXPECT_EQ(DrawRTFText(painter, QStringLiteral("no rtf"), QRect(0, 0, 100, 100), false, true),
            QStringLiteral("The text is not RTF."));
  painter.end();
  EXPECT_EQ(image, before);
}

TEST(DrawRTFTextTest, TheHostTellsWordWrapAndBackStyle) {
  struct Case {
    bool wordWrap, transparent;
    std::uint32_t bits;
    TTxtBackStyle back;
  };
  const Case cases[] = {{false, true, 0x1003, txtBackTransparent},
                        {true, false, 0x1403, txtBackOpaque}};
  for (const Case& c : cases) {
    const TDrawRTFTextHost host(QRect(1, 2, 3, 4), c.transparent, c.wordWrap);
    EXPECT_EQ(host.TxGetPropertyBits(0xFFFFFFFF), c.bits) << c.wordWrap;
    EXPECT_EQ(host.TxGetPropertyBits(kTxtBitWordWrap), c.bits & kTxtBitWordWrap) << c.wordWrap;
    EXPECT_EQ(host.TxGetBackStyle(), c.back) << c.wordWrap;
    EXPECT_EQ(host.TxGetClientRect(), QRect(1, 2, 3, 4));
  }
}

}  // namespace
}  // namespace kp

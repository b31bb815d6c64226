// PDF segments that QPdfWriter made, merged into one document from several threads: segments
// larger than the merge's read window, with objects across its edges, keep every page whole and
// in its place.

#include "print/outputs/ImagesPdfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <poppler-qt6.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace kp {
namespace {

// A picture that compresses badly: 800 × 800 noise, some 700 kB a page as the writer keeps it.
QImage Noise(quint32 seed) {
  QImage image(800, 800, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = 0xFF000000u | (random.generate() & 0xFFFFFF);
  }
  return image;
}

// A part of pages, each with its text and a noise picture of its own.
QByteArray Part(const QList<int>& pages) {
  QByteArray bytes;
  QBuffer device(&bytes);
  device.open(QIODevice::WriteOnly);
  QPdfWriter writer(&device);
  writer.setPageSize(QPageSize(QSizeF(100, 100), QPageSize::Millimeter));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setResolution(72);
  QPainter painter(&writer);
  for (qsizetype i = 0; i < pages.size(); ++i) {
    if (i > 0) writer.newPage();
    painter.drawImage(QRectF(20, 60, 200, 200), Noise(static_cast<quint32>(pages[i])));
    painter.setFont(QFont(QStringLiteral("Liberation Sans"), 12));
    painter.drawText(QPointF(20, 40), QStringLiteral("Page %1").arg(pages[i] + 1));
  }
  painter.end();
  return bytes;
}

constexpr double kSidePt = 100 * 72 / 25.4;

std::vector<TPdfPartsMerge::TPage> Places(const QList<int>& pages) {
  std::vector<TPdfPartsMerge::TPage> places;
  for (const int page : pages) places.push_back({page, QSizeF(kSidePt, kSidePt)});
  return places;
}

TEST(PdfPartsMergeTest, SegmentsAddedFromThreadsKeepEveryPageWholeAndInItsPlace) {
  // Pages 1 and 3 in the first segment, 2, 4 and 5 in the second: each several read windows
  // long. The second lies in the first bytes of its file, over an older, longer segment.
  QByteArray first = Part({0, 2});
  QByteArray second = Part({1, 3, 4});
  ASSERT_GT(first.size(), 1 << 20);
  ASSERT_GT(second.size(), 2 << 20);
  const qsizetype secondSize = second.size();
  QByteArray secondFile = second + Part({7, 8, 9}).repeated(2);
  QBuffer a(&first);
  QBuffer b(&secondFile);
  a.open(QIODevice::ReadOnly);
  b.open(QIODevice::ReadOnly);
  QByteArray merged;
  QBuffer out(&merged);
  out.open(QIODevice::WriteOnly);
  {
    TPdfPartsMerge merge(out);
    QString errors[2];
    std::thread other([&] { errors[1] = merge.Add(b, secondSize, Places({1, 3, 4})); });
    errors[0] = merge.Add(a, -1, Places({0, 2}));
    other.join();
    ASSERT_EQ(errors[0], QString());
    ASSERT_EQ(errors[1], QString());
    ASSERT_EQ(merge.Finish(5, {"Author", "Creator", {}}), QString());
  }
  out.close();

  const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(merged);
  const std::unique_ptr<Poppler::Document> parts[] = {Poppler::Document::loadFromData(first),
                                                      Poppler::Document::loadFromData(second)};
  ASSERT_TRUE(pdf && parts[0] && parts[1]);
  ASSERT_EQ(pdf->numPages(), 5);
  EXPECT_EQ(pdf->info(QStringLiteral("Author")), QStringLiteral("Author"));
  const int pagePart[] = {0, 1, 0, 1, 1};
  const int partPage[] = {0, 0, 1, 1, 2};
  for (int p = 0; p < 5; ++p) {
    const std::unique_ptr<Poppler::Page> page = pdf->page(p);
    EXPECT_EQ(page->text(QRectF()).simplified(), QStringLiteral("Page %1").arg(p + 1));
    EXPECT_NEAR(page->pageSizeF().width(), kSidePt, 0.01);
    // The picture is the page's own, as its segment shows it.
    const std::unique_ptr<Poppler::Page> own = parts[pagePart[p]]->page(partPage[p]);
    EXPECT_TRUE(page->renderToImage(36, 36) == own->renderToImage(36, 36)) << "page " << p + 1;
  }
}

// A page added twice or never is the merge's error, not a document with a page lost.
TEST(PdfPartsMergeTest, APageTwiceOrMissingIsAnError) {
  QByteArray bytes = Part({0});
  QBuffer part(&bytes);
  part.open(QIODevice::ReadOnly);
  struct Case {
    QList<QList<int>> segments;
    int pages;
    const char* error;  // of the last Add, else of Finish
  };
  const Case cases[] = {
      {{{0}, {0}}, 1, "The page 1 of the PDF is there twice."},
      {{{1}}, 2, "The page 1 of the PDF is missing."},
      {{{0, 1}}, 2, "A part of the PDF has 1 pages, not 2."},
      {{{2}}, 2, "The PDF has more pages than 2."},
  };
  for (const Case& c : cases) {
    QByteArray merged;
    QBuffer out(&merged);
    out.open(QIODevice::WriteOnly);
    TPdfPartsMerge merge(out);
    QString error;
    for (const QList<int>& segment : c.segments) error = merge.Add(part, -1, Places(segment));
    if (error.isEmpty()) error = merge.Finish(c.pages, {});
    EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.error;
  }
}

}  // namespace
}  // namespace kp

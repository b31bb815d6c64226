// PDF parts that QPdfWriter made, merged into one document: parts larger than the merge's read
// window, with objects across its edges, keep every page whole and in its place.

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

TEST(PdfPartsMergeTest, PartsLargerThanTheReadWindowKeepEveryPageWhole) {
  // Pages 1 and 3 in the first part, 2, 4 and 5 in the second: each part several windows long.
  QByteArray first = Part({0, 2});
  QByteArray second = Part({1, 3, 4});
  // Larger than the merge's read window of 1 MiB.
  ASSERT_GT(first.size(), 1 << 20);
  ASSERT_GT(second.size(), 2 << 20);
  QBuffer a(&first);
  QBuffer b(&second);
  a.open(QIODevice::ReadOnly);
  b.open(QIODevice::ReadOnly);
  const QList<int> pageParts = {0, 1, 0, 1, 1};
  const QList<QSizeF> sizes(5, QSizeF(100 * 72 / 25.4, 100 * 72 / 25.4));
  QByteArray merged;
  QBuffer out(&merged);
  out.open(QIODevice::WriteOnly);
  ASSERT_EQ(MergePdfParts({&a, &b}, pageParts, sizes, {"Author", "Creator", {}}, out), QString());
  out.close();

  const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(merged);
  const std::unique_ptr<Poppler::Document> parts[] = {Poppler::Document::loadFromData(first),
                                                      Poppler::Document::loadFromData(second)};
  ASSERT_TRUE(pdf && parts[0] && parts[1]);
  ASSERT_EQ(pdf->numPages(), 5);
  const int partPage[] = {0, 0, 1, 1, 2};
  for (int p = 0; p < 5; ++p) {
    const std::unique_ptr<Poppler::Page> page = pdf->page(p);
    EXPECT_EQ(page->text(QRectF()).simplified(), QStringLiteral("Page %1").arg(p + 1));
    // The picture is the page's own, as its part shows it.
    const std::unique_ptr<Poppler::Page> own = parts[pageParts[p]]->page(partPage[p]);
    EXPECT_TRUE(page->renderToImage(36, 36) == own->renderToImage(36, 36)) << "page " << p + 1;
  }
}

}  // namespace
}  // namespace kp

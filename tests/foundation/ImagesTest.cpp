// Pictures: SVG tests, colour lists and recolouring, SVG drawing, image data normalised,
// sizes fitted, the sheet preview and the memory line.
#include "foundation/Images.h"
#include "foundation/MemoryMetrics.h"
#include "foundation/StockLayoutPreview.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

namespace kp {

namespace {

// EXPECT is used because ASSERT works only in functions returning void. A format without a writer
// fails here by name.
QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return bytes;
}

// With no file name to go by, the format is found from the content alone; it is empty when no
// plugin knows the data.
QByteArray FormatOf(const QByteArray& data) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader(&buffer).format();
}

// Unequal sides let a size check reveal swapped width and height.
QImage Filled(const QColor& color) {
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

TEST(ImagesTest, SvgTexts) {
  struct Case {
    const char* text;
    bool svg;
  };
  // "<svg" must be in small letters and followed by a blank; a line break does not count. An XML
  // declaration alone is not enough, as the html case shows.
  const Case cases[] = {
      {"<svg width=\"1\"/>", true},
      {"<svg\nwidth=\"1\"/>", false},
      {"<?xml version=\"1.0\"?><svg width=\"1\"/>", true},
      {"<!DOCTYPE svg><svg width=\"1\"/>", true},
      {"<?xml version=\"1.0\"?><html/>", false},
      {"<SVG width=\"1\"/>", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSVGText(QString::fromLatin1(c.text)), c.svg) << c.text;
  // The extension is matched without regard to case, and here it sits in a folder part rather than
  // at the end.
  EXPECT_TRUE(IsSVGFileName(QStringLiteral("https://host/icons.SVG/logo.png")));
  EXPECT_FALSE(IsSVGFileName(QStringLiteral("/labels/logo.png")));
}

TEST(ImagesTest, SvgColoursAndRecolouring) {
  // TColor keeps red in the low byte and blue in the high one, so "#ff0000" is listed as 0x0000FF
  // and "blue" as 0xFF0000. The fill sources differ on purpose: a default, a group's attribute, a
  // style text and "none", which adds no colour.
  const QString svg = QStringLiteral(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
      "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#123456\"/></linearGradient>"
      "</defs>"
      "<path d=\"M0 0h10v10z\"/>"
      "<g fill=\"#ff0000\"><rect width=\"5\" height=\"5\" stroke=\"blue\"/></g>"
      "<circle r=\"2\" style=\"fill: rgb(0, 128, 0); stroke:none\"/>"
      "<rect width=\"1\" height=\"1\" fill=\"none\"/></svg>");
  // Black for the path without fill, then red, blue, green; nothing of the unused gradient.
  EXPECT_EQ(GetSVGColors(svg), QList<TColor>({0x000000, 0x0000FF, 0xFF0000, 0x008000}));

  QString recoloured = svg;
  // Red becomes yellow, 0x00FFFF in this byte order. The fill belongs to the group, and the other
  // entries keep their values and places.
  RecolorSVG(recoloured, 0, 0x0000FF, 0x00FFFF);
  EXPECT_EQ(GetSVGColors(recoloured), QList<TColor>({0x000000, 0x00FFFF, 0xFF0000, 0x008000}));
  // Black, the default fill, reaches the shapes without a fill of their own.
  RecolorSVG(recoloured, 0, 0x000000, 0xFFFFFF);
  EXPECT_EQ(GetSVGColors(recoloured), QList<TColor>({0xFFFFFF, 0x00FFFF, 0xFF0000, 0x008000}));
  const QImage drawn = GetImageFromSVG(recoloured, QSizeF(20, 10));
  // The path is the triangle (0,0), (10,0), (10,10). The point (8, 2) lies inside it and clear of
  // the 5 by 5 rectangle, so it shows the path's new fill.
  EXPECT_EQ(drawn.pixelColor(8, 2), QColor(Qt::white));

  // Numbers past 255 count as 255, however large.
  EXPECT_EQ(GetSVGColors(QStringLiteral(
                "<svg><rect style=\"fill: rgb(99999999999999999999, 0, 300)\"/></svg>")),
            GetSVGColors(QStringLiteral("<svg><rect style=\"fill: rgb(255, 0, 255)\"/></svg>")));

  // Text that does not parse stays as it was.
  QString broken = QStringLiteral("<svg width=\"1\"><path fill=\"#ff0000\"></svg>");
  RecolorSVG(broken, 0, 0x0000FF, 0x00FF00);
  EXPECT_EQ(broken, QStringLiteral("<svg width=\"1\"><path fill=\"#ff0000\"></svg>"));
  // The red fill stands before the error, yet no partial list is returned.
  EXPECT_TRUE(GetSVGColors(broken).isEmpty());
}

TEST(ImagesTest, SvgDrawnFittedOrRecolouredAndFailuresLogged) {
  const QString svg = QStringLiteral(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
      "<rect width=\"200\" height=\"100\" fill=\"#ff0000\"/></svg>");
  QSizeF fitted;
  // The scale is the smaller of 50/200 and 50/100, so 0.25 gives 50 by 25. The image has just that
  // size, without padding to the square.
  const QImage image = GetImageFromSVG(svg, QSizeF(50, 50), clNone, &fitted);
  EXPECT_EQ(fitted, QSizeF(50, 25));
  EXPECT_EQ(image.size(), QSize(50, 25));
  EXPECT_EQ(image.pixelColor(25, 12), QColor(Qt::red));
  // 0xFF0000 is blue as a TColor and replaces the drawing's own red.
  EXPECT_EQ(GetImageFromSVG(svg, QSizeF(50, 50), 0xFF0000).pixelColor(25, 12), QColor(Qt::blue));
  EXPECT_TRUE(GetImageFromSVG(QStringLiteral("<svg"), QSizeF(10, 10)).isNull());
  // Such a size cannot be held by an image; the result is a null image, as for text that does not
  // parse.
  EXPECT_TRUE(GetImageFromSVG(svg, QSizeF(1e300, 1e300)).isNull());
}

TEST(ImagesTest, FitSizeKeepingAspect) {
  EXPECT_EQ(FitSizeKeepingAspect(QSizeF(200, 100), QSizeF(50, 50)), QSizeF(50, 25));
  EXPECT_EQ(FitSizeKeepingAspect(QSizeF(100, 200), QSizeF(50, 50)), QSizeF(25, 50));
  // A side of zero allows no ratio, so the size comes back unchanged instead of being divided by
  // zero.
  EXPECT_EQ(FitSizeKeepingAspect(QSizeF(0, 100), QSizeF(50, 50)), QSizeF(0, 100));
}

TEST(ImagesTest, ImageDataIsKeptOrStoredAsPng) {
  QByteArray target;
  // JPEG data must come through byte for byte, since encoding it again would lose quality.
  const QByteArray jpeg = Encode(Filled(Qt::red), "JPEG");
  ASSERT_EQ(ImageStreamToFormat(target, jpeg), QString());
  EXPECT_EQ(target, jpeg);

  // One red pixel (the image plugins read GIF but do not write it).
  const QByteArray gif =
      QByteArray::fromBase64("R0lGODlhAQABAIAAAP8AAP///yH5BAAAAAAALAAAAAABAAEAAAICRAEAOw==");
  // This checks the sample itself: were it not read as GIF, the conversion below would prove
  // nothing.
  ASSERT_EQ(FormatOf(gif), "gif");
  ASSERT_EQ(ImageStreamToFormat(target, gif), QString());
  EXPECT_EQ(FormatOf(target), "png");
  EXPECT_EQ(LoadGPImageFromStream(target).pixelColor(0, 0), QColor(Qt::red));

  const QByteArray webp = Encode(Filled(Qt::green), "WEBP");
  ASSERT_EQ(ImageStreamToFormat(target, webp), QString());
  // WebP is kept like JPEG here; turning it into PNG takes the separate call below.
  EXPECT_EQ(target, webp);
  EXPECT_EQ(FormatOf(WebPToPNGStream(webp)), "png");
  EXPECT_EQ(LoadGPImageFromStream(webp).size(), QSize(6, 4));

  // Unreadable data gives an error text and an empty target here, while the two functions below
  // throw.
  EXPECT_TRUE(ImageStreamToFormat(target, "no picture")
                  .startsWith(QStringLiteral("Unsupported image format. Exception=")));
  EXPECT_TRUE(target.isEmpty());
  EXPECT_ANY_THROW(LoadGPImageFromStream("no picture"));
  EXPECT_ANY_THROW(WebPToPNGStream("RIFF\0\0\0\0WEBPbroken"));
}

TEST(ImagesTest, SaveImageToFileFormatsAndAnswers) {
  TSaveImageStruct none;
  // A request without a picture is answered with a code word before any format or folder matters.
  EXPECT_EQ(SaveImageToFile(none), QStringLiteral("noimage"));

  QByteArray saved;
  TSaveImageStruct request;
  request.Image = Filled(Qt::red);
  request.ImageFormat = QStringLiteral("JPEG");
  // With a stream given, the bytes go there and no dialog is needed. The structure holds only a
  // pointer, so saved must outlive the call.
  request.StreamToSave = &saved;
  ASSERT_EQ(SaveImageToFile(request), QString());
  EXPECT_EQ(FormatOf(saved), "jpeg");
  EXPECT_EQ(GetImageExtensions(QStringLiteral("jpeg")), QStringLiteral("jpg"));
  // An empty extension marks a format that is not supported.
  EXPECT_EQ(GetImageExtensions(QStringLiteral("tiff")), QString());

  // Without a folder the dialog is asked, with a safe suggested name; cancelling saves nothing.
  TSaveImageStruct asked;
  asked.Image = Filled(Qt::red);
  asked.FileName = QStringLiteral("a/b:c");
  QString suggestion;
  // The empty return value plays a user who cancels. The suggestion is captured by reference so it
  // can be examined afterwards.
  asked.SavePictureDialog = [&suggestion](const QString&, const QString&, const QString& name) {
    suggestion = name;
    return QString();
  };
  EXPECT_EQ(SaveImageToFile(asked), QStringLiteral("usercancel"));
  EXPECT_FALSE(suggestion.contains(u'/'));
  // No ImageFormat was set, so the suggested name shows PNG as the default.
  EXPECT_TRUE(suggestion.endsWith(QStringLiteral(".png")));
}

TEST(ImagesTest, DrawGPImageFitted) {
  QImage device(100, 100, QImage::Format_ARGB32);
  QSizeF fitted;
  // The pixels of this image are never set, because the two calls using it are checked only for
  // size and return value.
  const QImage wide(200, 100, QImage::Format_RGB32);
  EXPECT_FALSE(DrawGPImageFitted(wide, &device, clNone, true, &fitted, 0xFFFFFF, 50, 80));
  // 80 by 40 is the largest fit in a box 80 wide and 50 high: the scale is the smaller of 80/200
  // and 50/100. The size is filled in although the call returns false.
  EXPECT_EQ(fitted, QSizeF(80, 40));
  // A side of zero leaves nothing to draw, and the pointer for the fitted size may be null.
  EXPECT_FALSE(DrawGPImageFitted(wide, &device, clNone, false, nullptr, 0xFFFFFF, 0, 80));
  EXPECT_TRUE(
      DrawGPImageFitted(Filled(Qt::red), &device, clNone, false, nullptr, 0xFFFFFF, 40, 60));
  EXPECT_EQ(device.pixelColor(30, 20), QColor(Qt::red));
  // This point lies below the picture, so it has to show the background colour passed in.
  EXPECT_EQ(device.pixelColor(30, 60), QColor(Qt::white));
}

TEST(ImagesTest, StockLayoutPreviewFitsAndCentresTheSheet) {
  QImage canvas(100, 100, QImage::Format_RGB32);
  TStockLayoutPreviewData layout;
  layout.PageSize = QPointF(210, 297);
  layout.LabelSize = QPointF(100, 50);
  layout.LabelCountX = 1;
  layout.LabelCountY = 1;
  layout.AutoPlacement = true;
  QRectF sheet;
  DrawStockLayoutPreview(canvas, QSizeF(100, 100), 0x808080, layout, &sheet);
  // The height limits the scale: 100/297 is about 0.337, so 210 becomes 70 whole pixels. The 30
  // left over are shared, which puts the left edge at 15.
  EXPECT_EQ(sheet, QRectF(15, 0, 70, 100));
  // One label: the sheet is light yellow even with automatic placement; outside, the window.
  EXPECT_EQ(canvas.pixelColor(80, 90), QColor(0xFD, 0xFB, 0xC2));
  EXPECT_EQ(canvas.pixelColor(5, 50), QColor(0x80, 0x80, 0x80));
  // At this scale the 100 by 50 label is about 34 by 17 pixels; starting at the sheet's corner
  // (15, 0), it covers this point.
  EXPECT_EQ(canvas.pixelColor(20, 10), QColor(Qt::white));  // inside the label

  // Black is used neither for the window nor for the sheet, so the grey found below proves that
  // the canvas was painted although the page has no width.
  canvas.fill(Qt::black);
  layout.PageSize = QPointF(0, 297);
  DrawStockLayoutPreview(canvas, QSizeF(100, 100), 0x808080, layout);
  EXPECT_EQ(canvas.pixelColor(50, 50), QColor(0x80, 0x80, 0x80));
}

TEST(ImagesTest, MemoryMetricsLine) {
  const qint64 mib = 1024 * 1024;
  // Private memory rounds halves to the even number, so 2.5 gives 2 and 3.5 below gives 4. Free
  // memory is cut off: just over 1.5 gives 1.
  EXPECT_EQ(FormatMemoryMetrics(3, 0, mib * 5 / 2, mib * 3 / 2 + 1),
            QStringLiteral("Memory metrics: GDI Handles=3; USER Handles=0; Private Memory=2 MB; "
                           "Free Memory=1 MB"));
  EXPECT_TRUE(FormatMemoryMetrics(0, 0, mib * 7 / 2, 0).contains(QStringLiteral("Memory=4 MB")));
}

}  // namespace

}  // namespace kp

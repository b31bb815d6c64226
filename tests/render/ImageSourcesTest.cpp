// Pictures read from their sources: files (SVG as text, PDF as their first page), addresses
// and the clipboard.
#include "RenderTestSupport.h"

#include "foundation/Images.h"
#include "render/ImageSources.h"
#include "support/HttpKit.h"

#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace kp {

namespace {

class ImageSourcesTest : public RenderTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it installs the interaction object whose clipboard
    // picture the tests replace.
    RenderTest::SetUp();
    ASSERT_TRUE(dir.isValid());
  }
  // Every test has a folder of its own, deleted with its files when the fixture goes.
  QTemporaryDir dir;
};

TEST_F(ImageSourcesTest, PdfFilesGiveTheirFirstPage) {
  const QString pdf = dir.filePath(QStringLiteral("two pages.pdf"));
  {
    // Writer and painter live in a block of their own: their destructors, painter first, finish
    // the PDF before it is read back.
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QSizeF(100, 50), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dpi one unit is one point, so the rectangles cover the whole 100 × 50 point page. The
    // picture is expected at one pixel per point, and its red shows that the first page was taken.
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 100, 50), Qt::red);
    writer.newPage();
    painter.fillRect(QRect(0, 0, 100, 50), Qt::blue);
  }
  QImage image;
  QStringList svg;
  ASSERT_EQ(LoadGPImage(pdf, iskFile, image, svg), QString());
  EXPECT_EQ(image.size(), QSize(100, 50));
  EXPECT_TRUE(IsColor(image, 50, 25, Qt::red, 10));

  // A file that is no PDF gives no picture and no error.
  const QString broken = dir.filePath(QStringLiteral("broken.pdf"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4 nothing");
  file.close();
  QByteArray data;
  EXPECT_EQ(LoadImageSourceToStream(data, nullptr, broken, iskFile), QString());
  EXPECT_TRUE(data.isEmpty());
}

TEST_F(ImageSourcesTest, SvgFromFilesAndAddresses) {
  const QByteArray markup = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
  test::LocalHttpServer server([&markup](const test::HttpRequest& request) {
    return request.target == "/art.svg" ? test::HttpReply::Text(markup.toStdString())
                                        : test::HttpReply::Text("", 404, "Not Found");
  });
  QImage image;
  QString svg;
  ASSERT_EQ(LoadImageOrSVG(QString::fromStdString(server.Url("/art.svg")), iskLink, image, svg),
            QString());
  EXPECT_EQ(svg, QString::fromLatin1(markup));
  // SVG comes back as text and is not turned into pixels, so the picture stays null.
  EXPECT_TRUE(image.isNull());

  const QString file = dir.filePath(QStringLiteral("art.svg"));
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // The byte order mark and the line break at the end must both be gone from the text that is
  // returned.
  out.write("\xEF\xBB\xBF" + markup + "\n");
  out.close();
  ASSERT_EQ(LoadImageOrSVG(file, iskFile, image, svg), QString());
  EXPECT_EQ(svg, QString::fromLatin1(markup));

  // A bare file name is not searched for in the test's folder, where art.svg does exist; the
  // message quotes the name as given.
  EXPECT_EQ(LoadSVGTextFromLocation(QStringLiteral("art.svg"), nullptr, true, svg),
            QStringLiteral("Incorrect SVG link or path: \"art.svg\"."));
  // A 404 reply has to come back as an error text and not as an empty SVG.
  EXPECT_FALSE(
      LoadSVGTextFromLocation(QString::fromStdString(server.Url("/gone.svg")), nullptr, false, svg)
          .isEmpty());
}

TEST_F(ImageSourcesTest, ClipboardPictureAsPng) {
  QByteArray data;
  // The clipboard picture starts out null, which gives neither data nor an error.
  EXPECT_EQ(LoadImageSourceToStream(data, nullptr, QString(), iskClipboard), QString());
  EXPECT_TRUE(data.isEmpty());
  interaction->clipboardPicture = QImage(3, 2, QImage::Format_RGB32);
  interaction->clipboardPicture.fill(Qt::green);
  ASSERT_EQ(LoadImageSourceToStream(data, nullptr, QString(), iskClipboard), QString());
  // Naming the format makes decoding fail if the bytes were anything but PNG.
  const QImage image = QImage::fromData(data, "PNG");
  EXPECT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::green));
}

}  // namespace

}  // namespace kp

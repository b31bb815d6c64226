// Picture output: one file per label at the image resolution, PNG transparent around the
// label's drawing, JPEG and BMP on white; a path taken twice is numbered as a print copy; EMF
// pictures hold the page's bitmap, as libuemf reads them back.
#include "OutputTestSupport.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdlib>

extern "C" {
#include <uemf.h>
}

namespace kp {

namespace {

class ImageExportTest : public OutputTest {
 protected:
  // 40 × 20 mm, its left half filled red, at 254 dpi: 10 pixels a millimetre.
  QString SaveHalfRedLabel() {
    // Only the left half is filled, which leaves the right half to show the background that each
    // format gets.
    auto label =
        MakeSheetLabel(QStringLiteral("Half"), TSheet{.labelWidth = 40, .labelHeight = 20});
    AddFill(*label, 0x0000FF, 0, 0, 20, 20);
    return SaveLabel(*label, QStringLiteral("Half"));
  }
  // The resolution is set by hand, so the image sizes do not depend on an automatic choice. One
  // millimetre is 10 pixels, and the 40 × 20 mm label becomes 400 × 200.
  std::unique_ptr<TPrintObject> ImagesJob(TDataRecords& records, const QString& format) {
    return MakeOutputJob(records, kBuiltInPrinterImages, QStringLiteral("pic"),
                         [&](TAPIPrintOptions& o) {
                           o.DPIAuto = false;
                           o.Other.DPI = 254;
                           o.Other.ImageFormat = format;
                         });
  }
};

TEST_F(ImageExportTest, SizesAndBackgroundsPerFormat) {
  const QString location = SaveHalfRedLabel();
  struct Case {
    const char* format;
    const char* readerFormat;
    QColor background;
  };
  // An alpha of 0 marks the format that keeps transparency; the checks below branch on it and not
  // on the format's name.
  const Case cases[] = {{"png", "png", QColor(0, 0, 0, 0)},
                        {"jpeg", "jpeg", QColor(255, 255, 255)},
                        {"bmp", "bmp", QColor(255, 255, 255)}};
  for (const Case& c : cases) {
    TDataRecords records;
    NameRecords(records, location, {QStringLiteral("1"), QStringLiteral("2")});
    auto job = ImagesJob(records, QString::fromLatin1(c.format));
    QStringList saved;
    QString error;
    error = job->PrintPagesTo(printImages, AllPages(*job), saved);
    ASSERT_EQ(error, QString()) << c.format;
    const QString ext = u'.' + QString::fromLatin1(c.format);
    // Both labels start from the same job name, so the second file gets {2} before its extension.
    EXPECT_EQ(saved, (QStringList{out + QStringLiteral("pic") + ext,
                                  out + QStringLiteral("pic{2}") + ext}))
        << c.format;
    for (const QString& file : saved) {
      QImageReader reader(file);
      EXPECT_EQ(reader.format(), QByteArray(c.readerFormat)) << file.toStdString();
      const QImage image = reader.read();
      ASSERT_EQ(image.size(), QSize(400, 200)) << file.toStdString();
      if (c.background.alpha() == 0) {
        // 254 dots an inch are 254 / 0.0254 = 10000 dots a metre.
        EXPECT_EQ(image.dotsPerMeterX(), 10000) << "254 dpi";
      }
      // Pixel 100, 100 is 10 mm into the label, in the middle of the filled half; pixel 300, 100
      // is in the middle of the empty half.
      const QColor red = image.pixelColor(100, 100);
      // The limits leave room for the small colour changes that JPEG compression makes.
      EXPECT_GT(red.red(), 220) << c.format;
      EXPECT_LT(red.green() + red.blue(), 40) << c.format;
      const QColor back = image.pixelColor(300, 100);
      EXPECT_NEAR(back.alpha(), c.background.alpha(), 3) << c.format;
      // The colour of a fully transparent pixel is not seen, so it is compared only where the
      // background is opaque.
      if (c.background.alpha() > 0) {
        EXPECT_NEAR(back.red(), 255, 3) << c.format;
        EXPECT_NEAR(back.blue(), 255, 3) << c.format;
      }
    }
  }
}

TEST_F(ImageExportTest, OneImagePerLabelHoldsTheWholeLabelWhateverTheMargins) {
  // A frame of 1 mm strips along the label's four edges.
  auto label = MakeSheetLabel(QStringLiteral("Frame"), TSheet{.labelWidth = 40, .labelHeight = 20});
  // Strips on all four edges show a shift in either direction: a drawing moved right or down loses
  // its far strip at the image's edge.
  AddFill(*label, 0x0000FF, 0, 0, 40, 1);
  AddFill(*label, 0x0000FF, 0, 19, 40, 1);
  AddFill(*label, 0x0000FF, 0, 0, 1, 20);
  AddFill(*label, 0x0000FF, 39, 0, 1, 20);
  const QString location = SaveLabel(*label, QStringLiteral("Frame"));
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("1")});
  auto job = MakeOutputJob(records, kBuiltInPrinterImages, QStringLiteral("frame"),
                           [](TAPIPrintOptions& o) {
                             o.DPIAuto = false;
                             o.Other.DPI = 254;
                             o.Other.ImageFormat = QStringLiteral("png");
                             o.PageMargins.Auto = false;
                             // At 10 pixels a millimetre these margins would move the drawing by
                             // 20 and 70 pixels, far more than the 10 pixels of a strip, so the
                             // checks below would miss the strips.
                             o.PageMargins.Left = 2;
                             o.PageMargins.Top = 7;
                           });
  QStringList saved;
  QString error;
  error = job->PrintPagesTo(printImages, AllPages(*job), saved);
  ASSERT_EQ(error, QString());
  ASSERT_EQ(saved.size(), 1);
  const QImage image(saved.front());
  // The image has the size of the label alone; the margins neither add to it nor take from it.
  ASSERT_EQ(image.size(), QSize(400, 200));
  // Alpha is checked as well, because the PNG's background is transparent and the colour alone
  // would not prove that something was drawn.
  const auto isRed = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.alpha() > 220 && c.red() > 220 && c.green() + c.blue() < 40;
  };
  // Each edge's strip at its own place, the inside clear.
  EXPECT_TRUE(isRed(200, 4)) << "top";
  // The bottom strip covers 19 to 20 mm, rows 190 to 199, so row 195 is in its middle. The right
  // strip is sampled in the same way at column 395.
  EXPECT_TRUE(isRed(200, 195)) << "bottom";
  EXPECT_TRUE(isRed(4, 100)) << "left";
  EXPECT_TRUE(isRed(395, 100)) << "right";
  EXPECT_LT(image.pixelColor(200, 100).alpha(), 3);
  // 1.5 mm from the left and 3 mm from the top is just inside the frame, which shows that the
  // strips have not grown inwards.
  EXPECT_LT(image.pixelColor(15, 30).alpha(), 3);
}

TEST_F(ImageExportTest, APathTakenBeforeIsNumberedAsACopy) {
  const QString location = SaveHalfRedLabel();
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("1"), QStringLiteral("2")});
  auto job = ImagesJob(records, QStringLiteral("png"));
  const QString path = out + QStringLiteral("same.png");
  // Both pages are given one path, which must not make the second picture overwrite the first.
  for (const auto& page : job->PrintPages) page->PrintToFilePath = path;
  QStringList saved;
  QString error;
  error = job->PrintPagesTo(printImages, AllPages(*job), saved);
  ASSERT_EQ(error, QString());
  // The first page keeps the path as given and the second gets [2] before the extension, unlike
  // the {2} of names made from the job name.
  EXPECT_EQ(saved, (QStringList{path, out + QStringLiteral("same[2].png")}));
  for (const QString& file : saved) EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

TEST_F(ImageExportTest, EmfPicturesHoldThePagesBitmapAtItsSize) {
  const QString location = SaveHalfRedLabel();
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("1")});
  auto job = ImagesJob(records, QStringLiteral("emf"));
  QStringList saved;
  ASSERT_EQ(job->PrintPagesTo(printImages, AllPages(*job), saved), QString());
  ASSERT_EQ(saved.size(), 1);
  EXPECT_TRUE(saved.front().endsWith(QStringLiteral(".emf"))) << saved.front().toStdString();

  // Read back with libuemf: a header whose frame is 40 x 20 mm, then the bitmap of 400 x 200
  // pixels, its left half red and its right half white.
  char* contents = nullptr;
  size_t length = 0;
  // emf_readdata allocates the buffer it returns. The bytes are copied into the QByteArray, after
  // which the buffer is freed with free, as it comes from C code.
  ASSERT_EQ(emf_readdata(QFile::encodeName(saved.front()).constData(), &contents, &length), 0);
  const QByteArray emf(contents, static_cast<qsizetype>(length));
  std::free(contents);
  // The size is checked before the bytes are read as a header, so the fields used below lie within
  // the data.
  ASSERT_GE(emf.size(), 100);
  const auto* header = reinterpret_cast<const U_EMRHEADER*>(emf.constData());
  ASSERT_EQ(header->emr.iType, static_cast<uint32_t>(U_EMR_HEADER));
  EXPECT_EQ(header->dSignature, static_cast<uint32_t>(U_ENHMETA_SIGNATURE));
  // The frame is measured in hundredths of a millimetre: 40 mm is 4000 and 20 mm is 2000.
  EXPECT_NEAR(header->rclFrame.right, 4000, 2);
  EXPECT_NEAR(header->rclFrame.bottom, 2000, 2);
  const char* stretch = nullptr;
  bool ended = false;
  // Records follow one another, each starting with its type and its size in bytes, 8 bytes
  // together. The loop needs those 8 bytes to be there before it reads them.
  for (qsizetype at = 0; at + 8 <= emf.size();) {
    const auto* record = reinterpret_cast<const U_EMR*>(emf.constData() + at);
    // A size below 8 cannot be a whole record, and a size of 0 would keep the loop at the same
    // place for ever.
    if (record->nSize < 8) break;
    if (record->iType == U_EMR_STRETCHDIBITS) stretch = emf.constData() + at;
    if (record->iType == U_EMR_EOF) ended = true;
    at += record->nSize;
  }
  EXPECT_TRUE(ended);
  ASSERT_NE(stretch, nullptr);
  const auto* bits = reinterpret_cast<const U_EMRSTRETCHDIBITS*>(stretch);
  const char* pixels = nullptr;
  const U_RGBQUAD* table = nullptr;
  uint32_t entries = 0, width = 0, height = 0, colorType = 0, invert = 0;
  // pixels and table are set to places inside the record and not to copies, so emf has to live
  // until the conversion is done. The result U_BI_RGB says that the bitmap is uncompressed, which
  // the conversion below relies on.
  ASSERT_EQ(get_DIB_params(stretch, bits->offBitsSrc, bits->offBmiSrc, &pixels, &table, &entries,
                           &width, &height, &colorType, &invert),
            U_BI_RGB);
  EXPECT_EQ(width, 400u);
  EXPECT_EQ(height, 200u);
  char* rgba = nullptr;
  ASSERT_EQ(DIB_to_RGBA(pixels, table, static_cast<int>(entries), &rgba, static_cast<int>(width),
                        static_cast<int>(height), colorType, 0, static_cast<int>(invert)),
            0);
  // This QImage uses the rgba buffer without copying it, so the buffer may be freed only after the
  // last pixel is read.
  const QImage picture(reinterpret_cast<const uchar*>(rgba), 400, 200, QImage::Format_RGBA8888);
  // The bitmap's pixels have no alpha channel.
  EXPECT_EQ(picture.pixel(100, 100) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(picture.pixel(300, 100) & 0xFFFFFFu, 0xFFFFFFu);
  std::free(rgba);
}

}  // namespace
}  // namespace kp

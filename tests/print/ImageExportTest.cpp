// Picture output: one file per label at the image resolution, PNG transparent around the
// label's drawing, JPEG and BMP on white; a path taken twice is numbered as a print copy; EMF
// pictures are refused with the formats to choose instead.
#include "OutputTestSupport.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

namespace kp {

namespace {

class ImageExportTest : public OutputTest {
 protected:
  // 40 × 20 mm, its left half filled red, at 254 dpi: 10 pixels a millimetre.
  QString SaveHalfRedLabel() {
    auto label =
        MakeSheetLabel(QStringLiteral("Half"), TSheet{.labelWidth = 40, .labelHeight = 20});
    AddFill(*label, 0x0000FF, 0, 0, 20, 20);
    return SaveLabel(*label, QStringLiteral("Half"));
  }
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
    EXPECT_EQ(saved, (QStringList{out + QStringLiteral("pic") + ext,
                                  out + QStringLiteral("pic{2}") + ext}))
        << c.format;
    for (const QString& file : saved) {
      QImageReader reader(file);
      EXPECT_EQ(reader.format(), QByteArray(c.readerFormat)) << file.toStdString();
      const QImage image = reader.read();
      ASSERT_EQ(image.size(), QSize(400, 200)) << file.toStdString();
      if (c.background.alpha() == 0) {
        EXPECT_EQ(image.dotsPerMeterX(), 10000) << "254 dpi";
      }
      const QColor red = image.pixelColor(100, 100);
      EXPECT_GT(red.red(), 220) << c.format;
      EXPECT_LT(red.green() + red.blue(), 40) << c.format;
      const QColor back = image.pixelColor(300, 100);
      EXPECT_NEAR(back.alpha(), c.background.alpha(), 3) << c.format;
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
                             o.PageMargins.Left = 2;
                             o.PageMargins.Top = 7;
                           });
  QStringList saved;
  QString error;
  error = job->PrintPagesTo(printImages, AllPages(*job), saved);
  ASSERT_EQ(error, QString());
  ASSERT_EQ(saved.size(), 1);
  const QImage image(saved.front());
  ASSERT_EQ(image.size(), QSize(400, 200));
  const auto isRed = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.alpha() > 220 && c.red() > 220 && c.green() + c.blue() < 40;
  };
  // Each edge's strip at its own place, the inside clear.
  EXPECT_TRUE(isRed(200, 4)) << "top";
  EXPECT_TRUE(isRed(200, 195)) << "bottom";
  EXPECT_TRUE(isRed(4, 100)) << "left";
  EXPECT_TRUE(isRed(395, 100)) << "right";
  EXPECT_LT(image.pixelColor(200, 100).alpha(), 3);
  EXPECT_LT(image.pixelColor(15, 30).alpha(), 3);
}

TEST_F(ImageExportTest, APathTakenBeforeIsNumberedAsACopy) {
  const QString location = SaveHalfRedLabel();
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("1"), QStringLiteral("2")});
  auto job = ImagesJob(records, QStringLiteral("png"));
  const QString path = out + QStringLiteral("same.png");
  for (const auto& page : job->PrintPages) page->PrintToFilePath = path;
  QStringList saved;
  QString error;
  error = job->PrintPagesTo(printImages, AllPages(*job), saved);
  ASSERT_EQ(error, QString());
  EXPECT_EQ(saved, (QStringList{path, out + QStringLiteral("same[2].png")}));
  for (const QString& file : saved) EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
}

TEST_F(ImageExportTest, EmfPicturesNameTheFormatsToChoose) {
  const QString location = SaveHalfRedLabel();
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("1")});
  auto job = ImagesJob(records, QStringLiteral("emf"));
  QStringList saved;
  QString error;
  error = job->PrintPagesTo(printImages, AllPages(*job), saved);
  EXPECT_TRUE(error.contains(
      QStringLiteral("EMF pictures cannot be written here. Choose PNG, JPEG or BMP instead.")))
      << error.toStdString();
  EXPECT_TRUE(saved.isEmpty());
  EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace kp

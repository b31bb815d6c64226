// Pictures named by element content: image data and SVG markup in fields, files beside the
// imported data, addresses on a local server, and the cache that reads each location once.
#include "RenderTestSupport.h"

#include "foundation/LogSaver.h"
#include "support/HttpKit.h"
#include "support/TestImages.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace kp {

namespace {

const QString kSvg = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">"
    "<rect width=\"100\" height=\"50\" fill=\"#00ff00\"/></svg>");

QByteArray Png(const QColor& color) { return test::PngBytes(color, 8, 4, QImage::Format_RGB32); }

class DynamicImageTest : public DataRenderTest {
 protected:
  void SetUp() override {
    DataRenderTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    // Every line written, repeated ones too.
    log = &objects.Log(dir.filePath("log.log"), TLogSaver::Timing{20, 600000, 0});
    label = MakeLabel();
    picture = AddElement(*label, eltRoundRectangle, 0, 0, 20, 10);
    picture->Source()->SetBackgroundImage_LoadDynamicImage(true);
  }
  QString LogText() {
    objects.Free(log);
    QFile file(dir.filePath("log.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  // The colour of the middle of the element's picture.
  QColor PictureColor() const {
    const QImage& image = picture->DynamicLoadingImage;
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
  }
  void Prepare(const TDataRec& record) {
    label->SetDynamicData(&record);
    label->IsPreparedForRender = false;
    label->PrepareForRender(false, TDpi(96, 96));
  }

  QTemporaryDir dir;
  TLogSaver* log = nullptr;
  std::unique_ptr<TVisualLabel> label;
  TVisualLabelElement* picture = nullptr;
};

TEST_F(DynamicImageTest, PicturesHeldInFields) {
  TDataRec record;
  TFieldProps* photo = fields->GetOrAddField("Photo", "Photo", ptBLOB, fptCatalogField);
  record.CreateValueIfNotExists(photo)->SetBinary(Png(Qt::red));
  SetField(record, "Drawing", kSvg);
  SetField(record, "Path", WriteFile("blue.png", Png(Qt::blue)));

  // A formula naming one field whose value is data: the field's picture.
  picture->Source()->SetText("#formula#[Photo]");
  Prepare(record);
  EXPECT_EQ(PictureColor(), QColor(Qt::red));

  // The element's text is the field's name (any case): markup, then a path held in the field.
  picture->Source()->SetText("drawing");
  Prepare(record);
  EXPECT_EQ(PictureColor(), QColor(0, 255, 0));
  EXPECT_EQ(picture->DynamicLoadingImageAsText, kSvg);
  picture->Source()->SetText("PATH");
  Prepare(record);
  EXPECT_EQ(PictureColor(), QColor(Qt::blue));

  // Without the switch the element shows no dynamic picture.
  picture->Source()->SetBackgroundImage_LoadDynamicImage(false);
  Prepare(record);
  EXPECT_TRUE(picture->DynamicLoadingImage.isNull());
}

TEST_F(DynamicImageTest, SvgMarkupIsDrawnAtTheSizeTheTargetNeeds) {
  TDataRec record;
  picture->Source()->SetText(kSvg);
  label->ScaleFactorForImages = 2;
  Prepare(record);
  // The element is 20 × 10 mm: 75.6 × 37.8 pixels at 96 dpi, times 2.
  EXPECT_EQ(picture->DynamicLoadingImage.size(), QSize(151, 76));

  // A print job for image output at three times the drawing resolution draws it anew.
  label->IsPrintJob = true;
  label->PrintSettingsForPrint().SaveAsImages_DPI = 288;
  label->PrintSettingsForPrint().DrawParams.DpiX = 96;
  Prepare(record);
  EXPECT_EQ(picture->DynamicLoadingImage.size(), QSize(454, 227));
}

TEST_F(DynamicImageTest, FilesAreFoundBesideTheImportedDataAndReadOnceTheyExist) {
  WriteFile("beside.png", Png(Qt::blue));
  TDataRec record;
  record.ImportedFileFolderPath = dir.path() + u'/';
  SetField(record, "Picture", "beside.png");
  picture->Source()->SetText("#formula#[Picture]");
  Prepare(record);
  EXPECT_EQ(PictureColor(), QColor(Qt::blue));

  // A missing absolute path fails, and is read once the file is there.
  const QString later = dir.filePath("later.png");
  picture->Source()->SetText(later);
  Prepare(record);
  EXPECT_TRUE(picture->DynamicLoadingImage.isNull());
  WriteFile("later.png", Png(Qt::red));
  Prepare(record);
  EXPECT_EQ(PictureColor(), QColor(Qt::red));
}

TEST_F(DynamicImageTest, AddressesAreDownloadedOnceAndFailuresLoggedOnce) {
  test::LocalHttpServer server([](const test::HttpRequest&) {
    test::HttpReply reply = test::HttpReply::Text(Png(Qt::red).toStdString());
    reply.headers.emplace_back("Content-Type", "image/png");
    return reply;
  });
  const QString good = QString::fromStdString(server.Url("/logo.png"));
  const QString bad =
      QStringLiteral("http://127.0.0.1:%1/missing.png").arg(test::FreeLoopbackPort());
  TFieldProps* link = fields->GetOrAddField("Link", "Link", ptString, fptCatalogField);
  picture->Source()->SetText("#formula#[Link]");
  for (int i = 0; i < 3; ++i) {
    TDataRec record;
    record.SetValue(link, good);
    Prepare(record);
    EXPECT_EQ(PictureColor(), QColor(Qt::red)) << i;
    record.SetValue(link, bad);
    Prepare(record);
    EXPECT_TRUE(picture->DynamicLoadingImage.isNull()) << i;
  }
  EXPECT_EQ(server.Requests().size(), 1u);
  const QString log = LogText();
  EXPECT_EQ(log.count(QStringLiteral("loadImage::error=")), 1) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("::imagePath=\"") + bad + u'"'));
}

TEST_F(DynamicImageTest, ContentNamingAnUnknownVariableShowsNoPictureInTheDesigner) {
  TDataRec record;
  TFieldProps* photo = fields->GetOrAddField("Photo", "Photo", ptBLOB, fptCatalogField);
  record.CreateValueIfNotExists(photo)->SetBinary(Png(Qt::red));
  picture->Source()->SetText("#formula#[Photo] + [NoSuchVariable]");
  label->EditMode = true;
  Prepare(record);
  EXPECT_TRUE(picture->DynamicLoadingImage.isNull());
}

}  // namespace

}  // namespace kp

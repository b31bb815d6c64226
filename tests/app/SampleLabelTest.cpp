// The sample label in resources/samples, and its copy among the predefined labels, are written
// by the program's own label writer: run this test with KP_WRITE_SAMPLE=1 to write them again.
// Without it the test checks that the committed file reads back with the fields the sample data
// fills.
#include "foundation/ByteOrderMark.h"
#include "model/data/AllFieldsMain.h"
#include "model/settings/AppSettings.h"
#include "support/PlainLabel.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelTemplate.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kp {

namespace {

constexpr int kQrCode = 58;

TLabelElement* AddElement(TDesign& design, TElementType type, const QString& text, float left,
                          float top, float width, float height, float fontSize) {
  auto element = test::NewPlainElement(design, type, left, top, width, height,
                                       QStringLiteral("Liberation Sans"));
  element->SetFontSize(fontSize);
  element->SetText(text);
  return design.Elements().Add(std::move(element));
}

// An address label of 100 × 50 mm, one label per page: name, city and code of the record, and
// the code as a QR code.
std::unique_ptr<TLabelTemplate> MakeSampleLabel() {
  auto label = std::make_unique<TLabelTemplate>();
  label->SetGuid(QStringLiteral("5a3c1e2f-0d4b-4c6a-9e1f-sample000001"));
  TDesign& design = *label->Designs().First();
  design.SetName(QStringLiteral("Address"));
  test::SetOneLabelPerPage(design.ActualPrintSettings(), 100, 50);
  AddElement(design, eltRoundRectangle, QStringLiteral("#formula#[Name]"), 5, 5, 60, 15, 16);
  AddElement(design, eltRoundRectangle, QStringLiteral("#formula#[City]"), 5, 22, 60, 10, 12);
  AddElement(design, eltRoundRectangle, QStringLiteral("#formula#[Code]"), 5, 35, 60, 10, 10);
  TLabelElement* code =
      AddElement(design, eltBarcode, QStringLiteral("#formula#[Code]"), 68, 10, 28, 28, 8);
  code->SetBarcodeType(kQrCode);
  return label;
}

class SampleLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAppSettings& settings = objects.Settings();
    settings.Locations.Folders.Data = dir.path() + u'/';
    settings.InitDefaultLocations();
    objects.Fields();
  }
  QTemporaryDir dir;
  test::TTestCoreObjects objects;
};

TEST_F(SampleLabelTest, CommittedSampleReadsBack) {
  const QString committed = QStringLiteral(KP_SAMPLES_DIR "/sample.ktpl");
  // The same label among the predefined labels, under an identity of its own.
  const QString predefined =
      QStringLiteral(KP_SAMPLES_DIR "/../res/en/Predefined labels/Address 100 x 50 mm.ktpl");
  const QString predefinedGuid = QStringLiteral("AEC4B2D5-03AD-45FD-8E10-EE9EBF7FEECF");
  if (qEnvironmentVariable("KP_WRITE_SAMPLE") == QLatin1String("1")) {
    // Shipped files store no location: one of the writer's folder would make every opening
    // from where it is shipped look like a copy.
    for (const QString& path : {committed, predefined}) {
      const auto written = MakeSampleLabel();
      if (path == predefined) written->SetGuid(predefinedGuid);
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(Utf8ByteOrderMark() + written->ToJSON().toUtf8() + QByteArrayLiteral("\r\n"));
    }
  }
  TLabelTemplate shipped;
  ASSERT_EQ(shipped.LoadFromLocation(predefined), QString());
  EXPECT_TRUE(shipped.LocationOnLoad().isEmpty()) << shipped.LocationOnLoad().toStdString();
  EXPECT_EQ(shipped.Guid(), predefinedGuid);
  TLabelTemplate label;
  ASSERT_EQ(label.LoadFromLocation(committed), QString());
  EXPECT_TRUE(label.LocationOnLoad().isEmpty()) << label.LocationOnLoad().toStdString();
  EXPECT_NE(label.Guid(), shipped.Guid());
  ASSERT_EQ(label.Designs().Count(), 1);
  const TDesign& design = *label.Designs().First();
  EXPECT_FLOAT_EQ(design.ActualPrintSettings().Width(), 100);
  EXPECT_FLOAT_EQ(design.ActualPrintSettings().Height(), 50);
  QStringList texts;
  for (int i = 0; i < design.Elements().Count(); ++i) texts << design.Elements().Items(i)->Text();
  EXPECT_EQ(texts,
            (QStringList{QStringLiteral("#formula#[Name]"), QStringLiteral("#formula#[City]"),
                         QStringLiteral("#formula#[Code]"), QStringLiteral("#formula#[Code]")}));
  EXPECT_EQ(design.Elements().Items(3)->BarcodeType(), kQrCode);
}

}  // namespace

}  // namespace kp

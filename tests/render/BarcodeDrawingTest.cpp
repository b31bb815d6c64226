// Barcode elements drawn through the label and read back by zxing-cpp: linear, matrix and GS1
// symbols, check digits, samples in the designer, and the marks of symbols that fail.
#include "RenderTestSupport.h"

#include "barcode/BarcodeTypes.h"

#include <ZXing/ReadBarcode.h>
#include <zint.h>

namespace kp {

namespace {

// A test builds a label with Barcode, draws it with DrawAt and hands the image to Decode, or to
// Read where the symbology matters as well as the text. The drawing also leaves its findings in
// the element (ErrorsInfo, BarcodeDoesNotFit), so those are looked at only after DrawAt.
class BarcodeDrawingTest : public DataRenderTest {
 protected:
  // A label 60 × 40 mm with one barcode element of the given size, holding the text.
  TVisualLabelElement* Barcode(TVisualLabel& label, int type, const QString& text, float width,
                               float height) {
    // The element starts 5 mm from the left and the top, so on a 60 × 40 mm label it may be at
    // most 55 × 35 mm.
    TVisualLabelElement* element = AddElement(label, eltBarcode, 5, 5, width, height);
    element->Source()->SetBarcodeType(type);
    element->Source()->SetText(text);
    element->Source()->SetBarcodeShowText(false);
    return element;
  }
  // The image is sized for 60 × 40 mm whatever the label measures, so the label must be made with
  // that size. A test that changes the label between two draws clears IsPreparedForRender itself;
  // nothing here does it.
  static QImage DrawAt(TVisualLabel& label, const TDataRec* record, double dpi) {
    label.DrawLabelBorder = false;
    label.PrinterDPI = static_cast<float>(dpi);
    const QSize size(static_cast<int>(MmToPixels(60, dpi)), static_cast<int>(MmToPixels(40, dpi)));
    QImage image = NewImage(size, dpi);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value: a failure is
    // recorded and the image still goes back to the caller. The string stays empty even when a
    // barcode is rejected; such errors are found in the element.
    EXPECT_EQ(label.Print(image, QRectF(QPointF(0, 0), QSizeF(size)), {}, record, false, {}, {}),
              QString());
    return image;
  }
  static ZXing::Result Read(const QImage& image) {
    // One byte per pixel, as ImageFormat::Lum expects. The view below does not copy the pixels, so
    // this image must live until the read is done.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    // The row stride has to be passed because QImage pads each row to a multiple of four bytes:
    // 709 gray pixels take 712 bytes. No format is named in the hints, so the reader looks for
    // every symbology it knows.
    return ZXing::ReadBarcode(
        ZXing::ImageView(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                         static_cast<int>(gray.bytesPerLine())),
        hints);
  }
  static std::string Decode(const QImage& image) {
    const ZXing::Result result = Read(image);
    return result.isValid() ? result.text() : std::string("<none>");
  }
};

TEST_F(BarcodeDrawingTest, SymbolsDrawnFromRecordsAreReadBack) {
  struct Case {
    int type;
    const char* content;
    bool gs1;
    float width;
    float height;
    const char* expected;
  };
  // The brackets around GS1 application identifiers are not encoded: 01, 09506000134352, 10 and
  // AB12 come back as one run of characters. That row's element is 55 mm wide and ends exactly at
  // the label's right edge.
  const Case cases[] = {
      {20, "#formula#[Code]", false, 50, 15, "KP-2024-0042"},                      // Code 128
      {58, "#formula#[Code]", false, 25, 25, "KP-2024-0042"},                      // QR Code
      {16, "(01)09506000134352(10)AB12", true, 55, 15, "010950600013435210AB12"},  // GS1-128
      {13, "5901234123457", false, 40, 20, "5901234123457"},                       // EAN-13
  };
  for (const Case& c : cases) {
    auto label = MakeLabel(60, 40);
    TVisualLabelElement* element =
        Barcode(*label, c.type, QString::fromLatin1(c.content), c.width, c.height);
    element->Source()->SetBarcodeGS1Mode(c.gs1);
    TDataRec record;
    SetField(record, "Code", "KP-2024-0042");
    const QImage image = DrawAt(*label, &record, 300);
    EXPECT_TRUE(element->ErrorsInfo.isEmpty()) << c.type << element->ErrorsInfo.toStdString();
    EXPECT_EQ(Decode(image), c.expected) << c.type;
  }
}

// The check digit makes the weighted sum a multiple of ten. For 590123412345 the digits at odd
// places add up to 17 and those at even places to 22, so 17 + 3 × 22 = 83 and the digit is 7.
TEST_F(BarcodeDrawingTest, FullLengthNumbersMustCarryTheirRightCheckDigit) {
  struct Case {
    int type;
    const char* data;
    const char* decoded;   // what a right number reads back as; null: not read back
    const char* wrongOne;  // the wrong digit and the right one
  };
  const Case cases[] = {
      {13, "5901234123457", "5901234123457", nullptr},
      {13, "590123412345", "5901234123457", nullptr},  // the encoder adds it
      {13, "5901234123450", nullptr, "0 7"},
      {13, "96385074", "96385074", nullptr},  // EAN-8
      {13, "96385070", nullptr, "0 4"},
      {34, "036000291452", "036000291452", nullptr},
      {34, "036000291453", nullptr, "3 2"},
      {37, "01234565", "01234565", nullptr},  // UPC-E of UPC-A 01234500006
      {37, "01234567", nullptr, "7 5"},
      {69, "9780306406157", "9780306406157", nullptr},
      {69, "9780306406158", nullptr, "8 7"},
      {72, "09506000134352", nullptr, nullptr},
      {72, "09506000134359", nullptr, "9 2"},
      {89, "15400141288763", "15400141288763", nullptr},
      {89, "15400141288761", nullptr, "1 3"},
  };
  for (const Case& c : cases) {
    auto label = MakeLabel(60, 40);
    TVisualLabelElement* element = Barcode(*label, c.type, QString::fromLatin1(c.data), 50, 25);
    TDataRec record;
    const QImage image = DrawAt(*label, &record, 300);
    // A row without wrongOne is a right number: it must leave no error and, where decoded is
    // given, read back as that text.
    if (c.wrongOne == nullptr) {
      EXPECT_TRUE(element->ErrorsInfo.isEmpty()) << c.data << element->ErrorsInfo.toStdString();
      if (c.decoded) {
        EXPECT_EQ(Decode(image), c.decoded) << c.data;
      }
      continue;
    }
    // "0 7" holds the wrong digit at index 0 and the right one at index 2, with a space between
    // them.
    const QString wrong = QString::fromLatin1(c.wrongOne);
    EXPECT_TRUE(element->ErrorsInfo.contains(
        QStringLiteral("\r\nWrong check digit %1: the check digit of this number is %2.\r\n")
            .arg(wrong[0])
            .arg(wrong[2])))
        << c.data << element->ErrorsInfo.toStdString();
    // A wrong number must not leave a readable symbol behind, since a scanner would take it for a
    // good one.
    EXPECT_EQ(Decode(image), "<none>") << c.data;
  }
}

TEST_F(BarcodeDrawingTest, TooNarrowElementShowsTheSymbolAndTheMark) {
  auto label = MakeLabel(60, 40);
  // In Code 128 these 36 characters need about 430 modules, while 10 mm at 300 dpi are only 118
  // pixels: less than a third of a pixel for each module.
  TVisualLabelElement* element =
      Barcode(*label, 20, QStringLiteral("A LONG CODE 128 TEXT THAT NEEDS ROOM"), 10, 10);
  TDataRec record;
  const QImage image = DrawAt(*label, &record, 300);
  EXPECT_TRUE(element->BarcodeDoesNotFit);
  EXPECT_EQ(element->ErrorsInfo, QStringLiteral("Barcode does not fit in width"));
  // The red mark over the element.
  const QRect bounds = element->GetBounds().toRect();
  EXPECT_TRUE(IsColor(image, bounds.left() + 3, bounds.top() + 3, QColor(0xC5, 0x2A, 0x1B), 30));

  // The check can be switched off.
  label->DontCheckBarcodeWidth = true;
  label->IsPreparedForRender = false;
  DrawAt(*label, &record, 300);
  EXPECT_FALSE(element->BarcodeDoesNotFit);
  EXPECT_TRUE(element->ErrorsInfo.isEmpty());
}

TEST_F(BarcodeDrawingTest, RejectedDataGivesTheBarcodeError) {
  auto label = MakeLabel(60, 40);
  TVisualLabelElement* element = Barcode(*label, 13, QStringLiteral("12AB"), 40, 20);
  TDataRec record;
  DrawAt(*label, &record, 300);
  const QString caption = AllBarcodes()->GetBarcodeByBarcodeType(13)->BarcodeCaption;
  // Only the start and the end of the message are fixed: the caption from the catalogue and the
  // rejected data in quotes. The wording between them is left open.
  EXPECT_TRUE(element->ErrorsInfo.startsWith(QStringLiteral("Error in barcode \"") + caption +
                                             QStringLiteral("\".\r\n")))
      << element->ErrorsInfo.toStdString();
  EXPECT_TRUE(element->ErrorsInfo.endsWith(QStringLiteral("\r\n\"12AB\"")));

  // Switched off, nothing is shown for it.
  element->Source()->SetBarcodeDontShowErrors(true);
  label->IsPreparedForRender = false;
  DrawAt(*label, &record, 300);
  EXPECT_TRUE(element->ErrorsInfo.isEmpty());
}

TEST_F(BarcodeDrawingTest, DesignerWithoutDataDrawsTheSample) {
  auto label = MakeLabel(60, 40);
  Barcode(*label, 58, QStringLiteral("#formula#[Code]"), 25, 25);
  label->EditMode = true;
  EXPECT_EQ(Decode(DrawAt(*label, nullptr, 300)), GetBarcodeSampleData(58, false, 0).toStdString());
}

TEST_F(BarcodeDrawingTest, EverySampleOfTheCatalogueIsDrawn) {
  // A sample that does not encode leaves its element empty in the designer.
  std::string empty;
  for (const TBarcode& entry : AllBarcodes()->items) {
    const int type = entry.BarcodeType;
    // The automatic type is let through before libzint is asked, because it is the catalogue's own
    // value and is resolved when drawing.
    if (type != kBarcodeTypeAuto && !ZBarcode_ValidID(type)) continue;  // unknown to libzint
    auto label = MakeLabel(60, 40);
    TVisualLabelElement* element = Barcode(*label, type, QStringLiteral("#formula#[Code]"), 50, 30);
    label->EditMode = true;
    // With the width check on, the mark of a symbol that is too wide would count as ink and hide
    // an empty drawing.
    label->DontCheckBarcodeWidth = true;
    const QImage image = DrawAt(*label, nullptr, 300);
    if (InkBounds(image, element->GetBounds().toRect()).isNull())
      empty += std::to_string(type) + " " + entry.BarcodeCaption.toStdString() + "\n";
  }
  // The failures are gathered in one string, so a single run names every type that drew nothing.
  EXPECT_EQ(empty, "");
}

TEST_F(BarcodeDrawingTest, AFormulaChoosesTheSymbologyUntilTheNextEvaluation) {
  auto label = MakeLabel(60, 40);
  TVisualLabelElement* element =
      Barcode(*label, 20, QStringLiteral("#formula#[Code] SetBarcodeType(58, '1')"), 30, 30);
  TDataRec record;
  SetField(record, "Code", "KP-2024-0042");

  ZXing::Result read = Read(DrawAt(*label, &record, 300));
  EXPECT_EQ(read.format(), ZXing::BarcodeFormat::QRCode);
  // SetBarcodeType adds nothing to the text: the symbol holds the field's value alone.
  EXPECT_EQ(read.text(), "KP-2024-0042");
  EXPECT_EQ(element->BarcodeTypeSetUpFromFunction, 58);
  EXPECT_EQ(element->BarcodeShowTextSetUpFromFunction, true);

  // A type the catalogue does not know leaves the element's own.
  element->Source()->SetText(QStringLiteral("#formula#[Code] SetBarcodeType(99999)"));
  label->IsPreparedForRender = false;
  read = Read(DrawAt(*label, &record, 300));
  EXPECT_EQ(read.format(), ZXing::BarcodeFormat::Code128);

  // Each evaluation starts without the overrides.
  element->Source()->SetText(QStringLiteral("#formula#[Code]"));
  label->IsPreparedForRender = false;
  read = Read(DrawAt(*label, &record, 300));
  EXPECT_EQ(read.format(), ZXing::BarcodeFormat::Code128);
  // No value means that the formula set nothing, which is different from an override to false.
  EXPECT_EQ(element->BarcodeTypeSetUpFromFunction, std::nullopt);
  EXPECT_EQ(element->BarcodeShowTextSetUpFromFunction, std::nullopt);
}

TEST_F(BarcodeDrawingTest, PrinterResolutionOfZeroBecomes203) {
  auto label = MakeLabel(60, 40);
  Barcode(*label, 20, QStringLiteral("KP42"), 50, 15);
  TDataRec record;
  DrawAt(*label, &record, 300);
  // DrawAt would derive the image size from the same resolution, and zero would give an empty
  // image, so the label is printed directly here.
  QImage image(800, 400, QImage::Format_ARGB32);
  image.fill(Qt::white);
  label->IsPreparedForRender = false;
  label->PrinterDPI = 0;
  label->Print(image, QRectF(0, 0, 800, 400), {}, &record, false, {}, {});
  EXPECT_FLOAT_EQ(label->PrinterDPI, 203);
}

}  // namespace

}  // namespace kp

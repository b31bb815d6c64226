// What the design surface of the window shows from the print data: the focused record's values,
// and without a record the elements' own data, with a symbology's sample only for a barcode whose
// data comes from a field.
#include "DesignerWindowFixture.h"
#include "FixtureLabels.h"

#include "barcode/AllBarcodes.h"
#include "barcode/BarcodeTypes.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "model/data/DataRecords.h"
#include "printdata/ImportContext.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElements.h"
#include "support/PlainLabel.h"

#include <ZXing/ReadBarcode.h>

#include <QImage>

#include <string>

namespace kp {
namespace {

// Returns the text ZXing reads from the picture. The conversion leaves one byte per pixel, which
// is what the Lum format expects, and the line length is passed because QImage pads lines to four
// bytes: 101 pixels take 104 bytes. The gray image has to live until the read is done, since the
// view only points into it.
std::string Decode(const QImage& image) {
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  ZXing::DecodeHints hints;
  hints.setTryHarder(true);
  const ZXing::Result result = ZXing::ReadBarcode(
      ZXing::ImageView(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                       static_cast<int>(gray.bytesPerLine())),
      hints);
  return result.isValid() ? result.text() : std::string("<none>");
}

class DesignerPreviewDataTest : public LabelDesignerWindowTest {
 protected:
  // A label "Codes" with a typed EAN-13 and a QR Code of the field Code, opened in the window.
  TfrmLabelDesigner* OpenCodes() {
    objects.Barcodes();
    objects.FormulaFunctions();
    WriteCodes();
    TfrmLabelDesigner* window = Open(Path("Codes"));
    // ASSERT macros cannot be used in a function that returns a value, so a null window is passed
    // on and each test asserts it.
    if (window) {
      window->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    return window;
  }
  // The data the barcode element at the index shows on the surface.
  static std::string Shown(TfrmLabelDesigner& window, int index) {
    // Repaints and grabs the surface, then cuts out the element. The 20 pixels added on each side
    // keep a light margin around the code, which a reader needs to find it.
    TLabelDesigner* surface = window.Surface();
    surface->update();
    QTest::qWait(50);
    const QImage picture = surface->grab().toImage();
    const auto& elements = *window.CurrentLabel()->GetDesign()->VisualElements;
    const QRect r = surface->GetElementScreenRect(elements.Items(index)).toAlignedRect();
    return Decode(picture.copy(r.adjusted(-20, -20, 20, 20)));
  }

 private:
  void WriteCodes() {
    TVisualLabel label(nullptr, QStringLiteral("codes"));
    TDesign& design = *label.Designs().First();
    test::SetOneLabelPerPage(design.ActualPrintSettings(), 100, 40);
    const auto add = [&design](int type, const QString& text, float left, float width) {
      auto code = test::NewPlainElement(design, eltBarcode, left, 5, width, 25, test::kFixtureFont);
      code->SetBarcodeType(type);
      // Without the readable text under the bars, what Decode returns comes from the symbol alone.
      code->SetBarcodeShowText(false);
      code->SetText(text);
      design.Elements().Add(std::move(code));
    };
    // The last digit is the EAN-13 check digit: 20 from the odd places plus 3 x 23 from the even
    // ones is 89, and 1 brings it to 90.
    add(13, QStringLiteral("4006381333931"), 5, 50);     // EAN-13, typed
    add(58, QStringLiteral("#formula#[Code]"), 65, 30);  // QR Code from a field
    label.SetIsNew(false);
    ASSERT_TRUE(label.SaveToLocation(Path("Codes")).isEmpty());
  }
};

TEST_F(DesignerPreviewDataTest, WithoutARecordABarcodeShowsItsTypedDataAndAFieldTheSample) {
  TfrmLabelDesigner* window = OpenCodes();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Shown(*window, 0), "4006381333931");
  EXPECT_EQ(Shown(*window, 1), GetBarcodeSampleData(58, false, 0).toStdString());
}

TEST_F(DesignerPreviewDataTest, TheFocusedRecordIsWhatTheSurfaceShows) {
  TfrmLabelDesigner* window = OpenCodes();
  ASSERT_NE(window, nullptr);
  TImportContext* context = window->CurrentImportContext();
  ASSERT_NE(context, nullptr);
  // The record stores its value under this field object, and the formula [Code] finds it by the
  // same name.
  TFieldProps* code =
      objects.Fields().GetOrAddField(QStringLiteral("Code"), QString(), ptString, fptTemplateVar);
  context->PrintData = std::make_unique<TDataRecords>();
  for (const char* value : {"KP-0001", "KP-0002"}) {
    auto record = std::make_unique<TDataRec>();
    record->SetValue(code, QString::fromLatin1(value));
    context->PrintData->Add(std::move(record));
  }
  context->PrintData->ResetRecordIndexes();
  TKestrelpadGrid& grid = *window->PrintDataGrid();
  // The grid gets a plain pointer, while the import context stays the owner of the records.
  grid.CreatePrintDataTable(context->PrintData.get(), context->PrintData->GetAllFields(), false,
                            false);
  // The second record comes first, so both rounds change what the surface shows.
  for (const auto& [row, expected] : {std::pair{2, "KP-0002"}, std::pair{1, "KP-0001"}}) {
    grid.SetFocusedCell(1, row);
    // The focused record reaches the surface through this timer; a picture taken earlier could
    // still show the previous one.
    ASSERT_TRUE(WaitFor([window] { return !window->timerCellCoordChanged->isActive(); }));
    EXPECT_EQ(Shown(*window, 1), expected) << row;
    // The typed barcode must not follow the records.
    EXPECT_EQ(Shown(*window, 0), "4006381333931");
  }
}

}  // namespace
}  // namespace kp

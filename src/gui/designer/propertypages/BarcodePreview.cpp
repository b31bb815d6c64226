/*
 * Draws a barcode by building a throwaway label with one barcode element and printing that label
 * into an image, so the picture comes from the label's own print call. The widget keeps the last
 * image and error text: Draw renders at the widget's present size and asks for a repaint, and
 * paintEvent only copies the stored image. A resize does not render anything itself; it calls
 * OnResized, and the owner has to call Draw again.
 */
#include "gui/designer/propertypages/BarcodePreview.h"

#include "foundation/Geometry.h"
#include "gui/designer/kinds/ElementKindsGui.h"
#include "model/data/DataRec.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"
#include "template/LabelPrintSettings.h"

#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <memory>

namespace kp {

namespace {

constexpr double kScreenDpi = 96;
constexpr float kTargetPrinterDpi = 600;
// At 96 dots per inch, 12 pixels are 12 / 96 * 25.4 = 3.175 mm on the preview label.
constexpr double kPreviewMarginPx = 12;

// The settings the barcode page edits, on an element of the preview label.
void CopyBarcodeSettings(const TLabelElement& from, TLabelElement& to) {
  to.SetBarcodeType(from.BarcodeType());
  to.SetBarcodeOption1(from.BarcodeOption1());
  to.SetBarcodeOption2(from.BarcodeOption2());
  to.SetBarcodeOption3(from.BarcodeOption3());
  to.SetBarcodeDotSize(from.BarcodeDotSize());
  to.SetBarcodeGS1Mode(from.BarcodeGS1Mode());
  to.SetBarcodeGS1_AINotation(from.BarcodeGS1_AINotation());
  to.SetBarcode2DComponentType(from.Barcode2DComponentType());
  to.SetBarcodeECI(from.BarcodeECI());
  to.SetBarcodeFastEncoding(from.BarcodeFastEncoding());
  to.SetBarcodeGSAsSeparatorInsteadOfFNC1(from.BarcodeGSAsSeparatorInsteadOfFNC1());
  to.SetBarcodeShowText(from.BarcodeShowText());
  to.SetBarcodeChecksum(from.BarcodeChecksum());
}

}  // namespace

// The image is replaced on every call, also when nothing is drawn. An empty result means either a
// drawn symbol or nothing to draw, so a caller cannot tell those two apart by the text.
QString RenderBarcodePreview(const TLabelElement& settings, const QString& text, const QSize& size,
                             QImage& image) {
  image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
  image.fill(Qt::white);
  // QImage keeps its resolution as whole dots per metre: 96 / 0.0254 = 3779.5 is rounded to 3780.
  const int dotsPerMeter = qRound(kScreenDpi / 0.0254);
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  // A collapsed widget or a blank sample is no error: the image stays white and the message empty.
  if (size.width() < 2 || size.height() < 2 || text.trimmed().isEmpty()) return {};

  // The label gets the physical size of the image at screen resolution, so it fills the picture
  // exactly: 260 pixels become about 68.8 mm.
  const auto widthMm = static_cast<float>(PixelsToMm(size.width(), kScreenDpi));
  const auto heightMm = static_cast<float>(PixelsToMm(size.height(), kScreenDpi));
  TVisualLabel label;
  TLabelPrintSettings& print = label.Designs().First()->ActualPrintSettings();
  print.SetWidth(widthMm);
  print.SetHeight(heightMm);
  label.CreateVisualDesigns();
  label.DrawLabelBorder = false;
  label.DontCheckBarcodeWidth = true;
  label.PrinterDPI = kTargetPrinterDpi;
  TVisualDesign& design = *label.GetDesign();

  auto element = std::make_unique<TLabelElement>(design.Source);
  element->SetID(design.Source->Elements().GetNextElementID());
  element->SetElementType(eltBarcode);
  // A white margin around the symbol, as a quiet zone on the label would be.
  const auto marginMm = static_cast<float>(PixelsToMm(kPreviewMarginPx, kScreenDpi));
  element->SetLeft(marginMm);
  element->SetTop(marginMm);
  // The two margins take 6.35 mm, more than a 20 pixel image has (5.29 mm). The floor of 1 mm
  // keeps the size positive there.
  element->SetWidth(std::max(1.0F, widthMm - 2 * marginMm));
  element->SetHeight(std::max(1.0F, heightMm - 2 * marginMm));
  CopyBarcodeSettings(settings, *element);
  // Black on white, the text in the program's font at the top; errors are always shown here.
  element->SetBrushType(ebtSolid);
  element->SetBrushColor1(0xFFFFFF);
  element->SetBorderType(ebtClear);
  element->SetBarcodeDontShowErrors(false);
  element->SetFontColor1(0);
  const QString font = ProgramFontFamily();
  if (!font.isEmpty()) element->SetFontName(font);
  element->SetFontSize(10.5F);
  element->SetFontStyle({});
  element->SetTextAlignment(taCenter);
  element->SetTextVerticalAlignment(taAlignTop);
  element->SetTextMargins(TRectF{0, 10, 0, 0});
  element->SetTextFormat(etfPlain);
  element->SetText(text.trimmed());
  // The design's list takes ownership; the raw pointer stays for the visual element, which is
  // built on it.
  TLabelElement* added = design.Source->Elements().Add(std::move(element));
  TVisualLabelElement* visual =
      design.VisualElements->Add(std::make_unique<TVisualLabelElement>(added, &design, false));

  const TDataRec record;
  const QString error =
      label.Print(image, QRectF(QPointF(0, 0), QSizeF(size)), {}, &record, false, {}, {});
  // The element's own error goes before the one Print returns. The picture is wiped first, so the
  // message does not lie over a partly drawn symbol.
  if (!visual->ErrorsInfo.isEmpty() || !error.isEmpty()) {
    const QString message = !visual->ErrorsInfo.isEmpty() ? visual->ErrorsInfo : error;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(0xC5, 0x2A, 0x1B));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(image.rect()), message, option);
    return message;
  }
  return {};
}

TBarcodePreview::TBarcodePreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pboxBarcodePreview"));
  setMinimumSize(260, 160);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TBarcodePreview::Draw(const TLabelElement& settings, const QString& text) {
  error_ = RenderBarcodePreview(settings, text, size(), image_);
  update();
}

// A null image makes paintEvent leave the plain white background.
void TBarcodePreview::Clear() {
  image_ = QImage();
  error_.clear();
  update();
}

void TBarcodePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (!image_.isNull()) painter.drawImage(QPointF(0, 0), image_);
}

void TBarcodePreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The callback is optional, and calling an empty std::function would throw.
  if (OnResized) OnResized();
}

}  // namespace kp

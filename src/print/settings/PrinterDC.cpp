#include "print/settings/PrinterDC.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace kp {

TPrinterDC::TPrinterDC() : fPrinter(std::make_unique<QPrinter>(QPrinter::PrinterResolution)) {}

TPrinterDC::~TPrinterDC() = default;

QString TPrinterDC::Create(const QString& printerName, const TDevMode* devMode,
                           std::unique_ptr<TPrinterDC>& dc) {
  dc.reset();
  if (printerName.trimmed().isEmpty() || QPrinterInfo::printerInfo(printerName).isNull())
    return QStringLiteral("The printer name is invalid.");
  std::unique_ptr<TPrinterDC> made(new TPrinterDC());
  QPrinter& printer = *made->fPrinter;
  printer.setPrinterName(printerName);
  if (printer.printerName() != printerName) return QStringLiteral("The printer name is invalid.");
  int dpi = kDefaultDpi;
  if (devMode) {
    if (devMode->dmPrintQuality > 0) dpi = devMode->dmPrintQuality;
    made->fDpiY = devMode->dmYResolution > 0 ? devMode->dmYResolution : dpi;
    if (devMode->dmPaperWidth > 0 && devMode->dmPaperLength > 0)
      printer.setPageSize(
          QPageSize(QSizeF(devMode->dmPaperWidth / 10.0, devMode->dmPaperLength / 10.0),
                    QPageSize::Millimeter));
    printer.setPageOrientation(devMode->dmOrientation == DMORIENT_LANDSCAPE
                                   ? QPageLayout::Landscape
                                   : QPageLayout::Portrait);
    if (devMode->dmDuplex == DMDUP_VERTICAL)
      printer.setDuplex(QPrinter::DuplexLongSide);
    else if (devMode->dmDuplex == DMDUP_HORIZONTAL)
      printer.setDuplex(QPrinter::DuplexShortSide);
    else if (devMode->dmDuplex == DMDUP_SIMPLEX)
      printer.setDuplex(QPrinter::DuplexNone);
    if (devMode->dmColor > 0)
      printer.setColorMode(devMode->dmColor == DMCOLOR_COLOR ? QPrinter::Color
                                                             : QPrinter::GrayScale);
  }
  printer.setResolution(dpi);
  if (made->fDpiY <= 0) made->fDpiY = dpi;
  // The printable area is what the queue can reach on the paper, not a margin of our own.
  QPageLayout layout = printer.pageLayout();
  layout.setMargins(layout.minimumMargins());
  printer.setPageLayout(layout);
  dc = std::move(made);
  return {};
}

TDeviceCaps TPrinterDC::GetDeviceCaps() const {
  const QPrinter& printer = *fPrinter;
  const int dpi = printer.resolution();
  // QPrinter has one resolution; vertical values follow the vertical one.
  const double scaleY = dpi > 0 ? static_cast<double>(fDpiY) / dpi : 1;
  const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  TDeviceCaps caps;
  caps.LogPixelsX = dpi;
  caps.LogPixelsY = fDpiY;
  caps.HorzRes = static_cast<float>(page.width());
  caps.VertRes = static_cast<float>(page.height() * scaleY);
  caps.PhysicalWidth = static_cast<float>(paper.width());
  caps.PhysicalHeight = static_cast<float>(paper.height() * scaleY);
  caps.PhysicalOffsetX = static_cast<float>(page.left() - paper.left());
  caps.PhysicalOffsetY = static_cast<float>((page.top() - paper.top()) * scaleY);
  return caps;
}

}  // namespace kp

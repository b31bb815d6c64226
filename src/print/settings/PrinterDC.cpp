#include "print/settings/PrinterDC.h"

#include <cups/cups.h>

#include <QMarginsF>
#include <QPageSize>
#include <QRect>

#include <cmath>

namespace kp {

namespace {

struct TDestDeleter {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct TDestInfoFree {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

constexpr double kPointsPerHundredthMm = 72 / 2540.0;

// CUPS gives margins in hundredths of a millimetre, rounded from the points of a PPD: a margin
// within that rounding of a whole point is that point.
double MarginPoints(int hundredthsMm) {
  const double points = hundredthsMm * kPointsPerHundredthMm;
  const double whole = std::round(points);
  return std::abs(points - whole) <= kPointsPerHundredthMm ? whole : points;
}

// The margins in points that the queue reports for paper of the size (the paper it lists at or
// near that size); none when it reports none.
QMarginsF QueueMargins(cups_dest_t* dest, cups_dinfo_t* info, const QPageSize& paper) {
  const QSizeF mm = paper.size(QPageSize::Millimeter);
  cups_size_t size{};
  if (!cupsGetDestMediaBySize(
          CUPS_HTTP_DEFAULT, dest, info, static_cast<int>(std::lround(mm.width() * 100)),
          static_cast<int>(std::lround(mm.height() * 100)), CUPS_MEDIA_FLAGS_DEFAULT, &size))
    return {};
  return QMarginsF(MarginPoints(size.left), MarginPoints(size.top), MarginPoints(size.right),
                   MarginPoints(size.bottom));
}

}  // namespace

QString TPrinterDC::Create(const QString& printerName, const TDevMode* devMode,
                           std::unique_ptr<TPrinterDC>& dc) {
  dc.reset();
  const QString invalid = QStringLiteral("The printer name is invalid.");
  if (printerName.trimmed().isEmpty()) return invalid;
  // An instance ("name/instance") prints on its queue's paper.
  const QByteArray name = printerName.section(u'/', 0, 0).toUtf8();
  const QByteArray instance = printerName.section(u'/', 1).toUtf8();
  const std::unique_ptr<cups_dest_t, TDestDeleter> dest(cupsGetNamedDest(
      CUPS_HTTP_DEFAULT, name.constData(), instance.isEmpty() ? nullptr : instance.constData()));
  if (!dest) return invalid;

  std::unique_ptr<TPrinterDC> made(new TPrinterDC());
  QPageSize paper(QPageSize::A4);
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  int dpiY = 0;
  if (devMode) {
    if (devMode->dmPrintQuality > 0) made->fDpi = devMode->dmPrintQuality;
    dpiY = devMode->dmYResolution;
    if (devMode->dmPaperWidth > 0 && devMode->dmPaperLength > 0)
      paper = QPageSize(QSizeF(devMode->dmPaperWidth / 10.0, devMode->dmPaperLength / 10.0),
                        QPageSize::Millimeter);
    if (devMode->dmOrientation == DMORIENT_LANDSCAPE) orientation = QPageLayout::Landscape;
  }
  made->fDpiY = dpiY > 0 ? dpiY : made->fDpi;
  // The printable area is what the queue can reach on the paper, not a margin of our own. The
  // margins keep the sides they have on the paper as it is fed, also on a turned page: the
  // layouts of saved print settings were measured so.
  const std::unique_ptr<cups_dinfo_t, TDestInfoFree> info(
      cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
  const QMarginsF margins = info ? QueueMargins(dest.get(), info.get(), paper) : QMarginsF();
  made->fLayout = QPageLayout(paper, orientation, margins, QPageLayout::Point, margins);
  dc = std::move(made);
  return {};
}

TDeviceCaps TPrinterDC::GetDeviceCaps() const {
  // The drawing has one resolution; vertical values follow the vertical one.
  const double scaleY = fDpi > 0 ? static_cast<double>(fDpiY) / fDpi : 1;
  // The paper in pixels from its size as defined: QPageLayout's own pixel rectangles start from
  // whole points, which would make a label of exactly the paper's size a pixel too large for it.
  const QSizeF definedMm = fLayout.pageSize().size(QPageSize::Millimeter);
  const QSizeF paperMm =
      fLayout.orientation() == QPageLayout::Landscape ? definedMm.transposed() : definedMm;
  const auto pixels = [this](double length, double perInch) {
    return static_cast<double>(std::lround(length / perInch * fDpi));
  };
  const double paperWidth = pixels(paperMm.width(), 25.4);
  const double paperHeight = pixels(paperMm.height(), 25.4);
  const QMarginsF margins = fLayout.margins(QPageLayout::Point);
  const double left = pixels(margins.left(), 72);
  const double top = pixels(margins.top(), 72);
  TDeviceCaps caps;
  caps.LogPixelsX = fDpi;
  caps.LogPixelsY = fDpiY;
  caps.HorzRes = static_cast<float>(paperWidth - left - pixels(margins.right(), 72));
  caps.VertRes =
      static_cast<float>((paperHeight - top - pixels(margins.bottom(), 72)) * scaleY);
  caps.PhysicalWidth = static_cast<float>(paperWidth);
  caps.PhysicalHeight = static_cast<float>(paperHeight * scaleY);
  caps.PhysicalOffsetX = static_cast<float>(left);
  caps.PhysicalOffsetY = static_cast<float>(top * scaleY);
  return caps;
}

}  // namespace kp

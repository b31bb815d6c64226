/*
 * Streams RTF into one QTextDocument and draws it on request. StreamIn fills the document through
 * a TRtfReader, and TxDraw then lays it out and paints it, asking the host afresh for wrapping,
 * background and text colour at each draw. Lengths follow lengthDpi in the reading, while fonts
 * follow fontDpi through the one-pixel layout image.
 */
#include "platform/rtf/RtfTextServices.h"

#include "platform/rtf/RtfReader.h"
#include "platform/rtf/TextHostImpl.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>

namespace kp {

TRtfTextServices::TRtfTextServices(TTextHostImpl& host, TRtfResolution resolution)
    : fHost(host),
      fResolution(resolution),
      fLayoutDevice(1, 1, QImage::Format_ARGB32),
      fDocument(std::make_unique<QTextDocument>()) {
  // An inch is 0.0254 m, so 96 dpi becomes 3779.5 and is rounded to 3780 dots per metre.
  const int dotsPerMeter = static_cast<int>(std::lround(fResolution.fontDpi / 0.0254));
  fLayoutDevice.setDotsPerMeterX(dotsPerMeter);
  fLayoutDevice.setDotsPerMeterY(dotsPerMeter);
  // The layout is made when the text is drawn: one made now would follow every change of the
  // reading.
  fDocument->setDocumentMargin(0);
  fDocument->setUndoRedoEnabled(false);
}

// Defined here because the unique_ptr needs the complete QTextDocument type to delete it.
TRtfTextServices::~TRtfTextServices() = default;

QString TRtfTextServices::StreamIn(const QString& rtf) {
  return TRtfReader(fHost, fResolution.lengthDpi).Read(rtf, *fDocument);
}

QString TRtfTextServices::TxDraw(QPainter& painter, const QRect& bounds) {
  if (!painter.isActive()) return QStringLiteral("The painter is not active.");
  QTextOption option = fDocument->defaultTextOption();
  option.setWrapMode((fHost.TxGetPropertyBits(kTxtBitWordWrap) & kTxtBitWordWrap) != 0
                         ? QTextOption::WrapAtWordBoundaryOrAnywhere
                         : QTextOption::NoWrap);
  fDocument->setDefaultTextOption(option);
  // The layout keeps this pointer, so the image has to outlive the document; the member order sees
  // to that, as fDocument is destroyed first.
  fDocument->documentLayout()->setPaintDevice(&fLayoutDevice);
  fDocument->setTextWidth(bounds.width());

  painter.save();
  painter.setClipRect(bounds, Qt::IntersectClip);
  if (fHost.TxGetBackStyle() == txtBackOpaque) painter.fillRect(bounds, fHost.TxGetWindowColor());
  painter.translate(bounds.topLeft());
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = QRectF(0, 0, bounds.width(), bounds.height());
  // Only text without a colour of its own takes this one.
  context.palette.setColor(QPalette::Text, fHost.TxGetCharFormat().color);
  fDocument->documentLayout()->draw(&painter, context);
  painter.restore();
  return QString();
}

}  // namespace kp

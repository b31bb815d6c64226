// The RTF text services of a windowless host: a text streamed into a document, laid out and
// drawn into a rectangle as the host answers (defaults, word wrap, back style).
#pragma once

#include "platform/rtf/RtfFormats.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class QTextDocument;

namespace kp {

class TTextHostImpl;

class TRtfTextServices {
 public:
  // Both resolutions must be given (above 0); the host must outlive the services.
  TRtfTextServices(TTextHostImpl& host, TRtfResolution resolution);
  ~TRtfTextServices();
  TRtfTextServices(const TRtfTextServices&) = delete;
  TRtfTextServices& operator=(const TRtfTextServices&) = delete;

  // Replaces the text. Empty on success, else why the text cannot be read.
  QString StreamIn(const QString& rtf);
  // Lays the text out within the bounds' width (or unwrapped, as the host says) and draws it
  // from their top-left corner, clipped to them.
  QString TxDraw(QPainter& painter, const QRect& bounds);

  QTextDocument& Document() { return *fDocument; }
  const TRtfResolution& Resolution() const { return fResolution; }

 private:
  TTextHostImpl& fHost;
  TRtfResolution fResolution;
  QImage fLayoutDevice;  // gives the layout its font resolution
  std::unique_ptr<QTextDocument> fDocument;
};

}  // namespace kp

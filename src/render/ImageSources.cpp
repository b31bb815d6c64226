/*
 * Reads picture bytes or SVG text from files, the clipboard and addresses, and reports failure as
 * returned text that is empty on success. LoadImageOrSVG calls LoadGPImage, which calls
 * LoadImageSourceToStream; that one picks the reader by source kind and file name, while the outer
 * two decode the bytes or join the markup lines. Non-empty lines are the sign between them that
 * the source was SVG. Proxy and user agent are looked up in the application settings at the time
 * of each read.
 */
#include "render/ImageSources.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/Exceptions.h"
#include "foundation/HttpClient.h"
#include "foundation/Images.h"
#include "foundation/LogSaver.h"
#include "foundation/TextUtils.h"
#include "foundation/UserInteraction.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "render/GraphicsHelpers.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QStringDecoder>

#include <poppler-qt6.h>

#include <memory>

namespace kp {

namespace {

constexpr int kSvgTimeoutMs = 20000;

// Text by its byte-order mark, else UTF-8.
QString DecodeText(const QByteArray& bytes) {
  // Gives no value when the data does not start with a known mark, and UTF-8 is then used.
  const std::optional<QStringConverter::Encoding> encoding =
      QStringConverter::encodingForData(bytes);
  QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
  return WithoutByteOrderMark(decoder(bytes));
}

}  // namespace

// The pointer leads into the application settings, so callers must not delete it or keep it beyond
// the settings' life.
const TProxyParams* MainProxyParams() {
  const TAppSettings* settings = AppSettings();
  return settings && settings->ProxyParams.UseProxy ? &settings->ProxyParams : nullptr;
}

// Without settings, a default-constructed TNetParams supplies the value.
QString MainUserAgent() {
  const TAppSettings* settings = AppSettings();
  return settings ? settings->NetParams.UserAgent : TNetParams().UserAgent;
}

QString LoadSVGTextFromLocation(const QString& location, const TProxyParams* proxy, bool retry,
                                QString& svg) {
  // Emptied first, so an early error return never leaves the caller with old markup.
  svg.clear();
  try {
    if (IsURL(location)) {
      QByteArray body;
      const QString error = DownloadToStream(body, location.trimmed(), proxy, kSvgTimeoutMs,
                                             kSvgTimeoutMs, retry, MainUserAgent());
      if (!error.isEmpty()) return error;
      // A downloaded body is taken as UTF-8, whereas a file is decoded by its byte-order mark.
      svg = QString::fromUtf8(body);
      return QString();
    }
    if (!IsAbsoluteFilePath(location))
      return QStringLiteral("Incorrect SVG link or path: \"") + location + QStringLiteral("\".");
    QFile file(location);
    if (!file.open(QIODevice::ReadOnly)) return file.errorString();
    svg = DecodeText(file.readAll());
    return QString();
  } catch (...) {
    svg.clear();
    return CurrentExceptionMessage();
  }
}

QString LoadImageFileOrURL(QByteArray& target, const QString& location) {
  return LoadImageFileOrURL(target, location, MainProxyParams(), MainUserAgent());
}

QByteArray PdfFirstPageToPNG(const QString& fileName) {
  try {
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(fileName);
    // A document that needs a password counts as locked and gives no picture, like one that fails
    // to load or has no pages.
    if (!document || document->isLocked() || document->numPages() < 1) return QByteArray();
    const std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page) return QByteArray();
    const QSizeF points = page->pageSizeF();
    // At 72 dots per inch a point is one pixel: an A4 page of about 595.3 × 841.9 points becomes
    // 595 × 842 pixels.
    QImage drawn = page->renderToImage(72, 72, 0, 0, ClampedRound(points.width()),
                                       ClampedRound(points.height()));
    if (drawn.isNull()) return QByteArray();
    // This format has no alpha channel, so transparent parts of the page end up on the white fill.
    QImage image(drawn.size(), QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawImage(0, 0, drawn);
    // Ends painting before the image is saved, while no painter is active on it.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return QByteArray();
    return png;
  } catch (...) {
    AddToLog(QStringLiteral("PdfFirstPageToPNG error. ") + CurrentExceptionMessage(), lmtError);
    return QByteArray();
  }
}

QString LoadImageSourceToStream(QByteArray& target, QStringList* lines, const QString& source,
                                TImageSourceKind kind) {
  target.clear();
  try {
    const QString location = MakeAbsolutePath(source);
    switch (kind) {
      case iskFile: {
        const QString suffix = QFileInfo(location).suffix();
        if (suffix.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
          QFile file(location);
          if (!file.open(QIODevice::ReadOnly)) return file.errorString();
          // The target stays empty for SVG. Splitting even an empty text gives one line, so the
          // list still marks the source as markup.
          if (lines) *lines = DecodeText(file.readAll()).split(u'\n');
          return QString();
        }
        if (suffix == QLatin1String("pdf")) {
          target = PdfFirstPageToPNG(location);
          return QString();
        }
        QFile file(location);
        if (!file.open(QIODevice::ReadOnly)) return file.errorString();
        target = file.readAll();
        if (lines) lines->clear();
        return QString();
      }
      case iskClipboard: {
        const QImage image = UserInteraction().GetClipboardImage();
        // A clipboard without an image is no error; the target simply stays empty.
        if (image.isNull()) return QString();
        QBuffer buffer(&target);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QString();
      }
      case iskLink: {
        if (IsSVGFileName(location)) {
          QString svg;
          // The markup goes through a local string, so the caller's lines are left alone when the
          // read fails.
          const QString error = LoadSVGTextFromLocation(location, MainProxyParams(), true, svg);
          if (!error.isEmpty()) return error;
          if (lines) *lines = svg.split(u'\n');
          return QString();
        }
        const QString error = LoadImageFileOrURL(target, location);
        if (error.isEmpty() && lines) lines->clear();
        return error;
      }
    }
    return QString();
  } catch (...) {
    target.clear();
    return CurrentExceptionMessage();
  }
}

QString LoadGPImage(const QString& source, TImageSourceKind kind, QImage& image,
                    QStringList& svgLines) {
  image = QImage();
  svgLines.clear();
  QByteArray data;
  const QString error = LoadImageSourceToStream(data, &svgLines, source, kind);
  if (!error.isEmpty()) return error;
  // For markup the image stays null and the empty data is not sent to the decoder.
  if (!svgLines.isEmpty()) return QString();
  try {
    image = LoadGPImageFromStream(data);
  } catch (...) {
    return CurrentExceptionMessage();
  }
  return QString();
}

// Joining with the same newline that split the text restores it before trimming. After an error
// the markup is empty, and for a raster source it is empty too, so the caller can tell the two
// kinds apart.
QString LoadImageOrSVG(const QString& source, TImageSourceKind kind, QImage& image, QString& svg) {
  QStringList lines;
  const QString error = LoadGPImage(source, kind, image, lines);
  svg = error.isEmpty() ? lines.join(u'\n').trimmed() : QString();
  return error;
}

}  // namespace kp

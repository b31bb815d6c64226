// Pictures read from where labels name them: a file (an SVG as its text, a PDF as its first
// page), the clipboard, or a link (an address or a path), with the main configuration's proxy
// and user agent.
#pragma once

#include "foundation/ProxyParams.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace kp {

enum TImageSourceKind : std::uint8_t { iskFile = 0, iskClipboard = 1, iskLink = 2 };

// The main configuration's proxy (none without a configuration or with the proxy off) and the
// user agent of its network settings.
const TProxyParams* MainProxyParams();
QString MainUserAgent();

// The SVG markup of a file (absolute path) or address. A failed download is tried once more
// with `retry`, but only an upgrade from http to https: an https address is never fetched
// again in the clear. Error text; "Incorrect SVG link or path: "..."." for anything else.
QString LoadSVGTextFromLocation(const QString& location, const TProxyParams* proxy, bool retry,
                                QString& svg);
// LoadImageFileOrURL with the main configuration's proxy and user agent.
QString LoadImageFileOrURL(QByteArray& target, const QString& location);

// The first page of a PDF file drawn on white, one pixel per point, as PNG data; empty when
// the file has no page or cannot be read.
QByteArray PdfFirstPageToPNG(const QString& fileName);

// The source read into the target (emptied) or, for SVG, into the lines (when given; the
// target is then empty). Relative paths are taken from the program folder. Error text.
QString LoadImageSourceToStream(QByteArray& target, QStringList* lines, const QString& source,
                                TImageSourceKind kind);
// The picture of the source; for SVG a null image and the markup in the lines. Error text.
QString LoadGPImage(const QString& source, TImageSourceKind kind, QImage& image,
                    QStringList& svgLines);
// The picture, or for SVG its markup, trimmed. Error text.
QString LoadImageOrSVG(const QString& source, TImageSourceKind kind, QImage& image, QString& svg);

}  // namespace kp

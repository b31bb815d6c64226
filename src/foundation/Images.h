// Pictures as label drawing uses them: image data read and normalised, WebP converted, SVG
// recognised, its colours listed and replaced, SVG drawn into an image, sizes fitted, and a
// picture saved to a file.
#pragma once

#include "foundation/Conversions.h"
#include "foundation/ProxyParams.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>

class QPaintDevice;

namespace kp {

// True for a location whose lower-cased text holds ".svg" anywhere (a folder name counts).
bool IsSVGFileName(const QString& location);
// True for a text that starts with "<svg ", or with "<?xml " or "<!DOCTYPE " and holds
// "<svg " after its first character; case-sensitive.
bool IsSVGText(const QString& text);

// The picture in the data; WebP data is converted to PNG first. Raises TException for data
// no image reader takes, and the two texts of WebPToPNGStream.
QImage LoadGPImageFromStream(const QByteArray& data);
// WebP data as PNG. Raises "Failed to decode WebP stream" or "Failed to encode PNG stream".
QByteArray WebPToPNGStream(const QByteArray& webp);
// The source data as the program keeps pictures: WebP, PNG, JPEG and BMP unchanged, any other
// readable format as PNG. Error text, "Unsupported image format. Exception=..." for data
// that is no picture; the target is emptied first.
QString ImageStreamToFormat(QByteArray& target, const QByteArray& source);
// The file, or the URL downloaded (20000 ms time-outs, one retry that may only upgrade http to
// https), normalised by ImageStreamToFormat into the target. Error text.
QString LoadImageFileOrURL(QByteArray& target, const QString& location, const TProxyParams* proxy,
                           const QString& userAgent);

// The colours the SVG's shapes are painted with, each once, in the order first met: fill
// (black when a shape has none, as SVG paints it) and stroke, from the style attribute or the
// presentation attributes, inherited from the enclosing groups. "none" and invalid values
// are left out. An empty list for text that does not parse.
QList<TColor> GetSVGColors(const QString& svg);
// Replaces every use of the old colour in fills, strokes, gradient stops and the colour
// property (attributes and style declarations) by the new one; with black as the old colour,
// shapes that are painted black by default get the new fill. Mode 0 is the only mode. Leaves
// the text unchanged when it does not parse.
void RecolorSVG(QString& svg, int mode, TColor oldColor, TColor newColor);

// The SVG drawn into a transparent image of the size (fitted to the picture's own aspect
// ratio when it declares a width and height above 1); clNone keeps the colours, another colour
// paints every visible pixel in it. A null image on failure, with the error line
// "GetImageFromSVG. Error=...". fittedSize, when given, receives the size drawn.
QImage GetImageFromSVG(const QString& svg, const QSizeF& size, TColor color = clNone,
                       QSizeF* fittedSize = nullptr);

// The size scaled to the largest size that fits the box with the same aspect ratio; a size
// whose width or height is 0 or less comes back unchanged.
QSizeF FitSizeKeepingAspect(const QSizeF& size, const QSizeF& box);

// Draws the image fitted into the box (its aspect kept, sizes truncated) at the device's top
// left: cleared with clearColor, filled with fillColor unless that is clNone. fittedSize,
// when given, receives the fitted size; measureOnly then stops before drawing. True when drawn.
bool DrawGPImageFitted(const QImage& image, QPaintDevice* device, TColor fillColor,
                       bool measureOnly, QSizeF* fittedSize, TColor clearColor, int boxHeight,
                       int boxWidth);

// The file extension of an image format name ("jpeg" gives "jpg"); empty for other names.
QString GetImageExtensions(const QString& formatName);

struct TSaveImageStruct {
  QString Path;  // a folder with its trailing separator, a whole file name, or empty
  QImage Image;
  // Asked for the file when Path is empty: filter, default extension and suggested name in,
  // the chosen file out (empty: cancelled).
  std::function<QString(const QString& filter, const QString& defaultExtension,
                        const QString& suggestedName)>
      SavePictureDialog;
  QString FileName;
  QString ImageFormat;  // "png", "jpeg", ...; empty: the image's own or PNG
  QByteArray* StreamToSave = nullptr;
};

// "" when saved, "noimage" without an image, "usercancel" when the dialog was cancelled (or
// there is none to ask), else the writer's error text.
QString SaveImageToFile(TSaveImageStruct& request);

}  // namespace kp

/*
 * Loads, converts, recolours, renders and saves pictures: raster data through QImageReader and
 * QImageWriter, SVG as text and through QSvgRenderer. LoadImageFileOrURL fetches bytes and passes
 * them to ImageStreamToFormat, which keeps them or re-encodes them as PNG; LoadGPImageFromStream
 * turns such bytes into a QImage. GetSVGColors and RecolorSVG both read colours through
 * ParsePaint, so a colour listed by one is recognised by the other. The two stream decoders throw
 * on failure; loading and saving return an error text, while SVG work and drawing log the
 * exception.
 */
#include "foundation/Images.h"

#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/HttpClient.h"
#include "foundation/LogSaver.h"
#include "foundation/TextUtils.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kp {

namespace {

constexpr int kDownloadTimeoutMs = 20000;

bool IsWebPData(const QByteArray& data) {
  // WebP is a RIFF container: bytes 0 to 3 read RIFF, 4 to 7 hold a length that is not checked
  // here, and 8 to 11 read WEBP.
  return data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP";
}

// TColor keeps red in the lowest byte, then green, then blue, so 0x0000FF is the red that SVG
// writes as #ff0000. Bits above the lowest 24 are ignored.
QColor ToQColor(TColor color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

TColor ToTColor(const QColor& color) {
  return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8) |
         (static_cast<TColor>(color.blue()) << 16);
}

QString HexColor(TColor color) { return ToQColor(color).name(QColor::HexRgb); }

// "rgb(r, g, b)" with numbers or percentages.
std::optional<QColor> ParseRgbFunction(const QString& value) {
  // Matches lower-case text only; ParsePaint lowers it before the call. Groups 1, 3 and 5 hold the
  // numbers, and 2, 4 and 6 the percent sign or nothing.
  static const QRegularExpression rgb(QStringLiteral(
      "^rgb\\(\\s*([\\d.]+)(%?)\\s*,\\s*([\\d.]+)(%?)\\s*,\\s*([\\d.]+)(%?)\\s*\\)$"));
  const QRegularExpressionMatch match = rgb.match(value);
  if (!match.hasMatch()) return std::nullopt;
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    const double number = match.captured(1 + 2 * i).toDouble();
    // Each number carries its own sign, so the two forms may be mixed: 20% becomes 51, a plain 20
    // stays 20.
    const bool percent = !match.captured(2 + 2 * i).isEmpty();
    // Clamped before rounding: a huge number has no integer form.
    parts[i] =
        static_cast<int>(std::lround(std::clamp(percent ? number * 2.55 : number, 0.0, 255.0)));
  }
  return QColor(parts[0], parts[1], parts[2]);
}

// A paint value as a colour; none for "none", references, "currentColor" and invalid texts.
std::optional<TColor> ParsePaint(const QString& text) {
  const QString value = text.trimmed();
  if (value.isEmpty() || value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
    return std::nullopt;
  // Tried first because QColor::fromString reads names and # forms but not rgb().
  if (const std::optional<QColor> rgb = ParseRgbFunction(value.toLower())) return ToTColor(*rgb);
  const QColor color = QColor::fromString(value);
  if (!color.isValid()) return std::nullopt;
  const TColor result = ToTColor(color);
  // A colour equal to clNone could not be told from "no colour" by the code that receives it.
  if (result == clNone) return std::nullopt;
  return result;
}

// The value of one property in a style attribute; none when the style does not set it.
std::optional<QString> StyleProperty(const QString& style, const QString& name) {
  std::optional<QString> found;
  for (const QString& declaration : style.split(u';')) {
    const qsizetype colon = declaration.indexOf(u':');
    if (colon < 0) continue;
    // The search goes on after a hit, so the last declaration wins as in CSS: "fill:red;
    // fill:blue" gives blue.
    if (declaration.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
      found = declaration.mid(colon + 1).trimmed();
  }
  return found;
}

bool IsPaintedShape(QStringView name) {
  // Groups are left out since they paint nothing themselves; their fill and stroke reach the list
  // through the shapes that inherit them.
  static const QStringList shapes = {
      QStringLiteral("path"),     QStringLiteral("rect"), QStringLiteral("circle"),
      QStringLiteral("ellipse"),  QStringLiteral("line"), QStringLiteral("polyline"),
      QStringLiteral("polygon"),  QStringLiteral("text"), QStringLiteral("tspan"),
      QStringLiteral("textPath"), QStringLiteral("use")};
  return shapes.contains(name.toString());
}

// Containers whose content is not painted where it stands.
bool IsDefinitionContainer(QStringView name) {
  static const QStringList containers = {QStringLiteral("defs"),    QStringLiteral("clipPath"),
                                         QStringLiteral("mask"),    QStringLiteral("marker"),
                                         QStringLiteral("pattern"), QStringLiteral("symbol")};
  return containers.contains(name.toString());
}

// The paint texts in force at one element, not yet parsed. An empty optional means that neither
// the element nor an ancestor set the property, which differs from a set "none": only the former
// makes a fill black.
struct TPaintState {
  std::optional<QString> fill;
  std::optional<QString> stroke;
};

}  // namespace

bool IsSVGFileName(const QString& location) {
  // Searched anywhere, not just at the end, so an address with a query such as "a.svg?v=2" counts.
  return location.toLower().contains(QLatin1String(".svg"));
}

// Judges by the start of the text, so leading blanks give false. After an XML declaration or a
// doctype, the svg tag may follow at any distance, for instance behind a comment.
bool IsSVGText(const QString& text) {
  if (text.isEmpty()) return false;
  if (text.startsWith(QLatin1String("<?xml ")) || text.startsWith(QLatin1String("<!DOCTYPE ")))
    return text.indexOf(QLatin1String("<svg "), 1) >= 0;
  return text.startsWith(QLatin1String("<svg "));
}

QByteArray WebPToPNGStream(const QByteArray& webp) {
  QBuffer input;
  input.setData(webp);
  input.open(QIODevice::ReadOnly);
  QImageReader reader(&input, "webp");
  const QImage image = reader.read();
  if (image.isNull()) throw TException(QStringLiteral("Failed to decode WebP stream"));
  QByteArray png;
  QBuffer output(&png);
  output.open(QIODevice::WriteOnly);
  QImageWriter writer(&output, "png");
  // For PNG, Qt takes the quality as compression effort, not as loss: 100 compresses least.
  writer.setQuality(100);
  if (!writer.write(image)) throw TException(QStringLiteral("Failed to encode PNG stream"));
  return png;
}

QImage LoadGPImageFromStream(const QByteArray& data) {
  // WebP takes the way through PNG, so the reader below gets a format that Qt has built in. A
  // failed decode throws from there.
  const QByteArray bytes = IsWebPData(data) ? WebPToPNGStream(data) : data;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Reads one image, so of an animation only the first frame is used.
  QImage image = reader.read();
  if (image.isNull()) throw TException(reader.errorString());
  return image;
}

QString ImageStreamToFormat(QByteArray& target, const QByteArray& source) {
  target.clear();
  try {
    if (IsWebPData(source)) {
      // WebP is recognised by its header alone and not decoded, so damaged data shows only when
      // the picture is loaded.
      target = source;
      return QString();
    }
    QBuffer buffer;
    buffer.setData(source);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked before read(): once the data is used up, the reader may no longer name a format.
    const QByteArray format = reader.format().toLower();
    // Decoded even when the source bytes are kept, since this is what shows that they form a
    // readable picture.
    const QImage image = reader.read();
    if (image.isNull())
      return QStringLiteral("Unsupported image format. Exception=") + reader.errorString();
    // These three are kept as they came: saving them again in their own format gains nothing.
    if (format == "png" || format == "jpeg" || format == "jpg" || format == "bmp") {
      target = source;
      return QString();
    }
    // Other readable formats, such as GIF, end up as a PNG of their first image.
    QBuffer output(&target);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "png");
    if (!writer.write(image)) {
      // The writer may have left part of a PNG behind; on an error the target has to be empty.
      target.clear();
      return writer.errorString();
    }
    return QString();
  } catch (...) {
    target.clear();
    return CurrentExceptionMessage();
  }
}

QString LoadImageFileOrURL(QByteArray& target, const QString& location, const TProxyParams* proxy,
                           const QString& userAgent) {
  target.clear();
  try {
    QByteArray loaded;
    if (IsURL(location)) {
      // Loaded into a local, so a failed download leaves the target empty. Retry is on, so a
      // failed plain http address is tried over https too.
      const QString error = DownloadToStream(loaded, location.trimmed(), proxy, kDownloadTimeoutMs,
                                             kDownloadTimeoutMs, true, userAgent);
      if (!error.isEmpty()) return error;
    } else {
      QFile file(location);
      if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open file \"%1\". %2").arg(location, file.errorString());
      // An empty file is not caught here; ImageStreamToFormat finds no image in it and returns the
      // error.
      loaded = file.readAll();
    }
    return ImageStreamToFormat(target, loaded);
  } catch (...) {
    target.clear();
    return CurrentExceptionMessage();
  }
}

// Lists the fill and stroke colours of painted shapes, without duplicates, in order of first
// appearance. For a red group holding a plain path and a path with fill "none" and stroke "#00f",
// the result is red, then blue.
QList<TColor> GetSVGColors(const QString& svg) {
  QList<TColor> colors;
  const auto add = [&colors](const std::optional<QString>& value) {
    if (!value) return;
    const std::optional<TColor> color = ParsePaint(*value);
    if (color && !colors.contains(*color)) colors.append(*color);
  };
  QXmlStreamReader xml(svg);
  // One entry per open element on top of a base entry that is not popped, so back() is valid
  // throughout.
  std::vector<TPaintState> inherited{TPaintState{}};
  // A depth and not a flag, because definition containers can be nested: a mask closing inside
  // defs must not end the defs.
  int definitionDepth = 0;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      if (IsDefinitionContainer(xml.name()) && definitionDepth > 0) --definitionDepth;
      if (inherited.size() > 1) inherited.pop_back();
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes attributes = xml.attributes();
    // Starting from the parent's state is what makes the paints inherit.
    TPaintState state = inherited.back();
    const QString style = attributes.value(QLatin1String("style")).toString();
    if (attributes.hasAttribute(QLatin1String("fill")))
      state.fill = attributes.value(QLatin1String("fill")).toString();
    if (attributes.hasAttribute(QLatin1String("stroke")))
      state.stroke = attributes.value(QLatin1String("stroke")).toString();
    // Read after the attributes because a style declaration overrides the attribute of the same
    // name.
    if (const std::optional<QString> fill = StyleProperty(style, QStringLiteral("fill")))
      state.fill = fill;
    if (const std::optional<QString> stroke = StyleProperty(style, QStringLiteral("stroke")))
      state.stroke = stroke;
    // Pushed before the element can be skipped below, since its end tag pops an entry in any case.
    inherited.push_back(state);
    if (IsDefinitionContainer(xml.name())) ++definitionDepth;
    if (definitionDepth > 0 || !IsPaintedShape(xml.name())) continue;
    // SVG paints a shape black when no fill is set, but draws no outline when no stroke is set, so
    // only the fill gets a substitute.
    add(state.fill ? state.fill : std::optional<QString>(QStringLiteral("#000000")));
    add(state.stroke);
  }
  // Text that is not well-formed gives no colours at all, not those found before the error.
  if (xml.hasError()) colors.clear();
  return colors;
}

// Replaces one colour by editing the text in place, so everything else in the picture keeps its
// exact form. Any mode but 0 leaves it unchanged.
void RecolorSVG(QString& svg, int mode, TColor oldColor, TColor newColor) {
  if (mode != 0) return;
  try {
    // The patterns below know nothing of XML structure, so the whole text is parsed first and left
    // alone if it is not well-formed.
    QXmlStreamReader check(svg);
    while (!check.atEnd()) check.readNext();
    if (check.hasError()) return;

    const QString replacement = HexColor(newColor);
    const auto recolor = [&](const QString& text, const QRegularExpression& pattern, int group) {
      QString result;
      qsizetype last = 0;
      auto matches = pattern.globalMatch(text);
      while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const std::optional<TColor> color = ParsePaint(match.captured(group));
        // Compared as colours, not as texts: for red, "red", "#F00" and "rgb(255,0,0)" all match.
        // On a skip, last stays where it is, so the passed-over text is copied with the next
        // piece.
        if (!color || *color != oldColor) continue;
        result += QStringView(text).mid(last, match.capturedStart(group) - last);
        result += replacement;
        last = match.capturedEnd(group);
      }
      result += QStringView(text).mid(last);
      return result;
    };
    // The look-behind keeps "fill" from matching inside a longer name such as "data-fill".
    static const QRegularExpression attribute(QStringLiteral(
        "(?<![\\w-])(?:fill|stroke|stop-color|color|flood-color)\\s*=\\s*[\"']([^\"']*)[\"']"));
    // The value ends at a semicolon, quote, brace or tag mark, so this covers style attributes as
    // well as rules in a style element.
    static const QRegularExpression declaration(QStringLiteral(
        "(?<![\\w-])(?:fill|stroke|stop-color|color|flood-color)\\s*:\\s*([^;\"'}<>]*)"));
    QString result = recolor(svg, attribute, 1);
    result = recolor(result, declaration, 1);

    // Shapes without any fill are painted black: a fill on the root reaches exactly them.
    if (oldColor == 0) {
      // For a new colour 0x0000FF, a root with just width="9" gets fill="#ff0000" in front of the
      // width. A root with a fill of its own, as attribute or in its style, is left alone.
      static const QRegularExpression root(QStringLiteral("<svg(?=[\\s>/])([^>]*)>"));
      const QRegularExpressionMatch match = root.match(result);
      static const QRegularExpression ownFill(QStringLiteral("(?<![\\w-])fill\\s*[=:]"));
      if (match.hasMatch() && !match.captured(1).contains(ownFill))
        result.insert(match.capturedStart(1), QStringLiteral(" fill=\"") + replacement + u'"');
    }
    // Assigned only at the end, so an exception on the way leaves the caller's text as it was.
    svg = result;
  } catch (...) {
    // The picture keeps its colours.
    AddToLog(QStringLiteral("RecolorSVG. Error=") + CurrentExceptionMessage(), lmtError);
  }
}

QImage GetImageFromSVG(const QString& svg, const QSizeF& size, TColor color, QSizeF* fittedSize) {
  try {
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid()) throw TException(QStringLiteral("Invalid SVG"));
    QSizeF target = size;
    const QSizeF own = renderer.defaultSize();
    // A picture without a usable size of its own is stretched to the requested size instead of
    // fitted.
    if (own.width() > 1 && own.height() > 1) target = FitSizeKeepingAspect(own, size);
    // Reported before rounding, so it can be fractional, and it is set even if a later step fails.
    if (fittedSize) *fittedSize = target;
    int width = 0;
    int height = 0;
    if (!TryFloatToInt(std::round(target.width()), width) ||
        !TryFloatToInt(std::round(target.height()), height))
      throw TException(QStringLiteral("Invalid image size"));
    // A side that rounds to 0 is raised to 1, because a QImage without area is null.
    const QSize pixels(std::max(1, width), std::max(1, height));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw TException(QStringLiteral("Out of memory"));
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    if (color != clNone) {
      // SourceIn keeps the coverage of what was drawn and replaces its colour, so the picture
      // becomes a silhouette in one colour with smooth edges.
      painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
      painter.fillRect(image.rect(), ToQColor(color));
    }
    return image;
  } catch (...) {
    AddToLog(QStringLiteral("GetImageFromSVG. Error=") + CurrentExceptionMessage(), lmtError);
    return QImage();
  }
}

// Shrinks or enlarges until one side meets the box: for a 50 x 50 box, 200 x 100 gives 50 x 25 and
// 100 x 200 gives 25 x 50. A size without area comes back unchanged, which avoids a division by
// zero.
QSizeF FitSizeKeepingAspect(const QSizeF& size, const QSizeF& box) {
  if (size.width() <= 0 || size.height() <= 0) return size;
  if (size.width() / size.height() > box.width() / box.height())
    return QSizeF(box.width(), size.height() * box.width() / size.width());
  return QSizeF(size.width() * box.height() / size.height(), box.height());
}

bool DrawGPImageFitted(const QImage& image, QPaintDevice* device, TColor fillColor,
                       bool measureOnly, QSizeF* fittedSize, TColor clearColor, int boxHeight,
                       int boxWidth) {
  if (image.isNull() || boxWidth <= 0 || boxHeight <= 0) return false;
  try {
    const double w = image.width();
    const double h = image.height();
    int width = boxWidth;
    int height = boxHeight;
    // The wider shape takes the full box width: 200 x 100 in a 64 x 48 box has ratio 2 against
    // 1.33 and becomes 64 x 32. Fractions are cut off.
    if (w / h > static_cast<double>(boxWidth) / boxHeight)
      height = static_cast<int>(h * boxWidth / w);
    else
      width = static_cast<int>(w * boxHeight / h);
    if (fittedSize) {
      *fittedSize = QSizeF(width, height);
      // True is returned only after drawing, so a pure measurement gives false although the size
      // was set.
      if (measureOnly) return false;
    }
    if (device == nullptr) return false;
    QPainter painter(device);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Source replaces what the device held instead of blending with it. The switch back to
    // SourceOver then lets fillColor show through transparent parts of the image.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, device->width(), device->height()), ToQColor(clearColor));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The picture sits in the top left corner and is not centred; the rest keeps clearColor.
    const QRectF target(0, 0, width, height);
    if (fillColor != clNone) painter.fillRect(target, ToQColor(fillColor));
    painter.drawImage(target, image);
    return true;
  } catch (...) {
    AddToLog(QStringLiteral("DrawGPImageFitted. Error=") + CurrentExceptionMessage(), lmtError);
    return false;
  }
}

// The comparison is case-sensitive. An unlisted name gives an empty text, which SaveImageToFile
// takes as a reason to fall back to PNG.
QString GetImageExtensions(const QString& formatName) {
  static const std::pair<const char*, const char*> extensions[] = {
      {"bmp", "bmp"}, {"emf", "emf"}, {"wmf", "wmf"},   {"jpeg", "jpg"},
      {"png", "png"}, {"gif", "gif"}, {"exif", "exif"}, {"icon", "ico"}};
  for (const auto& [format, extension] : extensions)
    if (formatName == QLatin1String(format)) return QLatin1String(extension);
  return QString();
}

// Writes to the stream if one is given, else to Path, else to the file the dialog returns.
// "noimage" and "usercancel" are fixed words for the caller to compare; other failures give the
// writer's error text.
QString SaveImageToFile(TSaveImageStruct& request) {
  if (request.Image.isNull()) return QStringLiteral("noimage");
  QString format = request.ImageFormat.toLower();
  if (format.isEmpty()) format = QStringLiteral("png");
  // Qt must be able to write the format and the table must know its extension; "emf" has an
  // extension, but becomes PNG where Qt has no writer for it.
  if (!QImageWriter::supportedImageFormats().contains(format.toLatin1()) ||
      GetImageExtensions(format).isEmpty())
    format = QStringLiteral("png");
  const QString extension = GetImageExtensions(format);
  if (request.StreamToSave) {
    QBuffer buffer(request.StreamToSave);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1());
    return writer.write(request.Image) ? QString() : writer.errorString();
  }
  QString fileName;
  if (!request.Path.trimmed().isEmpty()) {
    // The parts are joined without a separator, so Path has to end with one.
    fileName = request.Path + request.FileName + u'.' + extension;
  } else {
    if (!request.SavePictureDialog) return QStringLiteral("usercancel");
    QString suggested = request.FileName.left(200);
    // A name such as "a/b" becomes "a-b" and is not taken for a folder and a file.
    suggested.replace(u'/', u'-').replace(u'\\', u'-');
    suggested = SanitizeFileName(suggested, QStringLiteral("-"), true) + u'.' + extension;
    // For "jpeg" the filter reads "(*.jpeg)|*.jpg": the format name is shown, the extension
    // selects the files.
    fileName = request.SavePictureDialog(
        QStringLiteral("(*.") + format + QStringLiteral(")|*.") + extension, extension, suggested);
    if (fileName.isEmpty()) return QStringLiteral("usercancel");
    // Hands the chosen full file name back to the caller, whereas on the way in Path is only the
    // part before FileName.
    request.Path = fileName;
  }
  QImageWriter writer(fileName, format.toLatin1());
  return writer.write(request.Image) ? QString() : writer.errorString();
}

}  // namespace kp

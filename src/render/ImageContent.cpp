/*
 * Finds, reads and draws the picture of one label element. Load turns the evaluated text, or the
 * single script field, into field bytes, markup or a location, and leaves the result in the
 * element's DynamicLoadingImage, with SVG source kept in DynamicLoadingImageAsText.
 * LoadFromLocation goes through the shared download cache, where a failed read is stored as an
 * empty entry. Draw prefers the dynamic image to the static SVG and that to the static binary, so
 * Load has to run first for a dynamic picture to show.
 */
#include "render/ImageContent.h"

#include "foundation/Exceptions.h"
#include "foundation/Images.h"
#include "foundation/LogSaver.h"
#include "foundation/TextUtils.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/DownloadedImagesCache.h"
#include "model/data/UnboundTemplateVars.h"
#include "model/settings/FolderMacros.h"
#include "render/GraphicsHelpers.h"
#include "render/ImageSources.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace kp {

namespace {

// The three channels are equal, so the byte order of TColor makes no difference here.
constexpr TColor kPlaceholderSilver = 0xC0C0C0;

// A picture frame crossed out, shown in previews for an element whose picture is missing.
const char kMissingImageSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
    "<path fill=\"#FB8C00\" d=\"M21 5v11.2l-2-2V5H8.8l-2-2H19a2 2 0 0 1 2 2zM2.8 2.1 1.4 3.5 3 "
    "5.1V19a2 2 0 0 0 2 2h13.9l1.6 1.6 1.4-1.4zM5 19V7.1l6.1 6.1-2.6 3.3L6 13.5 3.5 "
    "17h10.1l1.9 2z\"/></svg>";

// The callers pass the location as the label wrote it, not the resolved cache key, so the log
// shows the text a user can find in the label.
QString LoadErrorLine(const QString& error, const QString& location, const QString& labelLocation,
                      qint64 elementId) {
  return QStringLiteral("loadImage::error=") + error + QStringLiteral("::imagePath=\"") + location +
         QStringLiteral("\"::templateLocation=\"") + labelLocation +
         QStringLiteral("\"::elementId=") + QString::number(elementId);
}

}  // namespace

QString TImageContent::ResolveLocation(const QString& location) const {
  QString path = location.trimmed();
  if (IsURL(path)) return path;
  const TVisualLabel* label = element_.VisualLabel();
  const TDataRec* record = label ? label->DynamicData() : nullptr;
  // The import folder is put in front without adding a separator, so it must end with one:
  // "D:/data/" and "pics/a.png" give "D:/data/pics/a.png". Texts of three characters or fewer skip
  // this step.
  if (path.size() > 3 && !IsPathRooted(path) && record && !record->ImportedFileFolderPath.isEmpty())
    path = record->ImportedFileFolderPath + path;
  return MakeAbsolutePath(path);
}

QSizeF TImageContent::TargetSize() const {
  const QRectF rect = element_.FitImageToOuterRect();
  const TVisualLabel* label = element_.VisualLabel();
  if (label == nullptr) return rect.size();
  // A label made from a template label takes the print settings of that template, not its own.
  const TVisualLabel* settingsOwner =
      label->LabelTemplateSource ? label->LabelTemplateSource : label;
  const TPrintTargetSettings& settings = settingsOwner->PrintSettingsForPrint();
  double factor = 1;
  // Image output at 300 dpi over a drawing resolution of 96 gives 3.125, so a rectangle 100 wide
  // asks for 312.5 pixels at image scale 1. A zero on either side keeps the factor at 1 and avoids
  // dividing by zero. The horizontal resolution serves both axes.
  if (settings.SaveAsImages_DPI > 0 && settings.DrawParams.DpiX > 0)
    factor = static_cast<double>(settings.SaveAsImages_DPI) / settings.DrawParams.DpiX;
  const double scale = label->ScaleFactorForImages * factor;
  return QSizeF(rect.width() * scale, rect.height() * scale);
}

void TImageContent::Load() {
  TVisualLabelElement& e = element_;
  QImage& image = e.DynamicLoadingImage;
  const TVisualLabel* label = e.VisualLabel();
  // Returning here keeps a raster picture already held by the element, and a print job reads no
  // field, cache or address through this method.
  if (label && label->IsPrintJob) {
    // A print job draws stored markup again at its own size.
    if (!e.DynamicLoadingImageAsText.isEmpty())
      image = GetImageFromSVG(e.DynamicLoadingImageAsText, TargetSize());
    return;
  }
  // While template variables are still unbound the text cannot name a real picture, so the old one
  // is dropped and nothing is read.
  if (e.ScriptUnboundTemplateVars && !e.ScriptUnboundTemplateVars->Vars.isEmpty()) {
    image = QImage();
    return;
  }
  QString location = e.OutputText.trimmed();
  // With no text but exactly one script field, the field's variable name stands in for the
  // location; the catalogue lookup below turns it back into the field and its value.
  if (location.isEmpty() && e.ScriptFieldList.size() == 1) {
    const TFieldProps* field = e.ScriptFieldList.front();
    // A field outside the label's import fields has no picture to offer, so a leftover one is
    // removed.
    if (label && label->ImportSettingsFields && label->ImportSettingsFields->IndexOf(field) < 0) {
      image = QImage();
      return;
    }
    location = field->TemplateVarName();
  }
  if (!e.Source()->BackgroundImage_LoadDynamicImage()) {
    image = QImage();
    return;
  }

  try {
    // Cleared before reading, so a failure below cannot leave the picture of an earlier record on
    // the element.
    image = QImage();
    if (location.isEmpty()) return;
    const TAllFieldsMain* catalogue = AllFieldsMain();
    if (const TFieldProps* field =
            catalogue ? catalogue->GetFieldByTemplateVarName(location) : nullptr) {
      // The text was a field name, not a place. Once it is cleared, a missing record or an empty
      // value ends with no picture instead of a search for a file called like the field.
      location.clear();
      const TDataRec* record = e.ContentRecord();
      if (const TFieldValue* value = record ? record->GetFieldValue(field) : nullptr) {
        const QString text = value->Value.toString();
        // Binary content wins over text. Text is drawn directly if it is markup, and otherwise
        // becomes the location read below.
        if (!value->Binary().isEmpty()) {
          image = LoadGPImageFromStream(value->Binary());
        } else if (!text.isEmpty() && IsSVGText(text)) {
          image = GetImageFromSVG(text, TargetSize());
          e.DynamicLoadingImageAsText = text;
        } else {
          location = text;
        }
      }
    }
    if (!location.isEmpty()) LoadFromLocation(location);
  } catch (...) {
    // The element draws without its picture, or with the one already made.
    AddToLog(QStringLiteral("LoadDynamicImage error. ") + CurrentExceptionMessage(), lmtError);
  }
}

// Exceptions from decoding a fresh read, or from drawing markup, leave this method and are logged
// by Load; those from a cached entry are handled here.
void TImageContent::LoadFromLocation(const QString& location) {
  TVisualLabelElement& e = element_;
  QImage& image = e.DynamicLoadingImage;
  TDownloadedImagesCache* cache = DownloadedImagesCache();
  // Inline markup gets no key and bypasses the cache, since there is nothing to fetch.
  const bool isMarkup = IsSVGText(location);
  const QString key = isMarkup ? QString() : ResolveLocation(location);
  if (!isMarkup && cache) {
    if (const TDownloadedImagesCache::TEntry entry = cache->FindByURL(key)) {
      try {
        if (!entry->Binary().isEmpty()) {
          image = LoadGPImageFromStream(entry->Binary());
          return;
        }
        // The cache holds SVG as text, not as pixels, because each element draws it at its own
        // TargetSize.
        if (IsSVGFileName(location) && !entry->Text().isEmpty()) {
          image = GetImageFromSVG(entry->Text(), TargetSize());
          e.DynamicLoadingImageAsText = entry->Text();
          return;
        }
        // A file that was missing is read once it exists; a failed address stays failed
        // until its entry expires or the cache is cleared.
        if (!(IsAbsoluteFilePath(location) && QFileInfo::exists(location))) return;
        // The stale entry goes first, so that the read below can store its result under the same
        // key.
        cache->Remove(entry.get());
      } catch (...) {
        // A cached entry that cannot be decoded ends the attempt here; the source is not read a
        // second time.
        AddToLog(QStringLiteral("LoadDynamicImageFromLocation error. ") + CurrentExceptionMessage(),
                 lmtError);
        return;
      }
    }
  }

  if (isMarkup) {
    image = GetImageFromSVG(location, TargetSize());
    e.DynamicLoadingImageAsText = location;
    return;
  }
  const TLabelTemplate* owner = e.LabelTemplate();
  const QString labelLocation = owner ? owner->Location() : QString();
  if (IsSVGFileName(location)) {
    QString svg;
    // Failure comes back as text, and an empty string means success.
    const QString error = LoadSVGTextFromLocation(key, MainProxyParams(), true, svg);
    if (error.isEmpty()) {
      image = GetImageFromSVG(svg, TargetSize());
      e.DynamicLoadingImageAsText = svg;
      if (cache) cache->Add(key, QByteArray(), svg);
    } else {
      AddToLog(LoadErrorLine(error, location, labelLocation, e.Source()->ID()), lmtError);
      // The empty entry remembers the failure. Later elements with the same key then stop at the
      // lookup above instead of waiting for another download to fail.
      if (cache) cache->Add(key, QByteArray(), QString());
    }
    return;
  }
  QByteArray data;
  const QString error = LoadImageFileOrURL(data, key);
  if (error.isEmpty()) {
    // Stored before decoding, so the bytes stay cached even if LoadGPImageFromStream throws on
    // them.
    if (cache) cache->Add(key, data, QString());
    image = LoadGPImageFromStream(data);
  } else {
    AddToLog(LoadErrorLine(error, location, labelLocation, e.Source()->ID()), lmtError);
    if (cache) cache->Add(key, QByteArray(), QString());
  }
}

void TImageContent::Draw(QPainter& graphics, const QPainterPath& path) {
  const TVisualLabelElement& e = element_;
  const TLabelElement& s = *e.Source();
  const TVisualLabel* label = e.VisualLabel();
  const bool editMode = label && label->EditMode;
  const bool hasPicture = s.BackgroundImage_StaticBinary().HasImage() ||
                          !s.BackgroundImage_StaticSVG().isEmpty() ||
                          !e.DynamicLoadingImage.isNull();
  const QRectF outer = e.FitImageToOuterRect();
  const float imageScale = label ? label->ScaleFactorForImages : 1;

  // In edit mode a warning or error on the element brings up the placeholder even when a picture
  // is present.
  if (!hasPicture || (editMode && (!e.WarningsInfo.isEmpty() || !e.ErrorsInfo.isEmpty()))) {
    const bool expectsPicture = s.BackgroundImage_StaticBinary().HasImage() ||
                                !s.BackgroundImage_StaticSVG().isEmpty() ||
                                s.BackgroundImage_LoadDynamicImage();
    if (!expectsPicture) return;
    graphics.fillPath(path, HatchBrush(HatchStyleDiagonalCross, MakeColor(255, kPlaceholderSilver),
                                       MakeColor(255, 0xFFFFFF), graphics));
    if (label && label->IsPreview) {
      const QImage icon = GetImageFromSVG(
          QString::fromLatin1(kMissingImageSvg),
          QSizeF(outer.width() * 0.7 * imageScale, outer.height() * 0.7 * imageScale), clNone);
      if (!icon.isNull()) {
        const QSizeF fitted = FitSizeKeepingAspect(QSizeF(icon.size()), outer.size());
        // Centred across and set against the top edge: an icon fitted to 60 in a frame 100 wide
        // starts 20 from the left.
        const QRectF target(outer.left() + (outer.width() - fitted.width()) / 2, outer.top(),
                            fitted.width(), fitted.height());
        graphics.drawImage(target, icon);
      }
    }
    return;
  }

  QImage picture;
  if (!e.DynamicLoadingImage.isNull()) {
    picture = e.DynamicLoadingImage;
  } else if (!s.BackgroundImage_StaticSVG().isEmpty()) {
    picture =
        GetImageFromSVG(s.BackgroundImage_StaticSVG(),
                        QSizeF(outer.width() * imageScale, outer.height() * imageScale), clNone);
    // Static markup that yields no image draws nothing, not even the placeholder.
    if (picture.isNull()) return;
  } else {
    picture = s.BackgroundImage_StaticBinary().GPImage();
  }
  const double w = picture.width();
  const double h = picture.height();
  // Both sizes are divisors in the proportional fit below.
  if (w <= 0 || h <= 0) return;

  const TBackgroundFillType fill = s.BackgroundImageFillType();
  QRectF target = outer;
  // One picture pixel becomes one painter unit, whatever the size of the frame.
  if (fill == bftRealSize) target.setSize(QSizeF(w, h));
  const TRectF margins = s.BackgroundImageMargins();
  // Margins are percentages, and each step sees the size left by the one before. With width 200
  // and 10 on both sides, the left edge moves 20, the width is then 180, and the right edge moves
  // 18, leaving 162.
  target.setLeft(target.left() + target.width() * margins.Left / 100);
  target.setTop(target.top() + target.height() * margins.Top / 100);
  target.setRight(target.right() - target.width() * margins.Right / 100);
  target.setBottom(target.bottom() - target.height() * margins.Bottom / 100);
  QRectF drawn = target;
  if (fill == bgftFitProportional || fill == bftRealSize) {
    QSizeF freeSize;
    if (fill == bgftFitProportional) {
      // Height is tried first, then width if the result is too wide. A 400 × 200 picture in a 100
      // × 100 target gives 200 × 100, then 100 × 50, with 50 of free height for the alignment.
      QSizeF fitted(w * target.height() / h, target.height());
      if (fitted.width() > target.width()) fitted = QSizeF(target.width(), h * target.width() / w);
      drawn = QRectF(target.topLeft(), fitted);
      freeSize = QSizeF(target.width() - fitted.width(), target.height() - fitted.height());
    } else {
      // Negative when the picture is larger than the frame. A width of 300 in 200 gives -100, so
      // centring moves it 50 to the left and it sticks out equally on both sides.
      freeSize = QSizeF(outer.width() - w, outer.height() - h);
    }
    // Left and top alignment need no shift, because the rectangle already starts at the top left
    // corner.
    if (s.TextAlignment() == taRightJustify) drawn.translate(freeSize.width(), 0);
    if (s.TextAlignment() == taCenter) drawn.translate(freeSize.width() / 2, 0);
    if (s.TextVerticalAlignment() == taAlignBottom) drawn.translate(0, freeSize.height());
    if (s.TextVerticalAlignment() == taVerticalCenter) drawn.translate(0, freeSize.height() / 2);
  }

  if (s.BackgroundImageRotateFlipType() != 0) {
    try {
      picture = RotateFlipImage(picture, s.BackgroundImageRotateFlipType());
      // A null result is raised as an exception so that it shares the logging and early return of
      // a real one.
      if (picture.isNull()) throw TException(QStringLiteral("Out of memory"));
    } catch (...) {
      AddToLog(QStringLiteral("BackgroundImage.RotateFlip error. ") + CurrentExceptionMessage(),
               lmtError);
      return;
    }
  }

  // The picture tiles the outline at its own size; the fitted rectangle and alignment worked out
  // above play no part.
  if (fill == bgftTexture) {
    graphics.fillPath(path, QBrush(picture));
    return;
  }
  try {
    // Each way out of this block restores the painter once, so the reset transform or changed
    // opacity does not reach later drawing.
    graphics.save();
    if (label && label->IsDrawImagesAsGDI) {
      // Straight onto the device, past the transform and the opacity.
      const QPointF canvas = label->BoundsOnCanvas.topLeft();
      // With the transform reset, scale and label position are applied by hand: left 10 at scale 2
      // on a canvas starting at 50 lands on 70.
      const QRectF scaled(drawn.left() * imageScale + canvas.x(),
                          drawn.top() * imageScale + canvas.y(), drawn.width() * imageScale,
                          drawn.height() * imageScale);
      graphics.resetTransform();
      // Whole device pixels; a place past int's range is off any device.
      const QRectF pixelRange(-1e9, -1e9, 2e9, 2e9);
      if (pixelRange.contains(scaled))
        graphics.drawImage(scaled.toRect(), picture.convertToFormat(QImage::Format_ARGB32));
    } else {
      // Multiplied into the painter's own opacity: 0.5 there and 50 percent here give 0.25.
      graphics.setOpacity(graphics.opacity() * s.BackgroundImageOpacity() / 100.0);
      graphics.drawImage(drawn, picture, QRectF(0, 0, picture.width(), picture.height()));
    }
    graphics.restore();
  } catch (...) {
    graphics.restore();
    AddToLog(QStringLiteral("BackgroundImage.DrawImage error. ") + CurrentExceptionMessage(),
             lmtError);
  }
}

}  // namespace kp

// The dynamic picture of an element: image data or SVG markup held in a field, SVG markup as
// the content, or a file or address, read once through the program-wide image cache.
#include "render/VisualLabelElement.h"

#include "foundation/Exceptions.h"
#include "foundation/Images.h"
#include "foundation/LogSaver.h"
#include "foundation/TextUtils.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/DownloadedImagesCache.h"
#include "model/data/UnboundTemplateVars.h"
#include "model/settings/FolderMacros.h"
#include "render/ImageSources.h"
#include "render/VisualLabel.h"
#include "template/LabelElement.h"

#include <QFileInfo>

namespace kp {

namespace {

// Finds the picture of an element and leaves it in DynamicLoadingImage. GetDynamicImage starts
// from the evaluated OutputText, so the text must be evaluated first; it tries that text as a
// field name and passes what remains to LoadDynamicImageFromLocation as markup, file or address.
// That method looks in the shared cache under the resolved location before reading, and records
// failures there too. SVG markup is also kept in DynamicLoadingImageAsText, so that a print job
// can draw it again at another size. Load failures go to the log and leave the element without a
// new picture.
QString LoadErrorLine(const QString& error, const QString& location, const QString& labelLocation,
                      qint64 elementId) {
  return QStringLiteral("loadImage::error=") + error + QStringLiteral("::imagePath=\"") + location +
         QStringLiteral("\"::templateLocation=\"") + labelLocation +
         QStringLiteral("\"::elementId=") + QString::number(elementId);
}

}  // namespace

QString TVisualLabelElement::ResolveImageLocation(const QString& location) const {
  QString path = location.trimmed();
  if (IsURL(path)) return path;
  const TVisualLabel* label = VisualLabel();
  const TDataRec* record = label ? label->DynamicData() : nullptr;
  // The folder is joined without adding a separator, so it has to end with one. It comes from the
  // label's record even for detail rows, which carry the same folder. Texts of three characters or
  // fewer are not joined.
  if (path.size() > 3 && !IsPathRooted(path) && record && !record->ImportedFileFolderPath.isEmpty())
    path = record->ImportedFileFolderPath + path;
  return MakeAbsolutePath(path);
}

QSizeF TVisualLabelElement::GetImageTargetSize() const {
  const QRectF rect = FitImageToOuterRect();
  const TVisualLabel* label = VisualLabel();
  if (label == nullptr) return rect.size();
  // The resolution settings come from the label this one was made from, when there is one; the
  // image scale below is still this label's own.
  const TVisualLabel* settingsOwner =
      label->LabelTemplateSource ? label->LabelTemplateSource : label;
  const TPrintTargetSettings& settings = settingsOwner->PrintSettingsForPrint();
  // Stays 1 unless both resolutions are positive, which also avoids a division by zero. Saving at
  // 600 with a DpiX of 300 gives 2, so a 100 by 50 area with an image scale of 1 asks for 200 by
  // 100.
  double factor = 1;
  if (settings.SaveAsImages_DPI > 0 && settings.DrawParams.DpiX > 0)
    factor = static_cast<double>(settings.SaveAsImages_DPI) / settings.DrawParams.DpiX;
  const double scale = label->ScaleFactorForImages * factor;
  return QSizeF(rect.width() * scale, rect.height() * scale);
}

void TVisualLabelElement::GetDynamicImage() {
  const TVisualLabel* label = VisualLabel();
  if (label && label->IsPrintJob) {
    // A print job draws stored markup again at its own size.
    if (!DynamicLoadingImageAsText.isEmpty())
      DynamicLoadingImage = GetImageFromSVG(DynamicLoadingImageAsText, GetImageTargetSize());
    return;
  }
  // A location built from variables without data would be incomplete, so nothing is looked up.
  if (ScriptUnboundTemplateVars && !ScriptUnboundTemplateVars->Vars.isEmpty()) {
    DynamicLoadingImage = QImage();
    return;
  }
  QString location = OutputText.trimmed();
  // Empty output with exactly one field used by the content falls back to that field's name, which
  // the catalogue lookup below can turn into its value. The field must belong to the label's own
  // import fields if it has such a list.
  if (location.isEmpty() && ScriptFieldList.size() == 1) {
    const TFieldProps* field = ScriptFieldList.front();
    if (label && label->ImportSettingsFields && label->ImportSettingsFields->IndexOf(field) < 0) {
      DynamicLoadingImage = QImage();
      return;
    }
    location = field->TemplateVarName();
  }
  if (!fSource->BackgroundImage_LoadDynamicImage()) {
    DynamicLoadingImage = QImage();
    return;
  }

  try {
    // Cleared before any loading, so an empty location or an exception cannot leave the previous
    // record's picture in place.
    DynamicLoadingImage = QImage();
    if (location.isEmpty()) return;
    const TAllFieldsMain* catalogue = AllFieldsMain();
    if (const TFieldProps* field =
            catalogue ? catalogue->GetFieldByTemplateVarName(location) : nullptr) {
      // The text was a field name, not a path. Without this, a record that lacks the field would
      // have the name itself tried as a file.
      location.clear();
      const TDataRec* record = fSource->RecordDetailsSettings().Enabled()
                                   ? RecordDetailsDynamicData
                                   : (label ? label->DynamicData() : nullptr);
      if (const TFieldValue* value = record ? record->GetFieldValue(field) : nullptr) {
        const QString text = value->Value.toString();
        // Binary data wins over text; text that is SVG markup is drawn directly, and other text
        // becomes the location to load.
        if (!value->Binary().isEmpty()) {
          DynamicLoadingImage = LoadGPImageFromStream(value->Binary());
        } else if (!text.isEmpty() && IsSVGText(text)) {
          DynamicLoadingImage = GetImageFromSVG(text, GetImageTargetSize());
          DynamicLoadingImageAsText = text;
        } else {
          location = text;
        }
      }
    }
    if (!location.isEmpty()) LoadDynamicImageFromLocation(location);
  } catch (...) {
    // The element draws without its picture, or with the one already made.
    AddToLog(QStringLiteral("LoadDynamicImage error. ") + CurrentExceptionMessage(), lmtError);
  }
}

void TVisualLabelElement::LoadDynamicImageFromLocation(const QString& location) {
  TDownloadedImagesCache* cache = DownloadedImagesCache();
  const bool isMarkup = IsSVGText(location);
  // Markup is its own content, so it gets no key and bypasses the cache.
  const QString key = isMarkup ? QString() : ResolveImageLocation(location);
  if (!isMarkup && cache) {
    if (const TDownloadedImagesCache::TEntry entry = cache->FindByURL(key)) {
      try {
        if (!entry->Binary().isEmpty()) {
          DynamicLoadingImage = LoadGPImageFromStream(entry->Binary());
          return;
        }
        if (IsSVGFileName(location) && !entry->Text().isEmpty()) {
          DynamicLoadingImage = GetImageFromSVG(entry->Text(), GetImageTargetSize());
          DynamicLoadingImageAsText = entry->Text();
          return;
        }
        // A file that was missing is read once it exists; a failed address stays failed
        // until its entry expires or the cache is cleared.
        if (!(IsAbsoluteFilePath(location) && QFileInfo::exists(location))) return;
        // Removed so that the read below can store a fresh entry under the same key.
        cache->Remove(entry.get());
      } catch (...) {
        AddToLog(QStringLiteral("LoadDynamicImageFromLocation error. ") + CurrentExceptionMessage(),
                 lmtError);
        // Cached data that cannot be turned into a picture ends the attempt here; the location is
        // not read again.
        return;
      }
    }
  }

  if (isMarkup) {
    DynamicLoadingImage = GetImageFromSVG(location, GetImageTargetSize());
    DynamicLoadingImageAsText = location;
    return;
  }
  const TLabelTemplate* owner = LabelTemplate();
  const QString labelLocation = owner ? owner->Location() : QString();
  if (IsSVGFileName(location)) {
    QString svg;
    const QString error = LoadSVGTextFromLocation(key, MainProxyParams(), true, svg);
    if (error.isEmpty()) {
      DynamicLoadingImage = GetImageFromSVG(svg, GetImageTargetSize());
      DynamicLoadingImageAsText = svg;
      // The markup is cached rather than the drawn image, because each element draws it at its own
      // target size.
      if (cache) cache->Add(key, QByteArray(), svg);
    } else {
      AddToLog(LoadErrorLine(error, location, labelLocation, fSource->ID()), lmtError);
      // An entry with neither bytes nor text marks a failure. Later lookups find it and normally
      // return without another read, so a dead address does not delay every record.
      if (cache) cache->Add(key, QByteArray(), QString());
    }
    return;
  }
  QByteArray data;
  const QString error = LoadImageFileOrURL(data, key);
  if (error.isEmpty()) {
    // Stored before decoding, so if the decoding throws, the bytes stay cached and the next
    // element does not fetch them again. GetDynamicImage catches that exception.
    if (cache) cache->Add(key, data, QString());
    DynamicLoadingImage = LoadGPImageFromStream(data);
  } else {
    AddToLog(LoadErrorLine(error, location, labelLocation, fSource->ID()), lmtError);
    if (cache) cache->Add(key, QByteArray(), QString());
  }
}

}  // namespace kp

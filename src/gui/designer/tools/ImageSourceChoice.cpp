/*
 * Asks step by step where a picture comes from and turns the answers into a source kind and a
 * path. SelectImageSource takes the static or the dynamic branch, which puts its question through
 * Choose and then asks for the file, link, path or field it needs. An empty return text means
 * success; a cancel travels up as kOperationCanceledByUser, an exception as its message.
 */
#include "gui/designer/tools/ImageSourceChoice.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "gui/designer/fieldtree/DataFieldSelect.h"
#include "model/data/FieldProps.h"

#include <memory>

namespace kp {

namespace {

// Captions and patterns alternate, split by "|"; the patterns of one entry are split by ";". A new
// format needs its own pair and a place in the first entry's patterns.
const QString kPictureFilter = QStringLiteral(
    "All (*.gif;*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff;*.ico;*.emf;*.wmf;*.svg;*.pdf)|*.gif;*.jpg;"
    "*.jpeg;*.png;*.bmp;*.tif;*.tiff;*.ico;*.emf;*.wmf;*.svg;*.pdf;*.webp|GIF Image "
    "(*.gif)|*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Portable Network "
    "Graphics (*.png)|*.png|Bitmaps (*.bmp)|*.bmp|TIFF Images (*.tif)|*.tif|TIFF Images "
    "(*.tiff)|*.tiff|Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles "
    "(*.wmf)|*.wmf|SVG (*.svg)|*.svg|WebP (*.webp)|*.webp");

// The designer's field picker; the chosen field's template variable name.
QString PickAnyField(QString& templateVarName) {
  TFieldProps* field = nullptr;
  std::unique_ptr<TFieldProps> custom;
  // The field may point into custom, which therefore has to live until the name has been read. No
  // error and no field counts as a cancel.
  const QString error = TDataFieldSelect::Execute(field, {}, nullptr, nullptr, custom);
  if (!error.isEmpty()) return error;
  if (!field) return kOperationCanceledByUser;
  templateVarName = field->TemplateVarName();
  return {};
}

// One selection question whose first item is preselected; -1 when cancelled.
int Choose(const QString& caption, const QStringList& items) {
  int chosen = 0;
  // An index outside the items counts as a cancel too. Callers switch on the index, so the order
  // of their items must follow their case numbers.
  if (ShowSelectQuestion(caption, QString(), items, chosen) != mrOk || chosen < 0 ||
      chosen >= items.size())
    return -1;
  return chosen;
}

QString SelectStatic(std::uint8_t& sourceKind, QString& path) {
  switch (Choose(LangConst("cMsg344"),
                 {LangConst("cMsg477"), LangConst("cMsg478"), LangConst("cMsg486")})) {
    case 0: {
      QString chosen;
      if (!UserInteraction().SelectFileToOpen(QString(), QString(), kPictureFilter, 0, chosen) ||
          chosen.isEmpty())
        return kOperationCanceledByUser;
      sourceKind = iscFile;
      path = chosen;
      return {};
    }
    case 1:
      sourceKind = iscClipboard;
      path.clear();
      return {};
    case 2:
      if (ShowInputQuestion(LangConst("cMsg488"), path, LangConst("cMsg487")) != mrOk)
        return kOperationCanceledByUser;
      sourceKind = iscLink;
      return {};
    default:
      return kOperationCanceledByUser;
  }
}

QString SelectDynamic(std::uint8_t& sourceKind, QString& path, const TImageFieldPicker& pickField) {
  switch (Choose(LangConst("cMsg571"), {LangConst("cMsg569"), LangConst("cMsg570")})) {
    case 0:
      // Quotes go only as a pair and only from three characters up: "a.png" with its quotes has 7
      // characters and keeps the 5 inside, while two bare quotes stay.
      if (ShowInputQuestion(LangConst("cMsg488"), path, LangConst("cMsg496")) != mrOk)
        return kOperationCanceledByUser;
      // A path pasted from a file manager often comes in double quotes.
      if (path.size() > 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        path = path.mid(1, path.size() - 2);
      sourceKind = iscDynamicLoading;
      return {};
    case 1: {
      QString name;
      // The name goes into path only after the picker reports no error, so a cancel leaves the
      // caller's path alone.
      const QString error = pickField ? pickField(name) : PickAnyField(name);
      if (!error.isEmpty()) return error;
      sourceKind = iscDynamicLoading;
      path = name;
      return {};
    }
    default:
      return kOperationCanceledByUser;
  }
}

}  // namespace

QString SelectImageSource(std::uint8_t& sourceKind, QString& path, bool askImageType,
                          const TImageFieldPicker& pickField) {
  try {
    bool dynamic = false;
    if (askImageType) {
      const int type = Choose(LangConst("cMsg572"), {LangConst("cMsg517"), LangConst("cMsg518")});
      if (type < 0) return kOperationCanceledByUser;
      dynamic = type == 1;
    }
    return dynamic ? SelectDynamic(sourceKind, path, pickField) : SelectStatic(sourceKind, path);
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

// Prefix and path are joined without a separator: iscLink and "a" give "LoadImage_ByLinka". An
// unknown kind is treated as a file.
QString ImageSourceParameter(std::uint8_t sourceKind, const QString& path) {
  switch (sourceKind) {
    case iscClipboard:
      return QStringLiteral("LoadImage_FromClipboard");
    case iscLink:
      return QStringLiteral("LoadImage_ByLink") + path;
    case iscDynamicLoading:
      return QStringLiteral("LoadImage_DynamicLoading") + path;
    default:
      return QStringLiteral("LoadImage_FromFile") + path;
  }
}

}  // namespace kp

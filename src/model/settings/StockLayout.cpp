/*
 * Stores a stock layout, the grid of labels on a sheet, and applies one to a label's print
 * settings. Lengths are kept in the layout's own unit, in memory and in JSON, and become
 * millimetres only when applied. Saving and loading let the base catalog item handle its part
 * first and stop if that fails. Applying loads the layout, turns off the automatic options, swaps
 * the axes for landscape and works out missing margins before handing them over.
 */
#include "model/settings/StockLayout.h"

#include "foundation/Exceptions.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/settings/JsonFile.h"
#include "model/settings/PageLayoutSettings.h"

namespace kp {

void TStockLayout::Clear() {
  TCatalogItem::Clear();
  VendorName.clear();
  Number.clear();
  const TUserSettings* user = CurrentUserSettings();
  // Follows the user's chosen unit, or the default unit when there are no current user settings.
  UnitOfLength = user ? user->UnitOfLengthClass.UnitOfLength() : GetDefaultUnitOfLength();
  OrientationIsLandscape = false;
  CountX = CountY = 0;
  GapX = GapY = PageSizeX = PageSizeY = LabelSizeX = LabelSizeY = 0;
  LabelRadiusX = LabelRadiusY = 0;
  LabelMarginLeft = LabelMarginRight = LabelMarginTop = LabelMarginBottom = 0;
}

QString TStockLayout::ToJSON(Json& obj) const {
  const QString error = TCatalogItem::ToJSON(obj);
  // Stops before any layout key is added, so the caller must not store the object after an error.
  if (!error.isEmpty()) return error;
  obj["vendorName"] = VendorName.toStdString();
  obj["number"] = Number.toStdString();
  obj["unitOfLength"] = static_cast<int>(UnitOfLength);
  obj["orientationIsLandscape"] = OrientationIsLandscape;
  obj["countX"] = CountX;
  obj["countY"] = CountY;
  obj["gapX"] = JSONNumberOfDouble(GapX);
  obj["gapY"] = JSONNumberOfDouble(GapY);
  obj["pageSizeX"] = JSONNumberOfDouble(PageSizeX);
  obj["pageSizeY"] = JSONNumberOfDouble(PageSizeY);
  obj["labelSizeX"] = JSONNumberOfDouble(LabelSizeX);
  obj["labelSizeY"] = JSONNumberOfDouble(LabelSizeY);
  obj["labelRadiusX"] = JSONNumberOfDouble(LabelRadiusX);
  obj["labelRadiusY"] = JSONNumberOfDouble(LabelRadiusY);
  obj["labelMarginLeft"] = JSONNumberOfDouble(LabelMarginLeft);
  obj["labelMarginRight"] = JSONNumberOfDouble(LabelMarginRight);
  obj["labelMarginTop"] = JSONNumberOfDouble(LabelMarginTop);
  obj["labelMarginBottom"] = JSONNumberOfDouble(LabelMarginBottom);
  return {};
}

QString TStockLayout::FromJSON(const Json& obj) {
  const QString error = TCatalogItem::FromJSON(obj);
  // A null object is no error: the layout's own fields are then left as they are.
  if (!error.isEmpty() || obj.is_null()) return error;
  try {
    ReadJSONStr(obj, QStringLiteral("vendorName"), VendorName, true);
    ReadJSONStr(obj, QStringLiteral("number"), Number, true);
    // The reader fills an int, so the unit passes through one and is turned back into the enum
    // below. Starting from the current unit keeps the variable defined whatever the reader finds.
    int unit = UnitOfLength;
    LenientJSONInt(obj, "unitOfLength", unit, jvrText);
    UnitOfLength = UnitOfLengthFromOrdinal(unit);
    LenientJSONBool(obj, "orientationIsLandscape", OrientationIsLandscape, jvrText);
    LenientJSONInt(obj, "countX", CountX, jvrText);
    LenientJSONInt(obj, "countY", CountY, jvrText);
    LenientJSONDouble(obj, "gapX", GapX, jvrText);
    LenientJSONDouble(obj, "gapY", GapY, jvrText);
    LenientJSONDouble(obj, "pageSizeX", PageSizeX, jvrText);
    LenientJSONDouble(obj, "pageSizeY", PageSizeY, jvrText);
    LenientJSONDouble(obj, "labelSizeX", LabelSizeX, jvrText);
    LenientJSONDouble(obj, "labelSizeY", LabelSizeY, jvrText);
    LenientJSONDouble(obj, "labelRadiusX", LabelRadiusX, jvrText);
    LenientJSONDouble(obj, "labelRadiusY", LabelRadiusY, jvrText);
    LenientJSONDouble(obj, "labelMarginLeft", LabelMarginLeft, jvrText);
    LenientJSONDouble(obj, "labelMarginRight", LabelMarginRight, jvrText);
    LenientJSONDouble(obj, "labelMarginTop", LabelMarginTop, jvrText);
    LenientJSONDouble(obj, "labelMarginBottom", LabelMarginBottom, jvrText);
  } catch (...) {
    // Fields read before the exception keep their new values, so after an error the layout can be
    // a mix of old and new.
    return GetLangConst(QStringLiteral("cMsg253")) + u' ' + CurrentExceptionMessage();
  }
  return {};
}

void ApplyStockLayout(const QString& stockLayoutLocation, IPageLayoutSettings& printSettings) {
  // Exceptions end in the log and the caller is not told, so the settings can be left partly
  // applied.
  try {
    TStockLayout layout;
    layout.LoadFromFile(ExpandFolderMacros(stockLayoutLocation));
    printSettings.SetUsePrintOptionsFromTemplate(false);
    printSettings.SetAutoPageMargins(false);
    printSettings.SetLayoutAutoPlacement(false);
    // Millimetres per unit; any unit other than inch or centimetre counts as millimetres. A gap of
    // 0.125 inch becomes 3.175 mm.
    const double factor = layout.UnitOfLength == uolInch ? 25.4
                          : layout.UnitOfLength == uolCM ? 10.0
                                                         : 1.0;
    printSettings.SetOrientationLandscape(layout.OrientationIsLandscape);
    // The swaps below follow the orientation the settings really took, not the one stored in the
    // layout; otherwise a refused landscape would get a turned grid on an upright page.
    const bool landscape = printSettings.IsOrientationLandscape();
    const auto mm = [factor](double value) { return static_cast<float>(value * factor); };

    // In landscape the layout's X and Y change places. A 210 x 297 page with 2 across and 3 down
    // becomes 297 x 210 with 3 across and 2 down, and the gaps swap likewise. The margins move
    // with them: the layout's left becomes the top, right the bottom, top the left and bottom the
    // right.
    const int countX = landscape ? layout.CountY : layout.CountX;
    const int countY = landscape ? layout.CountX : layout.CountY;
    const float gapX = mm(landscape ? layout.GapY : layout.GapX);
    const float gapY = mm(landscape ? layout.GapX : layout.GapY);
    const float pageX = mm(landscape ? layout.PageSizeY : layout.PageSizeX);
    const float pageY = mm(landscape ? layout.PageSizeX : layout.PageSizeY);
    const float top = mm(landscape ? layout.LabelMarginLeft : layout.LabelMarginTop);
    float bottom = mm(landscape ? layout.LabelMarginRight : layout.LabelMarginBottom);
    const float left = mm(landscape ? layout.LabelMarginTop : layout.LabelMarginLeft);
    float right = mm(landscape ? layout.LabelMarginBottom : layout.LabelMarginRight);
    // Label size and radius are not swapped; they are taken as they lie on the turned page.
    const float labelX = mm(layout.LabelSizeX);
    const float labelY = mm(layout.LabelSizeY);

    printSettings.SetLayoutCount(countX, countY);
    printSettings.SetLayoutGap(gapX, gapY);
    printSettings.SetPageSize(pageX, pageY);
    printSettings.SetLabelSizeX(labelX);
    printSettings.SetLabelSizeY(labelY);
    printSettings.SetLabelRadius(mm(layout.LabelRadiusX), mm(layout.LabelRadiusY));
    // A margin of 0 means it was not given, so it gets what the labels and gaps leave over. On a
    // page 297 wide with left margin 10, three labels of 90 and gaps of 3, right becomes 297 - 10
    // - 270 - 6 = 11. There is one gap fewer than labels. The values are the swapped ones in
    // millimetres, so this must follow the conversions above.
    if (right == 0) right = pageX - left - labelX * countX - (countX - 1) * gapX;
    if (bottom == 0) bottom = pageY - top - labelY * countY - (countY - 1) * gapY;
    printSettings.SetPageMargins(left, top, right, bottom);
  } catch (...) {
    // A print settings object that refuses a value keeps what it took so far.
    AddToLog(QStringLiteral("Error applying the stock layout \"%1\": %2")
                 .arg(stockLayoutLocation, CurrentExceptionMessage()),
             lmtError);
  }
}

}  // namespace kp

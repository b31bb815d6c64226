// The body of an element: the fill of its outline, its background picture, its border, and
// the red error mark.
#include "render/VisualLabelElement.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "render/GraphicsHelpers.h"
#include "render/VisualLabel.h"
#include "template/LabelElement.h"
#include "template/TemplateServices.h"

#include <QPainter>
#include <QPainterPathStroker>

namespace kp {

namespace {

constexpr TColor kErrorColor = 0x1B2AC5;
constexpr TColor kPlaceholderSilver = 0xC0C0C0;

// A picture frame crossed out, shown in previews for an element whose picture is missing.
const char kMissingImageSvg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
    "<path fill=\"#FB8C00\" d=\"M21 5v11.2l-2-2V5H8.8l-2-2H19a2 2 0 0 1 2 2zM2.8 2.1 1.4 3.5 3 "
    "5.1V19a2 2 0 0 0 2 2h13.9l1.6 1.6 1.4-1.4zM5 19V7.1l6.1 6.1-2.6 3.3L6 13.5 3.5 "
    "17h10.1l1.9 2z\"/></svg>";

// The look that the error mark gives an element for the time of its drawing.
struct TElementLook {
  // The order of these fields is part of the contract: Of and the error look in DrawError fill
  // them by position. A new field needs its value at the same place in both, and a setter call in
  // ApplyTo.
  QString fontName;
  float fontSize;
  bool fontAutoSize;
  int fontAutoSizeType;
  int fontAutoSizeMax;
  int fontAutoSizeMin;
  TFontStyles fontStyle;
  TColor fontColor1;
  TColor fontColor2;
  TColor brushColor1;
  TColor brushColor2;
  TElementBrushType brushType;
  TElementBrushType borderType;
  TAlignment textAlignment;
  TVerticalAlignment textVerticalAlignment;
  int textOpacity;

  // Takes the snapshot that DrawError puts back afterwards. A property that DrawError starts to
  // change on the template element must be added here too, or the change would outlive the
  // drawing.
  static TElementLook Of(const TLabelElement& e) {
    return {e.FontName(),
            e.FontSize(),
            e.FontAutoSize(),
            e.FontAutoSizeType(),
            e.FontAutoSize_MaxSize(),
            e.FontAutoSize_MinSize(),
            e.FontStyle(),
            e.FontColor1(),
            e.FontColor2(),
            e.BrushColor1(),
            e.BrushColor2(),
            e.BrushType(),
            e.BorderType(),
            e.TextAlignment(),
            e.TextVerticalAlignment(),
            e.TextOpacity()};
  }
  // Serves both directions: it puts the error look on and later writes the saved look back. It
  // goes through the template element's setters, so DrawError calls it only between BeginUpdate
  // and EndUpdate.
  void ApplyTo(TLabelElement& e) const {
    e.SetFontName(fontName);
    e.SetFontSize(fontSize);
    e.SetFontAutoSize(fontAutoSize);
    e.SetFontAutoSizeType(fontAutoSizeType);
    e.SetFontAutoSize_MaxSize(fontAutoSizeMax);
    e.SetFontAutoSize_MinSize(fontAutoSizeMin);
    e.SetFontStyle(fontStyle);
    e.SetFontColor1(fontColor1);
    e.SetFontColor2(fontColor2);
    e.SetBrushColor1(brushColor1);
    e.SetBrushColor2(brushColor2);
    e.SetBrushType(brushType);
    e.SetBorderType(borderType);
    e.SetTextAlignment(textAlignment);
    e.SetTextVerticalAlignment(textVerticalAlignment);
    e.SetTextOpacity(textOpacity);
  }
};

}  // namespace

// The border comes second so that neither the fill nor the picture covers it.
void TVisualLabelElement::DrawBody(QPainter& graphics) {
  DrawBackground(graphics);
  DrawBorder(graphics);
}

// One full outline serves both steps, hidden sides included. An element with an empty rectangle
// has no outline and gets neither fill nor picture.
void TVisualLabelElement::DrawBackground(QPainter& graphics) {
  const std::optional<QPainterPath> path = GetPath(true);
  if (!path) return;
  DrawBackgroundFill(graphics, *path);
  DrawBackgroundImage(graphics, *path);
}

// BackgroundVisible switches off the fill only; the picture is still drawn. DrawError calls this
// as well, with its own colours set on the element beforehand.
void TVisualLabelElement::DrawBackgroundFill(QPainter& graphics, const QPainterPath& path) {
  const TLabelElement& s = *fSource;
  if (!BackgroundVisible || s.BrushType() == ebtClear) return;
  try {
    // BackgroundColor, unless it is clNone, replaces the first colour only. The template's opacity
    // still applies to it, and the second colour of a hatch or gradient stays the template's.
    const QColor color1 = MakeColor(OpacityToAlpha(s.BrushOpacity1()),
                                    BackgroundColor != clNone ? BackgroundColor : s.BrushColor1());
    const QColor color2 = MakeColor(OpacityToAlpha(s.BrushOpacity2()), s.BrushColor2());
    QBrush brush;
    switch (s.BrushType()) {
      case ebtSolid:
        brush = QBrush(color1);
        break;
      case ebtHatch:
        brush = HatchBrush(s.BrushHatchStyle(), color1, color2, graphics);
        break;
      case ebtGradientLinear:
        // The linear gradient spans the element's bounds, while the radial one below spans the box
        // around the actual outline.
        brush = LinearGradientBrush(GetBounds(), color1, color2, s.BrushGradientAngle());
        break;
      case ebtGradientRadial:
        brush = PathGradientBrush(path.boundingRect(), color1, color2);
        break;
      case ebtClear:
        return;
    }
    graphics.fillPath(path, brush);
  } catch (...) {
    // A failed fill is logged and goes no further, so the picture and the border are still drawn.
    AddToLog(QStringLiteral("DrawBackgroundFill error. ") + CurrentExceptionMessage(), lmtError);
  }
}

// Chooses the picture or a placeholder, works out where it goes, turns it if asked, then tiles or
// draws it. The place is computed in the painter's pixels.
void TVisualLabelElement::DrawBackgroundImage(QPainter& graphics, const QPainterPath& path) {
  const TLabelElement& s = *fSource;
  const TVisualLabel* label = VisualLabel();
  const bool editMode = label && label->EditMode;
  const bool hasPicture = s.BackgroundImage_StaticBinary().HasImage() ||
                          !s.BackgroundImage_StaticSVG().isEmpty() || !DynamicLoadingImage.isNull();
  const QRectF outer = FitImageToOuterRect();
  const float imageScale = label ? label->ScaleFactorForImages : 1;

  // In edit mode a warning or an error brings up the placeholder even when a picture is there.
  if (!hasPicture || (editMode && (!WarningsInfo.isEmpty() || !ErrorsInfo.isEmpty()))) {
    const bool expectsPicture = s.BackgroundImage_StaticBinary().HasImage() ||
                                !s.BackgroundImage_StaticSVG().isEmpty() ||
                                s.BackgroundImage_LoadDynamicImage();
    // An element that was never given a picture, nor told to load one, gets no placeholder.
    if (!expectsPicture) return;
    graphics.fillPath(path, HatchBrush(HatchStyleDiagonalCross, MakeColor(255, kPlaceholderSilver),
                                       MakeColor(255, 0xFFFFFF), graphics));
    if (label && label->IsPreview) {
      const QImage icon = GetImageFromSVG(
          QString::fromLatin1(kMissingImageSvg),
          QSizeF(outer.width() * 0.7 * imageScale, outer.height() * 0.7 * imageScale), clNone);
      if (!icon.isNull()) {
        // The icon is centred horizontally but kept at the top: in an outer rectangle 100 wide, an
        // icon fitted to 60 starts 20 from the left edge.
        const QSizeF fitted = FitSizeKeepingAspect(QSizeF(icon.size()), outer.size());
        const QRectF target(outer.left() + (outer.width() - fitted.width()) / 2, outer.top(),
                            fitted.width(), fitted.height());
        graphics.drawImage(target, icon);
      }
    }
    return;
  }

  QImage picture;
  if (!DynamicLoadingImage.isNull()) {
    // A loaded picture wins over the static SVG, and the SVG over the static binary image.
    picture = DynamicLoadingImage;
  } else if (!s.BackgroundImage_StaticSVG().isEmpty()) {
    // The SVG is rasterised at the image scale but placed in unscaled pixels. With a scale of 2,
    // an area 200 wide gets a picture 400 wide, which keeps its detail when drawn into those 200.
    picture =
        GetImageFromSVG(s.BackgroundImage_StaticSVG(),
                        QSizeF(outer.width() * imageScale, outer.height() * imageScale), clNone);
    if (picture.isNull()) return;
  } else {
    picture = s.BackgroundImage_StaticBinary().GPImage();
  }
  const double w = picture.width();
  const double h = picture.height();
  // The proportional fit below divides by both sizes, so an empty picture must stop here.
  if (w <= 0 || h <= 0) return;

  const TBackgroundFillType fill = s.BackgroundImageFillType();
  QRectF target = outer;
  if (fill == bftRealSize) target.setSize(QSizeF(w, h));
  const TRectF margins = s.BackgroundImageMargins();
  // Each step uses the size left by the one before. With a width of 100 and margins of 10 left and
  // right, the left edge moves to 10, then the right edge moves in by 10 percent of 90, to 91.
  target.setLeft(target.left() + target.width() * margins.Left / 100);
  target.setTop(target.top() + target.height() * margins.Top / 100);
  target.setRight(target.right() - target.width() * margins.Right / 100);
  target.setBottom(target.bottom() - target.height() * margins.Bottom / 100);
  QRectF drawn = target;
  if (fill == bgftFitProportional || fill == bftRealSize) {
    QSizeF freeSize;
    if (fill == bgftFitProportional) {
      // Fits by height first, then by width if that is too wide. A 400 by 200 picture in a 100 by
      // 100 target becomes 200 by 100, then 100 by 50, leaving 50 free vertically: bottom
      // alignment moves it by 50, centring by 25.
      QSizeF fitted(w * target.height() / h, target.height());
      if (fitted.width() > target.width()) fitted = QSizeF(target.width(), h * target.width() / w);
      drawn = QRectF(target.topLeft(), fitted);
      freeSize = QSizeF(target.width() - fitted.width(), target.height() - fitted.height());
    } else {
      // The free room is negative for a picture larger than the element. A picture 300 wide in an
      // outer width of 200 gives -100, so right alignment shifts it 100 to the left.
      freeSize = QSizeF(outer.width() - w, outer.height() - h);
    }
    if (s.TextAlignment() == taRightJustify) drawn.translate(freeSize.width(), 0);
    if (s.TextAlignment() == taCenter) drawn.translate(freeSize.width() / 2, 0);
    if (s.TextVerticalAlignment() == taAlignBottom) drawn.translate(0, freeSize.height());
    if (s.TextVerticalAlignment() == taVerticalCenter) drawn.translate(0, freeSize.height() / 2);
  }

  if (s.BackgroundImageRotateFlipType() != 0) {
    try {
      picture = RotateFlipImage(picture, s.BackgroundImageRotateFlipType());
      // A null result is raised as an exception so that it takes the same path as a failed call:
      // logged, and no picture drawn.
      if (picture.isNull()) throw TException(QStringLiteral("Out of memory"));
    } catch (...) {
      AddToLog(QStringLiteral("BackgroundImage.RotateFlip error. ") + CurrentExceptionMessage(),
               lmtError);
      return;
    }
  }

  if (fill == bgftTexture) {
    // Tiling covers the whole outline, so the rectangles computed above play no part here.
    graphics.fillPath(path, QBrush(picture));
    return;
  }
  try {
    graphics.save();
    if (label && label->IsDrawImagesAsGDI) {
      // Straight onto the device, past the transform and the opacity.
      const QPointF canvas = label->BoundsOnCanvas.topLeft();
      // With the transform reset below, scale and canvas offset must be applied by hand: a left
      // edge of 10 with a scale of 2 and a canvas at 50 lands on 70.
      const QRectF scaled(drawn.left() * imageScale + canvas.x(),
                          drawn.top() * imageScale + canvas.y(), drawn.width() * imageScale,
                          drawn.height() * imageScale);
      graphics.resetTransform();
      // Whole device pixels; a place past int's range is off any device.
      const QRectF pixelRange(-1e9, -1e9, 2e9, 2e9);
      if (pixelRange.contains(scaled))
        graphics.drawImage(scaled.toRect(), picture.convertToFormat(QImage::Format_ARGB32));
    } else {
      // Multiplies the painter's current opacity instead of replacing it: 0.8 with an image
      // opacity of 50 gives 0.4. The restore below brings the old value back.
      graphics.setOpacity(graphics.opacity() * s.BackgroundImageOpacity() / 100.0);
      graphics.drawImage(drawn, picture, QRectF(0, 0, picture.width(), picture.height()));
    }
    graphics.restore();
  } catch (...) {
    // Keeps save and restore paired on failure too; otherwise the border would be drawn with this
    // picture's transform or opacity.
    graphics.restore();
    AddToLog(QStringLiteral("BackgroundImage.DrawImage error. ") + CurrentExceptionMessage(),
             lmtError);
  }
}

void TVisualLabelElement::DrawBorder(QPainter& graphics) {
  const TLabelElement& s = *fSource;
  const TElementType type = s.ElementType();
  if (s.BorderType() == ebtClear || s.BorderWidth() <= 0 || type == eltBarcode ||
      type == eltFormControl)
    return;
  try {
    // Only the visible sides are stroked, as open figures, unlike the full outline used for the
    // background.
    const std::optional<QPainterPath> sidePath = GetPath(false);
    if (!sidePath) return;
    double penWidth = MmToPixelsX(s.BorderWidth(), LabelDpi());
    // The count is tested first because an element may have no sides; it then counts as having no
    // visible first side.
    const bool firstSideVisible = s.Sides().Count() > 0 && s.Sides().Items(0)->Visible();
    // For these kinds a border of 3 pixels is stroked with a pen of 6. The dash unit below is
    // divided by this doubled width, so dash lengths in pixels stay the same.
    if (type == eltPolygon || type == eltCounter || (type == eltArc && !firstSideVisible))
      penWidth *= 2;
    QPen pen;
    pen.setWidthF(penWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    const QColor color1 = MakeColor(OpacityToAlpha(s.BorderOpacity1()), s.BorderColor1());
    if (s.BorderType() == ebtSolid || s.BorderType() == ebtHatch) {
      pen.setColor(color1);
      if (s.BorderType() == ebtHatch) {
        const TVisualLabel* label = VisualLabel();
        const QRectF labelBounds = label ? label->Bounds() : QRectF();
        // Qt counts dash lengths in pen widths, hence the division. With a label of 400 by 200 and
        // a dot width of 0.01, a dot is 3 pixels; a pen of 2 makes that 1.5 units, and a dash 4.5.
        // The lower limit avoids dividing by zero.
        const double unit = (labelBounds.width() + labelBounds.height()) * s.BorderDotWidth() / 2 /
                            std::max(penWidth, 1e-6);
        QList<qreal> pattern;
        switch (s.BorderDashStyle()) {
          case DashStyleDash:
            pattern = {3 * unit, unit};
            break;
          case DashStyleDot:
            pattern = {unit, unit};
            break;
          case DashStyleDashDot:
            pattern = {3 * unit, unit, unit, unit};
            break;
          case DashStyleDashDotDot:
            pattern = {3 * unit, unit, unit, unit, unit, unit};
            break;
          default:
            // Other dash styles leave the pattern empty, and the border is drawn as a solid line.
            break;
        }
        if (!pattern.isEmpty()) pen.setDashPattern(pattern);
      }
    } else {
      QPainterPath area;
      int visibleSides = 0;
      for (const TLabelElementSide* side : s.Sides())
        if (side->Visible()) ++visibleSides;
      // A single side or a line may have a box with no width or height, too flat to spread a
      // gradient over. The band covered by the stroke is used instead; other shapes use their full
      // outline.
      if (visibleSides == 1 || type == eltLine) {
        QPainterPathStroker stroker;
        stroker.setWidth(penWidth);
        area = stroker.createStroke(*sidePath);
      } else if (const std::optional<QPainterPath> full = GetPath(true)) {
        area = *full;
      }
      const QColor color2 = MakeColor(OpacityToAlpha(s.BorderOpacity2()), s.BorderColor2());
      const QBrush brush =
          s.BorderType() == ebtGradientLinear
              ? LinearGradientBrush(area.boundingRect(), color1, color2, s.BorderGradientAngle())
              : PathGradientBrush(area.boundingRect(), color2, color1);
      pen.setBrush(brush);
    }
    StrokeInside(graphics, *sidePath, pen);
  } catch (...) {
    AddToLog(QStringLiteral("DrawBorder error. ") + CurrentExceptionMessage(), lmtError);
  }
}

// With showText the mark appears only when there is an error text. Without it the outline is
// filled in the error colour whatever ErrorsInfo holds, and the text is empty.
void TVisualLabelElement::DrawError(QPainter& graphics, bool showText) {
  if (showText && ErrorsInfo.isEmpty()) return;
  TLabelElement& s = *fSource;
  const TElementLook saved = TElementLook::Of(s);
  const bool savedBackgroundVisible = BackgroundVisible;
  const TColor savedBackgroundColor = BackgroundColor;
  // The element's own reports stay silent, so the temporary look reaches neither the
  // template nor the label: drawing an error never marks the label as changed.
  s.BeginUpdate();
  try {
    // The values follow the field order of TElementLook: font size 4 with autosize between 4 and
    // 100, white text on a solid fill, no border, centred both ways.
    const TElementLook errorLook{
        DefaultFontName(), 4,        true,        1,           100,      4,        {},
        0xFFFFFF,          0xFFFFFF, kErrorColor, kErrorColor, ebtSolid, ebtClear, taCenter,
        taVerticalCenter,  100};
    errorLook.ApplyTo(s);
    BackgroundVisible = true;
    BackgroundColor = clNone;
    // CalcAndSetTextRect measures only once per change, so without this reset the error text would
    // use the size measured for the element's own content.
    fIsText_WidthAndHeight_Calculated = false;
    fDisplayText->SetSourceTextAndWrapCharacters(showText ? ErrorsInfo : QString(),
                                                 kDefaultWrapCharacters, true);
    CalcAndSetTextRect(true, true);
    // Only the fill is drawn, not DrawBackground, so the picture cannot cover the error colour.
    if (const std::optional<QPainterPath> path = GetPath(true)) DrawBackgroundFill(graphics, *path);
    QRectF rect = GetTextRect();
    QPointF realTextSize;
    DrawTextGDIPlus(graphics, fDisplayText.get(), rect, realTextSize, false, 0, QString(), taCenter,
                    taVerticalCenter);
  } catch (...) {
    AddToLog(QStringLiteral("DrawError error. ") + CurrentExceptionMessage(), lmtError);
  }
  // Restoring has its own try so that a failing setter cannot skip EndUpdate and the two
  // background fields below.
  try {
    saved.ApplyTo(s);
  } catch (...) {
    AddToLog(QStringLiteral("DrawError (restoring the look) error. ") + CurrentExceptionMessage(),
             lmtError);
  }
  // Must follow the restoring: ending the update earlier would let the setters above report their
  // changes.
  s.EndUpdate();
  BackgroundVisible = savedBackgroundVisible;
  BackgroundColor = savedBackgroundColor;
}

}  // namespace kp

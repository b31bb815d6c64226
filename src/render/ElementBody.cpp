/*
 * Paints an element's background, image and border, and the coloured error mark that temporarily
 * replaces its look. The element supplies the paths, one for filling and another for the border's
 * strokes. Failures while filling, stroking or drawing the error mark are caught and logged, so
 * the drawing that follows can go on. The error mark reuses the normal fill and text drawing by
 * changing the element's own properties, which must be put back before its updates are resumed.
 */
#include "render/ElementBody.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "render/ElementContent.h"
#include "render/GraphicsHelpers.h"
#include "render/ImageContent.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "template/LabelElement.h"
#include "template/TemplateServices.h"

#include <QPainter>
#include <QPainterPathStroker>

namespace kp {

namespace {

constexpr TColor kErrorColor = 0x1B2AC5;
// The look that the error mark gives an element for the time of its drawing.
struct TElementLook {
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

  // The values are listed by position, so their order must match the fields; a new field also has
  // to be added to ApplyTo and to the errorLook in DrawError.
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

void TElementBody::Draw(QPainter& graphics) {
  DrawBackground(graphics);
  DrawBorder(graphics);
}

void TElementBody::DrawBackground(QPainter& graphics) {
  const std::optional<QPainterPath> path = element_.GetPath(true);
  if (!path) return;
  DrawFill(graphics, *path);
  // The image lies over the fill and is drawn even when DrawFill paints nothing because the brush
  // is clear or the background hidden.
  TImageContent(element_).Draw(graphics, *path);
}

void TElementBody::DrawFill(QPainter& graphics, const QPainterPath& path) {
  const TLabelElement& s = *element_.Source();
  if (!element_.BackgroundVisible || s.BrushType() == ebtClear) return;
  try {
    // A BackgroundColor other than clNone replaces the first brush colour alone; the opacities and
    // the second colour still come from the element's brush.
    const TColor background = element_.BackgroundColor;
    const QColor color1 = MakeColor(OpacityToAlpha(s.BrushOpacity1()),
                                    background != clNone ? background : s.BrushColor1());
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
        brush = LinearGradientBrush(element_.GetBounds(), color1, color2, s.BrushGradientAngle());
        break;
      case ebtGradientRadial:
        brush = PathGradientBrush(path.boundingRect(), color1, color2);
        break;
      case ebtClear:
        return;
    }
    graphics.fillPath(path, brush);
  } catch (...) {
    AddToLog(QStringLiteral("DrawBackgroundFill error. ") + CurrentExceptionMessage(), lmtError);
  }
}

void TElementBody::DrawBorder(QPainter& graphics) {
  const TLabelElement& s = *element_.Source();
  if (s.BorderType() == ebtClear || s.BorderWidth() <= 0 || !s.Kind().HasBorder) return;
  const TElementContent& content = element_.Content();
  try {
    const std::optional<QPainterPath> sidePath = element_.GetPath(false);
    if (!sidePath) return;
    const double penWidth =
        MmToPixelsX(s.BorderWidth(), element_.LabelDpi()) * content.BorderPenFactor(s);
    QPen pen;
    pen.setWidthF(penWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    // Flat caps keep the dashes at their set length; other caps would reach into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    const QColor color1 = MakeColor(OpacityToAlpha(s.BorderOpacity1()), s.BorderColor1());
    if (s.BorderType() == ebtSolid || s.BorderType() == ebtHatch) {
      pen.setColor(color1);
      if (s.BorderType() == ebtHatch) {
        const TVisualLabel* label = element_.VisualLabel();
        const QRectF labelBounds = label ? label->Bounds() : QRectF();
        // Qt measures dash patterns in pen widths, so the length in pixels is divided by the pen
        // width. A label of 400 by 200 pixels with a dot width of 0.02 gives 6 pixels; with a pen
        // 2 pixels wide the unit is 3, and DashStyleDash draws 18 pixels and skips 6. The lower
        // bound on the pen width avoids a division by zero.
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
            break;
        }
        // Other dash styles leave the pattern empty, and the border is drawn as an unbroken line.
        if (!pattern.isEmpty()) pen.setDashPattern(pattern);
      }
    } else {
      QPainterPath area;
      int visibleSides = 0;
      for (const TLabelElementSide* side : s.Sides())
        if (side->Visible()) ++visibleSides;
      // The gradient is spread over the bounds of this area. A single side or an open shape can
      // have bounds without width or height, as a horizontal line does, so its stroked outline is
      // used instead.
      if (visibleSides == 1 || !content.EnclosesArea()) {
        QPainterPathStroker stroker;
        stroker.setWidth(penWidth);
        area = stroker.createStroke(*sidePath);
      } else if (const std::optional<QPainterPath> full = element_.GetPath(true)) {
        area = *full;
      }
      const QColor color2 = MakeColor(OpacityToAlpha(s.BorderOpacity2()), s.BorderColor2());
      // The radial brush takes the two colours in the opposite order from DrawFill.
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

void TElementBody::DrawError(QPainter& graphics, bool showText) {
  TVisualLabelElement& e = element_;
  // Without showText the mark is drawn even when there are no errors, as a coloured area without
  // text.
  if (showText && e.ErrorsInfo.isEmpty()) return;
  TLabelElement& s = *e.Source();
  const TElementLook saved = TElementLook::Of(s);
  const bool savedBackgroundVisible = e.BackgroundVisible;
  const TColor savedBackgroundColor = e.BackgroundColor;
  // The element's own reports stay silent, so the temporary look reaches neither the
  // template nor the label: drawing an error never marks the label as changed.
  s.BeginUpdate();
  try {
    const TElementLook errorLook{
        DefaultFontName(), 4,        true,        1,           100,      4,        {},
        0xFFFFFF,          0xFFFFFF, kErrorColor, kErrorColor, ebtSolid, ebtClear, taCenter,
        taVerticalCenter,  100};
    errorLook.ApplyTo(s);
    // DrawFill would otherwise paint nothing for a hidden background, or use the override colour
    // instead of kErrorColor.
    e.BackgroundVisible = true;
    e.BackgroundColor = clNone;
    e.MarkTextSizeStale();
    // The error text takes the place of the element's text here and is not exchanged back below,
    // so the element's own text has to be set again before it is next drawn from the display text.
    e.DisplayText().SetSourceTextAndWrapCharacters(showText ? e.ErrorsInfo : QString(),
                                                   kDefaultWrapCharacters, true);
    e.CalcAndSetTextRect(true, true);
    if (const std::optional<QPainterPath> path = e.GetPath(true)) DrawFill(graphics, *path);
    QRectF rect = e.GetTextRect();
    QPointF realTextSize;
    e.DrawTextGDIPlus(graphics, &e.DisplayText(), rect, realTextSize, false, 0, QString(), taCenter,
                      taVerticalCenter);
  } catch (...) {
    AddToLog(QStringLiteral("DrawError error. ") + CurrentExceptionMessage(), lmtError);
  }
  // A separate try, so the look is restored even when the drawing above threw.
  try {
    saved.ApplyTo(s);
  } catch (...) {
    AddToLog(QStringLiteral("DrawError (restoring the look) error. ") + CurrentExceptionMessage(),
             lmtError);
  }
  // Comes after the restore so that both changes of look fall between BeginUpdate and EndUpdate;
  // it is also reached after a failure caught above.
  s.EndUpdate();
  e.BackgroundVisible = savedBackgroundVisible;
  e.BackgroundColor = savedBackgroundColor;
}

}  // namespace kp

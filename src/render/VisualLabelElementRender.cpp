// One element drawn onto the target: clip to the label, the label turn, mirror and rotation
// of the element, clip to its outline, then body, content and error mark.
#include "render/VisualLabelElement.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "render/ContentDrawers.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <QPainter>

namespace kp {

namespace {

// The label outline at the start point, enlarged by the bleed (all four sides converted at
// the horizontal resolution).
QPainterPath LabelOutline(const TVisualLabel& label, const TDesign& design,
                          const QPointF& startPoint) {
  const TLabelPrintSettings& settings = design.ActualPrintSettings();
  const TDpi dpi = label.Dpi;
  QRectF rect(startPoint,
              QSizeF(MmToPixelsX(settings.Width(), dpi), MmToPixelsY(settings.Height(), dpi)));
  rect = label.AddBleed(rect);
  QPainterPath path;
  path.addRoundedRect(rect, MmToPixelsX(settings.HorizontalRadius(), dpi),
                      MmToPixelsY(settings.VerticalRadius(), dpi));
  return path;
}

}  // namespace

QString TVisualLabelElement::Render(QPainter& graphics, const QPointF& startPoint,
                                    const QPointF& /*elementsOffset*/,
                                    const TLabelRotateData& elementsRotateData) {
  const TVisualLabel* label = VisualLabel();
  const bool showHidden = label && label->ShowHiddenElements();
  if (!Visible && !showHidden && WarningsInfo.isEmpty() && ErrorsInfo.isEmpty()) return QString();

  const QTransform entryTransform = graphics.worldTransform();
  try {
    DefineVertices();
    double angle = fSource->Angle();

    if (label && Owner && Owner->Source)
      graphics.setClipPath(LabelOutline(*label, *Owner->Source, startPoint), Qt::ReplaceClip);

    const TLabelRotateData& turn = elementsRotateData;
    if (turn.IsRotate) {
      graphics.translate(turn.ShiftX, turn.ShiftY);
      graphics.rotate(turn.Angle);
      graphics.scale(turn.Scale, turn.Scale);
    }

    const QTransform savedTransform = graphics.worldTransform();
    const QRectF b = GetBounds();
    switch (fSource->FlipType()) {
      case 2:
        graphics.translate(b.left() + b.right(), b.top() + b.bottom());
        graphics.scale(-1, -1);
        break;
      case 4:
        graphics.translate(b.left() + b.right(), 0);
        graphics.scale(-1, 1);
        angle = 360 - angle;
        break;
      case 6:
        graphics.translate(0, b.top() + b.bottom());
        graphics.scale(1, -1);
        angle = 360 - angle;
        break;
      default:
        break;
    }
    if (RotateElementPoint == repCenter) {
      const QPointF centre = b.center();
      graphics.translate(centre);
      graphics.rotate(angle);
      graphics.translate(-centre);
    } else {
      // Appended: the turn about the left-top corner acts after the transform in force.
      QTransform turnAbout;
      turnAbout.translate(b.left(), b.top());
      turnAbout.rotate(angle);
      turnAbout.translate(-b.left(), -b.top());
      graphics.setWorldTransform(graphics.worldTransform() * turnAbout);
    }

    if (fSource->ElementType() != eltLine)
      if (const std::optional<QPainterPath> path = GetPath(true))
        graphics.setClipPath(*path, Qt::IntersectClip);

    DrawBody(graphics);
    DrawContent(graphics);
    if (!(label && label->EditMode)) DrawError(graphics, true);

    graphics.setWorldTransform(savedTransform);
    if (turn.IsRotate) {
      graphics.scale(1 / turn.Scale, 1 / turn.Scale);
      graphics.translate(turn.ShiftX, turn.ShiftY);
      graphics.rotate(-turn.Angle);
    }
    graphics.setClipping(false);
  } catch (...) {
    AddToLog(QStringLiteral("VisualLabelElement.Render error. ") + CurrentExceptionMessage(),
             lmtError);
    // The next element must not draw inside this one's transform and clip.
    graphics.setWorldTransform(entryTransform);
    graphics.setClipping(false);
  }
  return QString();
}

void TVisualLabelElement::DrawContent(QPainter& graphics) {
  const TElementContentDrawer drawer = ElementContentDrawer(fSource->ElementType());
  if (drawer) drawer(*this, graphics);
}

}  // namespace kp

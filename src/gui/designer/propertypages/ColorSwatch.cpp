/*
 * Paints a colour swatch button and runs the colour dialog for it. A click goes through
 * ChooseColor, and OnColorChosen is called only when a colour was confirmed.
 */
#include "gui/designer/propertypages/ColorSwatch.h"

#include "render/GraphicsHelpers.h"

#include <QColorDialog>
#include <QPainter>

namespace kp {

TColorSwatch::TColorSwatch(QWidget* parent) : QToolButton(parent) {
  setMinimumSize(48, 22);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QToolButton::clicked, this, [this] {
    if (ChooseColor() && OnColorChosen) OnColorChosen();
  });
}

void TColorSwatch::SetColor(TColor color) {
  fColor = color;
  update();
}

bool TColorSwatch::ChooseColor() {
  if (CustomColors) {
    const QStringList entries = CustomColors();
    for (int i = 0; i < entries.size() && i < QColorDialog::customCount(); ++i) {
      bool ok = false;
      // The part after the equals sign is read as hex, so "ColorA=000000FF" gives 255, which is
      // red. An entry without a number leaves its slot as it was.
      const TColor color = entries[i].section(u'=', 1).toUInt(&ok, 16);
      if (ok) QColorDialog::setCustomColor(i, MakeColor(255, color));
    }
  }
  const QColor chosen = QColorDialog::getColor(MakeColor(255, fColor), this);
  if (!chosen.isValid()) return false;
  // TColor holds blue, green, red from the high byte down.
  SetColor(static_cast<TColor>(chosen.red()) | static_cast<TColor>(chosen.green()) << 8 |
           static_cast<TColor>(chosen.blue()) << 16);
  return true;
}

void TColorSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect box = rect().adjusted(1, 1, -2, -2);
  painter.fillRect(box, fColor == clNone ? QColor(Qt::white) : MakeColor(255, fColor));
  painter.setPen(isEnabled() ? palette().color(QPalette::Dark) : QColor(Qt::lightGray));
  painter.drawRect(box);
  // The diagonal tells clNone from real white, since both are filled white.
  if (fColor == clNone) painter.drawLine(box.bottomLeft(), box.topRight());
}

}  // namespace kp

/*
 * Gives a colour swatch a drop-down menu; whichever entry picks the colour, it is set first and
 * then reported through OnColorChosen, if that is assigned.
 */
#include "gui/designer/tools/QuickColorButton.h"

#include "foundation/UserInteraction.h"

#include <QMenu>

namespace kp {

TQuickColorButton::TQuickColorButton(const QString& name, const QString& hint, bool noColorAllowed,
                                     QWidget* parent)
    : TColorSwatch(parent) {
  setObjectName(name);
  setToolTip(hint);
  setPopupMode(QToolButton::MenuButtonPopup);
  setMinimumSize(44, 24);
  auto* menu = new QMenu(this);
  menu->addAction(QStringLiteral("Other colors..."), this, [this] {
    if (ChooseColor() && OnColorChosen) OnColorChosen();
  });
  if (noColorAllowed)
    menu->addAction(QStringLiteral("No color"), this, [this] { ChooseNoColor(); });
  menu->addAction(QStringLiteral("HTML color..."), this, [this] { EnterColorAsHTML(); });
  setMenu(menu);
}

void TQuickColorButton::ChooseNoColor() {
  SetColor(clNone);
  if (OnColorChosen) OnColorChosen();
}

void TQuickColorButton::EnterColorAsHTML() {
  // With clNone the question proposes 0, "#000000"; accepting it still counts as a change, since 0
  // differs from clNone. The current colour is the fallback below, so unreadable text ends at the
  // comparison, unreported.
  QString text = ColorToHTMLColor(Color() == clNone ? 0 : Color());
  if (ShowInputQuestion(toolTip(), text, QStringLiteral("HTML color")) != mrOk) return;
  const TColor chosen = HTMLColorToColor(text.trimmed(), Color());
  if (chosen == Color()) return;
  SetColor(chosen);
  if (OnColorChosen) OnColorChosen();
}

}  // namespace kp

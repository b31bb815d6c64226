// A colour button of the quick properties: a click picks a colour in the colour dialog, its
// menu offers "No color" and "HTML color..." (the colour typed as #rrggbb).
#pragma once

#include "gui/designer/propertypages/ColorSwatch.h"

#include <functional>

namespace kp {

class TQuickColorButton : public TColorSwatch {
 public:
  // noColorAllowed: the menu offers "No color" (clNone).
  TQuickColorButton(const QString& name, const QString& hint, bool noColorAllowed,
                    QWidget* parent = nullptr);

  // The "HTML color..." entry: the colour proposed as "#rrggbb"; an answer that is no colour
  // keeps the current one. A changed colour is reported through OnColorChosen.
  void EnterColorAsHTML();
  void ChooseNoColor();
};

}  // namespace kp

// A colour swatch of the property pages: shows a colour and, when clicked, lets the user pick
// another in the colour dialog, offering the custom colours it is given.
#pragma once

#include "foundation/Conversions.h"

#include <QStringList>
#include <QToolButton>

#include <functional>

namespace kp {

class TColorSwatch : public QToolButton {
 public:
  explicit TColorSwatch(QWidget* parent = nullptr);

  TColor Color() const { return fColor; }
  // Shows the colour; reports nothing.
  void SetColor(TColor color);
  // Entries "ColorA=00BBGGRR" ... for the dialog's custom colours, asked before each opening;
  // none keeps the dialog's own.
  std::function<QStringList()> CustomColors;
  // Called after the user confirmed a colour in the dialog.
  std::function<void()> OnColorChosen;

  // Opens the colour dialog on the swatch's colour; true when a colour was confirmed.
  bool ChooseColor();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TColor fColor = 0;
};

}  // namespace kp

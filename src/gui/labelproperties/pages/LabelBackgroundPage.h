// The label properties page "Background": the design's fill (none or a colour) and its
// opacity, written into the design at once.
#pragma once

#include "foundation/Conversions.h"

#include <QWidget>

class QComboBox;
class QSpinBox;
class QToolButton;

namespace kp {

struct TLabelPageContext;

class TLabelBackgroundPage : public QWidget {
 public:
  TLabelBackgroundPage(const TLabelPageContext& context, QWidget* parent = nullptr);

  // From the design, with the page's reactions off.
  void Load();
  // The colour dialog; a cancelled dialog leaves the colour.
  void ChooseColor();

  QComboBox* cboxBrushType = nullptr;
  QToolButton* shBrushColor1 = nullptr;
  QSpinBox* edBrushOpacity = nullptr;

 private:
  void ShowColor(TColor color);

  const TLabelPageContext& context_;
  TColor color_ = 0xFFFFFF;
  bool loading_ = false;
};

}  // namespace kp

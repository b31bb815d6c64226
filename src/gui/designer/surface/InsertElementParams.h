// What the design surface inserts on its next insertion: the element's kind, its size as a
// share of the label's width on screen, and the window's hooks that may veto or complete it.
#pragma once

#include "template/ElementTypes.h"

#include <QString>

#include <functional>

namespace kp {

class TInsertElementParams;
class TVisualLabelElement;

// What kind of content the window puts into a new element.
enum TElementSubStyle {
  essNormal,
  essImage,
  essIcon,
  essBarcode1D,
  essBarcode2D,
  essText,
  essCurrencySymbol,
  essCounter,
  essFormControl,
  essUnknown
};

// A non-empty error text vetoes the insertion (before) or makes its result none (after).
using TBeforeCreateElementEvent = std::function<void(TInsertElementParams&, QString& err)>;
using TAfterCreateElementEvent =
    std::function<void(TVisualLabelElement*, TInsertElementParams&, QString& err)>;

// The surface reads only the factors, the three types and the events; the other fields travel
// to the window's handlers.
class TInsertElementParams {
 public:
  TInsertElementParams() { Init(); }
  void Init() { *this = TInsertElementParams(0); }

  float Xfactor = 0.5f;
  float Yfactor = 0.5f;
  QString Param_Str;
  QString Param2_Str;
  QString Param3_Str;
  TBeforeCreateElementEvent BeforeCreateElementEvent;
  TAfterCreateElementEvent AfterCreateElementEvent;
  TElementType ElementType = eltPolygon;
  TPolygonType PolygonType = posRect;
  TFormControlType FormControlType = fctInputField;
  TElementSubStyle ElementSubStyle = essNormal;
  QString ElementText;
  bool OpenElementPropertiesWindow = false;

 private:
  explicit TInsertElementParams(int) {}
};

}  // namespace kp

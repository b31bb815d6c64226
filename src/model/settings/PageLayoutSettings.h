// What applying a stock layout sets in a label's print settings; the print layer's print
// settings implement it. Lengths are millimetres.
#pragma once

namespace kp {

class IPageLayoutSettings {
 public:
  virtual ~IPageLayoutSettings() = default;
  virtual void SetUsePrintOptionsFromTemplate(bool value) = 0;
  virtual void SetAutoPageMargins(bool value) = 0;
  virtual void SetLayoutAutoPlacement(bool value) = 0;
  // Set, then read back: a printer may not take the orientation asked for.
  virtual void SetOrientationLandscape(bool landscape) = 0;
  virtual bool IsOrientationLandscape() const = 0;
  virtual void SetPageSize(float xMm, float yMm) = 0;
  virtual void SetPageMargins(float leftMm, float topMm, float rightMm, float bottomMm) = 0;
  virtual void SetLayoutCount(int x, int y) = 0;
  virtual void SetLayoutGap(float xMm, float yMm) = 0;
  virtual void SetLabelSizeX(float mm) = 0;
  virtual void SetLabelSizeY(float mm) = 0;
  virtual void SetLabelRadius(float xMm, float yMm) = 0;
};

}  // namespace kp

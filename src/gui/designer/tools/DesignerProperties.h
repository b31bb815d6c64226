// "Label designer settings": the grid, the colours and the delete confirmation of a design
// surface, applied to the surface and kept in the user settings (all but the two colours).
#pragma once

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;

namespace kp {

class TColorSwatch;
class TLabelDesigner;

class TDesignerProperties : public QDialog {
 public:
  // Shows the surface's settings; the cell size in the user's unit of length.
  explicit TDesignerProperties(TLabelDesigner& surface, QWidget* parent = nullptr);

  // OK applies and returns true; Cancel returns false and keeps what "Apply" applied.
  static bool Execute(TLabelDesigner& surface, QWidget* parent = nullptr);
  // The boxes and swatches onto the surface (locked meanwhile) and into the user settings.
  void Apply();
  // OK: applies, then closes.
  void accept() override;

  QCheckBox* ShowGrid = nullptr;
  QCheckBox* SnapToGrid = nullptr;
  QDoubleSpinBox* GridSize = nullptr;
  TColorSwatch* BackgroundColor = nullptr;
  TColorSwatch* MarkerColor = nullptr;
  TColorSwatch* GridColor = nullptr;
  QCheckBox* chboxConfirmDeletion = nullptr;

 private:
  TLabelDesigner& fSurface;
};

}  // namespace kp

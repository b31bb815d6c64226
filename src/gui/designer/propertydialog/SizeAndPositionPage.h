// The "Size and position" page: rotation, position and size with their constraints, flip,
// fit-to-text, lock, layer, and the anchors to the label border or to other elements.
#pragma once

#include "gui/designer/propertydialog/ElementPropertyPage.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace kp {

class TLengthSpinEdit;

class TSizeAndPositionPage : public TElementPropertyPage {
 public:
  // One row of the anchors: the kind, the element anchored to and the offset.
  struct TAnchorRow {
    QComboBox* Kind = nullptr;
    QComboBox* Element = nullptr;
    QLabel* OffsetLabel = nullptr;
    TLengthSpinEdit* Offset = nullptr;
  };
  enum TSide { sideLeft, sideTop, sideRight, sideBottom };

  explicit TSizeAndPositionPage(TElementProperties* dialog, QWidget* parent = nullptr);

  QString Caption() const override;
  void LoadFrom(const TVisualLabelElement& element) override;
  QString ApplyTo(TVisualLabelElement& element) override;
  void UpdateControls() override;

  QDoubleSpinBox* Angle() const { return fAngle; }
  TLengthSpinEdit* Left() const { return fLeft; }
  TLengthSpinEdit* Top() const { return fTop; }
  TLengthSpinEdit* Width() const { return fWidth; }
  TLengthSpinEdit* Height() const { return fHeight; }
  QLabel* HeightLabel() const { return fHeightLabel; }
  QComboBox* FlipType() const { return fFlipType; }
  QComboBox* Layer() const { return fLayer; }
  const TAnchorRow& Anchor(TSide side) const { return fAnchors[side]; }

 private:
  TAnchorRow MakeAnchorRow(const QStringList& kinds);

  bool fIsLine = false;
  QDoubleSpinBox* fAngle = nullptr;
  TLengthSpinEdit* fLeft = nullptr;
  TLengthSpinEdit* fTop = nullptr;
  TLengthSpinEdit* fWidth = nullptr;
  TLengthSpinEdit* fHeight = nullptr;
  QLabel* fHeightLabel = nullptr;
  TLengthSpinEdit* fHeightMax = nullptr;
  TLengthSpinEdit* fHeightMin = nullptr;
  TLengthSpinEdit* fWidthMin = nullptr;
  TLengthSpinEdit* fWidthMax = nullptr;
  QComboBox* fFlipType = nullptr;
  QCheckBox* fFitToTextSize = nullptr;
  QCheckBox* fLocked = nullptr;
  QComboBox* fLayer = nullptr;
  TAnchorRow fAnchors[4];
};

}  // namespace kp

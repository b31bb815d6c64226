// The label properties page "Layers": the design's layers with their visibility condition;
// adding, renaming and deleting a layer and its visibility are written into the design at once.
#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QListWidget;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace kp {

struct TLabelPageContext;

class TLayersPage : public QWidget {
 public:
  TLayersPage(const TLabelPageContext& context, QWidget* parent = nullptr);

  // The design's layers, the first selected.
  void Load();
  void SelectLayer(int index);
  void AddLayer();
  void RenameLayer();
  void DeleteLayer();
  void ApplyLayerVisibility();
  void EditVisibilityFormula();
  void UpdateControls();

  QListWidget* lbLayers = nullptr;
  QAction* addLayer = nullptr;
  QAction* actDeleteLayer = nullptr;
  QAction* actChangeLayerName = nullptr;
  QGroupBox* rgrpVisible = nullptr;
  QRadioButton* rbVisibleAlways = nullptr;
  QRadioButton* rbVisibleOnCondition = nullptr;
  QWidget* panConditions = nullptr;
  QPushButton* btnChangeConditionalVisibilityFormula = nullptr;
  // The selected layer's formula while it is edited.
  QString ConditionalVisibilityFormula;

 private:
  void RebuildVisualLayers();

  const TLabelPageContext& context_;
  bool loading_ = false;
};

}  // namespace kp

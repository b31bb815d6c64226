// The "Layer:" box of the quick properties: the current design's layers; choosing one moves the
// selected elements to it.
#pragma once

#include <QWidget>

class QComboBox;

namespace kp {

class IDesignerPanelHost;

class TLayerBox : public QWidget {
 public:
  explicit TLayerBox(IDesignerPanelHost* host, QWidget* parent = nullptr);

  // The layer names of the current design; the remembered index again when it still exists.
  void Fill(int index);
  // Moves the selected elements to the layer, in one label update.
  void MoveSelectedToLayer(int layerIndex);
  QComboBox* Box() const { return fBox; }

 private:
  IDesignerPanelHost* fHost = nullptr;  // not owned
  QComboBox* fBox = nullptr;
};

}  // namespace kp

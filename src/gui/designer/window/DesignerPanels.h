// The panels of the designer window around the surface: the designs tabs, the element list
// with its layer boxes and the data field tree, with the drops of data fields on the label.
#pragma once

#include "gui/designer/fieldtree/DataFieldsTree.h"
#include "gui/designer/panels/DesignerPanelHost.h"
#include "template/TemplateTypes.h"

class QLabel;
class QMimeData;
class QPoint;
class QWidget;

namespace kp {

class TDesignTabs;
class TDesignerDataFieldTree;
class TElementList;
class TLayerBox;
class TVisualLabelElement;
class IDesignerWindow;

// Where the panels go in the window: empty panels with a vertical layout to fill, and the
// picture of view mode, beside which the designs show in that mode.
struct TDesignerPanelPlaces {
  QWidget* Designs = nullptr;
  QWidget* ElementList = nullptr;
  QWidget* QuickProperties = nullptr;
  QWidget* DataSourceFields = nullptr;
  QLabel* TemplatePreview = nullptr;
};

// Owned by the window, made after its surface; the window tells it when another label is
// shown, when the shown one changes and when the mode changes.
class TDesignerPanels : public IDesignerPanelHost {
 public:
  TDesignerPanels(IDesignerWindow& window, const TDesignerPanelPlaces& places);
  ~TDesignerPanels() override;
  TDesignerPanels(const TDesignerPanels&) = delete;
  TDesignerPanels& operator=(const TDesignerPanels&) = delete;

  // IDesignerPanelHost.
  TVisualLabel* CurrentLabel() const override;
  TLabelDesigner* Surface() const override;
  bool CanDesign() const override;
  bool IsEditMode() const override;
  void ReplaceCurrentLabel(const TVisualLabel& source) override;
  void CurrentDesignChanged() override;

  // Another label (or none) is shown, or the shown one's content was replaced.
  void LabelShown();
  void LabelChanged(TLabelChangeTypes changes);
  // The current design changed: the list and the field tree follow it.
  void DesignShown();
  void ModeChanged();

  TDesignTabs* DesignTabs() const { return designTabs_; }
  TElementList* ElementList() const { return elementList_; }
  TLayerBox* LayerBox() const { return layerBox_; }
  TDesignerDataFieldTree* FieldTree() const { return fieldTree_; }

 private:
  // The field a drag of the field tree carries; none for any other drag.
  TFieldProps* DraggedField(const QMimeData* data) const;
  void DropField(const QMimeData* data, TVisualLabelElement* target, const QPoint& at);

  IDesignerWindow& window_;
  TDesignerPanelPlaces places_;
  TDesignerFieldsSource source_;
  TDesignTabs* designTabs_ = nullptr;            // owned by its panel
  TElementList* elementList_ = nullptr;          // owned by its panel
  TLayerBox* layerBox_ = nullptr;                // owned by its panel
  TDesignerDataFieldTree* fieldTree_ = nullptr;  // owned by its panel
};

}  // namespace kp

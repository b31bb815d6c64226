// The panels of the designer window around the surface: the designs tabs, the element list
// with its layer boxes and the data field tree, with the drops of data fields on the label.
#pragma once

#include "gui/designer/panels/DesignerPanelHost.h"
#include "gui/designer/fieldtree/DataFieldsTree.h"
#include "template/TemplateTypes.h"

class QMimeData;
class QPoint;

namespace kp {

class TDesignTabs;
class TDesignerDataFieldTree;
class TElementList;
class TLayerBox;
class TVisualLabelElement;
class TfrmLabelDesigner;

// Owned by the window, made after its surface; the window tells it when another label is
// shown, when the shown one changes and when the mode changes.
class TDesignerPanels : public IDesignerPanelHost {
 public:
  explicit TDesignerPanels(TfrmLabelDesigner& window);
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

  TDesignTabs* DesignTabs() const { return fDesignTabs; }
  TElementList* ElementList() const { return fElementList; }
  TLayerBox* LayerBox() const { return fLayerBox; }
  TDesignerDataFieldTree* FieldTree() const { return fFieldTree; }

 private:
  // The field a drag of the field tree carries; none for any other drag.
  TFieldProps* DraggedField(const QMimeData* data) const;
  void DropField(const QMimeData* data, TVisualLabelElement* target, const QPoint& at);

  TfrmLabelDesigner& fWindow;
  TDesignerFieldsSource fSource;
  TDesignTabs* fDesignTabs = nullptr;            // owned by its panel
  TElementList* fElementList = nullptr;          // owned by its panel
  TLayerBox* fLayerBox = nullptr;                // owned by its panel
  TDesignerDataFieldTree* fFieldTree = nullptr;  // owned by its panel
};

}  // namespace kp

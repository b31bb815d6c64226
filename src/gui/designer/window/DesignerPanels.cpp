#include "gui/designer/window/DesignerPanels.h"

#include "gui/designer/window/frmLabelDesigner.h"
#include "gui/designer/panels/DesignTabs.h"
#include "gui/designer/panels/ElementList.h"
#include "gui/designer/panels/LayerBox.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/fieldtree/DesignerDataFieldTree.h"
#include "gui/designer/fieldtree/DropDataField.h"
#include "render/VisualLabel.h"

#include <QDropEvent>
#include <QLabel>
#include <QLayout>
#include <QMimeData>

namespace kp {

TDesignerPanels::TDesignerPanels(TfrmLabelDesigner& window) : fWindow(window) {
  fSource.CurrentLabel = [this] { return fWindow.CurrentLabel(); };
  fSource.CurrentImportContext = [this] { return fWindow.CurrentImportContext(); };

  fDesignTabs = new TDesignTabs(this, fWindow.DesignsPanel());
  fDesignTabs->setObjectName(QStringLiteral("DesignTabs"));
  fWindow.DesignsPanel()->layout()->addWidget(fDesignTabs);

  fElementList = new TElementList(this, fWindow.ElementListPanel());
  fElementList->setObjectName(QStringLiteral("ElementList"));
  fElementList->setMinimumWidth(260);  // the search box, the layer filter and three columns
  fWindow.ElementListPanel()->layout()->addWidget(fElementList);
  fLayerBox = new TLayerBox(this, fWindow.QuickPropertiesPanel());
  fWindow.QuickPropertiesPanel()->layout()->addWidget(fLayerBox);
  fElementList->SetLayerBox(fLayerBox);

  fFieldTree = new TDesignerDataFieldTree(fSource, fWindow.DataSourceFieldsPanel());
  fFieldTree->setObjectName(QStringLiteral("DataFieldTree"));
  fWindow.DataSourceFieldsPanel()->layout()->addWidget(fFieldTree);
  ModeChanged();
  fFieldTree->CurrentDesign = [this] { return fWindow.CurrentDesign(); };
  fFieldTree->OnFieldDoubleClick = [this](TFieldProps& field) {
    if (Surface()) InsertDataFieldIntoSelection(*Surface(), CurrentLabel(), field);
  };

  fElementList->OnDeleteSelected = [this] {
    if (Surface()) Surface()->DeleteSelected();
  };
  fElementList->OnCanDropDataField = [this](const QMimeData* data) {
    return DraggedField(data) != nullptr;
  };
  fElementList->OnDropDataField = [this](const QMimeData* data, TVisualLabelElement* target) {
    DropField(data, target, QPoint(-1, -1));
  };
  if (TLabelDesigner* surface = Surface()) {
    surface->OnDragOver = [this](QDragMoveEvent* event, const QPointF&, TVisualLabelElement*) {
      return DraggedField(event->mimeData()) != nullptr;
    };
    surface->OnDragDrop = [this](QDropEvent* event, const QPointF&, TVisualLabelElement* target) {
      DropField(event->mimeData(), target, event->position().toPoint());
    };
  }
}

TDesignerPanels::~TDesignerPanels() {
  if (TLabelDesigner* surface = Surface()) {
    surface->OnDragOver = nullptr;
    surface->OnDragDrop = nullptr;
  }
}

TVisualLabel* TDesignerPanels::CurrentLabel() const { return fWindow.CurrentLabel(); }
TLabelDesigner* TDesignerPanels::Surface() const { return fWindow.Surface(); }
bool TDesignerPanels::CanDesign() const { return fWindow.CanDesign(); }
bool TDesignerPanels::IsEditMode() const { return fWindow.IsEditMode(); }

void TDesignerPanels::ReplaceCurrentLabel(const TVisualLabel& source) {
  // A panel's new content for the label is one undo step, which the window records.
  TVisualLabel content;
  content.Assign(&source);
  fWindow.ReplaceCurrentLabelContent(content);
}

void TDesignerPanels::CurrentDesignChanged() { fWindow.CurrentDesignChanged(); }

void TDesignerPanels::LabelShown() {
  fDesignTabs->FillDesignTabs();
  fElementList->LabelReplaced();
  fFieldTree->FillDataFieldList();
}

void TDesignerPanels::LabelChanged(TLabelChangeTypes changes) {
  fElementList->LabelChanged(changes);
  fFieldTree->FillDataFieldList();
}

void TDesignerPanels::DesignShown() {
  fElementList->LabelReplaced();
  fFieldTree->FillDataFieldList();
  if (!IsEditMode()) fDesignTabs->RefreshDesignsPreview();
}

void TDesignerPanels::ModeChanged() {
  // View mode shows the designs as a list beside their own picture in place of the window's.
  const bool edit = IsEditMode();
  QWidget* home = edit ? fWindow.DesignsPanel() : fWindow.TemplatePreview()->parentWidget();
  if (fDesignTabs->parentWidget() != home) {
    fDesignTabs->setParent(home);
    home->layout()->addWidget(fDesignTabs);
    fDesignTabs->show();
  }
  fWindow.TemplatePreview()->setVisible(edit);
  fDesignTabs->SetEditMode(edit);
}

TFieldProps* TDesignerPanels::DraggedField(const QMimeData* data) const {
  return data ? fFieldTree->FieldFromMimeData(data) : nullptr;
}

void TDesignerPanels::DropField(const QMimeData* data, TVisualLabelElement* target,
                                const QPoint& at) {
  TFieldProps* field = DraggedField(data);
  if (!field || !Surface() || !CurrentLabel() || !CanDesign()) return;
  TDropDataFieldOptions options;
  options.InsertionPoint = at;
  DropDataField(*Surface(), CurrentLabel(), *field, target, options);
}

}  // namespace kp

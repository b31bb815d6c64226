/*
 * Creates the design tabs, element list, layer box and data field tree in the places given, and
 * connects them to the designer window. The panels ask this object for the current label, surface
 * and mode, and it passes those questions on to the window. In the other direction the Shown and
 * Changed methods tell the panels what to rebuild. Field drops on the list and on the surface meet
 * in DropField, which resolves the dragged field and inserts it.
 */
#include "gui/designer/window/DesignerPanels.h"

#include "designer/LabelDocument.h"
#include "gui/designer/fieldtree/DesignerDataFieldTree.h"
#include "gui/designer/fieldtree/DropDataField.h"
#include "gui/designer/panels/DesignTabs.h"
#include "gui/designer/panels/ElementList.h"
#include "gui/designer/panels/LayerBox.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/window/DesignerWindow.h"
#include "render/VisualLabel.h"

#include <QDropEvent>
#include <QLabel>
#include <QLayout>
#include <QMimeData>

namespace kp {

TDesignerPanels::TDesignerPanels(IDesignerWindow& window, const TDesignerPanelPlaces& places)
    : window_(window), places_(places) {
  // The callbacks ask the window at each call, so the tree follows a change of current label
  // without being told of a new pointer.
  source_.CurrentLabel = [this] { return window_.CurrentLabel(); };
  source_.CurrentImportContext = [this] { return window_.CurrentImportContext(); };

  designTabs_ = new TDesignTabs(this, places_.Designs);
  designTabs_->setObjectName(QStringLiteral("DesignTabs"));
  places_.Designs->layout()->addWidget(designTabs_);

  elementList_ = new TElementList(this, places_.ElementList);
  elementList_->setObjectName(QStringLiteral("ElementList"));
  elementList_->setMinimumWidth(260);  // the search box, the layer filter and three columns
  places_.ElementList->layout()->addWidget(elementList_);
  layerBox_ = new TLayerBox(this, places_.QuickProperties);
  places_.QuickProperties->layout()->addWidget(layerBox_);
  // The list is built before the layer box, so it receives the box here and not in its
  // constructor.
  elementList_->SetLayerBox(layerBox_);

  fieldTree_ = new TDesignerDataFieldTree(source_, places_.DataSourceFields);
  fieldTree_->setObjectName(QStringLiteral("DataFieldTree"));
  places_.DataSourceFields->layout()->addWidget(fieldTree_);
  // Needs designTabs_ to exist already; it moves the tabs to the right parent for the mode the
  // window starts in.
  ModeChanged();
  fieldTree_->CurrentDesign = [this] { return window_.CurrentDesign(); };
  fieldTree_->OnFieldDoubleClick = [this](TFieldProps& field) {
    if (Surface()) InsertDataFieldIntoSelection(*Surface(), CurrentLabel(), field);
  };

  elementList_->OnDeleteSelected = [this] {
    if (Surface()) Surface()->DeleteSelected();
  };
  elementList_->OnCanDropDataField = [this](const QMimeData* data) {
    return DraggedField(data) != nullptr;
  };
  elementList_->OnDropDataField = [this](const QMimeData* data, TVisualLabelElement* target) {
    // A drop on the list has no point on the surface, so (-1, -1) goes in its place; the surface's
    // own handler below passes the event position.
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

// The surface's callbacks capture this object, so they are cleared here; a drag after destruction
// would otherwise call through a dangling pointer.
TDesignerPanels::~TDesignerPanels() {
  if (TLabelDesigner* surface = Surface()) {
    surface->OnDragOver = nullptr;
    surface->OnDragDrop = nullptr;
  }
}

TVisualLabel* TDesignerPanels::CurrentLabel() const { return window_.CurrentLabel(); }
TLabelDesigner* TDesignerPanels::Surface() const { return window_.Surface(); }
bool TDesignerPanels::CanDesign() const { return window_.CanDesign(); }
bool TDesignerPanels::IsEditMode() const { return window_.IsEditMode(); }

void TDesignerPanels::ReplaceCurrentLabel(const TVisualLabel& source) {
  // A panel's new content for the label is one undo step, which the document records.
  TVisualLabel content;
  content.Assign(&source);
  window_.Document().ReplaceCurrentLabelContent(content);
}

void TDesignerPanels::CurrentDesignChanged() { window_.CurrentDesignChanged(); }

void TDesignerPanels::LabelShown() {
  designTabs_->FillDesignTabs();
  // Another label replaces the tabs, the list and the fields alike, whereas DesignShown does not
  // refill the tabs because the label stays the same.
  elementList_->LabelReplaced();
  fieldTree_->FillDataFieldList();
}

void TDesignerPanels::LabelChanged(TLabelChangeTypes changes) {
  // Only the list is told the kinds of change; the field tree is refilled whatever they are.
  elementList_->LabelChanged(changes);
  fieldTree_->FillDataFieldList();
}

void TDesignerPanels::DesignShown() {
  elementList_->LabelReplaced();
  fieldTree_->FillDataFieldList();
  if (!IsEditMode()) designTabs_->RefreshDesignsPreview();
}

void TDesignerPanels::ModeChanged() {
  // View mode shows the designs as a list beside their own picture in place of the window's.
  const bool edit = IsEditMode();
  // The view mode home is the container of the template preview, so the tabs share the layout in
  // which the preview gets hidden below.
  QWidget* home = edit ? places_.Designs : places_.TemplatePreview->parentWidget();
  if (designTabs_->parentWidget() != home) {
    designTabs_->setParent(home);
    home->layout()->addWidget(designTabs_);
    // setParent hides a widget even if it was visible before, so the tabs must be shown again
    // after the move.
    designTabs_->show();
  }
  places_.TemplatePreview->setVisible(edit);
  designTabs_->SetEditMode(edit);
}

TFieldProps* TDesignerPanels::DraggedField(const QMimeData* data) const {
  // Null means that the data carries no field; the drag handlers accept or refuse on this alone.
  return data ? fieldTree_->FieldFromMimeData(data) : nullptr;
}

void TDesignerPanels::DropField(const QMimeData* data, TVisualLabelElement* target,
                                const QPoint& at) {
  TFieldProps* field = DraggedField(data);
  // Dragging tested only the field, so the surface, the label and the permission to design are
  // checked here, at the drop; if one is missing, nothing is inserted.
  if (!field || !Surface() || !CurrentLabel() || !CanDesign()) return;
  TDropDataFieldOptions options;
  options.InsertionPoint = at;
  DropDataField(*Surface(), CurrentLabel(), *field, target, options);
}

}  // namespace kp

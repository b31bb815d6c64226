/*
 * Joins the insert and edit commands to a designer window: the property dialog, the surface's edit
 * icon, and one row holding both tool bars under the label tool bar. The command objects are not
 * stored anywhere here; they are found again among the window's direct children by object name.
 * The same search lets a second call for a window end at once.
 */
#include "gui/designer/commands/ElementCommands.h"

#include "gui/designer/commands/ElementEditCommands.h"
#include "gui/designer/commands/ElementInsertCommands.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "render/VisualLabel.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QToolBar>

namespace kp {

void InstallElementCommands() {
  TfrmLabelDesigner::AddExtension([](TfrmLabelDesigner& window) { AddElementCommands(window); });
}

void AddElementCommands(TfrmLabelDesigner& window) {
  if (InsertCommandsOf(window)) return;
  // Made first, because the insert commands take the edit commands as an argument.
  auto* edits = new TElementEditCommands(window);
  auto* inserts = new TElementInsertCommands(window, edits);
  inserts->HookFileDrops();
  // The element properties: the command, the list's double click and the surface's edit icon.
  edits->OnElementProperties = [&window](const std::vector<TVisualLabelElement*>& elements,
                                         TVisualLabelElement* current, TElementSubStyle subStyle) {
    // Asked when the dialog opens, since the label may have changed since the joining; without one
    // the dialog gets no dynamic data.
    const TVisualLabel* label = window.CurrentLabel();
    TElementProperties::Execute(elements, current, subStyle, label ? label->DynamicData() : nullptr,
                                false, &window);
  };
  // A handler that is already set stays in place.
  if (TLabelDesigner* surface = window.Surface(); surface && !surface->OnEditIconClick)
    surface->OnEditIconClick = [edits](QWidget*, TVisualLabelElement* element) {
      edits->ShowElementProperties(element, essUnknown);
    };
  // A second row under the label tool bar: element kinds, then the tools.
  QToolBar* bar = window.LabelToolBar();
  QWidget* top = bar ? bar->parentWidget() : nullptr;
  // Without a layout to hold the row, the hooks above still work; the edit tool bar stays a child
  // of the window and UpdateActions keeps it hidden.
  if (!top || !top->layout()) return;
  auto* row = new QWidget(top);
  row->setObjectName(QStringLiteral("panElementToolBars"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  // Qt hides a widget when its parent changes; the UpdateActions calls at the end decide about
  // showing it again.
  inserts->ShapesToolBar()->setParent(row);
  edits->ToolsToolBar()->setParent(row);
  layout->addWidget(inserts->ShapesToolBar());
  layout->addWidget(edits->ToolsToolBar());
  layout->addStretch(1);
  top->layout()->addWidget(row);
  inserts->UpdateActions();
  edits->UpdateActions();
}

TElementInsertCommands* InsertCommandsOf(const TfrmLabelDesigner& window) {
  // Null when the window has no such child; the name must match the one the object gives itself.
  return window.findChild<TElementInsertCommands*>(QStringLiteral("ElementInsertCommands"),
                                                   Qt::FindDirectChildrenOnly);
}

TElementEditCommands* EditCommandsOf(const TfrmLabelDesigner& window) {
  return window.findChild<TElementEditCommands*>(QStringLiteral("ElementEditCommands"),
                                                 Qt::FindDirectChildrenOnly);
}

}  // namespace kp

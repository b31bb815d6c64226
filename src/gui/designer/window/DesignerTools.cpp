/*
 * Creates the window's quick properties, view commands and surface menus and joins them. The quick
 * properties come first, because the insert commands' format-reset callback and the view commands
 * both take a pointer to them.
 */
#include "gui/designer/window/DesignerTools.h"

#include "gui/designer/commands/ElementInsertCommands.h"
#include "gui/designer/tools/QuickProperties.h"
#include "gui/designer/window/DesignerViewCommands.h"
#include "gui/designer/window/SurfaceMenus.h"
#include "gui/designer/window/frmLabelDesigner.h"

#include <QBoxLayout>

namespace kp {

void AddDesignerTools(TfrmLabelDesigner& window, TElementInsertCommands& inserts) {
  auto* quick = new TQuickProperties(window, &inserts.Format, window.QuickPropertiesPanel());
  if (auto* layout = qobject_cast<QBoxLayout*>(window.QuickPropertiesPanel()->layout()))
    layout->insertWidget(0, quick);
  inserts.OnFormatReset = [quick] { quick->ShowFormatColors(); };
  auto* view = new TDesignerViewCommands(window);
  // Without this pointer a unit change would reach only the rulers and tabs.
  view->QuickProperties = quick;
  new TSurfaceMenus(window);
  inserts.UpdateActions();
}

}  // namespace kp

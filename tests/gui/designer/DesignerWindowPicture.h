// The picture of a window that shows the designer, taken as the user sees it: once the element
// list and the data field tree have filled, which they do on timers after a label opens.
#pragma once

#include "gui/designer/fieldtree/DesignerDataFieldTree.h"
#include "gui/designer/panels/ElementList.h"
#include "gui/designer/window/DesignerPanels.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElements.h"
#include "support/Screenshot.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kp::test {

// Saves the picture of the window (the designer's own or the one it is docked in) under the
// name; in edit mode the element list must list the current design's elements and the field
// tree hold its groups.
inline void SaveDesignerPicture(QWidget& window, TfrmLabelDesigner& designer, const QString& name) {
  TDesignerPanels* panels = designer.Panels();
  ASSERT_NE(panels, nullptr);
  TElementList* list = panels->ElementList();
  TDesignerDataFieldTree* tree = panels->FieldTree();
  QElapsedTimer clock;
  clock.start();
  while (list->FillTimer()->isActive() || tree->FillTimer()->isActive()) {
    ASSERT_LT(clock.elapsed(), 5000) << "the panels did not fill";
    QTest::qWait(20);
  }
  QTest::qWait(20);
  if (designer.IsEditMode() && designer.CurrentLabel() && designer.CurrentDesign()) {
    EXPECT_EQ(list->List()->topLevelItemCount(), designer.CurrentDesign()->VisualElements->Count())
        << name.toStdString() << ": the element list";
    EXPECT_GT(tree->Tree()->topLevelItemCount(), 0) << name.toStdString() << ": the field tree";
  }
  SaveScreenshot(window, name);
}

}  // namespace kp::test

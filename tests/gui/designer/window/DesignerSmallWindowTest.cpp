// The designer window at 800 x 560 pixels: every panel around the surface shows whole, each at
// least as large as its contents need or scrollable.
#include "DesignerWindowFixture.h"

#include "gui/designer/DesignerWindowPicture.h"
#include "gui/designer/panels/ElementList.h"
#include "gui/designer/window/DesignerPanels.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "support/Screenshot.h"

#include <QAbstractScrollArea>
#include <QTreeWidget>

namespace kp {
namespace {

class DesignerSmallWindowTest : public LabelDesignerWindowTest {};

TEST_F(DesignerSmallWindowTest, At800By560ThePanelsShowWhole) {
  objects.Fields();
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  window->resize(800, 560);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  QTest::qWait(700);  // the element list and the field tree fill after their timers
  for (const char* name : {"panTemplateRightPanel", "panElementList", "panObjectEdit",
                           "panDataSourceFields", "panEdit", "panBottom"}) {
    SCOPED_TRACE(name);
    QWidget* panel = Panel(*window, name);
    ASSERT_NE(panel, nullptr);
    if (!panel->isVisible()) continue;
    // Inside each of its parents up to the window.
    for (QWidget* parent = panel->parentWidget(); parent; parent = parent->parentWidget()) {
      const QRect inParent(panel->mapTo(parent, QPoint(0, 0)), panel->size());
      EXPECT_TRUE(parent->rect().contains(inParent)) << parent->objectName().toStdString();
      if (parent == window) break;
    }
    // Every visible child inside the panel, whole, at least its minimum size.
    for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isVisible()) continue;
      SCOPED_TRACE(child->objectName().toStdString());
      EXPECT_TRUE(panel->rect().contains(child->geometry()))
          << child->geometry().x() << "," << child->geometry().y() << " " << child->width() << "x"
          << child->height() << " in " << panel->width() << "x" << panel->height();
      const QSize needed = child->minimumSizeHint().expandedTo(child->minimumSize());
      if (!qobject_cast<QAbstractScrollArea*>(child)) {
        EXPECT_GE(child->width(), needed.width());
        EXPECT_GE(child->height(), needed.height());
      }
    }
  }
  EXPECT_GT(window->Panels()->ElementList()->List()->topLevelItemCount(), 0);
  test::SaveDesignerPicture(*window, *window, QStringLiteral("LabelDesignerSmallWindow"));
}

}  // namespace
}  // namespace kp

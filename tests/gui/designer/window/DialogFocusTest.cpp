// After a dialog or message box closes, the keys of the designer reach the design surface again
// without a click: the focus is back on the surface in the active window.
#include "DesignerWindowFixture.h"

#include "designer/TemplateUndo.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>

#include <functional>

namespace kp {
namespace {

class DialogFocusTest : public LabelDesignerWindowTest {
 protected:
  // A key as the user presses it: to the window that has the keyboard, if any.
  static bool Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWindow* target = QGuiApplication::focusWindow();
    if (!target) return false;
    QTest::keyClick(target, key, modifiers);
    QTest::qWait(50);
    return true;
  }
  static int ElementCount(TfrmLabelDesigner& window) {
    return window.CurrentLabel()->GetDesign()->VisualElements->Count();
  }
};

TEST_F(DialogFocusTest, KeysReachTheSurfaceAfterAnyDialogCloses) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // The action lists settle after the label opened.
  ASSERT_TRUE(WaitFor([window] {
    return !window->timerEnableEditorActions->isActive() &&
           !window->timerEnablePrintDataActions->isActive();
  }));
  TLabelDesigner* surface = window->Surface();
  QAction* saveAs = window->Action(QStringLiteral("actSaveAs"));
  ASSERT_NE(saveAs, nullptr);

  struct Case {
    const char* dialog;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"message box of the window",
       [window] { QMessageBox::information(window, "Kestrelpad", "Done."); }},
      {"message box without owner", [] { QMessageBox::warning(nullptr, "Kestrelpad", "Done."); }},
      {"element properties",
       [window] {
         TVisualLabelElement* element =
             window->CurrentLabel()->GetDesign()->VisualElements->Items(0);
         TElementProperties::Execute({element}, element, essNormal, nullptr, false, window);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    surface->setFocus();
    ASSERT_TRUE(WaitFor([surface] { return surface->hasFocus(); }));
    surface->SelectAll();
    const int before = ElementCount(*window);
    // The dialog is closed as the user closes it: with Esc, once it has the keyboard.
    QTimer::singleShot(0, [] {
      WaitFor([] {
        return QApplication::activeModalWidget() &&
               QGuiApplication::focusWindow() == QApplication::activeModalWidget()->windowHandle();
      });
      Press(Qt::Key_Escape);
    });
    c.run();
    ASSERT_TRUE(WaitFor([] { return QGuiApplication::focusWindow() != nullptr; }, 1000))
        << "no window has the keyboard";
    EXPECT_EQ(QApplication::focusWidget(), surface);
    // The surface's commands are enabled a moment after it has the focus.
    WaitFor([window] { return window->ActionListEditor().Active(); }, 500);

    ASSERT_TRUE(Press(Qt::Key_Delete));
    EXPECT_EQ(ElementCount(*window), 0) << "Delete";
    QTest::qWait(2);  // the undo step of its own
    ASSERT_TRUE(Press(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(ElementCount(*window), before) << "Ctrl+Z";
    QSignalSpy saved(saveAs, &QAction::triggered);
    ASSERT_TRUE(Press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(saved.count(), 1) << "Ctrl+Shift+S";
  }
}

}  // namespace
}  // namespace kp

// The designer window's "Label properties" (Shift+F4) and the New label command's dialog: what
// the dialog writes reaches the label as one undo step that redo restores whole.
#include "DesignerWindowFixture.h"
#include "ShownWindow.h"

#include "designer/TemplateUndo.h"
#include "gui/designer/window/LabelFileCommands.h"
#include "gui/designer/window/LabelPropertiesCommands.h"
#include "gui/labelproperties/LabelProperties.h"
#include "gui/labelproperties/SheetLayoutPage.h"
#include "render/VisualLabel.h"
#include "support/Screenshot.h"
#include "template/Design.h"
#include "template/Designs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace kp {
namespace {

// Opens the label properties dialog through the designer window's actions and checks what it
// leaves in the label and the undo list. A TLabelPropertiesCommands is created on the open window
// first, then WithDialog queues the edit and triggers the action, and the edit ends by clicking a
// button of the dialog. The results are read from the first design's print settings after the
// action, after undo and after redo.
class LabelPropertiesCommandsTest : public LabelDesignerWindowTest {
 protected:
  // Runs the action while the dialog, once shown, gets the edit and then OK or Close.
  static void WithDialog(QAction* action, const std::function<void(TLabelProperties&)>& edit) {
    // Queued before the trigger, so that the edit is already waiting when the action opens the
    // dialog. The lambda keeps its own copy of edit.
    WhenShown<TLabelProperties>([edit](TLabelProperties* dialog) { edit(*dialog); });
    action->trigger();
  }
  static const TLabelPrintSettings& Print(TfrmLabelDesigner& window) {
    // Looked up anew on each call, so a check after undo or redo does not rely on a reference
    // taken before it.
    return window.CurrentLabel()->Designs().First()->ActualPrintSettings();
  }
};

TEST_F(LabelPropertiesCommandsTest, ShiftF4WritesTheSheetAsOneUndoStep) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  new TLabelPropertiesCommands(*window, window->FileCommands());
  QAction* action = window->Action(QStringLiteral("actLabelProperties"));
  ASSERT_TRUE(action->isEnabled());
  EXPECT_EQ(action->property("kpShortcut").value<QList<QKeySequence>>(),
            QList<QKeySequence>{QKeySequence(Qt::SHIFT | Qt::Key_F4)});
  // Taken as the base for the counts below, so steps made by opening the label don't matter.
  const int steps = window->CurrentUndo()->Count();
  WithDialog(action, [](TLabelProperties& dialog) {
    TSheetLayoutPage& page = *dialog.SheetLayout;
    // Switched on before the label size is typed. The other test leaves it alone and gets a size
    // worked out from the sheet.
    page.chbSetLabelSizeManually->setChecked(true);
    page.sedLayout_PaperSize_Width->setValue(210);
    page.sedLayout_PaperSize_Height->setValue(297);
    page.sedLabelLayout_HCount->setValue(3);
    page.sedLabelLayout_VCount->setValue(7);
    page.sedTemplateSizeX->setValue(63.5);
    page.sedTemplateSizeY->setValue(38.1);
    dialog.btnOK->click();
  });
  // Seven controls were changed, yet OK must add a single step.
  EXPECT_EQ(window->CurrentUndo()->Count(), steps + 1);
  EXPECT_FLOAT_EQ(Print(*window).Width(), 63.5f);
  EXPECT_EQ(Print(*window).VerticalCount(), 7);
  window->Action(QStringLiteral("actUndo"))->trigger();
  // Back to the label as opened: 100 wide, one label down.
  EXPECT_EQ(Print(*window).Width(), 100);
  EXPECT_EQ(Print(*window).VerticalCount(), 1);
  window->Action(QStringLiteral("actRedo"))->trigger();
  EXPECT_FLOAT_EQ(Print(*window).Width(), 63.5f);
  // 38.1 has no exact binary form, so it is compared as a float with a small tolerance.
  EXPECT_FLOAT_EQ(Print(*window).Height(), 38.1f);
  EXPECT_EQ(Print(*window).HorizontalCount(), 3);
  // Paper, grid and label size all have to return with the one redo, not just the size.
  EXPECT_EQ(Print(*window).PaperHeight(), 297);

  // Closed without a change: no step.
  WithDialog(action, [](TLabelProperties& dialog) { dialog.btnCancel->click(); });
  EXPECT_EQ(window->CurrentUndo()->Count(), steps + 1);
}

TEST_F(LabelPropertiesCommandsTest, ANewBlankLabelOpensTheDialogAndTakesItsSheet) {
  TfrmLabelDesigner* window = Open(Path("A"));
  ASSERT_NE(window, nullptr);
  new TLabelPropertiesCommands(*window, window->FileCommands());
  // The answers for the questions asked along the way have to be in place before the action is
  // triggered, since the command asks them while it runs.
  ui->Selects = {0};
  ui->Inputs = {QStringLiteral("Office")};
  ui->Answers = {mrOk, mrOk, mrNo};  // blank, the name, not the label before's import settings
  WithDialog(window->Action(QStringLiteral("actNewTemplate")), [](TLabelProperties& dialog) {
    EXPECT_TRUE(dialog.grpLabelType->isVisible());
    test::SaveScreenshot(dialog, QStringLiteral("LabelProperties-NewLabel"));
    TSheetLayoutPage& page = *dialog.SheetLayout;
    page.sedLabelLayout_HCount->setValue(3);
    page.sedLabelLayout_VCount->setValue(7);
    dialog.btnOK->click();
  });
  EXPECT_EQ(window->CurrentLabel()->Name(), QStringLiteral("Office"));
  EXPECT_EQ(Print(*window).HorizontalCount(), 3);
  // Only the counts were typed, so the label size follows from the sheet: three labels of 70 fill
  // 210 across, and 297 / 7 is about 42.43 down, which is why the height gets a tolerance.
  EXPECT_FLOAT_EQ(Print(*window).Width(), 70);
  EXPECT_NEAR(Print(*window).Height(), 297.0 / 7, 1e-4);
}

}  // namespace
}  // namespace kp

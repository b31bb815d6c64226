// The label properties dialog's test fixture: a program context with the administrator logged
// on in millimetres, scripted answers to the dialog's questions, a 50 x 30 mm label, and the
// dialog shown on it.
#pragma once

#include "gui/labelproperties/LabelProperties.h"
#include "gui/labelproperties/SheetLayoutPage.h"

#include "ShownWindow.h"

#include "foundation/Fonts.h"
#include "gui/importsettings/ImportSettingsContext.h"
#include "model/settings/AppSettings.h"
#include "model/users/Users.h"
#include "print/settings/PrintSettings.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "support/PlainLabel.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace kp {

// Prepares what a label properties dialog needs and opens it on a small label. LabelDialogTest
// sets up the program context, and LabelPropertiesTest calls that first, then sets the default
// font, builds the label and offers helpers to add elements, open the dialog and fill its sheet
// page. A test adds its elements before Open, which rebuilds the visual designs from the label.
// The dialog belongs to the test, works on the fixture's label and reports each apply to a
// counter.
inline const QString kLabelFont = QStringLiteral("Liberation Sans");

// The program context of the dialog tests: scripted answers, the administrator logged on,
// millimetres, and a stock layouts folder in the temporary folder.
class LabelDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    auto interaction = std::make_unique<TScriptedInteraction>();
    // Kept before the move, after which the local pointer is empty. The core objects own the
    // interaction, and ui is only for scripting it.
    ui = interaction.get();
    objects.UserInteraction(std::move(interaction));
    TAppSettings& settings = objects.Settings();
    settings.Users.CurrentUser = settings.Users.GetAdministrator();
    settings.UserSettings.UnitOfLengthClass.SetUnitOfLength(uolMM);
    settings.Locations.Folders.StockLayouts = dir.path() + QStringLiteral("/StockLayouts/");
  }

  // Declared before objects and so destroyed after them: the folder is still there while the core
  // objects are taken down.
  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TScriptedInteraction* ui = nullptr;
};

class LabelPropertiesTest : public LabelDialogTest {
 protected:
  void SetUp() override {
    LabelDialogTest::SetUp();
    SetDefaultFontName(kLabelFont);
    SetDefaultFontFamily(kLabelFont);
    objects.Settings().Locations.Folders.StockLayouts =
        dir.path() + QStringLiteral("/StockLayouts/");
    label = std::make_unique<TVisualLabel>();
    label->SetLocation(dir.path() + QStringLiteral("/Shipping.ktpl"));
    // The size is set before the visual designs are built, so they start from the 50 x 30 label.
    test::SetOneLabelPerPage(label->Designs().First()->ActualPrintSettings(), 50, 30);
    label->CreateVisualDesigns();
  }
  // Removes a context that a test may have installed, so its lambdas can't be called in the next
  // test.
  void TearDown() override { InstallImportSettingsContext({}); }

  // Goes through the label's visual design, so it may be used only after CreateVisualDesigns,
  // which SetUp calls.
  TDesign& Design() { return *label->GetDesign()->Source; }
  TLabelPrintSettings& Print() { return Design().ActualPrintSettings(); }
  TLabelElement* Add(TElementType type, float left, float top, float width, float height,
                     TDesign* design = nullptr) {
    // Without a design the element goes to the current one. The design's element list takes
    // ownership, and the returned pointer is for the test to adjust the element.
    if (!design) design = &Design();
    auto element = test::NewPlainElement(*design, type, left, top, width, height, kLabelFont);
    element->SetFontSize(10);
    element->SetBorderWidth(1);
    return design->Elements().Add(std::move(element));
  }
  std::unique_ptr<TLabelProperties> Open(bool newBlank = false) {
    // Built again here, so that elements and designs added since SetUp are part of what the dialog
    // shows.
    label->CreateVisualDesigns();
    auto dialog = std::make_unique<TLabelProperties>(
        label.get(), newBlank, nullptr, [this](TLabelTemplate*, TLabelChangeTypes) { ++applies; });
    dialog->resize(1100, 800);
    dialog->show();
    return dialog;
  }
  static QStringList VisibleTabs(const TLabelProperties& dialog) {
    // The tab widget counts hidden tabs as well, so each one is asked for its visibility; the
    // texts keep the tab order.
    QStringList tabs;
    for (int i = 0; i < dialog.pctrlMain->count(); ++i)
      if (dialog.pctrlMain->isTabVisible(i)) tabs << dialog.pctrlMain->tabText(i);
    return tabs;
  }
  static void Set(TSheetLengthBox* box, double value) { box->setValue(value); }
  // The office sheet: A4 with 3 x 7 labels of 63.5 x 38.1 mm.
  static void TypeOfficeSheet(TSheetLayoutPage& page) {
    // Both manual switches go on before the sizes and gaps are typed. The values fill the sheet
    // exactly: 2 x 7.25 + 3 x 63.5 + 2 x 2.5 = 210 across and 2 x 15.15 + 7 x 38.1 = 297 down. A
    // change to one of them needs a matching change to another to keep that.
    page.chbSetLabelSizeManually->setChecked(true);
    page.chbSetLayoutGapManually->setChecked(true);
    Set(page.sedLayout_PaperSize_Width, 210);
    Set(page.sedLayout_PaperSize_Height, 297);
    page.sedLabelLayout_HCount->setValue(3);
    page.sedLabelLayout_VCount->setValue(7);
    Set(page.sedTemplateSizeX, 63.5);
    Set(page.sedTemplateSizeY, 38.1);
    Set(page.sedLabelLayout_HGap, 2.5);
    Set(page.sedLabelLayout_VGap, 0);
    Set(page.sedLabelLayout_Margins_Left, 7.25);
    Set(page.sedLabelLayout_Margins_Right, 7.25);
    Set(page.sedLabelLayout_Margins_Top, 15.15);
    Set(page.sedLabelLayout_Margins_Bottom, 15.15);
  }

  std::unique_ptr<TVisualLabel> label;
  // Counts the calls of the dialog's apply callback. Open does not reset it, so it adds up over
  // the dialogs of one test.
  int applies = 0;
};

}  // namespace kp

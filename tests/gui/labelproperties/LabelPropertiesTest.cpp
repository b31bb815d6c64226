// The label properties dialog driven through its controls against the label it edits (its
// saved JSON and model): the pages per label type, Apply, OK and Close, the sheet written back
// or refused, rescaling, the printer page, layers, background, printer commands, event scripts,
// print data setup, meta label rules and form size.
#include "LabelPropertiesFixture.h"

#include "gui/labelproperties/pages/LabelBackgroundPage.h"
#include "gui/labelproperties/pages/LabelEventsPage.h"
#include "gui/labelproperties/pages/LayersPage.h"
#include "gui/labelproperties/pages/MetaLabelRulesPage.h"
#include "gui/labelproperties/pages/PageAndPrinterPage.h"
#include "gui/labelproperties/pages/PrintDataPage.h"
#include "gui/labelproperties/pages/PrinterCommandsPage.h"

#include "foundation/Fonts.h"
#include "foundation/LangConst.h"
#include "gui/importsettings/ImportSettingsContext.h"
#include "model/settings/AppSettings.h"
#include "model/settings/StockLayout.h"
#include "model/users/Users.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "support/PlainLabel.h"
#include "support/Screenshot.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/Designs.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"
#include "template/MetaLabelStructure.h"
#include "template/MetaLabelStructureElement.h"
#include "template/MetaLabelStructureElements.h"
#include "template/PrintDataEntrySettings.h"
#include "template/RecordsMapping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace kp {
namespace {

// The tabs depend on both the label type and the kind of design. A form has its own size page and
// drops background, layers and print data setup; the printer language and meta types put their own
// page first.
TEST_F(LabelPropertiesTest, ShowsThePagesOfTheLabelTypeAndDesignKind) {
  // The tabs are listed in the order they are shown, and active is the one that must be in front
  // when the dialog opens.
  struct Case {
    const char* name;
    TTemplateType type;
    TDesignType design;
    QStringList tabs;
    const char* active;
  };
  const Case cases[] = {
      {"normal label",
       ttNormal,
       dtLabel,
       {"Size and print settings", "Background", "Layers", "Print data setup", "Events", "Details"},
       "Size and print settings"},
      {"printer commands",
       ttPrinterLanguage,
       dtLabel,
       {"Printer commands", "Print data setup", "Events", "Details"},
       "Printer commands"},
      {"meta label",
       ttMeta,
       dtLabel,
       {"Meta label rules", "Print data setup", "Events", "Details"},
       "Meta label rules"},
      {"form design",
       ttNormal,
       dtForm,
       {"Form size and settings", "Events", "Details"},
       "Form size and settings"},
  };
  for (const Case& c : cases) {
    label->SetTemplateType(c.type);
    Design().SetDesignType(c.design);
    // Type and design kind are set on the label first, and each case opens a new dialog, since the
    // choice of pages is checked as it stands right after opening.
    auto dialog = Open();
    EXPECT_EQ(VisibleTabs(*dialog), c.tabs) << c.name;
    EXPECT_EQ(dialog->pctrlMain->tabText(dialog->pctrlMain->currentIndex()),
              QString::fromLatin1(c.active))
        << c.name;
    // The row for choosing the label type belongs to new labels, so it stays away for an existing
    // one.
    EXPECT_FALSE(dialog->panTop->isVisible()) << c.name;
    // The Events page is not the current tab here, so isVisible would be false in each case;
    // isHidden reports the box's own state.
    EXPECT_EQ(!dialog->Events->gbBeforeFormShow->isHidden(), c.design == dtForm) << c.name;
    test::SaveScreenshot(*dialog, QStringLiteral("LabelProperties-") +
                                      QString::fromLatin1(c.name).replace(u' ', u'-'));
  }
}

// The sheet fills the page height exactly: 7 x 38.1 plus two margins of 15.15 is 297 mm, so the
// check made by OK must also accept a sheet with nothing to spare.
TEST_F(LabelPropertiesTest, OKWritesTheOfficeSheetIntoTheLabel) {
  auto dialog = Open();
  dialog->pctrlSize->setCurrentWidget(dialog->SheetLayout);
  TypeOfficeSheet(*dialog->SheetLayout);
  // The name is found from the width and height typed in, as no paper was picked by name.
  EXPECT_EQ(dialog->SheetLayout->edLayout_PaperSize->text(), QStringLiteral("A4"));
  // Lets the event loop run, so that pending repaints are in the screenshot.
  QTest::qWait(150);
  test::SaveScreenshot(*dialog, QStringLiteral("LabelProperties-SizeAndArrangement"));
  dialog->btnOK->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_TRUE(ui->Texts.isEmpty()) << ui->Texts.join(u'\n').toStdString();
  Json json;
  Print().ToJSON(json);
  const TLabelPrintSettings& s = Print();
  // The settings hold floats, so the values are compared as floats; 38.1 has no exact binary form.
  EXPECT_FLOAT_EQ(s.Width(), 63.5f);
  EXPECT_FLOAT_EQ(s.Height(), 38.1f);
  EXPECT_EQ(s.HorizontalCount(), 3);
  EXPECT_EQ(s.VerticalCount(), 7);
  EXPECT_FLOAT_EQ(s.HorizontalGap(), 2.5f);
  EXPECT_FLOAT_EQ(s.MarginsTop(), 15.15f);
  EXPECT_FLOAT_EQ(s.PaperWidth(), 210);
  EXPECT_EQ(applies, 1);
}

// Each case starts from the valid office sheet and breaks one thing. Four across need 4 x 63.5 =
// 254 mm of 210, and eight down need 8 x 38.1 = 304.8 mm of 297.
TEST_F(LabelPropertiesTest, ASheetThatCannotPrintIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(TSheetLayoutPage&);
    QString message;
  };
  const Case cases[] = {
      {"four across", [](TSheetLayoutPage& p) { p.sedLabelLayout_HCount->setValue(4); },
       LangConst("cMsg116")},
      {"eight down", [](TSheetLayoutPage& p) { p.sedLabelLayout_VCount->setValue(8); },
       LangConst("cMsg115")},
      {"negative gap", [](TSheetLayoutPage& p) { Set(p.sedLabelLayout_HGap, -2); },
       QStringLiteral("The horizontal gap must not be negative.")},
      {"zero label height", [](TSheetLayoutPage& p) { Set(p.sedTemplateSizeY, 0); },
       QStringLiteral("The label height must be between 1 and 3276.7 mm.")},
      {"one label wider than its page",
       [](TSheetLayoutPage& p) {
         p.sedLabelLayout_HCount->setValue(1);
         Set(p.sedTemplateSizeX, 300);
       },
       LangConst("cMsg111")},
  };
  for (const Case& c : cases) {
    // The whole label is compared as JSON before and after, so a partial write of any saved
    // setting would show.
    const QString before = label->ToJSON();
    auto dialog = Open();
    TypeOfficeSheet(*dialog->SheetLayout);
    c.change(*dialog->SheetLayout);
    // Leaves only the messages that OK itself gives; the comparison below then demands exactly
    // one.
    ui->Texts.clear();
    dialog->btnOK->click();
    EXPECT_NE(dialog->result(), QDialog::Accepted) << c.name;
    EXPECT_TRUE(dialog->isVisible()) << c.name;
    EXPECT_EQ(ui->Texts, QStringList{c.message}) << c.name;
    EXPECT_EQ(ui->Types.back(), dtError) << c.name;
    EXPECT_EQ(label->ToJSON(), before) << c.name;
    // The refusal also brings the page with the wrong value to the front, so the user sees what to
    // correct.
    EXPECT_EQ(dialog->pctrlSize->currentWidget(), dialog->SheetLayout) << c.name;
  }
}

// The label starts at 50 x 30. Going to 100 x 30 gives ratios 2 and 1, so nothing grows; 100 x 60
// gives 2; 25 x 30 gives 0.5 and 1, so elements are halved and keep their proportions.
TEST_F(LabelPropertiesTest, ANewSizeScalesTheElementsByTheSmallerRatio) {
  struct Case {
    double width, height;
    float factor;
  };
  const Case cases[] = {{100, 30, 1}, {100, 60, 2}, {25, 30, 0.5f}};
  for (const Case& c : cases) {
    // A new label for each case, or the scaling of one case would carry over into the next.
    label = std::make_unique<TVisualLabel>();
    test::SetOneLabelPerPage(Print(), 50, 30);
    TLabelElement* text = Add(eltPolygon, 10, 5, 20, 8);
    TLabelElement* barcode = Add(eltBarcode, 2, 2, 10, 10);
    auto dialog = Open();
    TSheetLayoutPage& page = *dialog->SheetLayout;
    // With a manual label size the label no longer follows the paper, so both are typed below.
    page.chbSetLabelSizeManually->setChecked(true);
    Set(page.sedLayout_PaperSize_Width, c.width);
    Set(page.sedLayout_PaperSize_Height, c.height);
    Set(page.sedTemplateSizeX, c.width);
    Set(page.sedTemplateSizeY, c.height);
    dialog->btnOK->click();
    EXPECT_FLOAT_EQ(text->Left(), 10 * c.factor) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(text->Height(), 8 * c.factor);
    EXPECT_FLOAT_EQ(text->FontSize(), 10 * c.factor);
    EXPECT_FLOAT_EQ(text->BorderWidth(), 1 * c.factor);
    EXPECT_FLOAT_EQ(barcode->Width(), 10 * c.factor);
    // Only the barcode's box is scaled; its font size stays at 10 whatever the factor.
    EXPECT_FLOAT_EQ(barcode->FontSize(), 10) << "a barcode keeps its font size";
  }
}

// Two designs use the label's settings and the third has its own. Doubling the label's page must
// double the elements of the first two and leave the third as it was.
TEST_F(LabelPropertiesTest, OnlyTheDesignsThatShareTheLabelSettingsAreRescaled) {
  TDesign* second = label->Designs().CreateDefaultDesign();
  TDesign* third = label->Designs().CreateDefaultDesign();
  third->SetUseCommonPrintSettings(false);
  // The third design gets a 50 x 30 page of its own, so its width can be checked at the end to
  // show that its settings were left alone too.
  test::SetOneLabelPerPage(third->PrintSettings(), 50, 30);
  TLabelElement* first = Add(eltPolygon, 10, 10, 10, 10);
  TLabelElement* shared = Add(eltPolygon, 10, 10, 10, 10, second);
  TLabelElement* own = Add(eltPolygon, 10, 10, 10, 10, third);
  auto dialog = Open();
  TSheetLayoutPage& page = *dialog->SheetLayout;
  Set(page.sedLayout_PaperSize_Width, 100);
  Set(page.sedLayout_PaperSize_Height, 60);
  // The label size is not typed in this test. It has to follow the paper, and that holds only
  // while the manual flag is off.
  ASSERT_FALSE(page.chbSetLabelSizeManually->isChecked());
  EXPECT_EQ(page.sedTemplateSizeX->value(), 100) << "one label a page follows the paper";
  dialog->btnOK->click();
  EXPECT_EQ(first->Width(), 20);
  EXPECT_EQ(shared->Width(), 20);
  EXPECT_EQ(own->Width(), 10);
  EXPECT_EQ(third->PrintSettings().Width(), 50);
}

}  // namespace
}  // namespace kp

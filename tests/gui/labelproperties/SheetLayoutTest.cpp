// The sheet layout arithmetic (what fits, the label size that fills a sheet, the sheet turned)
// and the sheet layout page's reactions to the user's edits: units, automatic label size and
// gaps, orientation, preset paper sizes and corner rounding.
#include "gui/labelproperties/SheetLayoutPage.h"
#include "gui/labelproperties/SheetLayoutRules.h"

#include "foundation/LangConst.h"
#include "model/settings/UnitOfLength.h"
#include "print/settings/PrintSettings.h"
#include "print/settings/PrintSettingsDevice.h"
#include "support/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace kp {
namespace {

// A4 with 3 x 7 labels of 63.5 x 38.1 mm, the sheet of the common office label.
TSheetValues OfficeSheet() {
  // The columns use up the width exactly: 7.25 + 3 x 63.5 + 2 x 2.5 + 7.25 = 210. The rows do the
  // same with the height: 15.15 + 7 x 38.1 + 15.15 = 297. With no slack left, one more label in
  // either direction must overflow, which the cases below rely on.
  TSheetValues s;
  s.PaperWidth = 210;
  s.PaperHeight = 297;
  s.CountX = 3;
  s.CountY = 7;
  s.GapX = 2.5;
  s.GapY = 0;
  s.LabelWidth = 63.5;
  s.LabelHeight = 38.1;
  s.MarginLeft = 7.25;
  s.MarginRight = 7.25;
  s.MarginTop = 15.15;
  s.MarginBottom = 15.15;
  return s;
}

// The unit is passed to CheckSheet, and the range messages expected below quote their limits in
// millimetres.
TUnitOfLengthClass Mm() {
  TUnitOfLengthClass unit;
  unit.SetUnitOfLength(uolMM);
  return unit;
}

// Each case makes one change to a fresh office sheet and compares the whole message, so a changed
// wording or limit fails here too.
TEST(SheetLayoutRulesTest, ChecksWhatMakesAPrintableSheet) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; one with a capture
    // would not convert to it.
    void (*change)(TSheetValues&);
    // False leaves the counts out of the check: nine columns of 63.5 mm need 571.5 mm, yet the 210
    // mm page passes.
    bool withCounts;
    QString expected;  // empty: the sheet prints; else the start of the message
  };
  // Four columns need 14.5 + 4 x 63.5 + 3 x 2.5 = 276 mm of 210, and eight rows need 30.3 + 8 x
  // 38.1 = 335.1 mm of 297. Each direction has its own message.
  const Case cases[] = {
      {"fits", [](TSheetValues&) {}, true, {}},
      {"turned to landscape still fits", [](TSheetValues& s) { RotateSheet(s); }, true, {}},
      {"four across do not fit", [](TSheetValues& s) { s.CountX = 4; }, true, LangConst("cMsg116")},
      {"eight down do not fit", [](TSheetValues& s) { s.CountY = 8; }, true, LangConst("cMsg115")},
      {"one label wider than the page",
       [](TSheetValues& s) {
         // A single column rules out the count as the cause. The label alone is narrower than the
         // page, but with both margins it takes 7.25 + 200 + 7.25 = 214.5 mm of 210.
         s.CountX = 1;
         s.LabelWidth = 200;
       },
       true, LangConst("cMsg111")},
      {"automatic arrangement ignores the counts",
       [](TSheetValues& s) { s.CountX = 9; },
       false,
       {}},
      {"negative gap", [](TSheetValues& s) { s.GapX = -1; }, true,
       QStringLiteral("The horizontal gap must not be negative.")},
      {"negative margin", [](TSheetValues& s) { s.MarginBottom = -0.5; }, true,
       QStringLiteral("The bottom margin must not be negative.")},
      {"zero label width", [](TSheetValues& s) { s.LabelWidth = 0; }, true,
       QStringLiteral("The label width must be between 1 and 3276.7 mm.")},
      {"zero paper height", [](TSheetValues& s) { s.PaperHeight = 0; }, true,
       QStringLiteral("The page height must be between 1 and 3276.7 mm.")},
  };
  for (const Case& c : cases) {
    TSheetValues sheet = OfficeSheet();
    c.change(sheet);
    EXPECT_EQ(CheckSheet(sheet, Mm(), c.withCounts), c.expected) << c.name;
  }
}

// The four margins differ, so a mix-up of any two shows. Left and top change places, and so do
// right and bottom: 3, 7, 4, 9 becomes 7, 3, 9, 4. Values are swapped, not calculated, hence the
// exact comparisons.
TEST(SheetLayoutRulesTest, TurningASheetSwapsItsSidesAndTurnsTheMargins) {
  TSheetValues s = OfficeSheet();
  s.MarginLeft = 3;
  s.MarginTop = 7;
  s.MarginRight = 4;
  s.MarginBottom = 9;
  s.RadiusX = 1;
  s.RadiusY = 2;
  RotateSheet(s);
  EXPECT_EQ(s.PaperWidth, 297);
  EXPECT_EQ(s.CountX, 7);
  EXPECT_EQ(s.LabelWidth, 38.1);
  EXPECT_EQ(s.GapY, 2.5);
  EXPECT_EQ(s.RadiusX, 2);
  EXPECT_EQ((std::vector<double>{s.MarginLeft, s.MarginTop, s.MarginRight, s.MarginBottom}),
            (std::vector<double>{7, 3, 9, 4}));
}

class SheetLayoutPageTest : public ::testing::Test {
 protected:
  // The page formats are filled before the page receives a pointer to the list, and the unit is
  // set before the page is built on it.
  void SetUp() override {
    unit.SetUnitOfLength(uolMM);
    TPrintSettingsDevice(standard).FillStandartPageFormats();
    page = std::make_unique<TSheetLayoutPage>(slwStockLayout, unit);
    page->SetPageFormats(&standard.StandartPageFormats);
    page->resize(900, 600);
  }
  // Sets the value from code, without keystrokes; the tests depend on the page reacting to the
  // change as it does to an edit.
  void Type(TSheetLengthBox* box, double value) { box->setValue(value); }

  // The page works on this unit object itself: changing the unit in its combo box changes the
  // value read here. Unit and settings are declared before the page so that they outlive it.
  TUnitOfLengthClass unit;
  TPrintSettings standard;
  std::unique_ptr<TSheetLayoutPage> page;
};

// 210 / 25.4 = 8.26772 and 297 / 25.4 = 11.69291, shown with five decimals for inches and three
// for centimetres.
TEST_F(SheetLayoutPageTest, AUnitChangeConvertsEveryBoxAndShowsTheUnitsDecimals) {
  TSheetValues a4;
  a4.PaperWidth = 210;
  a4.PaperHeight = 297;
  a4.MarginLeft = 25.4;
  page->SetValues(a4);
  // The unit's enum value serves as the combo box index, so the entries must stay in enum order.
  page->cboxUnitOfLength->setCurrentIndex(uolInch);
  EXPECT_EQ(page->sedLayout_PaperSize_Width->text(), QStringLiteral("8.26772 in"));
  EXPECT_EQ(page->sedLayout_PaperSize_Height->text(), QStringLiteral("11.69291 in"));
  EXPECT_NEAR(page->sedLabelLayout_Margins_Left->value(), 1, 1e-9);
  EXPECT_EQ(unit.UnitOfLength(), uolInch);
  page->cboxUnitOfLength->setCurrentIndex(uolCM);
  EXPECT_EQ(page->sedLayout_PaperSize_Width->text(), QStringLiteral("21.000 cm"));
}

// The automatic width is what margins and gaps leave, divided by the columns: (210 - 10 - 2 x 2.5)
// / 3 = 65, and without gaps 200 / 3 = 66.6667.
TEST_F(SheetLayoutPageTest, TheLabelSizeFollowsTheSheetUnlessSetManually) {
  TSheetValues sheet;
  sheet.PaperWidth = 210;
  sheet.PaperHeight = 297;
  sheet.MarginLeft = 5;
  sheet.MarginRight = 5;
  page->SetValues(sheet);
  page->chbSetLayoutGapManually->setChecked(true);
  Type(page->sedLabelLayout_HGap, 2.5);
  page->sedLabelLayout_HCount->setValue(3);
  EXPECT_NEAR(page->sedTemplateSizeX->value(), 65, 1e-4);
  // Gaps not set manually become 0 first.
  page->chbSetLayoutGapManually->setChecked(false);
  EXPECT_EQ(page->sedLabelLayout_HGap->value(), 0);
  EXPECT_NEAR(page->sedTemplateSizeX->value(), 66.6667, 1e-4);
  EXPECT_FALSE(page->sedTemplateSizeX->isEnabled());
  EXPECT_FALSE(page->sedLabelLayout_HGap->isEnabled());
  // Set manually, the label size stays when the counts change.
  page->chbSetLabelSizeManually->setChecked(true);
  // Automatic sizing would give 200 / 2 = 100 here.
  page->sedLabelLayout_HCount->setValue(2);
  EXPECT_NEAR(page->sedTemplateSizeX->value(), 66.6667, 1e-4);
}

TEST_F(SheetLayoutPageTest, TurningTheOrientationTurnsTheSheet) {
  TSheetValues sheet;
  sheet.PaperWidth = 210;
  sheet.PaperHeight = 297;
  sheet.MarginLeft = 3;
  sheet.MarginTop = 7;
  sheet.MarginRight = 4;
  sheet.MarginBottom = 9;
  sheet.CountX = 2;
  sheet.CountY = 5;
  page->SetValues(sheet);
  // Index 1 is landscape.
  page->cboxLayout_PaperOrientation->setCurrentIndex(1);
  const TSheetValues turned = page->Values();
  EXPECT_EQ(turned.PaperWidth, 297);
  EXPECT_EQ(turned.CountX, 5);
  EXPECT_EQ((std::vector<double>{turned.MarginLeft, turned.MarginTop, turned.MarginRight,
                                 turned.MarginBottom}),
            (std::vector<double>{7, 3, 9, 4}));
  // The page is never shown, so isVisible would be false for both images; isVisibleTo asks whether
  // they would show along with the page.
  EXPECT_TRUE(page->imgPageOrientationLandscape->isVisibleTo(page.get()));
  EXPECT_FALSE(page->imgPageOrientationPortrait->isVisibleTo(page.get()));
}

TEST_F(SheetLayoutPageTest, PresetPaperSizesAreFoundAndSteppedThrough) {
  // The orientation comes first, so that 297 x 210 is recognised as A4 lying on its side.
  page->SetLandscape(true);
  Type(page->sedLayout_PaperSize_Width, 297);
  Type(page->sedLayout_PaperSize_Height, 210);
  EXPECT_EQ(page->edLayout_PaperSize->text(), QStringLiteral("A4"));
  // Down takes the next preset of the list, in the orientation chosen.
  QTest::keyClick(page->edLayout_PaperSize, Qt::Key_Down);
  EXPECT_EQ(page->edLayout_PaperSize->text(), QStringLiteral("A5"));
  // A5 is 148 x 210 mm, so its landscape width is 210.
  EXPECT_NEAR(page->sedLayout_PaperSize_Width->value(), 210, 1e-3);
  QTest::keyClick(page->edLayout_PaperSize, Qt::Key_Up);
  EXPECT_EQ(page->edLayout_PaperSize->text(), QStringLiteral("A4"));
  // The last preset has no next one; a custom size steps nowhere.
  page->ApplyPageFormat(static_cast<int>(standard.StandartPageFormats.Items.size()) - 1);
  const QString last = page->edLayout_PaperSize->text();
  QTest::keyClick(page->edLayout_PaperSize, Qt::Key_Down);
  EXPECT_EQ(page->edLayout_PaperSize->text(), last);
  // The size becomes 100 x 100 only after the second edit; the text is checked then, when no
  // preset matches.
  Type(page->sedLayout_PaperSize_Width, 100);
  Type(page->sedLayout_PaperSize_Height, 100);
  EXPECT_EQ(page->edLayout_PaperSize->text(), LangConst("cMsg205"));
  QTest::keyClick(page->edLayout_PaperSize, Qt::Key_Up);
  EXPECT_EQ(page->sedLayout_PaperSize_Width->value(), 100);
}

// Equal rounding is on from the start, so the height radius copies the width radius and its box is
// locked. Once it is off, 1 stays although the width radius goes to 4.
TEST_F(SheetLayoutPageTest, EqualRoundingMakesTheHeightRadiusFollow) {
  Type(page->sedLabelLayout_HRadius, 3);
  EXPECT_EQ(page->sedLabelLayout_VRadius->value(), 3);
  EXPECT_FALSE(page->sedLabelLayout_VRadius->isEnabled());
  page->chbEqualRounding->setChecked(false);
  EXPECT_TRUE(page->sedLabelLayout_VRadius->isEnabled());
  Type(page->sedLabelLayout_VRadius, 1);
  Type(page->sedLabelLayout_HRadius, 4);
  EXPECT_EQ(page->sedLabelLayout_VRadius->value(), 1);
}

}  // namespace
}  // namespace kp

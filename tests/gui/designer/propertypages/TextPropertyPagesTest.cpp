// The text, text formatting, border and background pages inside the element property dialog:
// controls are set as a user would, the dialog applies, and the label's saved JSON and a dialog
// opened again show what was stored.
#include "foundation/Fonts.h"
#include "gui/designer/propertydialog/ElementProperties.h"
#include "gui/designer/propertydialog/ElementPropertyPage.h"
#include "gui/designer/propertypages/ColorSwatch.h"
#include "gui/shell/WidgetUserInteraction.h"
#include "model/settings/UnitOfLength.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "support/PlainLabel.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"
#include "template/LabelElements.h"
#include "template/TemplateServices.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kp {
namespace {

// The default font set in SetUp and the font of each element that Add makes are this same name, so
// a test can compare a fallback to the default with kFont.
const QString kFont = QStringLiteral("Liberation Sans");
const QString kTextStyle = QString::fromLatin1(PropertyPageIds::TextStyle);
const QString kTextFormatting = QString::fromLatin1(PropertyPageIds::TextFormatting);
const QString kBorder = QString::fromLatin1(PropertyPageIds::Border);
const QString kBackground = QString::fromLatin1(PropertyPageIds::Background);
// Blank, hyphen-minus, en dash, em dash, ! ? | \ / %.
const QString kDefaultWrap = QStringLiteral(" -\u2013\u2014!?|\\/%");

// Both the object name and the type must match, at any depth below root, so Find<QWidget> serves
// where the control's exact class does not matter. A miss is recorded as a failure that names the
// control, and null is returned: the fatal ASSERT macros cannot be used in a function that returns
// a value.
template <class TWidget>
TWidget* Find(const QWidget& root, const char* name) {
  auto* widget = root.findChild<TWidget*>(QLatin1String(name));
  if (widget == nullptr) ADD_FAILURE() << "no control " << name;
  return widget;
}

// Each test works on one label with one polygon that carries text, so the same element feeds the
// text, border and background pages. The usual path is: set the element directly or through
// controls found by name, call Apply, then read back three ways: the element's getters, Stored()
// for the JSON, and a second Open() for what the dialog loads. Picture() and Ink() add a check of
// the drawing where stored values alone would not prove enough.
class TextPropertyPagesTest : public ::testing::Test {
 protected:
  // Pages show lengths in the user's unit, so it is fixed to millimetres here; the numbers that
  // tests type into length fields are then the stored numbers too.
  void SetUp() override {
    SetDefaultFontName(kFont);
    SetDefaultFontFamily(kFont);
    objects.UserInteraction(std::make_unique<TWidgetUserInteraction>());
    Unit().SetUnitOfLength(uolMM);
    label = std::make_unique<TVisualLabel>();
    // The page is sized before the visual designs are created. At 60 x 30 it leaves room around
    // the 40 x 12 element at (5, 5), so the areas probed by Ink lie inside the picture.
    test::SetOneLabelPerPage(label->Designs().First()->ActualPrintSettings(), 60, 30);
    label->CreateVisualDesigns();
    text = Add(eltPolygon);
    text->Source()->SetText(QStringLiteral("Hello"));
  }

  // The element goes into the design's own list first, which takes it by move and returns the
  // pointer that the visual element is then built on. Both layers need it: the pages edit the
  // source, the drawing uses the visual one.
  TVisualLabelElement* Add(TElementType type) {
    TVisualDesign& design = *label->GetDesign();
    // The edges are therefore at x 5 and 45 and at y 5 and 17. The rectangles given to Ink are
    // laid across these edges, so changing the numbers means changing those too.
    auto element = test::NewPlainElement(*design.Source, type, 5, 5, 40, 12, kFont);
    TLabelElement* added = design.Source->Elements().Add(std::move(element));
    return design.VisualElements->Add(std::make_unique<TVisualLabelElement>(added, &design, false));
  }

  // A reference to the live settings, so a change made through it applies to dialogs opened
  // afterwards.
  TUnitOfLengthClass& Unit() { return objects.Settings().UserSettings.UnitOfLengthClass; }

  // Without an argument the dialog edits the fixture's text element. The element is passed both as
  // the whole selection and as the current one. The dialog is returned unshown, which is why tests
  // ask isHidden(), a control's own state, rather than isVisible(), which is false as long as the
  // window is not shown.
  std::unique_ptr<TElementProperties> Open(TVisualLabelElement* element = nullptr) {
    if (element == nullptr) element = text;
    return std::make_unique<TElementProperties>(std::vector<TVisualLabelElement*>{element}, element,
                                                essNormal, nullptr, false);
  }

  TLabelElement& Element() { return *text->Source(); }

  // A group of the text element's object as the label file stores it.
  nlohmann::json Stored(const char* group) const {
    // Going through the text form and parsing it again checks what a file would hold, not the
    // objects in memory.
    const auto file = nlohmann::json::parse(label->ToJSON().toStdString());
    // Elements are matched by ID and not by position, since tests add further elements to the same
    // first design. A group that is absent makes at() throw, which fails the test.
    for (const auto& element : file.at("designs").at(0).at("elements"))
      if (element.at("id") == text->Source()->ID()) return element.at(group);
    // The null value returned after this makes a caller's at() throw, so the test cannot go on
    // with made-up data.
    ADD_FAILURE() << "no text element";
    return {};
  }

  // The label drawn at 10 pixels a millimetre, without the label's own outline.
  QImage Picture() const {
    // The directory and its file are removed when this goes out of scope; the image returned has
    // been read into memory by then.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("label.png"));
    // The method is const, yet it changes the label behind the pointer: the outline stays off for
    // the rest of the test.
    label->DrawLabelBorder = false;
    // 254 dots per inch over 25.4 mm per inch is 10 pixels a millimetre. Ink multiplies by the
    // same 10, so the two must change together.
    const QString error = label->SaveToFileOrCopyToClipboardAsImage(file, 254, nullptr);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return QImage(file);
  }
  // Dark pixels in the rectangle of millimetres (what is not drawn is transparent).
  static int Ink(const QImage& picture, const QRectF& mm) {
    // Clipping to the picture keeps pixel() within its bounds. For example, QRectF(10, 4, 30, 2)
    // becomes columns 100 to 399 and rows 40 to 59. If nothing is left after clipping, the loops
    // do not run and the count is 0.
    const QRect area = QRectF(mm.topLeft() * 10, mm.size() * 10).toRect() & picture.rect();
    int dark = 0;
    // The alpha test is needed because a fully transparent pixel with zero colour has a grey value
    // of 0 and would otherwise count as black.
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (const QRgb pixel = picture.pixel(x, y); qAlpha(pixel) > 128 && qGray(pixel) < 100)
          ++dark;
    return dark;
  }

  // Declared before the label so that it is destroyed after it: members go in reverse order, and
  // the label is used with these core objects in place.
  test::TTestCoreObjects objects;
  std::unique_ptr<TVisualLabel> label;
  // Not owned here: it points into the label's visual design and is valid as long as the label is.
  TVisualLabelElement* text = nullptr;
};

// Apply cuts the size to a whole number instead of rounding it: 12.75 gives 12, where rounding
// would give 13.
TEST_F(TextPropertyPagesTest, FontSizeIsStoredWholeAndFontRoundTrips) {
  {
    // The inner scope destroys the dialog before the checks, so they see what Apply left in the
    // element and not the state of an open page.
    auto dialog = Open();
    Find<QDoubleSpinBox>(*dialog, "sedFontSize")->setValue(10.5);
    // A click toggles the button, so this relies on the new element being neither bold nor struck
    // through. Italic is left alone to show that the buttons do not affect each other.
    Find<QToolButton>(*dialog, "btnBold")->click();
    Find<QToolButton>(*dialog, "btnStrikethrough")->click();
    EXPECT_TRUE(dialog->ApplyButton()->isEnabled());
    ASSERT_TRUE(dialog->Apply());
  }
  EXPECT_EQ(Element().FontSize(), 10);
  const auto font = Stored("font");
  EXPECT_EQ(font.at("size"), 10);
  EXPECT_EQ(font.at("bold"), true);
  EXPECT_EQ(font.at("italic"), false);
  EXPECT_EQ(font.at("strikethrought"), true);

  // A fraction read from a file shows as it is and is cut off by the next apply.
  Element().SetFontSize(12.75f);
  auto dialog = Open();
  auto* size = Find<QDoubleSpinBox>(*dialog, "sedFontSize");
  // text() is compared instead of value() because it is what the user reads: it would reveal a
  // rounded number, padding zeros or a suffix.
  EXPECT_EQ(size->text(), QStringLiteral("12.75"));
  EXPECT_TRUE(Find<QToolButton>(*dialog, "btnBold")->isChecked());
  EXPECT_FALSE(Find<QToolButton>(*dialog, "btnItalic")->isChecked());
  EXPECT_FALSE(dialog->ApplyButton()->isEnabled()) << "loading is no edit";
  // Nothing was edited, yet Apply still writes the size, and that is what cuts off the fraction.
  ASSERT_TRUE(dialog->Apply());
  EXPECT_EQ(Element().FontSize(), 12);
  // The open dialog is refreshed by Apply, so the field shows the stored 12 and no longer the
  // 12.75 it loaded.
  EXPECT_EQ(size->text(), QStringLiteral("12"));
}

TEST_F(TextPropertyPagesTest, FontNameNotInstalledIsKeptAndBlankGivesTheDefault) {
  const QString missing = QStringLiteral("Kestrel No Such Font");
  // Guards the test's premise: with the font installed, the checks below would pass without
  // proving that an unknown name is kept.
  ASSERT_FALSE(GetInstalledFontNames().contains(missing));
  Element().SetFontName(missing);
  auto dialog = Open();
  auto* name = Find<QComboBox>(*dialog, "cboxFontName");
  EXPECT_EQ(name->currentText(), missing);
  ASSERT_TRUE(dialog->Apply());
  EXPECT_EQ(Element().FontName(), missing);

  // An empty name must not reach the element. Apply replaces it with the default font and puts
  // that name into the box as well.
  name->setEditText(QString());
  ASSERT_TRUE(dialog->Apply());
  EXPECT_EQ(Element().FontName(), kFont);
  EXPECT_EQ(name->currentText(), kFont);
}

TEST_F(TextPropertyPagesTest, IconFontReachesTheDataSourceEditor) {
  const QString iconFont = QStringLiteral("FontAwesome");
  // The first dialog is the control case: without the icon font on the element, the editor must
  // not have it, or the second check would prove nothing.
  auto plain = Open();
  EXPECT_NE(Find<QWidget>(*plain, "TextEditor")->font().family(), iconFont);
  Element().SetFontName(iconFont);
  auto dialog = Open();
  // family() gives the family that was asked for, not the one matched on the system, so this holds
  // whether or not the font is installed.
  EXPECT_EQ(Find<QWidget>(*dialog, "TextEditor")->font().family(), iconFont);
  EXPECT_EQ(Find<QComboBox>(*dialog, "cboxFontName")->currentText(), iconFont);
}

// Justified is a flag beside the alignment and not a fourth alignment value. Choosing it keeps the
// alignment underneath; choosing another item sets the alignment and clears the flag.
TEST_F(TextPropertyPagesTest, JustifiedSetsOnlyTheFlagAndOtherItemsClearIt) {
  struct Case {
    TAlignment alignment;
    bool justify;
    int chosen;
    TAlignment storedAlignment;
    bool storedJustify;
  };
  // The first three rows choose item 3 over each alignment, the third with the flag already set.
  // The last three start justified and choose a plain item: right and justified with item 0
  // becomes left with the flag off.
  const Case cases[] = {
      {taRightJustify, false, 3, taRightJustify, true},
      {taCenter, false, 3, taCenter, true},
      {taLeftJustify, true, 3, taLeftJustify, true},
      {taRightJustify, true, 0, taLeftJustify, false},
      {taLeftJustify, true, 1, taCenter, false},
      {taCenter, true, 2, taRightJustify, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << " justify " << c.justify
                                    << " item " << c.chosen);
    Element().SetTextAlignment(c.alignment);
    Element().SetIsTextAlignmentJustify(c.justify);
    {
      auto dialog = Open();
      auto* box = Find<QComboBox>(*dialog, "cbAlignment");
      // The flag takes precedence over the alignment when the box is loaded. The items run left,
      // center, right, justified.
      EXPECT_EQ(box->currentIndex(), c.justify                       ? 3
                                     : c.alignment == taCenter       ? 1
                                     : c.alignment == taRightJustify ? 2
                                                                     : 0);
      box->setCurrentIndex(c.chosen);
      ASSERT_TRUE(dialog->Apply());
    }
    EXPECT_EQ(Element().TextAlignment(), c.storedAlignment);
    EXPECT_EQ(Element().IsTextAlignmentJustify(), c.storedJustify);
    const auto options = Stored("textOptions");
    // The file holds the enumeration's number, which need not be the item's index in the box.
    EXPECT_EQ(options.at("alignment"), static_cast<int>(c.storedAlignment));
    EXPECT_EQ(options.at("alignmentJustify"), c.storedJustify);
    // The temporary dialog lives until the end of the statement, long enough for the index to be
    // read from its box.
    EXPECT_EQ(Find<QComboBox>(*Open(), "cbAlignment")->currentIndex(), c.chosen);
  }
}

TEST_F(TextPropertyPagesTest, LayoutPageRoundTrips) {
  {
    auto dialog = Open();
    Find<QComboBox>(*dialog, "cbLayout")->setCurrentIndex(2);  // "Bottom"
    Find<QDoubleSpinBox>(*dialog, "sedTextLineSpacing")->setValue(1.25);
    Find<QDoubleSpinBox>(*dialog, "sedTextParagraphSpacing")->setValue(0.5);
    Find<QDoubleSpinBox>(*dialog, "sedTextParagraphIndent")->setValue(2.5);
    Find<QDoubleSpinBox>(*dialog, "sedTextCharSpacing")->setValue(0.3);
    Find<QDoubleSpinBox>(*dialog, "sedTextArcAngle")->setValue(90.5);
    Find<QCheckBox>(*dialog, "chbTextFaceTextInward")->setChecked(true);
    Find<QCheckBox>(*dialog, "chbVerticalText")->setChecked(true);
    // The right margin is left untouched and must come back as 0. A spin box clamps what it is
    // given, so reading back -3 and 10000 also proves that its range reaches that far.
    Find<QSpinBox>(*dialog, "udTextMargins_Left")->setValue(5);
    Find<QSpinBox>(*dialog, "udTextMargins_Top")->setValue(-3);
    Find<QSpinBox>(*dialog, "udTextMargins_Bottom")->setValue(10000);
    ASSERT_TRUE(dialog->Apply());
  }
  EXPECT_EQ(Element().TextVerticalAlignment(), taAlignBottom);
  EXPECT_FLOAT_EQ(Element().TextParagraphIndent(), 2.5f);
  EXPECT_EQ(Element().TextMargins(), (TRectF{5, -3, 0, 10000}));
  const auto options = Stored("textOptions");
  // Keys are matched by exact case, so the capital L in the middle has to stay as the file has it.
  EXPECT_EQ(options.at("verticalALignment"), 2);
  EXPECT_DOUBLE_EQ(options.at("lineSpacing").get<double>(), 1.25);
  // 0.3 has no exact binary form, hence the tolerance; 1.25 has one and is compared more strictly.
  EXPECT_NEAR(options.at("charSpacing").get<double>(), 0.3, 1e-6);
  EXPECT_NEAR(options.at("arcAngle").get<double>(), 90.5, 1e-6);
  EXPECT_EQ(options.at("faceTextInward"), true);
  EXPECT_EQ(options.at("verticalText"), true);

  // Margins are whole percentages: a fraction from a file is cut off.
  Element().SetTextMargins({2.9f, -1.5f, 0, 0});
  Element().SetTextVerticalAlignment(taVerticalCenter);
  auto dialog = Open();
  EXPECT_EQ(Find<QComboBox>(*dialog, "cbLayout")->currentIndex(), 1);
  EXPECT_EQ(Find<QSpinBox>(*dialog, "udTextMargins_Left")->value(), 2);
  // -1.5 becomes -1, so the cut is towards zero; rounding down would give -2.
  EXPECT_EQ(Find<QSpinBox>(*dialog, "udTextMargins_Top")->value(), -1);
  // These values come from the first dialog's Apply. The direct changes since then touched just
  // the margins and the vertical alignment.
  EXPECT_TRUE(Find<QCheckBox>(*dialog, "chbVerticalText")->isChecked());
  EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>(*dialog, "sedTextLineSpacing")->value(), 1.25);
}

// An empty stored string stands for the default set: typing exactly that set, or nothing, stores
// empty, and empty is shown as the full default set. Another string, such as a blank and a slash,
// is kept as typed.
TEST_F(TextPropertyPagesTest, DefaultWrapCharactersAreStoredEmpty) {
  struct Case {
    QString typed;
    QString stored;
    QString shownAgain;
  };
  const Case cases[] = {
      {kDefaultWrap, QString(), kDefaultWrap},
      {QStringLiteral(" /"), QStringLiteral(" /"), QStringLiteral(" /")},
      {QString(), QString(), kDefaultWrap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // Starting from a value that is in none of the cases means an empty result was written by
    // Apply and was not there before.
    Element().SetWrapCharacters(QStringLiteral("x"));
    {
      auto dialog = Open();
      Find<QLineEdit>(*dialog, "edWrapCharacters")->setText(c.typed);
      ASSERT_TRUE(dialog->Apply());
    }
    EXPECT_EQ(Element().WrapCharacters(), c.stored);
    EXPECT_EQ(Find<QLineEdit>(*Open(), "edWrapCharacters")->text(), c.shownAgain);
  }
}

// The element can hold both flags, but Apply leaves one of them. The option that was newly
// switched on wins, and if both are new, fit-to-text does.
TEST_F(TextPropertyPagesTest, AutosizeAndFitToTextExcludeEachOther) {
  struct Case {
    bool autoSizeBefore;
    bool fitBefore;
    bool autoSizeChecked;
    bool fitChecked;
    bool autoSizeStored;
    bool fitStored;
  };
  // The boxes alone do not decide the result, the values before do as well: with both boxes
  // checked, the first row stores autosize and the third stores fit-to-text. The last row starts
  // with both flags set, as an element might, and unchecks one.
  const Case cases[] = {
      {false, true, true, true, true, false},   // autosize checked while fit stays on
      {false, false, true, true, false, true},  // both at once: fit-to-text wins
      {true, false, true, true, false, true},   // fit checked while autosize stays on
      {false, false, true, false, true, false}, {true, true, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.autoSizeBefore << c.fitBefore << " -> " << c.autoSizeChecked << c.fitChecked);
    Element().SetFontAutoSize(c.autoSizeBefore);
    Element().SetFitToTextSize(c.fitBefore);
    auto dialog = Open();
    auto* autoSize = Find<QCheckBox>(*dialog, "chboxAutoFontSize");
    auto* fit = Find<QCheckBox>(*dialog, "chboxFitToTextSize");
    ASSERT_TRUE(autoSize && fit);
    autoSize->setChecked(c.autoSizeChecked);
    fit->setChecked(c.fitChecked);
    ASSERT_TRUE(dialog->Apply());
    EXPECT_EQ(Element().FontAutoSize(), c.autoSizeStored);
    EXPECT_EQ(Element().FitToTextSize(), c.fitStored);
    // Apply also corrects the boxes in the open dialog, so the option that lost appears unchecked
    // at once.
    EXPECT_EQ(autoSize->isChecked(), c.autoSizeStored);
    EXPECT_EQ(fit->isChecked(), c.fitStored);
  }
}

TEST_F(TextPropertyPagesTest, FontPageShowsWhatTheChoicesNeed) {
  auto dialog = Open();
  auto* autoSize = Find<QCheckBox>(*dialog, "chboxAutoFontSize");
  auto* group = Find<QGroupBox>(*dialog, "gboxAutoFontSize");
  auto* kind = Find<QComboBox>(*dialog, "chboxAutoFontSizeType");
  auto* max = Find<QSpinBox>(*dialog, "udAutoFontSize_MaxSize");
  auto* brush = Find<QComboBox>(*dialog, "cboxTextBrushType");
  auto* color2 = Find<TColorSwatch>(*dialog, "shFontColor2");
  auto* angle = Find<QSpinBox>(*dialog, "sedTextGradientAngle");

  EXPECT_TRUE(group->isHidden());
  autoSize->setChecked(true);
  EXPECT_FALSE(group->isHidden());
  // Item 0 needs no maximum size, so the field is hidden; item 1 needs it. Going through both
  // shows that the field follows the choice in the open dialog.
  kind->setCurrentIndex(0);
  EXPECT_TRUE(max->isHidden());
  kind->setCurrentIndex(1);
  EXPECT_FALSE(max->isHidden());

  struct Case {
    int brush;
    bool color2Shown;
    bool angleShown;
    TElementBrushType stored;
  };
  // The second colour belongs to both gradients, but the angle belongs to the linear one alone,
  // since a radial gradient has no direction.
  const Case cases[] = {{0, false, false, ebtSolid},
                        {1, true, true, ebtGradientLinear},
                        {2, true, false, ebtGradientRadial}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brush);
    // The box already shows item 0 in the first round, so that row checks what loading hides. The
    // later rows check the reaction to a change.
    brush->setCurrentIndex(c.brush);
    EXPECT_EQ(!color2->isHidden(), c.color2Shown);
    EXPECT_EQ(!angle->isHidden(), c.angleShown);
    ASSERT_TRUE(dialog->Apply());
    EXPECT_EQ(Element().TextBrushType(), c.stored);
  }
  // A text without a brush (the element's default) shows "Solid".
  Element().SetTextBrushType(ebtHatch);
  // The last case left the box at item 2. Reloading must move it to 0, because hatching is a type
  // this box has no item for.
  dialog->LoadFromElement();
  EXPECT_EQ(brush->currentIndex(), 0);
}

// Values outside the range show as 100 and are not clamped to the nearest end: -1 gives 100, where
// clamping would give 0. The 40 is in range and shows that a fitting value is left as it is.
TEST_F(TextPropertyPagesTest, OpacityThatDoesNotFitShowsFull) {
  Element().SetTextOpacity(101);
  Element().SetBorderOpacity1(-1);
  Element().SetBrushOpacity2(250);
  Element().SetBrushOpacity1(40);
  auto dialog = Open();
  EXPECT_EQ(Find<QSpinBox>(*dialog, "udOpacity")->value(), 100);
  EXPECT_EQ(Find<QSpinBox>(*dialog, "udBorderOpacity")->value(), 100);
  EXPECT_EQ(Find<QSpinBox>(*dialog, "udBrushOpacity2")->value(), 100);
  EXPECT_EQ(Find<QSpinBox>(*dialog, "udBrushOpacity")->value(), 40);
}

TEST_F(TextPropertyPagesTest, TextFormattingRoundTripsAndKeepsAnUnknownAlignment) {
  {
    auto dialog = Open();
    // The trailing blank here and the leading one in the postfix are part of the value, so a page
    // that trimmed its input would fail the checks below.
    Find<QLineEdit>(*dialog, "edTextPrefix")->setText(QStringLiteral("No. "));
    Find<QLineEdit>(*dialog, "edTextPostfix")->setText(QStringLiteral(" pcs"));
    Find<QSpinBox>(*dialog, "sedPaddingWidth")->setValue(6);
    Find<QLineEdit>(*dialog, "edPaddingChar")->setText(QStringLiteral("0"));
    // Center is item 2 in this box but item 1 in the text alignment box, so an index cannot be
    // carried from one to the other.
    Find<QComboBox>(*dialog, "cbPaddingAlignment")->setCurrentIndex(2);  // "Center"
    ASSERT_TRUE(dialog->Apply());
  }
  const auto options = Stored("textOptions");
  EXPECT_EQ(options.at("prefix"), "No. ");
  EXPECT_EQ(options.at("postfix"), " pcs");
  EXPECT_EQ(options.at("paddingWidth"), 6);
  EXPECT_EQ(options.at("paddingChar"), "0");
  EXPECT_EQ(options.at("paddingAlignment"), static_cast<int>(taCenter));

  auto dialog = Open();
  auto* alignment = Find<QComboBox>(*dialog, "cbPaddingAlignment");
  EXPECT_EQ(alignment->currentIndex(), 2);
  // No item matches this value. Loading it must leave the box at the 2 it already shows, which is
  // why the check above establishes that starting point.
  Element().SetPaddingAlignment(static_cast<TAlignment>(7));
  dialog->LoadFromElement();
  EXPECT_EQ(alignment->currentIndex(), 2);
}

TEST_F(TextPropertyPagesTest, BorderIsStoredInTheLabelFile) {
  {
    auto dialog = Open();
    Find<QComboBox>(*dialog, "cboxBorderType")->setCurrentIndex(2);  // "Hatching"
    // Swatch colours keep red in the lowest byte, so 0x0000FF is red and is saved as #ff0000.
    Find<TColorSwatch>(*dialog, "shBorderColor1")->SetColor(0x0000FF);
    Find<QSpinBox>(*dialog, "udBorderOpacity")->setValue(80);
    Find<QDoubleSpinBox>(*dialog, "sedBorderWidth")->setValue(1.5);
    Find<QComboBox>(*dialog, "cboxBorderDashStyle")->setCurrentIndex(1);  // "Dot"
    Find<QDoubleSpinBox>(*dialog, "sedBorderDotWidth")->setValue(2);
    ASSERT_TRUE(dialog->Apply());
  }
  const auto border = Stored("border");
  EXPECT_EQ(border.at("type"), static_cast<int>(ebtHatch));
  EXPECT_EQ(border.at("color1"), "#ff0000");
  EXPECT_EQ(border.at("opacity"), 80);
  EXPECT_DOUBLE_EQ(border.at("width").get<double>(), 1.5);
  EXPECT_EQ(border.at("dashStyle"), static_cast<int>(DashStyleDot));
  // The dot width is shown as a hundred times the stored number: 2 typed is 0.02 in the file, and
  // loading turns it back into 2. The opacity above is stored as typed.
  EXPECT_NEAR(border.at("dotWidth").get<double>(), 0.02, 1e-7);

  auto dialog = Open();
  EXPECT_EQ(Find<QComboBox>(*dialog, "cboxBorderType")->currentIndex(), 2);
  EXPECT_EQ(Find<TColorSwatch>(*dialog, "shBorderColor1")->Color(), 0x0000FFu);
  EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>(*dialog, "sedBorderWidth")->value(), 1.5);
  EXPECT_EQ(Find<QComboBox>(*dialog, "cboxBorderDashStyle")->currentIndex(), 1);
  EXPECT_DOUBLE_EQ(Find<QDoubleSpinBox>(*dialog, "sedBorderDotWidth")->value(), 2);
}

TEST_F(TextPropertyPagesTest, SideVisibilityIsStoredPerSide) {
  // With no text and a black solid border, the ink counted in the picture can come from the sides
  // alone.
  Element().SetText(QString());
  Element().SetBorderType(ebtSolid);
  Element().SetBorderColor1(0);
  {
    auto dialog = Open();
    auto* sides = Find<QListWidget>(*dialog, "chboxSides");
    ASSERT_EQ(sides->count(), 4);
    // A rectangle's sides by name, in the order of its outline.
    QStringList names;
    for (int i = 0; i < sides->count(); ++i) names << sides->item(i)->text();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Left"), QStringLiteral("Top"),
                                  QStringLiteral("Right"), QStringLiteral("Bottom")}));
    EXPECT_FALSE(Find<QWidget>(*dialog, "gboxSidesVisible")->isHidden());
    // Item 1 is the side named Top. The checks below follow the same index into the stored sides
    // and then into the drawing, so a list in a different order from the outline would be noticed.
    sides->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(dialog->ApplyButton()->isEnabled());
    ASSERT_TRUE(dialog->Apply());
  }
  const auto sides = Stored("sides");
  ASSERT_EQ(sides.size(), 4u);
  for (std::size_t i = 0; i < sides.size(); ++i)
    EXPECT_EQ(sides[i].at("visible"), i != 1) << "side " << i + 1;
  // The side named "Top" is the one the drawing leaves out. The element is 40 x 12 mm at (5, 5).
  const QImage picture = Picture();
  // The strip covers the top edge at y 5 but starts at x 10, clear of the left side at x 5, whose
  // upper end would otherwise count as ink.
  EXPECT_EQ(Ink(picture, QRectF(10, 4, 30, 2)), 0) << "top";
  // Strips across the left edge at x 5, the right edge at x 45 and the bottom edge at y 17. They
  // prove that the border is drawn at all, without which the empty top would mean nothing.
  for (const QRectF& drawn : {QRectF(4, 7, 2, 8), QRectF(44, 7, 2, 8), QRectF(10, 16, 30, 2)})
    EXPECT_GT(Ink(picture, drawn), 0) << drawn.x() << ", " << drawn.y();
  auto dialog = Open();
  EXPECT_EQ(Find<QListWidget>(*dialog, "chboxSides")->item(1)->checkState(), Qt::Unchecked);
  // Other shapes number their sides.
  TVisualLabelElement* triangle = Add(eltPolygon);
  // The shape is set before the dialog opens, so the list is filled for three sides. The numbering
  // starts at 1, so item 2 is Side 3.
  triangle->Source()->SetPolygonType(posTri);
  auto triangleDialog = Open(triangle);
  auto* triangleSides = Find<QListWidget>(*triangleDialog, "chboxSides");
  ASSERT_EQ(triangleSides->count(), 3);
  EXPECT_EQ(triangleSides->item(2)->text(), QStringLiteral("Side 3"));
  // Only polygons and arcs draw their sides one by one.
  EXPECT_TRUE(Find<QWidget>(*Open(Add(eltEllipse)), "gboxSidesVisible")->isHidden());
}

// An element inserted without a border (a text) has no thickness: switching its border on gives
// it one that draws; a thickness of its own stays.
TEST_F(TextPropertyPagesTest, ABorderSwitchedOnStartsAtAThicknessThatDraws) {
  // Letters would count as ink too and could hide a border that is not drawn.
  Element().SetText(QString());
  for (const auto& [before, after] : {std::pair{0.0F, 0.5}, std::pair{1.5F, 1.5}}) {
    SCOPED_TRACE(before);
    // Starting without a border makes choosing "Color" a real change of the box, and that change
    // is what supplies the thickness.
    Element().SetBorderType(ebtClear);
    Element().SetBorderWidth(before);
    auto dialog = Open();
    auto* width = Find<QDoubleSpinBox>(*dialog, "sedBorderWidth");
    EXPECT_DOUBLE_EQ(width->value(), before);
    Find<QComboBox>(*dialog, "cboxBorderType")->setCurrentIndex(1);  // "Color"
    // The thickness is filled in as soon as the type is chosen, before Apply: 0 becomes 0.5, while
    // 1.5 stays.
    EXPECT_DOUBLE_EQ(width->value(), after);
    ASSERT_TRUE(dialog->Apply());
    EXPECT_DOUBLE_EQ(Stored("border").at("width").get<double>(), after);
    EXPECT_GT(Ink(Picture(), QRectF(4, 4, 42, 2)), 0) << "the top side is drawn";
  }
}

// Every field of the border and background pages has a name: its label, or for the second of
// two colours and opacities its tool tip.
TEST_F(TextPropertyPagesTest, EveryFieldOfTheBorderAndBackgroundPagesIsNamed) {
  // A linear gradient brings up the second colour, its opacity and the angle, so more fields are
  // there to be checked.
  Element().SetBorderType(ebtGradientLinear);
  Element().SetBrushType(ebtGradientLinear);
  auto dialog = Open();
  // The loops below filter by isVisible(), which needs a window that is really shown and the page
  // in front.
  dialog->show();
  for (const QString& id : {kBorder, kBackground}) {
    ASSERT_TRUE(dialog->ShowPage(id));
    QWidget* page = dialog->Page(id);
    // Maps a field to the text of the label that has it as its buddy; labels that are not visible
    // are left out, so they cannot lend a field a name.
    QHash<const QWidget*, QString> labels;
    for (const QLabel* label : page->findChildren<QLabel*>())
      if (label->buddy() && label->isVisible()) labels.insert(label->buddy(), label->text());
    QList<QWidget*> fields;
    for (QWidget* field : page->findChildren<QWidget*>())
      if (field->isVisible() &&
          (qobject_cast<QAbstractSpinBox*>(field) || qobject_cast<QComboBox*>(field) ||
           dynamic_cast<TColorSwatch*>(field)))
        fields << field;
    // Keeps the loop below from passing on an empty list. The background page with a linear
    // gradient has the type, two colours, two opacities and the angle, which makes six.
    EXPECT_GE(fields.size(), 6) << id.toStdString();
    for (const QWidget* field : fields) {
      // The label comes first and the accessible name is the fallback. If the name is the
      // accessible one, the tool tip has to say the same, so that a sighted user can find it as
      // well.
      const QString name = labels.value(field, field->accessibleName());
      EXPECT_FALSE(name.isEmpty()) << id.toStdString() << ": " << field->objectName().toStdString();
      if (field->accessibleName() == name) {
        EXPECT_EQ(field->toolTip(), name);
      }
    }
  }
}

TEST_F(TextPropertyPagesTest, BackgroundIsStoredInTheLabelFile) {
  {
    auto dialog = Open();
    Find<QComboBox>(*dialog, "cboxBrushType")->setCurrentIndex(2);  // "Hatching"
    Find<QComboBox>(*dialog, "cboxBrushHatchStyle")->setCurrentIndex(8);
    Find<TColorSwatch>(*dialog, "shBrushColor1")->SetColor(0x00FF00);
    // 0xFF0000 is blue in this byte order and is saved as #0000ff. The green above reads the same
    // in either order, so this is the colour that would show swapped bytes.
    Find<TColorSwatch>(*dialog, "shBrushColor2")->SetColor(0xFF0000);
    Find<QSpinBox>(*dialog, "udBrushOpacity")->setValue(60);
    Find<QSpinBox>(*dialog, "udBrushOpacity2")->setValue(40);
    Find<QCheckBox>(*dialog, "chboxAutoFitBackgroundByTextSize2")->setChecked(true);
    ASSERT_TRUE(dialog->Apply());
  }
  const auto brush = Stored("brush");
  EXPECT_EQ(brush.at("type"), static_cast<int>(ebtHatch));
  EXPECT_EQ(brush.at("hatchStyle"), static_cast<int>(HatchStyle20Percent));
  EXPECT_EQ(brush.at("color1"), "#00ff00");
  EXPECT_EQ(brush.at("color2"), "#0000ff");
  EXPECT_EQ(brush.at("opacity"), 60);
  EXPECT_EQ(brush.at("opacity2"), 40);
  // The fit flag is set on the background page but stored in the backgroundImage group, not with
  // the brush.
  EXPECT_EQ(Stored("backgroundImage").at("fitToTextSize"), true);

  auto dialog = Open();
  auto* hatch = Find<QComboBox>(*dialog, "cboxBrushHatchStyle");
  EXPECT_EQ(hatch->currentText(), QStringLiteral("20 percent"));
  // Items are chosen by index, so the count, the last entry and the one at 8 together would show a
  // style inserted, dropped or moved.
  EXPECT_EQ(hatch->count(), 53);
  EXPECT_EQ(hatch->itemText(52), QStringLiteral("Solid diamond"));
  EXPECT_TRUE(Find<QCheckBox>(*dialog, "chboxAutoFitBackgroundByTextSize2")->isChecked());
}

TEST_F(TextPropertyPagesTest, BorderAndBackgroundShowWhatTheirTypeNeeds) {
  TVisualLabelElement* barcode = Add(eltBarcode);
  // type is the item chosen in the type box, barcode picks which element is opened, and the
  // remaining flags say which controls must be showing.
  struct Case {
    int type;
    bool barcode;
    bool color1;
    bool color2;
    bool width;
    bool dash;
    bool angle;
  };
  // Border: colour 2 only for gradients.
  const Case borders[] = {
      {0, false, false, false, false, false, false}, {0, true, true, false, false, false, false},
      {1, false, true, false, true, false, false},   {2, false, true, false, true, true, false},
      {3, false, true, true, true, false, true},     {4, false, true, true, true, false, false},
  };
  for (const Case& c : borders) {
    SCOPED_TRACE(testing::Message() << "border " << c.type << (c.barcode ? " barcode" : ""));
    auto dialog = Open(c.barcode ? barcode : text);
    Find<QComboBox>(*dialog, "cboxBorderType")->setCurrentIndex(c.type);
    EXPECT_EQ(!Find<QWidget>(*dialog, "shBorderColor1")->isHidden(), c.color1);
    // An opacity follows its colour, so it shares that column of the table; in the same way the
    // dot width follows the dash style.
    EXPECT_EQ(!Find<QWidget>(*dialog, "udBorderOpacity")->isHidden(), c.color1);
    EXPECT_EQ(!Find<QWidget>(*dialog, "shBorderColor2")->isHidden(), c.color2);
    EXPECT_EQ(!Find<QWidget>(*dialog, "udBorderOpacity2")->isHidden(), c.color2);
    EXPECT_EQ(!Find<QWidget>(*dialog, "sedBorderWidth")->isHidden(), c.width);
    EXPECT_EQ(!Find<QWidget>(*dialog, "cboxBorderDashStyle")->isHidden(), c.dash);
    EXPECT_EQ(!Find<QWidget>(*dialog, "sedBorderDotWidth")->isHidden(), c.dash);
    EXPECT_EQ(!Find<QWidget>(*dialog, "sedBorderGradientAngle")->isHidden(), c.angle);
  }
  // Background: colour 2 for hatching too; "dash" stands for the hatch style here.
  const Case brushes[] = {
      {0, false, false, false, false, false, false}, {0, true, true, false, false, false, false},
      {1, false, true, false, false, false, false},  {2, false, true, true, false, true, false},
      {3, false, true, true, false, false, true},    {4, false, true, true, false, false, false},
  };
  // The width column is not read in this loop, since these checks cover no thickness field.
  for (const Case& c : brushes) {
    SCOPED_TRACE(testing::Message() << "brush " << c.type << (c.barcode ? " barcode" : ""));
    auto dialog = Open(c.barcode ? barcode : text);
    Find<QComboBox>(*dialog, "cboxBrushType")->setCurrentIndex(c.type);
    EXPECT_EQ(!Find<QWidget>(*dialog, "shBrushColor1")->isHidden(), c.color1);
    EXPECT_EQ(!Find<QWidget>(*dialog, "udBrushOpacity")->isHidden(), c.color1);
    EXPECT_EQ(!Find<QWidget>(*dialog, "shBrushColor2")->isHidden(), c.color2);
    EXPECT_EQ(!Find<QWidget>(*dialog, "udBrushOpacity2")->isHidden(), c.color2);
    EXPECT_EQ(!Find<QWidget>(*dialog, "cboxBrushHatchStyle")->isHidden(), c.dash);
    EXPECT_EQ(!Find<QWidget>(*dialog, "sedBrushGradientAngle")->isHidden(), c.angle);
  }
}

TEST_F(TextPropertyPagesTest, LengthsShowInTheUserUnitAndKeepMillimetres) {
  struct Case {
    TUnitOfLength unit;
    double shownWidth;   // 0.5 mm border
    double shownIndent;  // 2 mm indent
    double typed;
    double storedMm;
  };
  // In inches, 0.5 / 25.4 = 0.019685 shows as 0.01969 and 2 / 25.4 shows as 0.07874; typing 0.02
  // must store 0.02 x 25.4 = 0.508 mm. In centimetres the factor is 10.
  const Case cases[] = {
      {uolInch, 0.01969, 0.07874, 0.02, 0.508},
      {uolCM, 0.05, 0.2, 0.35, 3.5},
      {uolMM, 0.5, 2, 1.25, 1.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Unit().EnglishName().toStdString());
    // Set before the dialog is opened, because its fields take their unit, suffix and converted
    // values from this setting.
    Unit().SetUnitOfLength(c.unit);
    Element().SetBorderWidth(0.5f);
    Element().SetTextParagraphIndent(2);
    auto dialog = Open();
    auto* width = Find<QDoubleSpinBox>(*dialog, "sedBorderWidth");
    auto* indent = Find<QDoubleSpinBox>(*dialog, "sedTextParagraphIndent");
    EXPECT_DOUBLE_EQ(width->value(), c.shownWidth);
    EXPECT_DOUBLE_EQ(indent->value(), c.shownIndent);
    EXPECT_TRUE(width->suffix().endsWith(Unit().Name)) << width->suffix().toStdString();
    // An Apply without an edit must keep the exact millimetres. Converting the displayed 0.01969
    // inch back would give about 0.50013 mm, and the value would drift with each Apply.
    ASSERT_TRUE(dialog->Apply());
    EXPECT_EQ(Element().BorderWidth(), 0.5f) << "the rounded display is not written back";
    EXPECT_EQ(Element().TextParagraphIndent(), 2.0f);
    // Now the fields differ from what was loaded, so Apply has to convert the typed number to
    // millimetres.
    width->setValue(c.typed);
    indent->setValue(c.typed);
    ASSERT_TRUE(dialog->Apply());
    EXPECT_NEAR(Element().BorderWidth(), c.storedMm, 1e-5);
    EXPECT_NEAR(Element().TextParagraphIndent(), c.storedMm, 1e-5);
  }
  // The last case leaves 1.25 mm in the element, and the file must hold that same number.
  EXPECT_NEAR(Stored("border").at("width").get<double>(), 1.25, 1e-6);
}

TEST_F(TextPropertyPagesTest, SwatchOffersTheDesignColoursAndTakesTheChosenOne) {
  // Two colours are in use in the design; the check below expects the brush's one in the picker's
  // first custom slot.
  Element().SetBrushColor1(0x123456);
  Element().SetFontColor1(0x00A0B0);
  auto dialog = Open();
  auto* swatch = Find<TColorSwatch>(*dialog, "shBorderColor1");
  QColor offered;
  // The click opens a modal picker and does not return until it closes, so the answer has to be
  // queued beforehand; it then runs inside the picker's own event loop. If no picker is active,
  // offered stays invalid and the comparison below fails.
  QTimer::singleShot(0, [&offered] {
    auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    if (picker == nullptr) return;
    offered = QColorDialog::customColor(0);
    picker->setCurrentColor(QColor(0x11, 0x22, 0x33));
    picker->accept();
  });
  swatch->click();
  // TColor 0x123456 is red 0x56, green 0x34, blue 0x12.
  EXPECT_EQ(offered, QColor(0x56, 0x34, 0x12));
  // Red 0x11 goes into the lowest byte and blue 0x33 into the highest, so the swatch holds
  // 0x332211, while the file writes #112233.
  EXPECT_EQ(swatch->Color(), 0x332211u);
  EXPECT_TRUE(dialog->ApplyButton()->isEnabled());
  ASSERT_TRUE(dialog->Apply());
  EXPECT_EQ(Stored("border").at("color1"), "#112233");
}

TEST_F(TextPropertyPagesTest, ScreenshotsOfThePages) {
  // These settings bring up fields that simpler ones hide, such as the gradient angle, the hatch
  // style and the maximum font size, so that the pictures include them.
  Element().SetBorderType(ebtGradientLinear);
  Element().SetBrushType(ebtHatch);
  Element().SetFontAutoSize(true);
  Element().SetFontAutoSizeType(1);
  auto dialog = Open();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  auto* inner = Find<QTabWidget>(*dialog, "pctrlText");
  // inner is the tab to choose inside the text page; -1 marks a page for which the inner tabs are
  // left as they are.
  const struct {
    QString page;
    int inner;
    const char* name;
  } shots[] = {
      {kTextStyle, 0, "propertypages-text-font"},
      {kTextStyle, 1, "propertypages-text-layout"},
      {kTextFormatting, -1, "propertypages-text-formatting"},
      {kBorder, -1, "propertypages-border"},
      {kBackground, -1, "propertypages-background"},
  };
  for (const auto& shot : shots) {
    ASSERT_TRUE(dialog->ShowPage(shot.page)) << shot.name;
    if (shot.inner >= 0) inner->setCurrentIndex(shot.inner);
    // Lets the pending layout and paint work of the page switch finish before the picture is
    // taken.
    QApplication::processEvents();
    test::SaveScreenshot(*dialog, QString::fromLatin1(shot.name));
  }
  // The inner page last chosen is the one a new dialog shows.
  EXPECT_EQ(Find<QTabWidget>(*Open(), "pctrlText")->currentIndex(), 1);
  // The chosen inner page outlives the dialog, as the check above shows, so it is set back to the
  // first one and later tests do not start on the layout page.
  inner->setCurrentIndex(0);
}

}  // namespace
}  // namespace kp

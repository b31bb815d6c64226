// The designer's small dialogs on their own: align and resize choices, the designer settings
// against a surface and the user settings, the drag-fields hint, the insert-icon dialog with
// its three tabs, and the image source choice; each leaves its picture.
#include "ToolsFixture.h"

#include "foundation/ContentType.h"
#include "foundation/LangConst.h"
#include "gui/designer/propertypages/ColorSwatch.h"
#include "gui/designer/surface/LabelDesigner.h"
#include "gui/designer/tools/AlignDialog.h"
#include "gui/designer/tools/DesignerProperties.h"
#include "gui/designer/tools/DragFieldsExample.h"
#include "gui/designer/tools/FormulaDisplayFormat.h"
#include "gui/designer/tools/IconsForm.h"
#include "gui/designer/tools/ImageSourceChoice.h"
#include "gui/designer/tools/Sizes.h"
#include "scripting/formula/Formula.h"
#include "scripting/formula/FormulaFunc.h"
#include "support/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTextEdit>

namespace kp {
namespace {

using test::AnswerModal;

// Drives the dialogs in process and checks what comes out of them. Where a static Execute blocks
// in a modal loop, AnswerModal is armed beforehand and its timer finds and closes the dialog from
// inside that loop. Where the form itself matters, the test builds it on the stack, sets its
// widgets directly and reads the outcome from them, from Result or from what Apply changed. The
// image source and display format functions take their answers from the queues of the scripted ui,
// whose Texts record what was asked. GoogleTest builds a new fixture for each test, so those
// queues start afresh.
class DialogsTest : public test::ToolsTestBase {};

TEST_F(DialogsTest, AlignAndResizeReturnTheirPositionsOnOkOnly) {
  // OK without a change: true with 0 and 0; a choice comes back by position; Cancel keeps the
  // outputs as they were.
  int h = 7;
  // Both start at 7, which no choice here uses, so the zeros expected after the first OK must have
  // been written by Execute.
  int v = 7;
  AnswerModal<TAlignDialog>([](TAlignDialog& d) {
    test::SaveScreenshot(d, QStringLiteral("AlignDialog"));
    d.accept();
  });
  EXPECT_TRUE(TAlignDialog::Execute(h, v));
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 0);
  // The routine has to be armed before Execute, which does not return until the dialog closes. One
  // arming serves one dialog, as its timer stops at the first match.
  AnswerModal<TAlignDialog>([](TAlignDialog& d) {
    d.SetChoice(4, 3);
    d.accept();
  });
  // The two positions differ (4 and 3), so swapped outputs would show.
  EXPECT_TRUE(TAlignDialog::Execute(h, v));
  EXPECT_EQ(h, 4);
  EXPECT_EQ(v, 3);
  // The outputs get a value that is neither the old result nor the choice made below. After the
  // reject, 9 and 9 rule out both a reset to 0 and a leak of the choice 1 and 2.
  h = 9;
  v = 9;
  AnswerModal<TSizes>([](TSizes& d) {
    test::SaveScreenshot(d, QStringLiteral("SizesDialog"));
    d.SetChoice(1, 2);
    d.reject();
  });
  EXPECT_FALSE(TSizes::Execute(h, v));
  EXPECT_EQ(h, 9);
  EXPECT_EQ(v, 9);
  AnswerModal<TSizes>([](TSizes& d) {
    d.SetChoice(2, 1);
    d.accept();
  });
  EXPECT_TRUE(TSizes::Execute(h, v));
  EXPECT_EQ(h, 2);
  EXPECT_EQ(v, 1);
}

TEST_F(DialogsTest, DesignerSettingsShowTheUnitAndApplyToSurfaceAndUserSettings) {
  // The unit has to be set before the dialog is built, because the grid size is read from the
  // dialog right after construction and is expected in inches.
  User().UnitOfLengthClass.SetUnitOfLength(uolInch);
  TLabelDesigner surface;
  surface.SetGridSize(2.54F);
  // Switched off on the surface first, so that the true found after Apply can only come from the
  // dialog.
  surface.SetShowGrid(false);
  TDesignerProperties dialog(surface);
  // The surface keeps the grid size in millimetres and the dialog shows it in the user's unit:
  // 2.54 / 25.4 = 0.1 inch.
  EXPECT_NEAR(dialog.GridSize->value(), 0.1, 1e-9);
  dialog.ShowGrid->setChecked(true);
  dialog.SnapToGrid->setChecked(true);
  dialog.chboxConfirmDeletion->setChecked(true);
  dialog.GridSize->setValue(0.25);
  // Three different colours, so that one written to the wrong property is noticed. They are stored
  // as 0xBBGGRR: green, red and blue in this order.
  dialog.BackgroundColor->SetColor(0x00FF00);
  dialog.MarkerColor->SetColor(0x0000FF);
  dialog.GridColor->SetColor(0xFF0000);
  test::SaveScreenshot(dialog, QStringLiteral("DesignerProperties"));
  dialog.Apply();
  // Cancel after Apply keeps what was applied.
  dialog.reject();
  EXPECT_TRUE(surface.ShowGrid());
  EXPECT_TRUE(surface.SnapToGrid());
  EXPECT_TRUE(surface.ConfirmDeletion());
  // The way back converts the other way: 0.25 inch * 25.4 = 6.35 mm. The tolerance is wider than
  // for the spin box, leaving room for float rounding.
  EXPECT_NEAR(surface.GridSize(), 6.35, 1e-4);
  EXPECT_EQ(surface.BackgroundColor(), 0x00FF00u);
  EXPECT_EQ(surface.MarkerColor(), 0x0000FFu);
  EXPECT_EQ(surface.GridColor(), 0xFF0000u);
  // Apply writes to two places. The user settings must hold the same values as the surface, with
  // the grid size in millimetres there too and not in the displayed inches.
  EXPECT_TRUE(User().Designer_ShowGrid);
  EXPECT_TRUE(User().Designer_SnapToGrid);
  EXPECT_TRUE(User().Designer_ConfirmDeletion);
  EXPECT_NEAR(User().Designer_GridSize, 6.35, 1e-4);
  EXPECT_EQ(User().Designer_GridColor, 0xFF0000u);
}

TEST_F(DialogsTest, DragFieldsHintShowsItsTextAndPicture) {
  TfrmDragFieldsExample hint;
  EXPECT_FALSE(hint.Picture->pixmap().isNull());
  // Only the first line is compared, with the newline that ends it, so the wording after it can
  // change without touching this test.
  EXPECT_TRUE(hint.Memo->toPlainText().startsWith(
      QStringLiteral("This element isn't connected to the data source.\n")));
  test::SaveScreenshot(hint, QStringLiteral("DragFieldsExample"));
}

TEST_F(DialogsTest, IconsTabListsAndSearchesTheIconFontAndGivesTheColour) {
  TIconsForm form(essIcon, 0x0000FF, nullptr, QString());
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Select icon"));
  // The kind passed to the constructor decides which tabs exist. For essIcon the currency page is
  // not created and its pointer stays null, so code handling this kind must not use it.
  EXPECT_EQ(form.pctrlMain->count(), 2);
  EXPECT_EQ(form.tsCurencySymbols, nullptr);
  ASSERT_GT(form.lbIcons->count(), 500);
  // The search is case-sensitive on the name, without the icon's character.
  form.bedIconsSearch->setText(QStringLiteral("barcode"));
  ASSERT_EQ(form.lbIcons->count(), 1);
  // A search that finds something also selects its first row, which is why Result can answer below
  // without a click in the list.
  EXPECT_EQ(form.lbIcons->currentRow(), 0);
  form.bedIconsSearch->setText(QStringLiteral("Barcode"));
  EXPECT_EQ(form.lbIcons->count(), 0);
  QString text;
  QString font;
  QString type;
  // An empty list leaves no icon to return, and Result says so with false.
  EXPECT_FALSE(form.Result(text, font, type));
  form.bedIconsSearch->clear();
  form.bedIconsSearch->setText(QStringLiteral("barcode"));
  // For an icon the font output carries the colour and not a font name; the icon itself is a
  // single character in text.
  ASSERT_TRUE(form.Result(text, font, type));
  EXPECT_EQ(text, QString(QChar(0xF02A)));
  EXPECT_EQ(type, QStringLiteral("icon_type_font"));
  EXPECT_EQ(font, QStringLiteral("#ff0000"));  // the preset colour (red, stored as 0xBBGGRR)
  // Clears the filter so that the picture shows the whole list.
  form.bedIconsSearch->clear();
  test::SaveScreenshot(form, QStringLiteral("IconsForm-Icons"));
}

TEST_F(DialogsTest, ClipartTabShowsCategoriesAndRecoloursTheChosenPicture) {
  TIconsForm form(essIcon, clNone, nullptr, QString());
  ASSERT_EQ(form.cboxClipartCateg->count(), 4);  // All and three categories
  EXPECT_EQ(form.cboxClipartCateg->itemText(0), QStringLiteral("All"));
  const int all = static_cast<int>(form.ShowingCliparts.size());
  // With All chosen nothing is filtered out, so the shown list is as long as the full one.
  EXPECT_EQ(all, static_cast<int>(form.Cliparts.size()));
  form.cboxClipartCateg->setCurrentIndex(3);  // Signs
  EXPECT_EQ(form.ShowingCliparts.size(), 3u);
  for (const TClipart* clipart : form.ShowingCliparts)
    EXPECT_EQ(clipart->Categ->Name, QStringLiteral("signs"));
  form.pctrlMain->setCurrentWidget(form.tsClipart);
  // Rows count within the filtered list, in step with ShowingCliparts. Row 2 is therefore the
  // third of the signs, not the third of all pictures.
  form.imglistviewerClipart->setCurrentRow(2);  // warning.svg: yellow and black
  EXPECT_EQ(form.ShowingCliparts[2]->Caption, QStringLiteral("warning.svg"));
  // The form is never shown by this test, so isVisible would be false for all of them. isVisibleTo
  // tells whether a swatch would appear once the form does: two for a picture of two colours, and
  // the third stays hidden.
  EXPECT_TRUE(form.Swatches[0]->isVisibleTo(&form));
  EXPECT_TRUE(form.Swatches[1]->isVisibleTo(&form));
  EXPECT_FALSE(form.Swatches[2]->isVisibleTo(&form));
  // Swatch 1 holds the yellow. The new value is 0xBBGGRR, so 0xFF0000 has only its blue byte set
  // and must appear in the SVG as #0000ff.
  form.SetSwatchColor(1, 0xFF0000);  // the yellow becomes blue
  QString svg;
  QString font;
  QString type;
  ASSERT_TRUE(form.Result(svg, font, type));
  EXPECT_EQ(type, QStringLiteral("icon_type_clipart"));
  EXPECT_TRUE(font.isEmpty());
  EXPECT_TRUE(svg.contains(QStringLiteral("#0000ff"), Qt::CaseInsensitive)) << svg.toStdString();
  // The old yellow must be gone altogether; finding the blue alone would also pass if only some of
  // the shapes were recoloured.
  EXPECT_FALSE(svg.contains(QStringLiteral("#FFD400"), Qt::CaseInsensitive));
  form.cboxClipartCateg->setCurrentIndex(0);
  test::SaveScreenshot(form, QStringLiteral("IconsForm-Clipart"));
}

TEST_F(DialogsTest, CurrencyTabOffersTheSymbolsInTheChosenFont) {
  TIconsForm form(essCurrencySymbol, clNone, nullptr, test::kToolsFont);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Select currency symbol"));
  EXPECT_EQ(form.pctrlMain->count(), 1);
  EXPECT_FALSE(form.panColors->isVisibleTo(&form));
  ASSERT_EQ(form.lboxCurrencySymbols->count(), 52);
  EXPECT_EQ(form.lboxCurrencySymbols->item(0)->text(), QStringLiteral("$"));
  // This last symbol lies outside the Basic Multilingual Plane and takes two UTF-16 units in a
  // QString, so a list built from single QChars would break here.
  EXPECT_EQ(form.lboxCurrencySymbols->item(51)->text(), QString::fromUtf8("𞋿"));
  EXPECT_EQ(form.cboxCurrencySymbolFontName->currentText(), test::kToolsFont);
  form.lboxCurrencySymbols->setCurrentRow(2);
  QString text;
  QString font;
  QString type;
  ASSERT_TRUE(form.Result(text, font, type));
  EXPECT_EQ(text, QString::fromUtf8("€"));
  EXPECT_EQ(type, QStringLiteral("icon_type_currency_symbol"));
  // For a currency symbol the font output is the font's name, where an icon returns its colour in
  // the same place.
  EXPECT_EQ(font, test::kToolsFont);
  test::SaveScreenshot(form, QStringLiteral("IconsForm-Currency"));
  // Cancel gives false and clears the outputs.
  AnswerModal<TIconsForm>([](TIconsForm& d) { d.reject(); });
  // The three strings still hold the euro sign, its font and its type from Result above, so
  // finding them empty proves the clearing. TAlignDialog and TSizes behave differently and leave
  // their outputs alone on cancel.
  EXPECT_FALSE(
      TIconsForm::Execute(essCurrencySymbol, text, clNone, nullptr, QString(), font, type));
  EXPECT_TRUE(text.isEmpty() && font.isEmpty() && type.isEmpty());
}

TEST_F(DialogsTest, ImageSourceChoiceGivesKindAndPath) {
  // Stands in for the choice of a data field: it sets the name and returns an empty string, which
  // means no error.
  const auto field = [](QString& name) {
    name = QStringLiteral("PictureFile");
    return QString();
  };
  struct Case {
    const char* what;
    bool askType;
    // Answers to the choice questions in order. With askType the first answers the type question:
    // 0 goes on to the static sources, 1 to the choice between a fixed path (0) and a data field
    // (1). Without it the first already picks the source.
    std::deque<int> selects;
    std::deque<QString> inputs;
    std::deque<QString> files;
    QString error;
    // 99 and the path "start" are the values set before the call, so a case expecting them checks
    // that a cancel changes neither output.
    std::uint8_t kind;
    QString path;
    // Choices and text inputs both count, the file dialog does not: a fixed path takes type,
    // source and input, so 3, while a file takes 1.
    int questions;
  };
  const QString cancelled = QStringLiteral("OperationCanceledByUser");
  const Case cases[] = {
      {"file",
       false,
       {0},
       {},
       {QStringLiteral("/tmp/logo.png")},
       {},
       iscFile,
       QStringLiteral("/tmp/logo.png"),
       1},
      {"file dialog cancelled", false, {0}, {}, {}, cancelled, 99, QStringLiteral("start"), 1},
      {"clipboard", false, {1}, {}, {}, {}, iscClipboard, {}, 1},
      {"link",
       false,
       {2},
       {QStringLiteral("https://example.com/a.png")},
       {},
       {},
       iscLink,
       QStringLiteral("https://example.com/a.png"),
       2},
      {"static after the type question", true, {0, 1}, {}, {}, {}, iscClipboard, {}, 2},
      {"fixed path loses its quotes",
       true,
       {1, 0},
       {QStringLiteral("\"/srv/pictures/a.png\"")},
       {},
       {},
       iscDynamicLoading,
       QStringLiteral("/srv/pictures/a.png"),
       3},
      {"only two quotes stay",
       true,
       {1, 0},
       {QStringLiteral("\"\"")},
       {},
       {},
       iscDynamicLoading,
       QStringLiteral("\"\""),
       3},
      {"data field", true, {1, 1}, {}, {}, {}, iscDynamicLoading, QStringLiteral("PictureFile"), 2},
      {"type question cancelled", true, {}, {}, {}, cancelled, 99, QStringLiteral("start"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The queues are replaced for every case, so an answer left unused by one cannot serve the
    // next.
    ui->Texts.clear();
    ui->Selects = c.selects;
    ui->Inputs = c.inputs;
    ui->FilesToOpen = c.files;
    // A cancelled selection: the default button of the question is OK, so an empty script
    // cancels by answer.
    ui->Answers = c.selects.empty() ? std::deque<int>{mrCancel} : std::deque<int>{};
    std::uint8_t kind = 99;
    QString path = QStringLiteral("start");
    EXPECT_EQ(SelectImageSource(kind, path, c.askType, field), c.error);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(ui->Texts.size(), c.questions);
  }
  // The parameter is a prefix with the path joined on directly, without a separator. The clipboard
  // has no path, so the "x" passed below is dropped.
  EXPECT_EQ(ImageSourceParameter(iscFile, QStringLiteral("/a.png")),
            QStringLiteral("LoadImage_FromFile/a.png"));
  EXPECT_EQ(ImageSourceParameter(iscClipboard, QStringLiteral("x")),
            QStringLiteral("LoadImage_FromClipboard"));
  EXPECT_EQ(ImageSourceParameter(iscLink, QStringLiteral("https://h/a")),
            QStringLiteral("LoadImage_ByLinkhttps://h/a"));
  EXPECT_EQ(ImageSourceParameter(iscDynamicLoading, QStringLiteral("[Pic]")),
            QStringLiteral("LoadImage_DynamicLoading[Pic]"));
}

TEST_F(DialogsTest, FormulaDisplayFormatAddsOrEditsTheFormatCall) {
  objects.Fields();
  objects.FormulaFunctions();
  QStringList offered;  // the format each picker opening found, and its kind
  // Makes a picker that returns a fixed format. The format is captured by value because the picker
  // outlives this call's parameter; offered is shared by reference with the checks below.
  const auto pick = [&offered](const QString& format) {
    return [&offered, format](TFormulaFunc& call, bool dates) {
      // A newly added Format call may have no arguments yet, so they are filled in before the
      // first one is read.
      call.AddMissingArgs();
      offered << (call.Args.front()->InitValueType == ptString
                      ? call.Args.front()->InitValue.toString()
                      : QStringLiteral("-")) +
                     (dates ? QStringLiteral(" date") : QStringLiteral(" number"));
      // An empty format plays the cancel. It comes after the recording, so the cancelled case
      // still shows that the picker was opened.
      if (format.isEmpty()) return false;
      call.Args.front()->Clear(false);
      call.Args.front()->InitValueType = ptString;
      call.Args.front()->InitValue = format;
      return true;
    };
  };
  // Plain text such as [Price] comes back marked as a formula once a format is added. The
  // cancelled and arguments-only cases expect no marker.
  const auto formula = [](const QString& text) {
    return SetContentTypeMarker(text, ctFormula, true);
  };
  struct Case {
    const char* what;
    QString text;
    bool argumentsOnly;
    QString chosen;
    QString expected;
    QString offered;
  };
  // In the second case the picker finds 0.0 and the result still has one Format call, now with
  // #,##0. With arguments only, just the quoted format is appended: "Total " becomes "Total
  // '0.00'".
  const Case cases[] = {
      {"a field gets a format", QStringLiteral("[Price]"), false, QStringLiteral("0.00"),
       formula(QStringLiteral("[Price] Format('0.00')")), QStringLiteral("- number")},
      {"a format is edited in place", QStringLiteral("[Price] Format('0.0')"), false,
       QStringLiteral("#,##0"), formula(QStringLiteral("[Price] Format('#,##0')")),
       QStringLiteral("0.0 number")},
      {"a number constant", QStringLiteral("12.5"), false, QStringLiteral("0.000"),
       formula(QStringLiteral("12.5 Format('0.000')")), QStringLiteral("- number")},
      {"cancel leaves the text", QStringLiteral("[Price]"), false, QString(),
       QStringLiteral("[Price]"), QStringLiteral("- number")},
      {"arguments only", QStringLiteral("Total "), true, QStringLiteral("0.00"),
       QStringLiteral("Total '0.00'"), QStringLiteral("- number")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    offered.clear();
    EXPECT_EQ(SetFormulaDisplayFormat(c.text, nullptr, c.argumentsOnly, pick(c.chosen)),
              c.expected);
    // Every opening adds an entry and the entries are joined with a bar, so a picker opened twice
    // would not match.
    EXPECT_EQ(offered.join(u'|'), c.offered);
  }
  // Only text constants: nothing to format, said once, the text unchanged.
  ui->Texts.clear();
  offered.clear();
  // The picker would record an opening, so the empty list below proves that it was not called at
  // all.
  EXPECT_EQ(SetFormulaDisplayFormat(QStringLiteral("'abc'"), nullptr, false, pick("0")),
            QStringLiteral("'abc'"));
  EXPECT_EQ(ui->Texts, QStringList{LangConst("cMsg500")});
  EXPECT_TRUE(offered.isEmpty());
  // Without a picker the format text is asked.
  ui->Inputs = {QStringLiteral("0.0")};
  EXPECT_EQ(SetFormulaDisplayFormat(QStringLiteral("[Price]"), nullptr, false),
            formula(QStringLiteral("[Price] Format('0.0')")));
}

}  // namespace
}  // namespace kp

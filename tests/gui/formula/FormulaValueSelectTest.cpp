// The formula argument editor in its value mode and, on a Format call, as the display format
// editor.
#include "gui/formula/FormulaValueSelect.h"

#include "FormulaEditorsFixture.h"
#include "gui/formula/DisplayFormatEditor.h"
#include "gui/formula/FormulaTree.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "support/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace kp {
namespace {

using FormulaValueSelectTest = test::FormulaEditorsTest;

// Opens the argument editor on a value or on a Format call, works its controls and checks what
// TakeResult hands back. The editor changes a working copy, readable through Param(); the caller's
// formula or call is written only when TakeResult gets Accepted. Value turns a TValue into the
// formula that the editor opens on, with the sign kept apart from the value. The display format
// tests pass no value at all and let the editor work on the arguments of the call.
struct TValue {
  QVariant value;
  TFieldDataType type;
  int sign = 1;
};

std::unique_ptr<TFormula> Value(const TValue& v) {
  auto formula = std::make_unique<TFormula>();
  formula->InitValue = v.value;
  formula->InitValueType = v.type;
  formula->InitValueSign = v.sign;
  return formula;
}

TEST_F(FormulaValueSelectTest, OpensEachKindOfValueAndHandsItBackOnOk) {
  const TFormulaFunctionsMain& catalogue = *FormulaFunctionsMain();
  // The call has to outlive the loop, because the cases hold only a plain pointer to it.
  auto copy = TFormulaTree::NewCall(catalogue.Copy);
  // The sign is treated by kind: 5 with sign -1 comes back as the number -5 with sign 1, while a
  // data field keeps its sign of -1 beside the name. An empty argument of Copy opens as a number
  // and becomes 0, and a Boolean comes back as the string "true".
  const struct {
    const char* name;
    TValue in;
    const TFormulaFunc* call;
    int item;
    TValue out;
  } cases[] = {
      {"a negative number",
       {5.0, ptFloat, -1},
       nullptr,
       TFormulaValueSelect::viNumber,
       {-5.0, ptFloat, 1}},
      {"an empty number argument",
       {{}, ptEmpty},
       copy.get(),
       TFormulaValueSelect::viNumber,
       {0.0, ptFloat, 1}},
      {"a Boolean",
       {true, ptBoolean},
       nullptr,
       TFormulaValueSelect::viString,
       {QStringLiteral("true"), ptString, 1}},
      {"a negative data field",
       {QStringLiteral("Price"), ptParam, -1},
       nullptr,
       TFormulaValueSelect::viDataField,
       {QStringLiteral("Price"), ptParam, -1}},
      {"an unknown data field",
       {QStringLiteral("Nowhere"), ptParam},
       nullptr,
       TFormulaValueSelect::viDataField,
       {QStringLiteral("Nowhere"), ptParam, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto param = Value(c.in);
    TFormulaValueSelect editor(param.get(), c.call, 0, ptUnknown, QString(), nullptr);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Select value"));
    EXPECT_EQ(editor.TypeBox()->currentIndex(), c.item);
    // The parameter's caption shows only when the editor was opened for an argument of a call.
    EXPECT_EQ(editor.ParamCaption()->isVisibleTo(&editor), c.call != nullptr);
    QString font;
    // The result goes into the same formula that the editor was opened on, so the checks below
    // read param and not the editor.
    ASSERT_TRUE(editor.TakeResult(QDialog::Accepted, param.get(), nullptr, font));
    EXPECT_EQ(param->InitValue, c.out.value);
    EXPECT_EQ(param->InitValueType, c.out.type);
    EXPECT_EQ(param->InitValueSign, c.out.sign);
  }
  auto negative = Value({QStringLiteral("Price"), ptParam, -1});
  TFormulaValueSelect field(negative.get(), nullptr, -1, ptUnknown, QString(), nullptr);
  EXPECT_TRUE(field.SignBox()->isChecked());
  EXPECT_EQ(field.DataFieldEdit()->text(), QStringLiteral("Price"));
  field.TypeBox()->setCurrentIndex(TFormulaValueSelect::viString);
  // Strings have no sign, so switching from the negative field to a string resets it to 1 and
  // keeps the name as the text.
  EXPECT_EQ(field.Param().InitValueSign, 1);
  EXPECT_EQ(field.Param().InitValue.toString(), QStringLiteral("Price"));
  auto unknown = Value({QStringLiteral("Nowhere"), ptParam});
  TFormulaValueSelect placeholder(unknown.get(), nullptr, -1, ptUnknown, QString(), nullptr);
  // The edit shows the prompt for a field that the catalogue does not know, though OK still hands
  // back the name "Nowhere", as the last case above shows.
  EXPECT_EQ(placeholder.DataFieldEdit()->text(), QStringLiteral("Select a data field…"));
}

TEST_F(FormulaValueSelectTest, CancelLeavesTheValueAndFontAsTheyWere) {
  auto param = Value({QStringLiteral("abc"), ptString});
  TFormulaValueSelect editor(param.get(), nullptr, -1, ptUnknown, QStringLiteral("Sans"), nullptr);
  // Both the value type and the font are changed here, so that there is something for Cancel to
  // drop.
  editor.TypeBox()->setCurrentIndex(TFormulaValueSelect::viNumber);
  editor.InsertCurrencySymbol();
  QString font = QStringLiteral("Sans");
  EXPECT_FALSE(editor.TakeResult(QDialog::Rejected, param.get(), nullptr, font));
  EXPECT_EQ(param->InitValue.toString(), QStringLiteral("abc"));
  EXPECT_EQ(param->InitValueType, ptString);
  EXPECT_EQ(font, QStringLiteral("Sans"));
}

TEST_F(FormulaValueSelectTest, StringsTakeEscapesAndCurrencySymbolsAtTheCaret) {
  auto param = Value({QStringLiteral("ab"), ptString});
  TFormulaValueSelect editor(param.get(), nullptr, -1, ptUnknown, QString(), nullptr);
  EXPECT_TRUE(editor.EscapesInfo()->isVisibleTo(&editor));
  // The caret stands between a and b.
  editor.StringEdit()->setCursorPosition(1);
  // The second number is the chosen entry of the question's list; entry 2 is the tab, inserted as
  // a backslash and a t.
  ui->answers = {{mrOk, 2}};
  editor.InsertSpecialChar();
  EXPECT_EQ(editor.StringEdit()->text(), QStringLiteral("a\\tb"));
  editor.InsertCurrencySymbol();
  // The caret has moved behind the inserted escape, from 1 to 3, so the symbol lands between the
  // escape and the b.
  EXPECT_EQ(editor.StringEdit()->text(), QStringLiteral("a\\t€b"));
  // A cancelled choice inserts nothing, so the result below is the text from before it.
  ui->answers = {{mrCancel, 0}};
  editor.InsertSpecialChar();
  QString font;
  ASSERT_TRUE(editor.TakeResult(QDialog::Accepted, param.get(), nullptr, font));
  EXPECT_EQ(param->InitValue.toString(), QStringLiteral("a\\t€b"));
  // The currency picker names the font its symbol needs, and OK passes that name on.
  EXPECT_EQ(font, QStringLiteral("Symbols"));
  editor.resize(800, 600);
  test::SaveScreenshot(editor, QStringLiteral("FormulaValueSelect"));
}

TEST_F(FormulaValueSelectTest, PredefinedValuesOfAnOptionalParameterStartWithAnEmptyItem) {
  auto trim = TFormulaTree::NewCall(FormulaFunctionsMain()->Trim);
  TFormula& argument = *trim->Args[0];
  TFormulaValueSelect editor(&argument, trim.get(), 0, ptUnknown, QString(), nullptr);
  QComboBox& values = *editor.PredefinedValues();
  ASSERT_TRUE(values.isVisibleTo(&editor));
  EXPECT_FALSE(editor.StringEdit()->isVisibleTo(&editor));
  // The empty item and three predefined values.
  ASSERT_EQ(values.count(), 4);
  EXPECT_EQ(values.itemText(0), QString());
  values.setCurrentIndex(2);
  EXPECT_EQ(editor.Param().InitValueType, ptString);
  EXPECT_EQ(editor.Param().InitValue.toString(), QStringLiteral("L"));
  values.setCurrentIndex(0);
  QString font;
  ASSERT_TRUE(editor.TakeResult(QDialog::Accepted, &argument, trim.get(), font));
  // The empty item means that the argument is not given: its type becomes ptEmpty, not a string
  // without characters.
  EXPECT_EQ(argument.InitValueType, ptEmpty);
}

// One Format call is shared by the editors of a test, so what one editor writes on OK is what the
// next one opens with.
class DisplayFormatTest : public test::FormulaEditorsTest {
 protected:
  // The base has to run first, since it sets up the function catalogue from which the call is
  // made.
  void SetUp() override {
    FormulaEditorsTest::SetUp();
    call = TFormulaTree::NewCall(FormulaFunctionsMain()->Format);
  }
  // The call with the arguments the editor writes on OK.
  QString Written(TFormulaValueSelect& editor) {
    QString font;
    // EXPECT is used because an ASSERT returns without a value and would not compile in a method
    // that returns a text.
    EXPECT_TRUE(editor.TakeResult(QDialog::Accepted, nullptr, call.get(), font));
    return call->GetFuncStr();
  }
  void SetArgs(const QString& args) { call->ParseArgs(args, true, true); }
  std::unique_ptr<TFormulaFunc> call;
};

TEST_F(DisplayFormatTest, ChoosesThePageAndPresetFromTheFormat) {
  {
    // The block ends the editor's life before SetArgs changes the call it was opened on.
    TFormulaValueSelect editor(nullptr, call.get(), 0, ptUnknown, QString(), nullptr);
    TDisplayFormatEditor& format = *editor.FormatEditor();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Display format setting"));
    EXPECT_FALSE(format.IsDatePage());
    EXPECT_EQ(format.Preset()->currentIndex(), TDisplayFormatEditor::fpNone);
    // A call without arguments shows the default number code and counts as no preset.
    EXPECT_EQ(format.NumberFormatCode()->text(), QStringLiteral("#,##0.######"));
    EXPECT_FALSE(format.CustomPanel()->isVisibleTo(&format));
    editor.resize(800, 600);
    test::SaveScreenshot(editor, QStringLiteral("DisplayFormatEditor-Number"));
  }
  SetArgs(QStringLiteral("'0.00'"));
  {
    TFormulaValueSelect editor(nullptr, call.get(), 0, ptUnknown, QString(), nullptr);
    TDisplayFormatEditor& format = *editor.FormatEditor();
    EXPECT_EQ(format.Preset()->currentIndex(), TDisplayFormatEditor::fpCustom);
    // "0.00" has no comma, hence no group separator, and two digits after the point, hence two
    // decimals.
    EXPECT_EQ(format.GroupSeparator()->currentText(), QStringLiteral("Without separator"));
    EXPECT_EQ(format.Decimals()->value(), 2);
    EXPECT_EQ(format.NumberPreview()->text(), QStringLiteral("1234.57"));
  }
  {
    // The given type wins over the call: its argument is still the number format '0.00', yet the
    // date page opens.
    TFormulaValueSelect forced(nullptr, call.get(), 0, ptDate, QString(), nullptr);
    EXPECT_TRUE(forced.FormatEditor()->IsDatePage());
  }
  SetArgs(QStringLiteral("'dd.MM.yyyy'"));
  TFormulaValueSelect editor(nullptr, call.get(), 0, ptUnknown, QString(), nullptr);
  TDisplayFormatEditor& format = *editor.FormatEditor();
  EXPECT_TRUE(format.IsDatePage());
  ASSERT_GT(format.ReadyDateFormats()->count(), 30);
  ASSERT_NE(format.ReadyDateFormats()->currentItem(), nullptr);
  // The list item keeps its format code as user data, apart from the text it displays.
  EXPECT_EQ(format.ReadyDateFormats()->currentItem()->data(Qt::UserRole).toString(),
            QStringLiteral("dd.MM.yyyy"));
  EXPECT_EQ(format.DatePreview()->text(),
            QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
  editor.resize(800, 600);
  test::SaveScreenshot(editor, QStringLiteral("DisplayFormatEditor-Date"));
  // An emptied date code is not written as an empty argument; the helper's default date format
  // takes its place.
  format.DateFormatCode()->clear();
  EXPECT_EQ(Written(editor),
            QStringLiteral("Format('") + TFormatFuncHelper().DateFormat + QStringLiteral("')"));
}

TEST_F(DisplayFormatTest, NumberControlsWriteTheirOptions) {
  TFormulaValueSelect editor(nullptr, call.get(), 0, ptFloat, QString(), nullptr);
  TDisplayFormatEditor& format = *editor.FormatEditor();
  format.Preset()->setCurrentIndex(TDisplayFormatEditor::fpIntegerTwoDecimals);
  EXPECT_EQ(format.NumberFormatCode()->text(), QStringLiteral("#,##0.00"));
  // The preset is set to Custom before the separate options are changed.
  format.Preset()->setCurrentIndex(TDisplayFormatEditor::fpCustom);
  format.OutputMode()->setCurrentIndex(2);
  format.GroupSeparator()->setCurrentText(QStringLiteral("Thin Space"));
  const QString written = Written(editor);
  EXPECT_TRUE(written.contains(QStringLiteral("outputMode='words'"))) << written.toStdString();
  // No language was chosen in this test; output in words writes 'en' by itself.
  EXPECT_TRUE(written.contains(QStringLiteral("language='en'"))) << written.toStdString();
  // The thin space is written as the character itself, not under the name shown in the list.
  EXPECT_TRUE(written.contains(QStringLiteral("groupSeparator='\u2009'")));
  // A second editor on the same call has to find the separator and the output mode that the first
  // one wrote.
  TFormulaValueSelect again(nullptr, call.get(), 0, ptFloat, QString(), nullptr);
  EXPECT_EQ(again.FormatEditor()->GroupSeparator()->currentText(), QStringLiteral("Thin Space"));
  EXPECT_EQ(again.FormatEditor()->OutputMode()->currentIndex(), 2);
  // A typed code makes the preset Custom; a preset replaces the code.
  TDisplayFormatEditor& typed = *again.FormatEditor();
  typed.Preset()->setCurrentIndex(TDisplayFormatEditor::fpIntegerOnly);
  typed.NumberFormatCode()->clear();
  // The code is typed key by key, as a user would enter it. Three zeros switch the preset to
  // Custom and show as three leading zeros.
  QTest::keyClicks(typed.NumberFormatCode(), QStringLiteral("000"));
  EXPECT_EQ(typed.Preset()->currentIndex(), TDisplayFormatEditor::fpCustom);
  EXPECT_EQ(typed.LeadingZeros()->value(), 3);
  typed.Preset()->setCurrentIndex(TDisplayFormatEditor::fpTwoDecimalsOnly);
  // This code has # where the two-decimals preset above has 0 before the point, so no zero is
  // forced there.
  EXPECT_EQ(typed.NumberFormatCode()->text(), QStringLiteral("#,###.00"));
  // Cancel leaves the call as it was although the working copy changed.
  const QString before = call->GetFuncStr();
  QString font;
  // The typed code and the preset changed only the editor's copy of the call.
  EXPECT_FALSE(again.TakeResult(QDialog::Rejected, nullptr, call.get(), font));
  EXPECT_EQ(call->GetFuncStr(), before);
}

}  // namespace
}  // namespace kp

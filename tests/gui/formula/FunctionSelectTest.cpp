// The function picker over the formula catalogue and a script catalogue.
#include "gui/formula/FunctionSelect.h"

#include "FormulaEditorsFixture.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "support/Screenshot.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace kp {
namespace {

using FunctionSelectTest = test::FormulaEditorsTest;

// Matches the first column exactly, case included, and returns -1 for an absent name. Hidden rows
// count too, so the result is a position in the whole grid, not among the visible rows.
int RowOf(const TFunctionSelect& picker, const QString& name) {
  for (int row = 0; row < picker.Grid()->rowCount(); ++row)
    if (picker.Grid()->item(row, 0)->text() == name) return row;
  return -1;
}

TEST_F(FunctionSelectTest, ListsTheCatalogueAndReturnsTheCatalogueIndexAfterASearch) {
  const TFormulaFunctionsMain& catalogue = *FormulaFunctionsMain();
  TFormulaFunc call;
  TFunctionSelect picker(&call, nullptr, {});
  EXPECT_EQ(picker.windowTitle(), QStringLiteral("Select function"));
  EXPECT_EQ(picker.Grid()->rowCount(), static_cast<int>(catalogue.Entries.size()));
  EXPECT_GE(RowOf(picker, QStringLiteral("()")), 0);
  EXPECT_EQ(picker.FocusedEntry(), 0);  // a new call: the first row
  picker.SearchBox()->setText(QStringLiteral("copy"));
  // The row found here doubles as the expected result of TakeChoice below. That works because the
  // search hides rows without removing them, so a row number stays equal to the catalogue index
  // whatever is typed.
  const int copy = RowOf(picker, QStringLiteral("Copy"));
  picker.Grid()->setCurrentCell(copy, 0);
  EXPECT_TRUE(picker.OkButton()->isEnabled());
  EXPECT_TRUE(picker.DescriptionMemo()->toPlainText().contains(QStringLiteral("Parameters:")));
  test::SaveScreenshot(picker, QStringLiteral("FunctionSelect"));
  // Accepting returns the index and also writes the chosen definition through the pointer given to
  // the constructor, so the call is declared before the picker and outlives it.
  EXPECT_EQ(picker.TakeChoice(QDialog::Accepted), copy);
  EXPECT_EQ(call.Definition, catalogue.Copy);
  // A search that hides every row leaves nothing to choose.
  picker.SearchBox()->setText(QStringLiteral("no function is called so"));
  EXPECT_FALSE(picker.OkButton()->isEnabled());
  EXPECT_EQ(picker.TakeChoice(QDialog::Accepted), -1);
}

TEST_F(FunctionSelectTest, PreselectsTheCallsFunctionAndDescribesItsParameters) {
  const TFormulaFunctionsMain& catalogue = *FormulaFunctionsMain();
  TFormulaFunc call;
  call.Definition = catalogue.Trim;
  TFunctionSelect picker(&call, nullptr, {});
  EXPECT_EQ(picker.Grid()->item(picker.FocusedEntry(), 0)->text(), QStringLiteral("Trim"));
  // A function with one parameter has its description straight under the heading, as Trim does,
  // while Copy with several gets them numbered "1. ", "2. ". Lines end with \r\n.
  const QString one = TFunctionSelect::FunctionDescription(*catalogue.Trim);
  EXPECT_TRUE(
      one.contains(QStringLiteral("Parameters:\r\n") + catalogue.Trim->Params[0].Description));
  EXPECT_TRUE(one.contains(QStringLiteral("\r\n\r\nExamples:\r\n")));
  const QString two = TFunctionSelect::FunctionDescription(*catalogue.Copy);
  EXPECT_TRUE(two.contains(QStringLiteral("1. ") + catalogue.Copy->Params[0].Description));
  EXPECT_TRUE(two.contains(QStringLiteral("2. ") + catalogue.Copy->Params[1].Description));
  EXPECT_EQ(picker.TakeChoice(QDialog::Rejected), -1);
  EXPECT_EQ(call.Definition, catalogue.Trim);
}

TEST_F(FunctionSelectTest, ScriptModeHidesDeprecatedAndOtherScopesAndReturnsTheIndex) {
  TScriptTemplate common, element, deprecated;
  common.Name = QStringLiteral("kestrelpad.print");
  common.Index = 7;
  common.Definition = QStringLiteral("print(text)");
  element.Name = QStringLiteral("element");
  element.TemplateScope = stsElementOnly;
  element.Index = 9;
  deprecated.Name = QStringLiteral("old");
  deprecated.TemplateScope = stsDeprecated;
  // The common template sits at position 2 here and at row 0 in the scoped grid but has Index 7,
  // so the 7 expected at the end can only come from the template itself.
  std::vector<TScriptTemplate*> list{&deprecated, &element, &common};
  const std::vector<TScriptTemplate*> deprecatedOnly{&deprecated};
  // Script mode passes a null call and a list instead. Even with an empty scope set the deprecated
  // template is left out.
  TFunctionSelect empty(nullptr, &deprecatedOnly, {});
  EXPECT_EQ(empty.Grid()->rowCount(), 0);
  EXPECT_FALSE(empty.OkButton()->isEnabled());
  EXPECT_EQ(empty.TakeChoice(QDialog::Accepted), -1);
  TFunctionSelect scoped(nullptr, &list, {stsCommon});
  ASSERT_EQ(scoped.Grid()->rowCount(), 1);
  // The part of the name before the dot is not shown: "kestrelpad.print" is listed as "print".
  EXPECT_EQ(scoped.Grid()->item(0, 0)->text(), QStringLiteral("print"));
  EXPECT_TRUE(
      scoped.DescriptionMemo()->toPlainText().startsWith(QStringLiteral("Syntax:\nprint(text)")));
  EXPECT_EQ(scoped.TakeChoice(QDialog::Accepted), 7);
}

}  // namespace
}  // namespace kp

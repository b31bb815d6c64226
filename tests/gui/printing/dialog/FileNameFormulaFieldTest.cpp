// The print dialog's file name formula field: the formula without its content marker, and what
// the user types back as a formula of the same kind.
#include "gui/printing/dialog/PrintDialogModel.h"
#include "gui/printing/dialog/PrintDialogParametersTab.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace kp {
namespace {

TEST(FileNameFormulaFieldTest, TheFieldShowsTheFormulaWithoutItsMarker) {
  test::TTestCoreObjects objects;
  TPrintDialogModel model;
  TPrintDialogParametersTab tab(model, nullptr);
  struct Case {
    const char* stored;
    const char* shown;
    const char* typed;
    const char* back;  // the formula after the typed text was appended
  };
  const Case cases[] = {
      {"#formula#", "", "[Name]", "#formula#[Name]"},  // the default: an empty formula
      {"#formula#[Name] + '.pdf'", "[Name] + '.pdf'", "!", "#formula#[Name] + '.pdf'!"},
      {"#pascal#Result := 'a';", "Result := 'a';", " ", "#pascal#Result := 'a'; "},
      {"", "", "[Code]", "#formula#[Code]"},
      {"out.pdf", "out.pdf", "x", "out.pdfx"},  // a plain file name stays plain
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    model.EditFileNameFormula(QString::fromUtf8(c.stored));
    tab.ShowValues();
    EXPECT_EQ(tab.edFileNameFormula->text(), QString::fromUtf8(c.shown));
    tab.edFileNameFormula->end(false);
    QTest::keyClicks(tab.edFileNameFormula, QString::fromUtf8(c.typed));
    EXPECT_EQ(model.FileNameFormula(), QString::fromUtf8(c.back));
  }
  model.EditFileNameFormula(QStringLiteral("#formula#"));
  tab.ShowValues();
  tab.panFileNameFormula->show();
  tab.resize(480, 200);
  tab.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
  test::SaveScreenshot(tab, QStringLiteral("PrintDialogFileNameFormula"));
}

}  // namespace
}  // namespace kp

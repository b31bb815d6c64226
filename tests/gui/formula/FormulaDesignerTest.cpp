// The formula designer: formulas of every kind through the window and its test run, the tree
// operations with undo, direct editing, the JSON copy and paste and the entry points.
#include "gui/formula/FormulaDesigner.h"

#include "FormulaEditorsFixture.h"
#include "gui/formula/FormulaTestRun.h"
#include "gui/formula/FormulaValueSelect.h"
#include "gui/formula/FunctionSelect.h"
#include "scripting/formula/FormulaFunctionsMain.h"
#include "support/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace kp {
namespace {

using FormulaDesignerTest = test::FormulaEditorsTest;

// Opens designer windows on the fixture's record and works them through their own methods, buttons
// and actions. Designer parses the text before the window exists; a text that does not parse still
// gives a window, which then starts in direct editing. Modal windows are answered by a zero-delay
// timer, which has to be queued before the call that opens them, and questions are answered by the
// fixture's scripted interaction. Results are read back from the formula tree, the text pane and
// the test run's log.
std::unique_ptr<TFormulaDesigner> Designer(const QString& text, TDataRec* record,
                                           TFormulaDesignerCallbackProc callback = {}) {
  return std::make_unique<TFormulaDesigner>(ParseFormulaText(text, nullptr), QString(),
                                            std::move(callback), record, nullptr);
}

// Only column 0 of the top level is read, so arguments do not appear: "[Name] Copy(1, 3)" gives
// Name and Copy.
QStringList TopNodes(const QTreeWidget& tree) {
  QStringList texts;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) texts << tree.topLevelItem(i)->text(0);
  return texts;
}

TEST_F(FormulaDesignerTest, FormulasOpenAndTestRunOnTheCurrentRecord) {
  // The outputs follow from the fixture's record, where Name is "Kestrel Blue" and Price is 12.5.
  // In the fourth case the nested formula '1234567' Length() gives 7, so Copy takes seven
  // characters from the first one on, which is "Kestrel".
  const struct {
    const char* text;
    const char* output;  // the test run's memo; for a formula that does not parse, its start
    bool parses;
  } cases[] = {
      {"[Name]", "Kestrel Blue", true},
      {"[Name] Copy(1, 7)", "Kestrel", true},
      {"'Item: ' + [Name]", "Item: Kestrel Blue", true},
      {"[Name] Copy(1, '1234567' Length())", "Kestrel", true},
      {"[Price] Format('0.00', decimalSeparator=\",\")", "12,50", true},
      {"'abc", "Unclosed string=", false},
      {"[Name", "Unclosed data field=", false},
      {"[Name] /* note", "Unclosed comment=", false},
      {"[Name] Nope()", "Wrong function name=", false},
      {"[Name] Copy(1, 3", "Unclosed parenthesis=", false},
      {"[Name])", "Unmatched parenthesis=", false},
      {"[Name] , 3", "Separator outside a function call=", false},
      {"[Name] 'x'", "Missing operator before=", false},
      {"[Price] Format('0', a;b=1)", "Wrong argument name=", false},
      {"'\\u12G4'", "Wrong character code=", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto window = Designer(QString::fromUtf8(c.text), &record);
    TFormulaTextPane& pane = *window->TextPane();
    // Whether the text parses decides all three states. A broken text opens in direct editing with
    // OK locked, and the button that switches direct editing is locked too, as there is no parsed
    // formula to go back to.
    EXPECT_EQ(pane.IsDirectEditing(), !c.parses);
    EXPECT_EQ(window->OkButton()->isEnabled(), c.parses);
    EXPECT_EQ(pane.EditDirectlyButton()->isEnabled(), c.parses);
    if (!c.parses) {
      // Nothing typed is lost, and the error is marked where the parser stopped.
      EXPECT_EQ(pane.Text(), QString::fromUtf8(c.text));
      EXPECT_FALSE(pane.Editor()->extraSelections().isEmpty());
      // The parser's message is in the log as soon as the window is built, before any test run.
      EXPECT_TRUE(window->RunLog()->toPlainText().startsWith(QString::fromUtf8(c.output)));
    }
    // For a broken text the run must report the same error again. Outputs are compared by their
    // start, since the table holds an error only up to its equals sign.
    window->TestRun();
    EXPECT_TRUE(window->RunLog()->toPlainText().startsWith(QString::fromUtf8(c.output)))
        << window->RunLog()->toPlainText().toStdString();
    if (!c.parses) {
      // After a test run the log also gives the column of the error.
      EXPECT_TRUE(window->RunLog()->toPlainText().contains(QStringLiteral("[Col#")));
    }
  }
}

TEST_F(FormulaDesignerTest, ShowsTheFormulaAsATreeAndAsText) {
  auto window = Designer(QStringLiteral("[Name] Copy(1, '1234567' Length()) Trim()"), &record);
  QTreeWidget& tree = *window->TreeView();
  EXPECT_EQ(TopNodes(tree), (QStringList{"Name", "Copy", "Trim"}));
  QTreeWidgetItem* copy = tree.topLevelItem(1);
  // Copy has two arguments but four child nodes. The argument 1 is the first and the nested
  // formula's <Formula> node the second; the nested formula's initial value and its Length call
  // follow as siblings of that node, not as its children.
  ASSERT_EQ(copy->childCount(), 4);
  EXPECT_EQ(copy->child(0)->text(0), QStringLiteral("1"));
  EXPECT_EQ(copy->child(1)->text(0), QStringLiteral("<Formula>"));
  EXPECT_EQ(copy->child(2)->text(0), QStringLiteral("'1234567'"));
  EXPECT_EQ(copy->child(2)->text(1), QStringLiteral("Initial value of the formula"));
  EXPECT_EQ(copy->child(3)->text(0), QStringLiteral("Length"));
  EXPECT_EQ(copy->text(1), QStringLiteral("Function"));
  // The description comes from the function catalogue, so only its presence is checked and not its
  // wording.
  EXPECT_FALSE(copy->text(2).isEmpty());
  EXPECT_EQ(window->TextPane()->Text(),
            QStringLiteral("[Name] Copy(1, '1234567' Length()) Trim()"));
  window->resize(1100, 760);
  test::SaveScreenshot(*window, QStringLiteral("FormulaDesigner"));
}

TEST_F(FormulaDesignerTest, DirectEditingAppliesOnlyATextThatParses) {
  auto window = Designer(QStringLiteral("[Name]"), &record);
  TFormulaTextPane& pane = *window->TextPane();
  // Typing switches direct editing on before the key takes effect.
  pane.Editor()->moveCursor(QTextCursor::End);
  // The typed text leaves the parenthesis open, so it cannot be applied as it stands.
  QTest::keyClicks(pane.Editor(), QStringLiteral(" Copy(1"));
  EXPECT_TRUE(pane.IsDirectEditing());
  EXPECT_FALSE(window->OkButton()->isEnabled());
  // The tree still shows the last applied formula, "[Name]", and stays locked while the text
  // differs from it.
  EXPECT_FALSE(window->TreeView()->isEnabled());
  EXPECT_EQ(pane.Text(), QStringLiteral("[Name] Copy(1"));
  // A test run takes the typed text before it is applied.
  window->TestRun();
  // Either form of the message will do: one that starts with the number error, or any that carries
  // a column mark.
  EXPECT_TRUE(window->RunLog()->toPlainText().startsWith(QStringLiteral("Wrong number")) ||
              window->RunLog()->toPlainText().contains(QStringLiteral("[Col#")));
  // A refused text is reported through the user interaction and changes nothing else: direct
  // editing stays on, the tree keeps "[Name]" and the typed text remains for correction.
  EXPECT_FALSE(window->ApplyDirectEdit());
  // This has to stop the test on failure, because back() on an empty list is undefined.
  ASSERT_FALSE(ui->asked.isEmpty());
  EXPECT_TRUE(ui->asked.back().startsWith(QStringLiteral("Errors in formula:\n")));
  EXPECT_EQ(ui->types.back(), dtError);
  EXPECT_TRUE(pane.IsDirectEditing());
  EXPECT_EQ(window->Tree().Formula().GetFormulaStr(), QStringLiteral("[Name]"));
  EXPECT_EQ(pane.Text(), QStringLiteral("[Name] Copy(1"));
  // Switching off drops the typing.
  window->SetDirectEditing(false);
  EXPECT_EQ(pane.Text(), QStringLiteral("[Name]"));
  window->SetDirectEditing(true);
  pane.SetText(QStringLiteral("[Name] Copy(1, 3)"));
  EXPECT_TRUE(window->ApplyDirectEdit());
  EXPECT_FALSE(pane.IsDirectEditing());
  EXPECT_EQ(TopNodes(*window->TreeView()), (QStringList{"Name", "Copy"}));
  // Applying the text made a single undo state, so one step leads from the two-node formula
  // straight back to "[Name]".
  window->Undo();
  EXPECT_EQ(pane.Text(), QStringLiteral("[Name]"));
  // Clearing gives an empty formula as a new state.
  window->ClearFormula();
  EXPECT_EQ(window->Tree().Formula().InitValueType, ptEmpty);
  EXPECT_TRUE(window->Tree().CanUndo());
  // The undo above had left a state to redo; clearing is a new change and discards it.
  EXPECT_FALSE(window->Tree().CanRedo());
}

TEST_F(FormulaDesignerTest, ABrokenFormulaCanOnlyBeLeftByApplyingATextThatParses) {
  auto window = Designer(QStringLiteral("[Name] Copy(1, 3"), &record);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // The error is asked about exactly once when the window is shown. No answer is queued here, so
  // the interaction returns mrCancel, and the designer stays open all the same.
  ASSERT_EQ(ui->asked.size(), 1);
  EXPECT_TRUE(ui->asked[0].startsWith(QStringLiteral("Errors in formula:\nUnclosed parenthesis=")));
  // Unlike a window opened on a valid formula, this one has no earlier formula to return to, so
  // the switch has no effect.
  window->SetDirectEditing(false);
  EXPECT_TRUE(window->TextPane()->IsDirectEditing());
  // OK is refused as well: the window is still visible after accept().
  window->accept();
  EXPECT_TRUE(window->isVisible());
  test::SaveScreenshot(*window, QStringLiteral("FormulaDesigner-SyntaxError"));
  window->TextPane()->SetText(QStringLiteral("[Name] Copy(1, 3)"));
  // With the parenthesis closed the text parses, and applying it unlocks OK and the direct editing
  // button again.
  EXPECT_TRUE(window->ApplyDirectEdit());
  EXPECT_TRUE(window->OkButton()->isEnabled());
  EXPECT_TRUE(window->TextPane()->EditDirectlyButton()->isEnabled());
}

TEST_F(FormulaDesignerTest, TheTestTableListsTheFieldsAndKeepsChangedValues) {
  QStringList parts;
  for (int i = 0; i < 35; ++i) parts << QStringLiteral("[F%1]").arg(i);
  std::vector<TFormulaTestValue> values;
  // The sum names 35 different fields and 30 values come back, so the list of test values is
  // capped at 30.
  TFormulaTestRun::Run(parts.join(QStringLiteral(" + ")), &record, nullptr, values);
  EXPECT_EQ(values.size(), 30u);

  // Lot is added for this test only, so that the formula has a second field with a value in the
  // record.
  TFieldProps* lot =
      fields->GetOrAddField(QStringLiteral("Lot"), QString(), ptString, fptCatalogField);
  record.SetValue(lot, QStringLiteral("L1"));
  // The C++ literal puts a backslash and an n into the formula text. The formula turns them into a
  // line break, which is why the log has two blocks.
  auto window = Designer(QStringLiteral("[Name] + '\\n' + [Lot]"), &record);
  window->TestRun();
  QTableWidget& table = *window->RunValues();
  ASSERT_EQ(table.rowCount(), 2);
  EXPECT_EQ(table.item(0, 0)->text(), QStringLiteral("Name"));
  EXPECT_EQ(table.item(0, 1)->text(), QStringLiteral("Kestrel Blue"));
  EXPECT_EQ(window->RunLog()->document()->blockCount(), 2);
  EXPECT_EQ(window->RunLog()->toPlainText(), QStringLiteral("Kestrel Blue\nL1"));
  EXPECT_TRUE(window->RunTime()->text().startsWith(QStringLiteral("Run time: ")));
  // The table is input as well as output. The next run takes "Merlin" from the cell instead of the
  // record's value, and must neither add a row nor write the old value back.
  table.item(0, 1)->setText(QStringLiteral("Merlin"));
  window->TestRun();
  EXPECT_EQ(window->RunLog()->toPlainText(), QStringLiteral("Merlin\nL1"));
  EXPECT_EQ(table.rowCount(), 2);
  EXPECT_EQ(table.item(0, 1)->text(), QStringLiteral("Merlin"));
  // The record itself is not touched.
  EXPECT_EQ(record.GetValue(name).toString(), QStringLiteral("Kestrel Blue"));
}

TEST_F(FormulaDesignerTest, TreeOperationsWithUndoAndRedo) {
  auto window = Designer(QStringLiteral("[Name] Copy(1, 3) Trim()"), &record);
  TFormulaTree& tree = window->Tree();
  EXPECT_FALSE(window->Action(QStringLiteral("actUndo"))->isEnabled());
  // Move the last call below: nothing; a value node cannot move.
  window->SelectNode(tree.KeyOfCall(tree.Formula().Functions[1].get()));
  window->MoveFunctionDown();
  // Trim is already the last call, so moving it down does nothing and must not record an undo
  // state either.
  EXPECT_FALSE(tree.CanUndo());
  window->MoveFunctionUp();
  // Moving up swaps the call with the one before it, together with its arguments.
  EXPECT_EQ(tree.Formula().GetFormulaStr(), QStringLiteral("[Name] Trim() Copy(1, 3)"));
  EXPECT_TRUE(window->Action(QStringLiteral("actUndo"))->isEnabled());
  window->Undo();
  EXPECT_EQ(tree.Formula().GetFormulaStr(), QStringLiteral("[Name] Copy(1, 3) Trim()"));
  window->Redo();
  EXPECT_EQ(tree.Formula().GetFormulaStr(), QStringLiteral("[Name] Trim() Copy(1, 3)"));
  window->Undo();
  // A change after an undo drops the redo states.
  window->SelectNode(tree.KeyOfCall(tree.Formula().Functions[1].get()));
  window->DeleteFunction();
  EXPECT_EQ(tree.Formula().GetFormulaStr(), QStringLiteral("[Name] Copy(1, 3)"));
  // The undo just before had made the move available for redo, and the deletion takes it away.
  EXPECT_FALSE(tree.CanRedo());
  // The first call moved above wraps the rest of the formula into its first argument.
  window->SelectNode(tree.KeyOfCall(tree.Formula().Functions[0].get()));
  window->MoveFunctionUp();
  // Copy was the first call, with no call above to swap with. The value [Name] in front of it
  // becomes its first argument and replaces the 1 there, while the second argument 3 stays.
  EXPECT_EQ(tree.Formula().GetFormulaStr(), QStringLiteral("Copy([Name], 3)"));
}

TEST_F(FormulaDesignerTest, DeletingTheOnlyCallOfANestedFormulaLeavesAValue) {
  auto window = Designer(QStringLiteral("[Name] Copy(1, '1234567' Length())"), &record);
  TFormulaTree& tree = window->Tree();
  // The reference points into the tree's own formula, so it is used only to find the key, before
  // the deletion changes that formula.
  const TFormula& nested = *tree.Formula().Functions[0]->Args[1];
  window->SelectNode(tree.KeyOfCall(nested.Functions[0].get()));
  window->DeleteFunction();
  EXPECT_EQ(tree.Formula().GetFormulaStr(), QStringLiteral("[Name] Copy(1, '1234567')"));
  ASSERT_NE(tree.Current(), nullptr);
  // The selection moves to the argument that held the call. With Length gone only the value
  // '1234567' is left, so the node no longer counts as a nested formula.
  EXPECT_EQ(tree.Current()->Kind, fnkArgument);
  EXPECT_FALSE(tree.Current()->IsNestedFormula);
}

TEST_F(FormulaDesignerTest, AddFunctionThroughThePickerAndTheArgumentEditor) {
  auto window = Designer(QStringLiteral("[Name]"), &record);
  TFormulaTree& tree = window->Tree();
  // Cancelling the picker changes nothing and records no state.
  QTimer::singleShot(0, [] {
    if (auto* picker = dynamic_cast<TFunctionSelect*>(QApplication::activeModalWidget()))
      picker->reject();
  });
  // AddFunction returns only when the picker is closed, so the timer above has to fire inside the
  // picker's event loop.
  window->AddFunction();
  EXPECT_FALSE(tree.CanUndo());
  // Copy picked by its name, then its second argument set to 7.
  QTimer::singleShot(0, [] {
    auto* picker = dynamic_cast<TFunctionSelect*>(QApplication::activeModalWidget());
    ASSERT_NE(picker, nullptr);
    picker->SearchBox()->setText(QStringLiteral("Copy"));
    // The row is chosen by its exact name, so the test does not rely on the search leaving a
    // single function in the grid.
    for (int row = 0; row < picker->Grid()->rowCount(); ++row)
      if (picker->Grid()->item(row, 0)->text() == QLatin1String("Copy"))
        picker->Grid()->setCurrentCell(row, 0);
    picker->accept();
  });
  window->AddFunction();
  // A new call starts with 0 in both number arguments and becomes the current node.
  EXPECT_EQ(tree.Formula().GetFormulaStr(), QStringLiteral("[Name] Copy(0, 0)"));
  EXPECT_EQ(tree.Current()->Kind, fnkFunction);
  const TFormulaFunc* copy = tree.Formula().Functions[0].get();
  int argument = -1;
  // ArgIndex counts from 0, so 1 is the second argument. SelectNode wants the node's key, which is
  // looked up here through the call the node belongs to.
  for (const TFormulaNode& node : tree.Nodes())
    if (node.Call == copy && node.ArgIndex == 1) argument = node.Key;
  window->SelectNode(argument);
  QTimer::singleShot(0, [] {
    auto* editor = dynamic_cast<TFormulaValueSelect*>(QApplication::activeModalWidget());
    ASSERT_NE(editor, nullptr);
    editor->NumberEdit()->setText(QStringLiteral("7"));
    editor->accept();
  });
  // The argument editor is modal like the picker and is answered by the timer queued above.
  window->EditSelected();
  EXPECT_EQ(tree.Formula().GetFormulaStr(), QStringLiteral("[Name] Copy(0, 7)"));
  window->TestRun();
  // A start of 0 counts like a start of 1 here: with a length of 7 the result is again "Kestrel".
  EXPECT_EQ(window->RunLog()->toPlainText(), QStringLiteral("Kestrel"));
}

TEST_F(FormulaDesignerTest, ApplyAndOkHandTheMarkedFormulaToTheCallback) {
  QStringList received;
  auto window = Designer(QStringLiteral("[Name]"), &record,
                         [&](const QString& text, const QString&) { received << text; });
  // The Apply button is offered because this window was given a callback.
  EXPECT_TRUE(window->ApplyButton()->isVisibleTo(window.get()));
  window->Apply();
  // The text went in without a marker; the callback gets it with "#formula#" in front.
  EXPECT_EQ(received, QStringList{QStringLiteral("#formula#[Name]")});
  EXPECT_FALSE(
      Designer(QStringLiteral("[Name]"), &record)->ApplyButton()->isVisibleTo(window.get()));

  // The text overload: Close leaves the text, OK gives the edited one with its marker.
  QString text = QStringLiteral("[Name] Copy(1, 3)");
  QTimer::singleShot(0, [] {
    auto* designer = dynamic_cast<TFormulaDesigner*>(QApplication::activeModalWidget());
    ASSERT_NE(designer, nullptr);
    designer->reject();
  });
  EXPECT_FALSE(TFormulaDesigner::Execute(text, &record, nullptr));
  // After a cancelled run the text has not even gained the marker.
  EXPECT_EQ(text, QStringLiteral("[Name] Copy(1, 3)"));
  QTimer::singleShot(0, [] {
    auto* designer = dynamic_cast<TFormulaDesigner*>(QApplication::activeModalWidget());
    ASSERT_NE(designer, nullptr);
    // Deleting Copy leaves only the value, so accepting gives "[Name]" behind the marker.
    designer->SelectNode(designer->Tree().KeyOfCall(designer->Tree().Formula().Functions[0].get()));
    designer->DeleteFunction();
    designer->accept();
  });
  EXPECT_TRUE(TFormulaDesigner::Execute(text, &record, nullptr));
  EXPECT_EQ(text, QStringLiteral("#formula#[Name]"));
}

TEST_F(FormulaDesignerTest, AnEmptyFormulaOffersADataFieldAsItsInitialValue) {
  auto window = Designer(QString(), &record);
  // The queued field answers the picker, and the queued mrOk answers the question that comes
  // before it.
  pickedFields = {QStringLiteral("Price")};
  ui->answers = {{mrOk}};
  window->AskForInitialDataField();
  EXPECT_TRUE(ui->asked.back().startsWith(QStringLiteral("The formula is empty.")));
  EXPECT_EQ(window->TextPane()->Text(), QStringLiteral("[Price]"));
  auto declined = Designer(QString(), &record);
  // With mrNo the formula stays empty.
  ui->answers = {{mrNo}};
  declined->AskForInitialDataField();
  EXPECT_EQ(declined->TextPane()->Text(), QString());
}

TEST_F(FormulaDesignerTest, CopiesAndPastesJsonCompatibleFormulas) {
  auto window = Designer(QStringLiteral("[Name] + 'say \"hi\" a/b'"), &record);
  const QString original = window->TextPane()->Text();
  window->Action(QStringLiteral("actCopyJson"))->trigger();
  const QString copied = QApplication::clipboard()->text();
  // The quotes inside the formula are escaped for JSON, but the slash in a/b is left as it is.
  EXPECT_TRUE(copied.contains(QStringLiteral("\\\""))) << copied.toStdString();
  EXPECT_TRUE(copied.contains(QStringLiteral("a/b")));
  // The text is emptied first, so that the original can only come back through the paste.
  window->TextPane()->SetText(QString());
  window->Action(QStringLiteral("actPasteJson"))->trigger();
  EXPECT_EQ(window->TextPane()->Text(), original);
  // A clipboard text that is not a quoted JSON string is taken over as plain formula text.
  QApplication::clipboard()->setText(QStringLiteral("[Name] Trim()"));
  window->Action(QStringLiteral("actPasteJson"))->trigger();
  EXPECT_EQ(window->TextPane()->Text(), QStringLiteral("[Name] Trim()"));
  QApplication::clipboard()->setText(QStringLiteral("\"broken"));
  window->Action(QStringLiteral("actPasteJson"))->trigger();
  // A text that opens with a quote and never closes it pastes as an empty text and replaces the
  // formula shown before.
  EXPECT_EQ(window->TextPane()->Text(), QString());
}

}  // namespace
}  // namespace kp

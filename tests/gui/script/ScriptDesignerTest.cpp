// The script designer: texts of each kind open, hand back and test-run; errors are marked at
// their line and column; endless loops end by the time limit, by Stop and by Shift+F5 held down;
// a data source's Pascal script asks for a date in a form and reads a database.
#include "gui/script/ScriptDesigner.h"
#include "gui/script/ScriptEditKeys.h"

#include "foundation/SqliteDatabase.h"
#include "foundation/UserInteraction.h"
#include "gui/formula/FormulaEditorsContext.h"
#include "gui/formula/FormulaTextPane.h"
#include "gui/formula/FunctionSelect.h"
#include "gui/importsettings/ImportSettingsContext.h"
#include "gui/script/ScriptEditors.h"
#include "gui/script/ScriptKeyWatch.h"
#include "gui/script/ScriptWidgetControl.h"
#include "jsengine/JavaScript.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "pascalengine/PascalScript.h"
#include "printdata/ImportDataSource.h"
#include "scripthost/ScriptRunState.h"
#include "support/Screenshot.h"
#include "support/TestCoreObjects.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>

// Drives TScriptDesigner windows inside the test process. Tests get a window from the fixture's
// Designer(), run it with Run(), which hands back the error text, and then read the log, the
// buttons and the editor. Calls that block, such as a modal dialog or an endless script, are
// answered by a QTimer::singleShot set up beforehand. Field choices and questions get their
// answers from the fixture's picked queue and from ui->select. PrintTo stands in the global
// namespace, that of QString, so that googletest finds it by argument-dependent lookup and prints
// readable text in failed checks.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace kp {
namespace {

// Answers the designer's questions without opening a window, so a test sets select before the call
// that asks.
class TAnswers : public THeadlessUserInteraction {
 public:
  // Only a selection question gets a result written into its record; other kinds are just
  // confirmed with mrOk.
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    if (record->DlgInputType == ditSelect) record->SelectResult = select;
    return mrOk;
  }
  // -1 lies before the first entry, which is 0; a test that expects a selection sets its own
  // index.
  int select = -1;
};

// Keeps the JavaScript engine for the whole suite, and builds the core objects, the field "Name"
// and its record anew for each test. What SetUp installs through free functions lives outside the
// fixture, so TearDown has to reset it.
class ScriptDesignerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TJavaScript::CreateProgramEngine(); }
  static void TearDownTestSuite() { TJavaScript::FreeProgramEngine(); }

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    auto answers = std::make_unique<TAnswers>();
    // The plain pointer is taken before the move gives the object away; ui is not an owner.
    ui = answers.get();
    objects.UserInteraction(std::move(answers));
    // These accessors are called for what they set up; their results are not used.
    objects.Settings();
    objects.Fields();
    objects.FormulaFunctions();
    objects.ImportSettingsTypes();
    objects.PascalEngineFactory(TPascalScript::Factory());
    // The one field the tests' scripts and formulas read: the record gives it the value "Kestrel",
    // which GetFieldValue('Name') returns in the runs below.
    name = AllFieldsMain()->GetOrAddField(QStringLiteral("Name"), QString(), ptString,
                                          fptCatalogField);
    record.SetValue(name, QStringLiteral("Kestrel"));
    TFormulaEditorsContext editors;
    // Stands in for the field choice dialog: each call uses up the front name of picked, and an
    // empty queue answers false, like a cancelled choice, leaving field untouched.
    editors.PickDataField = [this](QString& field, TVisualDesign*, QWidget*) {
      if (picked.empty()) return false;
      field = picked.front();
      picked.pop_front();
      return true;
    };
    InstallFormulaEditorsContext(editors);
    TScriptKeyWatch::Install();
    TScriptWidgetControl::Install();
    // A cancel request left over from an earlier run must not end the first run of this test.
    ClearProgressCancel();
  }
  void TearDown() override {
    // The installed PickDataField holds this fixture's this pointer, so it is replaced before the
    // fixture goes away.
    InstallFormulaEditorsContext({});
    InstallScriptWindowControls({});
    // Covers a test that ended between the key press and its release.
    SetShiftAndF5HeldDown(false);
    ClearProgressCancel();
  }

  // The window gets the address of record, which is a fixture member and so outlives the windows
  // held by the test bodies. It is shown because the tests check visibility and send real mouse
  // and key events.
  std::unique_ptr<TScriptDesigner> Designer(const QString& text,
                                            TScriptDesignerCallbackProc callback = {},
                                            TScriptDesignerObject object = {}) {
    auto window = std::make_unique<TScriptDesigner>(text, std::move(callback), object, &record,
                                                    false, QString(), nullptr);
    window->show();
    return window;
  }
  // Blocks until the script has ended; an empty result means that it ran without an error.
  static QString Run(TScriptDesigner& window) {
    QString error;
    window.RunScript(error);
    return error;
  }

  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TAnswers* ui = nullptr;
  TFieldProps* name = nullptr;
  TDataRec record;
  // Names for the coming field choices, taken from the front, one for each choice.
  std::deque<QString> picked;
};

TEST_F(ScriptDesignerTest, ScriptsOfBothLanguagesRunAndTheirErrorsAreMarked) {
  const struct {
    const char* text;
    const char* log;  // in the log (its lines begin with their time)
    int errorLine;    // 0: no error
    int errorColumn;  // 0: the line only
  } cases[] = {
      {"#pascal#begin\n  Log('hello ' + GetFieldValue('Name'));\nend.", "hello Kestrel", 0, 0},
      {"#pascal#begin\n  Log('a');\n  Nope(1);\nend.", "Compiler: [Error] (3:3)", 3, 3},
      {"#pascal#var i: Integer;\nbegin\n  i := 0;\n  Log(IntToStr(10 div i));\nend.",
       "Division by zero at 4.", 4, 0},
      {"#javascript#kestrelpad.log('hello ' + kestrelpad.getFieldValue('Name'));", "hello Kestrel",
       0, 0},
      {"#javascript#let a = 1;\nlet b = ;", "Error: ", 2, 0},
      {"#javascript#kestrelpad.log('before');\nnull.x = 1;", "before", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto window = Designer(QString::fromUtf8(c.text));
    // The log's plain text has bare line feeds, so the error's CR LF pairs are reduced before the
    // two are compared and their lengths subtracted.
    const QString error = QString(Run(*window)).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QString log = window->Log()->toPlainText();
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.log))) << log.toStdString();
    // Run time, Run button and Stop button must end up the same whether the script succeeded or
    // failed, so they are checked ahead of the split.
    EXPECT_TRUE(window->RunTimeLabel()->text().startsWith(QStringLiteral("Run time: ")));
    EXPECT_TRUE(window->RunButton()->isEnabled());
    EXPECT_TRUE(window->StopButton()->isHidden());
    if (c.errorLine == 0) {
      EXPECT_EQ(error, QString());
      EXPECT_TRUE(window->TextPane()->Editor()->extraSelections().isEmpty());
      continue;
    }
    // The error is the log's last line, the log's caret where it begins, the mark at its place.
    EXPECT_TRUE(log.endsWith(error)) << log.toStdString();
    // One character before the error text, or 0 when the error is the whole log: a log of 40
    // characters that ends in an error of 15 gives 40 - 15 - 1 = 24.
    EXPECT_EQ(window->Log()->textCursor().position(),
              std::max<qsizetype>(0, log.size() - error.size() - 1));
    const QTextCursor caret = window->TextPane()->Editor()->textCursor();
    // Qt counts blocks and positions from 0, the error's line and column from 1.
    EXPECT_EQ(caret.blockNumber() + 1, c.errorLine) << error.toStdString();
    if (c.errorColumn > 0) {
      EXPECT_EQ(caret.positionInBlock() + 1, c.errorColumn);
    }
    EXPECT_FALSE(window->TextPane()->Editor()->extraSelections().isEmpty());
  }
}

// Runs each of the two loops three times, once for each way to end it. A loop that could not be
// interrupted would never let Run() return.
TEST_F(ScriptDesignerTest, EndlessLoopsEndByTheTimeLimitByStopAndByShiftF5) {
  const char* const loops[] = {"#pascal#begin\n  while True do ;\nend.", "#javascript#for (;;) {}"};
  enum TWay { byTimeLimit, byStop, byShiftF5 };
  QWidget elsewhere;  // keys held in another window reach the watch too
  elsewhere.show();
  for (const char* loop : loops) {
    for (const TWay way : {byTimeLimit, byStop, byShiftF5}) {
      SCOPED_TRACE(std::string(loop) + " way " + std::to_string(int(way)));
      auto window = Designer(QString::fromUtf8(loop));
      // 0 switches the time limit off, so that only the click or the keys can end the loop in the
      // other two ways.
      window->TimeLimitBox()->setValue(way == byTimeLimit ? 1 : 0);
      bool stopWasShown = false;
      // Fires 300 ms into the blocked run, which works only because the run keeps handling events.
      // That is also well inside the one second limit, so the buttons' state during a run is seen
      // in each of the three ways.
      QTimer::singleShot(300, window.get(), [&] {
        stopWasShown = window->StopButton()->isVisible() && !window->RunButton()->isEnabled();
        if (way == byStop) QTest::mouseClick(window->StopButton(), Qt::LeftButton);
        // Only pressed here: the keys stay held until the run has returned.
        if (way == byShiftF5) QTest::keyPress(&elsewhere, Qt::Key_F5, Qt::ShiftModifier);
      });
      QElapsedTimer timer;
      timer.start();
      const QString error = Run(*window);
      // Sent in each round. Without it the keys would still count as held in the next loop's runs
      // and in the last check of this test.
      QTest::keyRelease(&elsewhere, Qt::Key_F5, Qt::ShiftModifier);
      EXPECT_TRUE(stopWasShown);
      EXPECT_LT(timer.elapsed(), 10000);
      if (way == byTimeLimit) {
        // The lower bound shows that the script was given its full second, the upper one above
        // that it was really stopped.
        EXPECT_GE(timer.elapsed(), 1000);
        EXPECT_TRUE(error.contains(QStringLiteral("1 second"))) << error.toStdString();
      } else {
        // The caller gets the cancel text as the error, while the log carries a full sentence of
        // its own.
        EXPECT_EQ(error, kOperationCanceledByUser);
        EXPECT_TRUE(window->Log()->toPlainText().contains(
            QStringLiteral("Script execution is canceled by user.")));
      }
      EXPECT_TRUE(window->RunButton()->isEnabled());
      EXPECT_TRUE(window->StopButton()->isHidden());
      if (way == byShiftF5 && QString::fromUtf8(loop).startsWith(QStringLiteral("#pascal#")))
        test::SaveScreenshot(*window, QStringLiteral("ScriptDesigner-StoppedRun"));
    }
  }
  EXPECT_FALSE(ShiftAndF5HeldDown());
}

TEST_F(ScriptDesignerTest, ADataSourceScriptAsksForADateInAFormAndReadsADatabase) {
  const QString file = dir.path() + QStringLiteral("/shop.db");
  {
    // The inner block lets db go out of scope before the script opens the same file.
    TSqliteDatabase db;
    ASSERT_EQ(db.Open(file), "");
    ASSERT_EQ(db.Exec(QStringLiteral("CREATE TABLE Orders (Day TEXT, Item TEXT);"
                                     "INSERT INTO Orders VALUES ('2026-03-14', 'Apple');"
                                     "INSERT INTO Orders VALUES ('2026-03-15', 'Pear');")),
              "");
  }
  TImportDataSource source;
  TScriptDesignerObject object;
  // Naming a data source as the caller is what gives the script the Forms and DB units; the last
  // check opens a window without one and is refused.
  object.Caller.DataSource = &source;
  // The file's path is spliced into the Pascal text between two raw strings. In Pascal a doubled
  // quote inside a string stands for one quote, so with 15 March chosen the query ends in Day =
  // '2026-03-15' and finds Pear alone.
  auto window = Designer(QStringLiteral(R"(#pascal#uses Forms, Controls, StdCtrls, DB;
var F: TForm; D: TDateTimePicker; B: TButton; L: TLabel; Q: TQuery;
begin
  F := TForm.Create(nil);
  F.Caption := 'Orders of a day';
  F.ClientWidth := 260; F.ClientHeight := 110;
  L := TLabel.Create(F); L.Parent := F; L.Left := 12; L.Top := 12; L.Caption := 'Day:';
  D := TDateTimePicker.Create(F); D.Parent := F; D.Left := 60; D.Top := 8; D.Width := 180;
  B := TButton.Create(F); B.Parent := F; B.Left := 160; B.Top := 70; B.Width := 80;
  B.Caption := 'OK'; B.ModalResult := mrOk; B.Default := True;
  if F.ShowModal <> mrOk then Exit;
  Q := TQuery.Create(nil);
  Q.DatabaseType := 'SQLite';
  Q.DatabaseName := ')") + file +
                             QStringLiteral(R"(';
  Q.SQL.Text := 'SELECT Item FROM Orders WHERE Day = ''' + FormatDateTime('yyyy-mm-dd', D.Date) + '''';
  Q.Open;
  while not Q.Eof do begin
    Log('ordered: ' + Q.FieldByName('Item').AsString);
    Q.Next;
  end;
  Q.Free;
  F.Free;
end.)"),
                         {}, object);
  // A failed ASSERT inside the lambda leaves only the lambda, so this flag tells the test body
  // whether the form was found and filled in.
  bool answered = false;
  // Has to be set up before Run(), which does not return while the script waits in ShowModal; the
  // timer then fires while the form is open.
  QTimer::singleShot(300, window.get(), [&] {
    auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Orders of a day"));
    auto* date = form->findChild<QDateEdit*>();
    ASSERT_NE(date, nullptr);
    date->setDate(QDate(2026, 3, 15));
    test::SaveScreenshot(*form, QStringLiteral("ScriptDesigner-ScriptForm"));
    // The script's form has a single button, so the first one found is OK, whose ModalResult lets
    // ShowModal return mrOk.
    auto* ok = form->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    answered = true;
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  EXPECT_EQ(Run(*window), QString());
  EXPECT_TRUE(answered);
  const QString log = window->Log()->toPlainText();
  // The two blanks are the gap between a log line's time and its text.
  EXPECT_TRUE(log.endsWith(QStringLiteral("  ordered: Pear"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("Apple")));
  // The same units are refused to a label element's script.
  auto element = Designer(QStringLiteral("#pascal#uses Forms;\nbegin\nend."));
  EXPECT_TRUE(Run(*element).contains(QStringLiteral("Unit 'Forms' is not available")));
}

TEST_F(ScriptDesignerTest, TextsOpenWithTheirKindAndGoBackTrimmedAndMarked) {
  // Each hand-over becomes one string of text, external flag and script location, so "...|0|" is
  // an inline script with an empty location.
  QStringList handed;
  const auto callback = [&handed](const QString& text, bool external, const QString& location) {
    handed << text + u'|' + (external ? u'1' : u'0') + u'|' + location;
  };
  auto window = Designer(QStringLiteral("#pascal#"), callback);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Editor \u00B7 Pascal"));
  EXPECT_TRUE(window->TextPane()->Editor()->toPlainText().isEmpty());
  // A data field in an empty Pascal script comes inside a begin/end frame at line 2.
  picked = {QStringLiteral("Name")};
  // Takes "Name" from picked and writes the call that reads this field.
  window->AddDataField();
  EXPECT_EQ(window->TextPane()->Editor()->toPlainText(),
            QStringLiteral("begin\nGetFieldValue('Name')\nend."));
  EXPECT_TRUE(window->SaveButton()->isEnabled());
  // Apply hands the text over with its kind marker in front and leaves the window open; Save goes
  // grey because there is nothing unsaved any more.
  window->Apply();
  EXPECT_FALSE(window->SaveButton()->isEnabled());
  ASSERT_EQ(handed.size(), 1);
  EXPECT_EQ(handed[0], QStringLiteral("#pascal#begin\nGetFieldValue('Name')\nend.|0|"));
  // A multi-line block goes on at the caret's column.
  QTextCursor caret = window->TextPane()->Editor()->textCursor();
  // Position 2 is between "be" and "gin". X goes in there, and Y goes in at column 2 of the next
  // line instead of starting a line of its own, which turns "GetField" into "GeYtField".
  caret.setPosition(2);
  window->TextPane()->Editor()->setTextCursor(caret);
  window->InsertBlock(QStringLiteral("X\r\nY"));
  EXPECT_EQ(window->TextPane()->Editor()->toPlainText(),
            QStringLiteral("beXgin\nGeYtFieldValue('Name')\nend."));

  // A new line keeps the indent of the caret's line.
  window->TextPane()->Editor()->setPlainText(QStringLiteral("begin\n  Log('a');"));
  // The caret's line starts with two blanks, so Return has to type them again before Log('b').
  window->TextPane()->Editor()->moveCursor(QTextCursor::End);
  QTest::keyClick(window->TextPane()->Editor(), Qt::Key_Return);
  QTest::keyClicks(window->TextPane()->Editor(), QStringLiteral("Log('b');"));
  EXPECT_EQ(window->TextPane()->Editor()->toPlainText(),
            QStringLiteral("begin\n  Log('a');\n  Log('b');"));
  // Puts back the text of the block insertion, which the check after the change of script type
  // looks for.
  window->TextPane()->Editor()->setPlainText(
      QStringLiteral("beXgin\nGeYtFieldValue('Name')\nend."));

  // Change script type: JavaScript keeps the text and gets its caption; the same kind does
  // nothing.
  ui->select = 0;
  // The question is answered by ui->select, here 0, which is JavaScript.
  window->ChangeScriptLanguage();
  EXPECT_EQ(window->ContentType(), ctJavaScript);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Editor \u00B7 JavaScript"));
  EXPECT_TRUE(window->ScriptText().startsWith(QStringLiteral("#javascript#beXgin")));
  test::SaveScreenshot(*window, QStringLiteral("ScriptDesigner-JavaScript"));

  // A text without a marker: no caption suffix, a data field inserts nothing, no test run.
  auto plain = Designer(QStringLiteral("  just text \n"));
  EXPECT_EQ(plain->windowTitle(), QStringLiteral("Editor"));
  EXPECT_FALSE(plain->ApplyButton()->isVisibleTo(plain.get()));
  picked = {QStringLiteral("Name")};
  plain->AddDataField();
  EXPECT_EQ(plain->TextPane()->Editor()->toPlainText(), QStringLiteral("  just text \n"));
  // An empty error alone would also fit a successful run; the empty log shows that nothing was
  // rendered or executed.
  EXPECT_EQ(Run(*plain), QString());
  EXPECT_TRUE(plain->Log()->toPlainText().isEmpty());
  // Trimming happens on the way out: the editor still holds the blanks and the line break.
  EXPECT_EQ(plain->ScriptText(), QStringLiteral("just text"));
}

TEST_F(ScriptDesignerTest, EditingKeysIndentDeleteToTheTabStopAndSelectColumns) {
  auto window = Designer(QStringLiteral("begin\nend."));
  QPlainTextEdit* editor = window->TextPane()->Editor();
  // The key handler is a child object of the editor and is looked up by its object name.
  auto* keys = editor->findChild<TScriptEditKeys*>(QStringLiteral("ScriptEditKeys"));
  ASSERT_NE(keys, nullptr);
  // Equal positions give a plain caret, different ones a selection whose caret is at to.
  const auto select = [editor](int from, int to) {
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
  };
  // Tab stops are four columns apart: Backspace takes six blanks back to 4 and four blanks back to
  // 0, but after "  a " it removes one character, since there is more than blanks before the
  // caret. Shift+Tab takes the tab of the first line and four of the six blanks of the second.
  const struct {
    const char* text;
    int from, to;  // caret or selection before the key
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* expected;
  } cases[] = {
      // Smart tab delete: blanks only before the caret go back to the tab stop before it.
      {"      x", 6, 6, Qt::Key_Backspace, Qt::NoModifier, "    x"},
      {"    x", 4, 4, Qt::Key_Backspace, Qt::NoModifier, "x"},
      {"  a x", 4, 4, Qt::Key_Backspace, Qt::NoModifier, "  ax"},
      // Tab over several lines indents each with a tab; Shift+Tab takes a tab or four blanks.
      {"a\nb\nc", 0, 3, Qt::Key_Tab, Qt::NoModifier, "\ta\n\tb\nc"},
      {"\ta\n      b", 0, 9, Qt::Key_Backtab, Qt::ShiftModifier, "a\n  b"},
      // Tab inside one line types a tab.
      {"ab", 1, 1, Qt::Key_Tab, Qt::NoModifier, "a\tb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    editor->setPlainText(QString::fromUtf8(c.text));
    select(c.from, c.to);
    QTest::keyClick(editor, c.key, c.modifiers);
    EXPECT_EQ(editor->toPlainText(), QString::fromUtf8(c.expected));
  }

  // A column selection drawn with Alt: copied line by line, deleted as a block, undone at once;
  // short lines give what they hold.
  editor->setPlainText(QStringLiteral("abcdef\nab\nuvwxyz"));
  // setPlainText leaves the caret at the start of the text, so this point is at the left edge of
  // the first line. The plain click at the end uses it again.
  const QPoint start = editor->cursorRect(editor->textCursor()).center();
  QTextCursor third(editor->document()->findBlockByNumber(2));
  // Four characters into "uvwxyz": the drag's lower right corner is at column 4 of the third line.
  third.setPosition(third.position() + 4);
  const int width = editor->fontMetrics().horizontalAdvance(u' ');
  // One character width to the right plus just under half of another, so the press still counts as
  // column 1. Together with the end at column 4 this selects columns 1 to 4.
  QTest::mousePress(editor->viewport(), Qt::LeftButton, Qt::AltModifier,
                    QPoint(start.x() + width, start.y()) + QPoint(width / 2 - 1, 0));
  // Built by hand because QTest::mouseMove takes neither a held button nor a modifier, and the
  // drag needs both the left button and Alt.
  QMouseEvent move(QEvent::MouseMove, QPointF(editor->cursorRect(third).center()),
                   editor->viewport()->mapToGlobal(QPointF(editor->cursorRect(third).center())),
                   Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
  QApplication::sendEvent(editor->viewport(), &move);
  QTest::mouseRelease(editor->viewport(), Qt::LeftButton, Qt::AltModifier,
                      editor->cursorRect(third).center());
  ASSERT_TRUE(keys->HasColumnSelection());
  // "ab" ends after column 2, so its part of the block is only "b".
  EXPECT_EQ(keys->ColumnSelectionText(), QStringLiteral("bcd\nb\nvwx"));
  test::SaveScreenshot(*window, "ScriptDesigner-ColumnSelection");
  QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("bcd\nb\nvwx"));
  QTest::keyClick(editor, Qt::Key_Delete);
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("aef\na\nuyz"));
  EXPECT_FALSE(keys->HasColumnSelection());
  // A single undo has to bring back the three lines, so the block's removal must form one undo
  // step.
  editor->undo();
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("abcdef\nab\nuvwxyz"));
  // A plain click ends the column selection.
  keys->SelectColumns(0, 1, 1, 2);
  QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, start);
  EXPECT_FALSE(keys->HasColumnSelection());
}

// Opens the function picker for different languages and callers, searches for a name and takes the
// entry if OK is enabled.
TEST_F(ScriptDesignerTest, FunctionTemplatesComeFromTheLanguagesCatalogueForTheObject) {
  // The Pascal template lands inside a begin/end frame because the script was empty; the
  // JavaScript one is checked for its function name only.
  const struct {
    const char* text;
    const char* search;
    bool dataSource;
    bool offered;
    const char* result;
  } cases[] = {
      {"#pascal#", "GetFieldValue", false, true, "begin\nGetFieldValue(FieldName);\nend."},
      {"#javascript#", "getFieldValue", false, true, "getFieldValue"},
      // A data source is offered the extended scope; without an object every entry that is
      // not deprecated is offered.
      {"#pascal#", "ShowMessage", true, true, "ShowMessage("},
      {"#pascal#", "ShowMessage", false, true, "ShowMessage("},
      {"#pascal#", "ParseGS1", false, false, ""},
  };
  // Declared outside the loop because the windows are given its address.
  TImportDataSource source;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + c.search);
    TScriptDesignerObject object;
    if (c.dataSource) object.Caller.DataSource = &source;
    auto window = Designer(QString::fromUtf8(c.text), {}, object);
    bool offered = false;
    // AddFunctionTemplate blocks in the modal picker, so the search and the click have to come
    // from a timer started before it.
    QTimer::singleShot(200, window.get(), [&] {
      auto* picker = dynamic_cast<TFunctionSelect*>(QApplication::activeModalWidget());
      ASSERT_NE(picker, nullptr);
      picker->SearchBox()->setText(QString::fromLatin1(c.search));
      offered = picker->OkButton()->isEnabled();
      // With OK disabled the picker is closed by reject(); otherwise AddFunctionTemplate would not
      // return.
      if (offered)
        QTest::mouseClick(picker->OkButton(), Qt::LeftButton);
      else
        picker->reject();
    });
    window->AddFunctionTemplate();
    EXPECT_EQ(offered, c.offered);
    EXPECT_TRUE(window->TextPane()->Editor()->toPlainText().contains(QString::fromUtf8(c.result)))
        << window->TextPane()->Editor()->toPlainText().toStdString();
  }
}

TEST_F(ScriptDesignerTest, MixedTextRendersItsFormulasWithTheRunValues) {
  auto window = Designer(QStringLiteral("#textWithFormulas#Hello {[Name]}\nline two"));
  // A mixed text holds formulas instead of script code, so the formula button takes the place of
  // the function button.
  EXPECT_FALSE(window->FunctionButton()->isVisibleTo(window.get()));
  EXPECT_TRUE(window->FormulaButton()->isVisibleTo(window.get()));
  EXPECT_EQ(Run(*window), QString());
  // The rendered text appears in the log without the time that script log lines carry, so it can
  // be compared as a whole.
  EXPECT_EQ(window->Log()->toPlainText(), QStringLiteral("Hello Kestrel\nline two"));
  // The grid kept the field with the record's value; an edited value and a row added by hand
  // under a new name are used by the next run, the first of two rows with one key wins.
  QTableWidget& grid = *window->RunValues();
  // The run itself filled the grid: one row for the one field the text uses.
  ASSERT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral("Name"));
  EXPECT_EQ(grid.item(0, 1)->text(), QStringLiteral("Kestrel"));
  grid.item(0, 1)->setText(QStringLiteral("Osprey"));
  // Shelf is a new key with the value A1. The second Name row is a duplicate and comes after the
  // row holding "Osprey", so its value must not appear in the result "Osprey on A1".
  for (const auto& [key, value] : {std::pair{"Shelf", "A1"}, std::pair{"Name", "ignored"}}) {
    const int row = grid.rowCount();
    grid.insertRow(row);
    // The table takes ownership of the items.
    grid.setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(key)));
    grid.setItem(row, 1, new QTableWidgetItem(QString::fromLatin1(value)));
  }
  window->TextPane()->Editor()->setPlainText(QStringLiteral("{[Name]} on {[Shelf]}"));
  EXPECT_EQ(Run(*window), QString());
  EXPECT_EQ(window->Log()->toPlainText(), QStringLiteral("Osprey on A1"));
  // The fixture adds only Name, so the field for Shelf was created from the row typed into the
  // grid.
  EXPECT_NE(AllFieldsMain()->GetFieldByTemplateVarName(QStringLiteral("Shelf")), nullptr);
  // The caret inside a formula disables the insert buttons and offers "Change formula".
  QTextCursor caret = window->TextPane()->Editor()->textCursor();
  // Position 3 is just behind "{[N", inside the first formula.
  caret.setPosition(3);
  window->TextPane()->Editor()->setTextCursor(caret);
  window->UpdateAtCaret();
  EXPECT_TRUE(window->IsCaretOnFormula());
  EXPECT_FALSE(window->DataFieldButton()->isEnabled());
  EXPECT_FALSE(window->CurrencyButton()->isEnabled());
  EXPECT_EQ(window->FormulaButton()->text(), QStringLiteral("Change formula"));
  test::SaveScreenshot(*window, QStringLiteral("ScriptDesigner-MixedText"));
}

// Goes through the hook that the import settings window calls, instead of creating the designer
// directly.
TEST_F(ScriptDesignerTest, TheImportSettingsWindowEditsADataSourcesScriptInTheDesigner) {
  InstallScriptEditors();
  TImportDataSource source;
  // The script comes in without a kind marker; the window must still open it as Pascal, and the
  // marker is there when it comes back.
  TScriptEdit edit{QStringLiteral("begin end."), false, QString(), true, &source};
  // A starting text that no successful run leaves behind: the check for an empty string passes
  // only if RunScript was reached and reported no error.
  QString runError = QStringLiteral("not run");
  // EditScript opens the designer as a modal window and blocks, so the edits are made from this
  // timer. The variables captured by reference stay alive because the call has not returned yet.
  QTimer::singleShot(300, [&] {
    auto* window = dynamic_cast<TScriptDesigner*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Editor \u00B7 Pascal"));
    window->TextPane()->Editor()->setPlainText(QStringLiteral("  uses DB;\nbegin\nend.\n\n"));
    // The data source's script has the database unit.
    window->RunScript(runError);
    window->UseExternalScriptBox()->setChecked(true);
    window->ScriptLocationEdit()->setText(QStringLiteral("  /srv/scripts/source.pas "));
    QTest::mouseClick(window->OkButton(), Qt::LeftButton);
  });
  ASSERT_TRUE(ImportSettingsContext().EditScript(edit, nullptr));
  EXPECT_EQ(runError, QString());
  // Leading blanks and trailing line breaks are gone, as are the blanks around the script location
  // below.
  EXPECT_EQ(edit.Script, QStringLiteral("#pascal#uses DB;\nbegin\nend."));
  EXPECT_TRUE(edit.UseExternalScript);
  EXPECT_EQ(edit.ScriptLocation, QStringLiteral("/srv/scripts/source.pas"));
  // Removes the hook that InstallScriptEditors put in, so that later tests do not find it.
  InstallImportSettingsContext({});
}

TEST_F(ScriptDesignerTest, AMissingScriptFileIsReportedAndNothingRuns) {
  auto window = Designer(QStringLiteral("#javascript#kestrelpad.log('inline');"));
  window->UseExternalScriptBox()->setChecked(true);
  // With an external script the text pane gives way to the location field.
  EXPECT_FALSE(window->TextPane()->isVisibleTo(window.get()));
  EXPECT_TRUE(window->ScriptLocationEdit()->isVisibleTo(window.get()));
  // The location is still empty, so the message quotes an empty name.
  EXPECT_EQ(Run(*window), QStringLiteral("The script file \"\" does not exist."));
  // An exact match: the inline script would have left a line of its own in the log.
  EXPECT_EQ(window->Log()->toPlainText(), QStringLiteral("The script file \"\" does not exist."));
  // A file that is there runs instead of the text.
  const QString file = dir.path() + QStringLiteral("/script.js");
  QFile script(file);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // The file carries no kind marker; it runs as JavaScript, the kind of the window's text.
  script.write("kestrelpad.log('from the file');");
  // Closing writes the buffered text to disk before the designer reads the file.
  script.close();
  window->ScriptLocationEdit()->setText(file);
  EXPECT_EQ(Run(*window), QString());
  EXPECT_TRUE(window->Log()->toPlainText().endsWith(QStringLiteral("  from the file")));
}

}  // namespace
}  // namespace kp

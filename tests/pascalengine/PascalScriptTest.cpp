// Pascal scripts through the script host: the script API and its classes (JSON values, lists
// of records), compiler and run-time error outcomes, refused units, the catalogue with its
// insert texts and descriptions, cancellation and the time limit, and printing to PDF.
#include "pascalengine/PascalScript.h"

#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "print/OutputTestSupport.h"
#include "printdata/ImportDataSource.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "scripthost/ScriptHost.h"
#include "scripthost/ScriptTemplate.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kp {

namespace {

// The three results of one run: the outcome is empty on success and otherwise holds the error or
// exit text, while write and log are filled even when the run fails.
struct TOutcome {
  QString outcome;
  QString write;
  QString log;
};

// Evaluate returns the outcome and fills the other two through references. Only a run with testRun
// set reacts to a cancel request, which the cancellation test depends on.
TOutcome RunPascal(const QString& script, const TScriptContext& context, bool testRun = false) {
  TOutcome result;
  result.outcome = TScript::Evaluate(ctPascal, script, false, QString(), result.write, result.log,
                                     testRun, context);
  return result;
}

// A label of one design with one text element, whose visual element is a script caller.
struct TElementLabel {
  TElementLabel() {
    // Relies on a new template already having a design, since First is dereferenced at once.
    TDesign& design = *source.Designs().First();
    auto element = std::make_unique<TLabelElement>(&design);
    // The ID is asked for before the element joins the list, so it is the next free one.
    element->SetID(design.Elements().GetNextElementID());
    element->SetName(QStringLiteral("Text1"));
    element->SetText(QStringLiteral("design text"));
    design.Elements().Add(std::move(element));
    // Built last, when the design already holds its element; Element() indexes straight into the
    // visual design and would have nothing to return otherwise.
    label = std::make_unique<TVisualLabel>(&source);
  }
  TVisualLabelElement* Element() const {
    return label->VisualDesigns->Items(0)->VisualElements->Items(0);
  }
  // Declared before the visual label, which was given a pointer to it, so the label is destroyed
  // first.
  TLabelTemplate source;
  std::unique_ptr<TVisualLabel> label;
};

class PascalScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    objects.Settings();
    objects.Fields();
    objects.Barcodes();
    objects.FormulaFunctions();
    // Evaluate gets its Pascal engine through this factory, so it has to be set before a test runs
    // a script.
    objects.PascalEngineFactory(TPascalScript::Factory());
    // The expectations below count on exactly these two records in this order: index 0 is Anna,
    // index 1 is Bert, and the record count is 2.
    for (const char* name : {"Anna", "Bert"}) {
      auto record = std::make_unique<TDataRec>();
      record->SetValue(Field("Name"), QString::fromLatin1(name));
      printData.Add(std::move(record));
    }
  }
  // Asking twice for a name gives the same field, so a test can look up a value through the field
  // that SetUp or a script has already added.
  TFieldProps* Field(const char* name) {
    return AllFieldsMain()->GetOrAddField(QString::fromLatin1(name), QString(), ptString,
                                          fptTemplateVar);
  }
  // No caller is set here; tests that depend on who runs the script add one with SetCaller.
  TScriptContext Context() { return TScriptContext::New().SetPrintData(&printData); }
  TOutcome Run(const QString& script) { return RunPascal(script, Context()); }

  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TDataRecords printData;
};

// Problems met while declaring the API to the compiler are collected as text, so a failure here
// names them.
TEST_F(PascalScriptTest, RegistersTheWholeScriptApi) {
  EXPECT_EQ(TPascalScript::RegistrationErrors(), QString());
}

// One script per row: what it wrote, or the outcome it ended with.
TEST_F(PascalScriptTest, ScriptApiCallsAndTheirResults) {
  // One row writes this file and reads it back, which also checks that the umlaut and the sharp s
  // survive the encoding.
  const QString file = dir.filePath(QStringLiteral("t.txt"));
  // A row that ends in an error expects an empty write, because nothing was written before the
  // failure.
  struct Case {
    QString body;  // the main block's statements; Write shows a result
    QString write;
    QString outcome;
  };
  const Case cases[] = {
      {"Write(TJSONNumber(JSONParse('{\"a\":1}').GetValue('a')).AsInt + 1);", "2", ""},
      {"Write((JSONParse('{\"a\":{\"b\":[true,\"x\",2.5]}}').GetValue('a') as TJSONObject)"
       ".GetValue('b') is TJSONArray);",
       "true", ""},
      {"with TJSONArray(JSONParse('{\"b\":[true,\"x\",2.5,12345678901]}').GetValue('b')) do\n"
       "  Write(IntToStr(Count) + ' ' + BoolToStr(TJSONBool(Items[0]).AsBoolean, True) + ' ' +\n"
       "        TJSONString(Items[1]).Value + ' ' + FloatToStr(TJSONNumber(Items[2]).AsDouble) +\n"
       "        ' ' + IntToStr(TJSONNumber(Items[3]).AsInt64));",
       "4 True x 2.5 12345678901", ""},
      {"Write(JSONParse('{\"a\":1}').GetValue('missing') = nil);", "true", ""},
      {"Write(JSONParse('{broken') = nil);", "true", ""},
      {"JSONParse('[1, 2]');", "", "Invalid class typecast"},
      {"Write(TJSONArray(JSONParse('{\"b\":[]}').GetValue('b')).Items[0] = nil);", "",
       "List index out of bounds (0) at 2.55"},
      {"Write(TJSONNumber(JSONParse('{\"a\":1.5}').GetValue('a')).AsInt);", "",
       "'1.5' is not a valid integer value at 2.57"},
      {"Write(GetFieldValue('Name') + '/' + GetFieldValueEx('Name', 1) + '/' + "
       "IntToStr(GetRecordCount));",
       "Anna/Bert/2", ""},
      {"SetFieldValueEx('Name', 'Cleo', 1); Write(GetFieldValueEx('Name', 1));", "Cleo", ""},
      {"Write(GetFieldName(0, -1) + ' ' + IntToStr(GetFieldIndex(GetFieldName(0, -1), -1)));",
       "Name 0", ""},
      {"Write(GetFieldValueEx('Name', 5));", "", "record index (5) >= record count (2)."},
      {"Write(SPrintF('%s-%d-%.2f', ['a', 5, 1.5]));", "a-5-1.50", ""},
      {"Write(Counter(3, 10, 5, 2, 0) + Counter(5, 1, 1, 1, 3));", "17", ""},
      {"Write(NumberToX(255, 16) + ' ' + IntToStr(XToNumber('FF', 16)));", "FF 255", ""},
      {"Write(MD5('abc'));", "900150983CD24FB0D6963F7D28E17F72", ""},
      {"Write(StringReplace('aXbx', 'x', '-', False) + StringReplace('a1b22', '([0-9]+)', "
       "'<$1>', True));",
       "a-b-a<1>b<22>", ""},
      {"Write(UnicodeChar(65) + FloatToStr(Frac(2.25)) + IntToStr(Random(1)));", "A0.250", ""},
      {"Write(Format(3.5, '0.00', ''));", "3.50", ""},
      {"Write(IsVarEmptyOrNull(GetFieldValue('NoSuchField')));", "true", ""},
      {"Write(IsTestRun); Write(IsEditorMode);", "falsefalse", ""},
      {"WriteLn('a'); WriteLn('b');", "a\r\nb", ""},
      {"SetExitCode('done');", "", "done"},
      {"SetExitCode('done'); raise Exception.Create('late');", "", "late at 2.22"},
      {"SaveTextToFile('grüße', '" + file + "', 'utf-8'); Write(LoadTextFromFile('" + file +
           "', 'utf-8'));",
       "grüße", ""},
      {"CopyRowFromOneListToAnother(nil, 0, nil, 0);", "", "SourceListOfRecords is not assigned."},
  };
  for (const Case& c : cases) {
    const QString script = QStringLiteral("begin\n") + c.body + QStringLiteral("\nend.");
    const TOutcome result = Run(script);
    // Compared as std::string so that a failure prints readable text, with the body to tell which
    // row it was.
    EXPECT_EQ(result.outcome.toStdString(), c.outcome.toStdString()) << c.body.toStdString();
    EXPECT_EQ(result.write.toStdString(), c.write.toStdString()) << c.body.toStdString();
  }
}

TEST_F(PascalScriptTest, ListsOfRecordsAreCreatedFilledAndShowThePrintData) {
  // The first Add makes row 0 with Code, the second makes row 1 with Qty, and Insert(0) pushes
  // them to rows 1 and 2 behind an empty record. Hence the count 3, A1 at row 1, an empty Code at
  // row 0 and 3 + 1 = 4. Target index -1 appends the copied row to the print data. Delete(7) then
  // fails on purpose, and the finally block frees the list without hiding the error.
  const TOutcome result = Run(QStringLiteral(R"(
    var list, data: TListOfRecords; row: Integer;
    begin
      list := TListOfRecords.Create;
      try
        row := list.Add;
        list.SetFieldValue(row, 'Code', 'A1');
        list.SetFieldValue(list.Add, 'Qty', 3);
        list.Insert(0);
        WriteLn(IntToStr(list.Count) + ' ' + list.GetFieldValue(1, 'Code') + ' ' +
                BoolToStr(VarIsEmpty(list.GetFieldValue(0, 'Code')), True) + ' ' +
                IntToStr(list.GetFieldValue(2, 'Qty') + 1));
        data := GetPrintData;
        CopyRowFromOneListToAnother(list, 1, data, -1);
        data.SetFieldValue(0, 'Name', 'Zoe');
        data.Free;
        list.Delete(7);
      finally
        list.Free;
      end;
    end.)"));
  // Text written before the error is kept.
  EXPECT_EQ(result.write, QStringLiteral("3 A1 True 4"));
  EXPECT_EQ(result.outcome.toStdString(), "List index out of bounds (7) at 17.14");
  // The view changed the print data and left its records alone when freed.
  ASSERT_EQ(printData.Count(), 3);
  EXPECT_EQ(printData.Items[0]->GetValue(Field("Name")).toString(), QStringLiteral("Zoe"));
  EXPECT_EQ(printData.Items[2]->GetValue(Field("Code")).toString(), QStringLiteral("A1"));
}

TEST_F(PascalScriptTest, CompilerErrorsGiveTheMessagesTheSeparatorAndTheScript) {
  const QString script = QStringLiteral("begin\n  Missing(1);\nend.");
  // After the separator comes the script with its line breaks turned into CRLF and one added at
  // the end. In the second script x is reported at column 7; had the eight characters of the
  // marker been counted, it would be 15.
  EXPECT_EQ(Run(script).outcome,
            QStringLiteral("Compiler: [Error] (2:3): Unknown identifier 'Missing'\r\n"
                           "------------------\r\nbegin\r\n  Missing(1);\r\nend.\r\n"));
  // A marker before the text is not part of the script the compiler sees.
  EXPECT_EQ(Run(QStringLiteral("#pascal#begin x := 1; end.")).outcome,
            QStringLiteral("Compiler: [Error] (1:7): Unknown identifier 'x'\r\n"
                           "------------------\r\nbegin x := 1; end.\r\n"));
}

TEST_F(PascalScriptTest, RunTimeErrorsEndAtTheirLineAndColumn) {
  EXPECT_EQ(
      Run(QStringLiteral("var i: Integer;\nbegin\n  i := 0;\n  WriteLn(10 div i);\nend.")).outcome,
      QStringLiteral("Division by zero at 4.14"));
  const TOutcome raised =
      Run(QStringLiteral("begin\n  Write('before');\n  raise Exception.Create('boom');\nend."));
  EXPECT_EQ(raised.outcome, QStringLiteral("boom at 3.3"));
  // An unhandled exception does not discard what the script had already written.
  EXPECT_EQ(raised.write, QStringLiteral("before"));
}

TEST_F(PascalScriptTest, UnitsOfTheExtraPluginsAreForDataSourcesAndRefusedToElements) {
  TElementLabel label;
  TImportDataSource source;
  // Classes comes first because it is allowed in both cases; the first refused unit, Forms,
  // therefore starts at column 15.
  const QString script = QStringLiteral("uses Classes, Forms, DB;\nbegin\nend.");
  // A label element's script is refused them with the reason; a data source's compiles.
  const TOutcome element = RunPascal(script, Context().SetCaller(label.Element()));
  // Only the beginning is compared, as the outcome of a compiler error goes on with the separator
  // and the script.
  EXPECT_TRUE(element.outcome.startsWith(
      QStringLiteral("Compiler: [Error] (1:15): Unit 'Forms' is not available: the scripts of "
                     "label elements have no window controls, forms or database access")))
      << element.outcome.toStdString();
  EXPECT_EQ(RunPascal(script, Context().SetCaller(&source)).outcome, QString());
  // The units that are always there.
  EXPECT_EQ(RunPascal(QStringLiteral("uses Classes, DateUtils, SysUtils; begin end."),
                      Context().SetCaller(&source))
                .outcome,
            QString());
}

TEST_F(PascalScriptTest, CatalogueWithInsertTextsScopesAndDescriptions) {
  // The engine object is used directly here: filling the catalogue needs no script to run.
  TPascalScript plain(false);
  // With false the entries carry no insert text, and the scope of Write stays common; the
  // designer's list below shows it as element only.
  plain.AddAllFunctions(false);
  // Stops the test on a wrong size, since fixed positions are read next. Adding a function to the
  // API changes this number and the indexes in the table.
  ASSERT_EQ(plain.ScriptTemplateList.size(), 65u);
  const TScriptTemplate& first = *plain.ScriptTemplateList[0];
  EXPECT_EQ(first.Definition,
            QStringLiteral("function GetFieldValue(FieldName: string): variant;"));
  EXPECT_TRUE(first.DefinitionForInsert.isEmpty());
  EXPECT_EQ(plain.ScriptTemplateList[16]->TemplateScope, stsCommon);

  TPascalScript designer(false);
  designer.AddAllFunctions(true);
  designer.AddAllFunctions(true);  // built once
  // A reference to the designer's own list, so the descriptions filled in further down become
  // visible through it.
  const auto& list = designer.ScriptTemplateList;
  ASSERT_EQ(list.size(), 65u);
  // Index has to equal the position in the list, with no gaps or repeats.
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->Index, int(i));
  struct Case {
    int index;
    const char* name;
    const char* insert;
    TScriptTemplateScope scope;
  };
  // The samples cover the different forms of insert text: bare parameter names, empty brackets, no
  // brackets, a ready example value such as 'EAN-13', and a declaration with its types for some of
  // the extended functions.
  const Case cases[] = {
      {0, "GetFieldValue", "GetFieldValue(FieldName);", stsCommon},
      {11, "GetRecordCount", "GetRecordCount();", stsCommon},
      {16, "Write", "Write(Text);", stsElementOnly},
      {19, "SPrintF", "SPrintF(FormatString, [Arg1, Arg2..ArgN]);", stsCommon},
      {20, "Counter", "Counter(index, startNumber, incrementBy, repeatTimes, resetAfter);",
       stsCommon},
      {21, "MakeBarcode", "MakeBarcode(Data, Prefix, 'EAN-13');", stsCommon},
      {31, "IsEditorMode", "IsEditorMode;", stsElementOnly},
      {34, "ParseGS1", "ParseGS1(GS1String);", stsDeprecated},
      {42, "SaveTextToFile", "SaveTextToFile(Text, Path, Encoding);", stsCommon},
      {44, "ShowMessage",
       "ShowMessage(Title: string; Caption: string; Buttons, Time, DefaultButton, Icon: "
       "integer): integer;",
       stsExtended},
      {49, "ProgressClose", "ProgressClose;", stsExtended},
      {58, "GetPrintData", "GetPrintData: TListOfRecords;", stsExtended},
      {63, "PerformTask", "PerformTask(TaskLocation: string);", stsExtended},
  };
  // Each check names its function, because an entry that moved would otherwise fail with only a
  // number to go by.
  for (const Case& c : cases) {
    const TScriptTemplate& entry = *list[std::size_t(c.index)];
    EXPECT_EQ(entry.Name.toStdString(), c.name);
    EXPECT_EQ(entry.DefinitionForInsert.toStdString(), c.insert) << c.name;
    EXPECT_EQ(entry.TemplateScope, c.scope) << c.name;
    EXPECT_EQ(entry.TemplateType, sttFunc) << c.name;
  }
  // For this entry the whole definition is inserted, including the word function.
  EXPECT_EQ(list[57]->DefinitionForInsert, list[57]->Definition);
  EXPECT_TRUE(
      list[57]->Definition.startsWith(QStringLiteral("function HTTPRequest( URI: string;")));
  EXPECT_TRUE(
      list[45]->DefinitionForInsert.startsWith(QStringLiteral("ShowInput(var Val: string;")));
  // The last entry is a class and not a function: its insert text is a variable declaration, and
  // its definition lists the class over eight CRLF-separated lines.
  const TScriptTemplate& listClass = *list[64];
  EXPECT_EQ(listClass.Name, QStringLiteral("TListOfRecords"));
  EXPECT_EQ(listClass.TemplateType, sttClass);
  EXPECT_EQ(listClass.TemplateScope, stsExtended);
  EXPECT_EQ(listClass.DefinitionForInsert, QStringLiteral("list: TListOfRecords;"));
  EXPECT_EQ(listClass.Definition.split(QStringLiteral("\r\n")).size(), 8);

  // Every entry the designer offers has its description in the shipped file.
  const QString resources =
      QDir::cleanPath(QStringLiteral(KP_TEST_DATA_DIR "/../../../resources/res/en")) + u'/';
  // Matches the shipped descriptions to the entries already in the list, so the catalogue has to
  // be built first.
  FillDescriptions(designer.ScriptTemplateList,
                   resources + QStringLiteral("functions-pascal.json"));
  for (const auto& entry : list) {
    // Deprecated entries such as ParseGS1 may lack a description.
    if (entry->TemplateScope == stsDeprecated) continue;
    EXPECT_FALSE(entry->Description.isEmpty()) << entry->Name.toStdString();
  }
}

TEST_F(PascalScriptTest, SleepWaitsItsDelay) {
  QElapsedTimer timer;
  timer.start();
  // The negative delay must neither fail nor block.
  EXPECT_EQ(Run(QStringLiteral("begin Sleep(250); Sleep(-5); end.")).outcome, QString());
  // Only a lower bound is checked: a busy machine can make the run longer, but not shorter.
  EXPECT_GE(timer.elapsed(), 250);
}

TEST_F(PascalScriptTest, CancellingATestRunStopsItsLoop) {
  // A request left over from earlier would stop the loop before the thread has asked for it.
  ClearProgressCancel();
  // The request has to come from a second thread, as this one is busy in the endless loop. The
  // pause of 100 ms lets the script get going first.
  std::thread canceller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RequestProgressCancel();
  });
  // The loop sits inside try..except to show that a script cannot swallow the cancellation and
  // carry on.
  const QString loop = QStringLiteral(
      "var n: Integer;\nbegin\n  try\n    while True do Inc(n);\n  except\n"
      "    WriteLn('caught');\n  end;\nend.");
  // The last argument marks a test run; without it this loop would not react to the request.
  const TOutcome result = RunPascal(loop, Context(), true);
  // Joined before any check, since destroying a thread that is still joinable terminates the
  // program.
  canceller.join();
  EXPECT_EQ(result.outcome, kOperationCanceledByUser);
  EXPECT_TRUE(result.log.contains(QStringLiteral("Script execution is canceled by user.")))
      << result.log.toStdString();
  // Had the except block run, 'caught' would be here.
  EXPECT_TRUE(result.write.isEmpty());
  // Outside test runs the request is not looked at.
  EXPECT_EQ(RunPascal(QStringLiteral("var i: Integer; begin for i := 1 to 100000 do; end."),
                      Context(), false)
                .outcome,
            QString());
  // The request is not tied to one run, so it is cleared to keep it from reaching later tests.
  ClearProgressCancel();
}

TEST_F(PascalScriptTest, TheTimeLimitStopsElementContent) {
  // The smallest whole-second limit keeps the test short.
  objects.Settings().ScriptTimeLimitSeconds = 1;
  TElementLabel label;
  QElapsedTimer timer;
  timer.start();
  // As with cancelling, the script's own except block must not catch the stop, or Write('x') would
  // run and the script would end normally.
  const TOutcome result = RunPascal(
      QStringLiteral("begin\n  try\n    while True do ;\n  except\n    Write('x');\n  end;\nend."),
      Context().SetCaller(label.Element()));
  EXPECT_EQ(result.outcome, QStringLiteral("The script was stopped: it ran longer than 1 second "
                                           "(the script time limit)."));
  // The upper bound shows that the limit is noticed soon after it passes, with room for a slow
  // machine.
  EXPECT_GE(timer.elapsed(), 1000);
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_TRUE(result.write.isEmpty());
  // Raises the limit again so that later scripts are not cut off after one second.
  objects.Settings().ScriptTimeLimitSeconds = 60;
}

// Printing from Pascal scripts: the print operation's PDF output.
class PascalPrintTest : public OutputTest {
 protected:
  void SetUp() override {
    // The base class goes first; the lines after it add to the objects it provides.
    OutputTest::SetUp();
    objects.PrintLayer();
    objects.Tables().FillPrintJobsFields();
    objects.ImportSettingsTypes();
    objects.ContentScriptHost(std::make_unique<TScriptHost>());
    objects.PascalEngineFactory(TPascalScript::Factory());
  }

  // Prints Anna and Bert with the label through PrintLabels; the PDF's text.
  QString PrintNames(const QString& location, const QString& pdf) {
    // Both placeholders are filled by one call of arg, so a percent sign with a digit inside the
    // location cannot be mistaken for the second one. The list is filled by the script itself, and
    // each record asks for one label.
    const QString script = QStringLiteral(R"(
      var list: TListOfRecords; row: Integer;
      begin
        list := TListOfRecords.Create;
        row := list.Add;
        list.SetFieldValue(row, 'Name', 'Anna');
        list.SetFieldValue(row, 'PrintQuantity', '1');
        row := list.Add;
        list.SetFieldValue(row, 'Name', 'Bert');
        list.SetFieldValue(row, 'PrintQuantity', '1');
        PrintLabels(list, '%1', 'printToPdf', '%2', False, False);
        list.Free;
      end.)")
                               .arg(location, pdf);
    QString write, log;
    // The context has neither caller nor print data, so the names can come only from the script's
    // list.
    EXPECT_EQ(TScript::Evaluate(ctPascal, script, false, QString(), write, log, false,
                                TScriptContext::New())
                  .toStdString(),
              "");
    EXPECT_TRUE(QFileInfo::exists(pdf));
    // Two records with a quantity of 1 each, at one label per page, give two pages.
    EXPECT_EQ(PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("2"));
    // This Run starts an external program and returns its output; the "-" makes pdftotext write to
    // standard output instead of a file.
    return Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  }
};

TEST_F(PascalPrintTest, PrintLabelsWritesThePdfOfTheListsRecords) {
  const QString text =
      PrintNames(SaveNameLabel(QStringLiteral("Names"), 60, 30), out + QStringLiteral("names.pdf"));
  EXPECT_TRUE(text.contains(QStringLiteral("Anna")) && text.contains(QStringLiteral("Bert")))
      << text.toStdString();
}

TEST_F(PascalPrintTest, AnElementsPascalScriptPrintsItsValue) {
  auto label =
      MakeSheetLabel(QStringLiteral("Greeting"), TSheet{.labelWidth = 80, .labelHeight = 30});
  // The marker at the start makes the element's text a Pascal script. If it were printed as plain
  // text, the page would show the source and not the computed 42.
  AddText(*label,
          QStringLiteral("#pascal#begin Write('Dear ' + GetFieldValue('Name') + ' ' + "
                         "IntToStr(6 * 7)); end."),
          5, 5, 70, 15, 14);
  // PrintLabels opens the label by its location, so it must be saved before the script runs.
  const QString location = SaveLabel(*label, QStringLiteral("Greeting"));
  const QString text = PrintNames(location, out + QStringLiteral("greeting.pdf"));
  // Both names have to appear, which proves that the element's script is evaluated again for each
  // record.
  EXPECT_TRUE(text.contains(QStringLiteral("Dear Anna 42")) &&
              text.contains(QStringLiteral("Dear Bert 42")))
      << text.toStdString();
}

}  // namespace

}  // namespace kp

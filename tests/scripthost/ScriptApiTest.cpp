// The script API through real runs of the test engine: argument checks and their texts, the
// print-data operations, output and outcome, the calling element, the formula catalogue's
// Format and Barcode, GS1 strings, the SPrintF formatter, files in encodings, HTTP against a
// local server, printing to PDF and a task started by a script.
#include "TestScriptEngine.h"

#include "foundation/UserInteraction.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRecords.h"
#include "model/settings/Task.h"
#include "print/OutputTestSupport.h"
#include "print/job/PrintObject.h"
#include "print/job/PrintPool.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "scripthost/ListOfRecords.h"
#include "scripthost/ScriptFormatter.h"
#include "scripthost/TaskRunner.h"
#include "support/HttpKit.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace kp {

namespace {

using test::TTestScriptEngine;

// Fixture whose scripts work on real records: the context points at printData, so a test checks a
// call's effect there once Run has returned. A test that needs more core objects, such as the
// settings or the task types, asks objects for them itself before its first run.
class ScriptApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    objects.Fields();
    objects.Barcodes();
    objects.FormulaFunctions();
    TTestScriptEngine::Install(objects);
  }
  // By now the test's body has returned and the locals its script bodies captured by reference are
  // gone, so no script may run from here on.
  void TearDown() override {
    TTestScriptEngine::Reset();
    TTestScriptEngine::Uninstall(objects);
  }

  // Runs the body as a Pascal script for the context; the run's outcome.
  QString Run(TTestScriptEngine::TBody body, const TScriptContext& context,
              QString* writeResult = nullptr, QString* logResult = nullptr, bool testRun = false) {
    // Every run defines the same name again, so the source text "#pascal#body" stays fixed while
    // the body behind it changes. One test can therefore run many scripts in turn.
    TTestScriptEngine::Define(QStringLiteral("body"), std::move(body));
    // Output and log are always collected in fresh locals, so a caller may pass null for either,
    // and a second run into the same variable replaces the text of the first.
    QString write;
    QString log;
    // The outcome is an empty text for a run that ended normally. Otherwise it is the error's text
    // or the exit code the script set, so a text here need not mean an error.
    const QString outcome = TScript::Evaluate(ctPascal, QStringLiteral("#pascal#body"), false,
                                              QString(), write, log, testRun, context);
    if (writeResult) *writeResult = write;
    if (logResult) *logResult = log;
    return outcome;
  }
  QString Run(TTestScriptEngine::TBody body) { return Run(std::move(body), Context()); }

  TFieldProps* Field(const QString& name) {
    return AllFieldsMain()->GetOrAddField(name, QString(), ptString, fptTemplateVar);
  }
  // Records with the field Name set to the names, in order.
  void AddRecords(const QStringList& names) {
    for (const QString& name : names) {
      auto record = std::make_unique<TDataRec>();
      record->SetValue(Field(QStringLiteral("Name")), name);
      printData.Add(std::move(record));
    }
  }
  // Gives the names in print order. A record without a value for the field gives an empty text, so
  // it still takes its place in the list.
  QStringList Names() const {
    QStringList names;
    for (const auto& record : printData.Items)
      names << record->GetValue(AllFieldsMain()->GetFieldByTemplateVarName("Name")).toString();
    return names;
  }
  TScriptContext Context() { return TScriptContext::New().SetPrintData(&printData); }

  // Members are destroyed in reverse order, so printData goes before objects, through whose field
  // list its records were filled.
  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TDataRecords printData;
};

// A label of one design with two named text elements; the visual label's elements.
struct TElementLabel {
  // The visual label is built last, when both elements are already in the design, because
  // Element() reads the visual elements made from them: index 0 is Text1 and index 1 is Barcode1.
  TElementLabel() {
    TDesign& design = *source.Designs().First();
    for (const char* name : {"Text1", "Barcode1"}) {
      auto element = std::make_unique<TLabelElement>(&design);
      // The ID is asked for after the previous element was added to the design, so the list
      // already counts that one when it gives the next.
      element->SetID(design.Elements().GetNextElementID());
      element->SetName(QString::fromLatin1(name));
      element->SetText(QStringLiteral("design text of ") + QString::fromLatin1(name));
      design.Elements().Add(std::move(element));
    }
    label = std::make_unique<TVisualLabel>(&source);
  }
  TVisualLabelElement* Element(int index) const {
    return label->VisualDesigns->Items(0)->VisualElements->Items(index);
  }
  // The label is given a pointer to source, so source is declared first and destroyed last.
  TLabelTemplate source;
  std::unique_ptr<TVisualLabel> label;
};

TEST_F(ScriptApiTest, ArgumentChecksEndTheRunWithTheirTexts) {
  objects.Settings();  // the administrator, who may run tasks
  AddRecords({QStringLiteral("A"), QStringLiteral("B")});
  // Stays empty, so even row 0 is out of range when the list serves as the source.
  TListOfRecords list;
  struct Case {
    const char* what;
    std::function<void(TScript&)> body;
    QString outcome;
  };
  // The cases share the two records A and B and run in this order. Index 2 is therefore the first
  // one past the end, refused for a duplicate, and 7 is far outside. The import empties the print
  // data, so cases that count on the records must stand before it.
  const Case cases[] = {
      {"record past the print data", [](TScript& s) { s.FuncGetFieldValueEx("Name", 5); },
       QStringLiteral("record index (5) >= record count (2).")},
      {"delete outside", [](TScript& s) { s.FuncDeleteRecord(7); },
       QStringLiteral("The record index 7 is not valid.")},
      {"swap outside", [](TScript& s) { s.FuncSwapRecords(0, -1); },
       QStringLiteral("The record index -1 is not valid.")},
      {"duplicate outside", [](TScript& s) { s.FuncDuplicateRecord(2); },
       QStringLiteral("The record index 2 is not valid.")},
      {"insert outside", [](TScript& s) { s.FuncInsertRecord(3); },
       QStringLiteral("List index out of bounds (3)")},
      {"negative field index", [](TScript& s) { s.FuncGetFieldName(-1, 0); },
       QStringLiteral("List index out of bounds (-1)")},
      {"no source list",
       [&](TScript& s) { s.FuncCopyRowFromOneListToAnother(nullptr, 0, &list, 0); },
       QStringLiteral("SourceListOfRecords is not assigned.")},
      {"source row outside",
       [&](TScript& s) { s.FuncCopyRowFromOneListToAnother(&list, 0, &list, 0); },
       QStringLiteral("SourceRowIndex is out of range.")},
      {"no target list",
       [&](TScript& s) {
         // Row 1 exists in the print data, so the source passes its checks and only the null
         // target is left to end the run. The local keeps the view alive while its raw pointer is
         // in use.
         auto view = s.FuncGetPrintData();
         s.FuncCopyRowFromOneListToAnother(view.get(), 1, nullptr, 0);
       },
       QStringLiteral("TargetListOfRecords is not assigned.")},
      {"wrong GS1 string", [](TScript& s) { s.FuncGetGS1ParsedData("abc", "01"); },
       QStringLiteral("Wrong GS1 string. No AI.")},
      {"SPrintF without its argument", [](TScript& s) { s.FuncSPrintF("%d and %s", {1}); },
       QStringLiteral("The format \"%d and %s\" has no argument 1 for the specifier at position 8 "
                      "(1 given; arguments count from 0).")},
      {"SPrintF with a text for %d", [](TScript& s) { s.FuncSPrintF("%5d", {"x"}); },
       QStringLiteral("Argument 0 of the format \"%5d\" is a text, but \"%d\" at position 1 "
                      "needs an integer.")},
      {"header lists of two counts",
       [](TScript& s) {
         // One name against no values at all makes the counts 1 and 0. The expected outcome is the
         // text about the counts, not one about a failed connection to the address.
         THTTPRequestArgs args;
         args.URI = QStringLiteral("http://127.0.0.1:1/");
         args.CustomHeaders_Names = {QStringLiteral("X-A")};
         int code = 0;
         s.FuncHTTPRequest(args, code);
       },
       QStringLiteral(
           "CustomHeaders_Names count must be identical to the CustomHeaders_Values count")},
      {"import from a missing label",
       [](TScript& s) { s.FuncImportRecords(QStringLiteral("/nowhere/Missing.ktpl")); },
       QStringLiteral("Label not found \"/nowhere/Missing.ktpl\".")},
      {"task without location", [](TScript& s) { s.FuncPerformTask(QString()); },
       QStringLiteral("Task location is empty.")},
      {"unknown encoding", [](TScript& s) { s.FuncLoadTextFromFile("/dev/null", "77777"); },
       QStringLiteral("The encoding \"77777\" is not supported.")},
  };
  // The whole text is compared, so a changed wording fails the case. Both sides become std::string
  // because gtest prints that as readable text.
  for (const Case& c : cases)
    EXPECT_EQ(Run(c.body).toStdString(), c.outcome.toStdString()) << c.what;
  // An import into the print data empties it before it reads the settings.
  EXPECT_EQ(Names(), QStringList());
  // Without windows the entry form shows nothing and answers with an empty text.
  QString answer = QStringLiteral("unset");
  // The answer starts as "unset", so finding it empty afterwards proves that the call assigned it
  // and the run did not merely skip it.
  EXPECT_EQ(Run([&answer](TScript& s) { answer = s.FuncShowEntryForm("c", "<p/>", 10, 10); }),
            QString());
  EXPECT_EQ(answer, QString());

  // Every print-data change needs print data.
  for (const auto& body : std::vector<std::function<void(TScript&)>>{
           [](TScript& s) { s.FuncInsertRecord(0); }, [](TScript& s) { s.FuncClearRecords(); },
           [](TScript& s) { s.FuncGetPrintData(); }, [](TScript& s) { s.FuncDeleteRecord(0); }})
    EXPECT_EQ(Run(body, TScriptContext::New()), QStringLiteral("PrintData is not assigned."));
}

TEST_F(ScriptApiTest, PrintDataOperationsChangeTheContextsRecords) {
  AddRecords({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
  // Marks B, the only selected record. It is still at index 1 after the swap and is removed by the
  // delete, so the record later read at index 1 is the inserted one, and it must not be selected.
  printData.Items[1]->SelectedForPrint = true;
  // Each index refers to the list as the call before left it, so the calls cannot be reordered
  // without changing the expected names.
  ASSERT_EQ(Run([](TScript& s) {
              s.FuncSwapRecords(0, 2);   // C B A
              s.FuncDuplicateRecord(2);  // C B A A
              s.FuncDeleteRecord(1);     // C A A
              s.FuncInsertRecord(1);     // C - A A
              s.FuncSetFieldValueEx("Name", "N", 1);
              s.FuncSetFieldValueEx("Fresh field", 7, 3);
            }),
            QString());
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("C"), QStringLiteral("N"), QStringLiteral("A"),
                                  QStringLiteral("A")}));
  // The inserted record has record 0's fields and no values; the duplicate is a full copy.
  EXPECT_EQ(printData.Items[1]->ValuesCount(), printData.Items[0]->ValuesCount());
  // No test code created this field: writing a value under an unknown name added it to the
  // program's field list.
  ASSERT_NE(AllFieldsMain()->GetFieldByTemplateVarName("Fresh field"), nullptr);

  QVariant selected, fresh, missing, fieldName, pastEnd;
  int count = 0, index = -1, records = 0;
  // Reads the list left by the first run. Field names are matched in any letter case, and
  // "IsSelectedForPrint" answers with the record's selection mark although no such field was set.
  ASSERT_EQ(Run([&](TScript& s) {
              selected = s.FuncGetFieldValueEx("IsSelectedForPrint", 1);
              fresh = s.FuncGetFieldValueEx("fresh field", 3);
              missing = s.FuncGetFieldValueEx("Name", -1);  // no record: print-data record 0
              count = s.FuncGetFieldCount(3);
              fieldName = s.FuncGetFieldName(1, 3);
              // Record 3 has two fields, Name at 0 and "Fresh field" at 1, so count is the first
              // index past the end. It gives an empty text, while a negative index ends the run
              // with an error.
              pastEnd = s.FuncGetFieldName(count, 3);
              index = s.FuncGetFieldIndex("FRESH FIELD", 3);
              records = s.FuncGetRecordCount();
            }),
            QString());
  EXPECT_EQ(selected, QVariant(false));
  EXPECT_EQ(fresh.toInt(), 7);
  EXPECT_EQ(missing.toString(), QStringLiteral("C"));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(fieldName.toString(), QStringLiteral("Fresh field"));
  EXPECT_EQ(pastEnd.toString(), QString());
  EXPECT_EQ(index, 1);
  EXPECT_EQ(records, 4);

  // Record -1 is the context's own record when it has one.
  TDataRec own;
  own.SetValue(Field(QStringLiteral("Name")), QStringLiteral("own"));
  QVariant ownName;
  // Print-data record 0 is named "C" at this point, so the answer "own" can only come from the
  // context's record.
  ASSERT_EQ(Run([&](TScript& s) { ownName = s.FuncGetFieldValue("Name"); },
                Context().SetDataRecord(&own)),
            QString());
  EXPECT_EQ(ownName.toString(), QStringLiteral("own"));

  ASSERT_EQ(Run([](TScript& s) { s.FuncClearRecords(); }), QString());
  EXPECT_EQ(printData.Count(), 0);
  // With empty print data any such index appends. With two records, as in the argument checks,
  // index 3 is refused.
  ASSERT_EQ(Run([](TScript& s) { s.FuncInsertRecord(42); }), QString());  // appended
  EXPECT_EQ(printData.Count(), 1);
}

TEST_F(ScriptApiTest, ListsOfRecordsShowCopyAndReplaceThePrintData) {
  AddRecords({QStringLiteral("A"), QStringLiteral("B")});
  TListOfRecords other;
  ASSERT_EQ(Run([&](TScript& s) {
              auto view = s.FuncGetPrintData();
              EXPECT_EQ(view->Count(), 2);
              // A target row inside the list inserts before that row, while -1 or a row past the
              // end appends. Row 0 puts A before B, and 9 in a list of two adds the second A at
              // the end.
              s.FuncCopyRowFromOneListToAnother(view.get(), 1, &other, -1);  // B
              s.FuncCopyRowFromOneListToAnother(view.get(), 0, &other, 0);   // A B
              s.FuncCopyRowFromOneListToAnother(view.get(), 0, &other, 9);   // A B A
              view->Delete(0);  // through the view: the print data itself
            }),
            QString());
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("B")}));
  ASSERT_EQ(other.Count(), 3);
  ASSERT_EQ(Run([&](TScript& s) { s.FuncSetPrintData(&other); }), QString());
  EXPECT_EQ(Names(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
  // Copies: the list's records stay its own.
  EXPECT_EQ(other.Count(), 3);
  EXPECT_NE(printData.Items[0].get(), other.Items()[0].get());
  // A view of the print data given back changes nothing.
  ASSERT_EQ(Run([](TScript& s) { s.FuncSetPrintData(s.FuncGetPrintData().get()); }), QString());
  EXPECT_EQ(printData.Count(), 3);
}

TEST_F(ScriptApiTest, OutputLogAndOutcome) {
  QString write, log;
  ASSERT_EQ(Run([](TScript& s) { s.FuncWriteLn("a"), s.FuncWriteLn("b"); }, Context(), &write),
            QString());
  // The line break comes before the second text and not after the last one, so output ending with
  // WriteLn has no trailing break.
  EXPECT_EQ(write, QStringLiteral("a\r\nb"));
  ASSERT_EQ(Run([](TScript& s) { s.FuncWrite("a"), s.FuncWriteLn("b"), s.FuncWrite(2.5); },
                Context(), &write, &log),
            QString());
  // Write adds its text directly, while WriteLn first breaks the line when there is output
  // already. "a" stands alone, "b" brings the break in front of it, and 2.5 follows "b" on the
  // same line.
  EXPECT_EQ(write, QStringLiteral("a\r\nb2.5"));
  EXPECT_EQ(log, QString());  // output reaches the log in test runs only

  ASSERT_EQ(Run([](TScript& s) { s.FuncWrite("out"), s.FuncLog("first"), s.FuncLog(12); },
                Context(), &write, &log, true),
            QString());
  // In a test run the output goes to the log as well, and log lines follow it.
  const QStringList lines = log.split(QStringLiteral("\r\n"));
  // Stops the test when a line is missing, since the checks below index the list up to 2.
  ASSERT_EQ(lines.size(), 3) << log.toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("out"));
  // A stamp is date, time with milliseconds and two spaces, and group 1 is the logged text. A line
  // that does not match captures an empty text, so the comparison also fails for a missing stamp.
  const QRegularExpression stamped(
      QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  (.*)$)"));
  EXPECT_EQ(stamped.match(lines[1]).captured(1), QStringLiteral("first")) << log.toStdString();
  EXPECT_EQ(stamped.match(lines[2]).captured(1), QStringLiteral("12"));

  bool testRun = false;
  // The exit code set by the script becomes the outcome of the run, which is why a non-empty
  // outcome is expected here.
  EXPECT_EQ(Run([&](TScript& s) { testRun = s.FuncIsTestRun(), s.FuncSetExitCode("done"); },
                Context(), nullptr, nullptr, true),
            QStringLiteral("done"));
  EXPECT_TRUE(testRun);

  // SetError: of a print job its outcome, nothing for an empty text or without pages.
  std::vector<std::unique_ptr<TPrintPage>> pages;
  // The vector holds no page. It is enough that the context has pages at all for the text to
  // become the outcome, marked with its prefix.
  EXPECT_EQ(Run([](TScript& s) { s.FuncSetError("x"); }, Context().SetPrintPages(&pages)),
            QStringLiteral("<SetError>x"));
  EXPECT_EQ(Run([](TScript& s) { s.FuncSetError(""); }, Context().SetPrintPages(&pages)),
            QString());
  EXPECT_EQ(Run([](TScript& s) { s.FuncSetError("x"); }), QString());
}

TEST_F(ScriptApiTest, ElementCallerGetsItsErrorWrapCharactersAndDesignTexts) {
  TElementLabel fixture;
  TVisualLabelElement* element = fixture.Element(0);
  fixture.label->EditMode = true;
  AddRecords({QStringLiteral("A")});
  Field(QStringLiteral("element.Barcode1"));
  // The record gets a field with the same name as the element reference but another value. The
  // value read then tells which source was used: "design text of Barcode1" for the element caller,
  // "field" for others.
  printData.Items[0]->SetValue(Field(QStringLiteral("element.Barcode1")), QStringLiteral("field"));

  QVariant designText, missing, otherCase;
  bool editorMode = false;
  const TScriptContext elementContext = Context().SetCaller(element);
  ASSERT_EQ(Run(
                [&](TScript& s) {
                  s.FuncSetError("broken");
                  s.FuncSetWordWrappingCharacters("-/");
                  // The element is named "Barcode1", so its name is found in any letter case once
                  // the prefix is removed.
                  designText = s.FuncGetFieldValue("element.barcode1");
                  // The prefix is recognised in any case but removed only as written.
                  otherCase = s.FuncGetFieldValue("Element.Barcode1");
                  missing = s.FuncGetFieldValue("element.Nothing");
                  editorMode = s.FuncIsEditorMode();
                },
                elementContext),
            QString());
  // For an element caller the error text goes to the element and the run's outcome stays empty,
  // unlike the outcome a print job gets from the same call.
  EXPECT_EQ(element->ErrorsInfo, QStringLiteral("broken"));
  EXPECT_EQ(element->WrapCharacters(), QStringLiteral("-/"));
  EXPECT_EQ(designText.toString(), QStringLiteral("design text of Barcode1"));
  EXPECT_FALSE(missing.isValid());
  EXPECT_FALSE(otherCase.isValid());
  EXPECT_TRUE(editorMode);

  // Another caller reads the record's field of that name.
  QVariant fieldValue;
  ASSERT_EQ(Run([&](TScript& s) { fieldValue = s.FuncGetFieldValue("element.Barcode1"); }),
            QString());
  EXPECT_EQ(fieldValue.toString(), QStringLiteral("field"));
}

TEST_F(ScriptApiTest, CountersAndTheLabelsOfAPrintJob) {
  struct Case {
    int base, start, increment, repeat, reset, expected;
  };
  // The expected values fit start + increment * ((base - 1) div repeat). For base 3, 2 div 2 is 1
  // step, giving 10 + 5 = 15. With reset 3, base 5 counts as (5 - 1) mod 3 = 1 step, giving 2. In
  // the last case the zero increment and repeat act as 1, giving 1 + 3 = 4.
  const Case cases[] = {
      {1, 10, 5, 2, 0, 10}, {3, 10, 5, 2, 0, 15}, {5, 1, 1, 1, 3, 2}, {4, 1, 0, 0, 0, 4}};
  TScript* script = nullptr;
  ASSERT_EQ(Run([&](TScript& s) { script = &s; }), QString());
  for (const Case& c : cases)
    EXPECT_EQ(script->FuncCounter(c.base, c.start, c.increment, c.repeat, c.reset), c.expected)
        << c.base << ' ' << c.start << ' ' << c.increment << ' ' << c.repeat << ' ' << c.reset;

  // Two pages of one label each: labels count from 0 over the pages.
  TElementLabel fixture;
  std::vector<std::unique_ptr<TPrintPage>> pages;
  TDataRec record;
  for (int i = 0; i < 2; ++i) {
    pages.push_back(std::make_unique<TPrintPage>());
    pages.back()->AddToLabelsAsCopy(fixture.label.get(), 0, &record, i);
  }
  TFieldProps* counter = Field(QStringLiteral("Script counter"));
  counter->TemplateVarType = tvtCounter;
  QVariant second, outside;
  ASSERT_EQ(Run(
                [&](TScript& s) {
                  // Index 1 is the only label of the second page, and index 2 is the first past
                  // the end. Writing there is ignored and reading gives an unassigned value, and
                  // neither ends the run.
                  s.FuncSetLabelFieldValue("Batch", "B2", 1);
                  // The field is of the counter type, so the write must leave no value behind,
                  // again without an error.
                  s.FuncSetLabelFieldValue("Script counter", 99, 1);
                  s.FuncSetLabelFieldValue("Batch", "none", 2);
                  second = s.FuncGetLabelFieldValue("Batch", 1);
                  outside = s.FuncGetLabelFieldValue("Batch", 2);
                },
                Context().SetPrintPages(&pages)),
            QString());
  EXPECT_EQ(second.toString(), QStringLiteral("B2"));
  EXPECT_FALSE(outside.isValid());
  // Both pages were filled from the same record object. The first label having no Batch shows that
  // the value written for the second stayed with that label.
  EXPECT_FALSE(pages[0]->Labels[0].Record()->GetValue(Field(QStringLiteral("Batch"))).isValid());
  EXPECT_FALSE(pages[1]->Labels[0].Record()->GetValue(counter).isValid());
}

TEST_F(ScriptApiTest, FormatAndBarcodeThroughTheFormulaCatalogue) {
  QString formatted, quoted, barcode;
  ASSERT_EQ(Run([&](TScript& s) {
              formatted = s.FuncFormat(3.5, "0.00", "");
              // Quotes around the whole format are taken off before use. Kept as literal text they
              // would give 0.0 instead of 3.5.
              quoted = s.FuncFormat(3.5, "\"0.0\"", "");
              // The number is padded with zeros to 12 digits and the check digit is added.
              // Weighted 3 and 1 in turn from the right, 3*3 + 2*1 + 1*3 = 14, and 6 more reach
              // the next ten.
              barcode = s.FuncMakeBarcode("123", "", "ean-13");
            }),
            QString());
  EXPECT_EQ(formatted, QStringLiteral("3.50"));
  EXPECT_EQ(quoted, QStringLiteral("3.5"));
  EXPECT_EQ(barcode, QStringLiteral("0000000001236"));
}

TEST_F(ScriptApiTest, GS1StringsParsedAndReadFromTheElementsList) {
  TElementLabel fixture;
  const QString gs1 = QStringLiteral("(01)09501101530003(10)ABC");
  QString data, hri, parseError, byAI, byIndex, pastEnd, wrong;
  ASSERT_EQ(Run(
                [&](TScript& s) {
                  data = s.FuncGetGS1ParsedData(gs1, "10");
                  hri = s.FuncGetGS1HumanReadableInterpretation(gs1, " ");
                  // Parsing keeps the found data for the calling element, and the two reads below
                  // take it from there, so they must follow it. Indexes count from 0: 1 is the
                  // part with AI 10, and 2 is past the end and gives an empty text.
                  parseError = s.FuncParseGS1(gs1);
                  byAI = s.FuncGetGS1ParsedDataByAI("01");
                  byIndex = s.FuncGetGS1ParsedDataByIndex(1);
                  pastEnd = s.FuncGetGS1ParsedDataByIndex(2);
                  // ParseGS1 returns its error as a text and lets the script go on, while
                  // GetGS1ParsedData ends the run with the same message. It stands last so the
                  // reads above see the good string's data.
                  wrong = s.FuncParseGS1("abc");
                },
                Context().SetCaller(fixture.Element(1))),
            QString());
  EXPECT_EQ(data, QStringLiteral("ABC"));
  EXPECT_EQ(hri, QStringLiteral("(01)09501101530003 (10)ABC"));
  EXPECT_EQ(parseError, QString());
  EXPECT_EQ(byAI, QStringLiteral("09501101530003"));
  EXPECT_EQ(byIndex, QStringLiteral("ABC"));
  EXPECT_EQ(pastEnd, QString());
  EXPECT_EQ(wrong, QStringLiteral("Wrong GS1 string. No AI."));
  // Other callers have no list.
  QString none;
  // The sum is empty only if both calls answer with an empty text, so one check covers the two.
  ASSERT_EQ(Run([&](TScript& s) { none = s.FuncParseGS1(gs1) + s.FuncGetGS1ParsedDataByAI("01"); }),
            QString());
  EXPECT_EQ(none, QString());
}

TEST_F(ScriptApiTest, TextAndNumberFunctions) {
  TScript* s = nullptr;
  ASSERT_EQ(Run([&](TScript& script) { s = &script; }), QString());
  EXPECT_EQ(s->FuncNumberToX(255, 16), QStringLiteral("FF"));
  EXPECT_EQ(s->FuncXToNumber(QStringLiteral("FF"), 16), 255);
  EXPECT_EQ(s->FuncMD5(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
  EXPECT_EQ(s->FuncUnicodeChar(0x41), QStringLiteral("A"));
  EXPECT_DOUBLE_EQ(s->FuncFrac(-2.25), -0.25);
  EXPECT_EQ(s->FuncRandom(0), 0);
  for (int i = 0; i < 20; ++i) EXPECT_LT(s->FuncRandom(3), 3);
  EXPECT_EQ(s->FuncStringReplace("aXbxc", "x", "-", false).toString(), QStringLiteral("a-b-c"));
  // The pattern is matched in any letter case, so [A-Z]+ finds "ab" and "cd". Each match swaps its
  // groups: "ab12" becomes "12ab" and "cd345" becomes "345cd".
  EXPECT_EQ(s->FuncStringReplace("ab12cd345", "([A-Z]+)(\\d+)", "$2$1", true).toString(),
            QStringLiteral("12ab345cd"));
  // A pattern that cannot be compiled gives an unassigned value instead of ending the run.
  EXPECT_FALSE(s->FuncStringReplace("abc", "(", "x", true).isValid());
  EXPECT_TRUE(s->FuncIsVarEmptyOrNull(QVariant()));
  // A null QString still makes a variant of the text type, so it counts as an empty text and not
  // as an empty variant.
  EXPECT_FALSE(s->FuncIsVarEmptyOrNull(QString()));
}

TEST(ScriptFormatterTest, FormatsLikeTheRunTimeLibrary) {
  struct Case {
    const char* format;
    QVariantList args;
    const char* expected;
  };
  // Results differ from C's printf in places. %f has two decimals by default, and halves round
  // away from zero, so 2.25 gives 2.3. The precision of %e counts all significant digits, and its
  // exponent has three. A star takes its width or precision from the next value. After an explicit
  // index counting goes on from there: "%1:s %0:s %s" reads b, a, then b again.
  const Case cases[] = {
      {"%d|%5d|%-5d|%05d|%.3d", {42, 42, 42, -42, 7}, "42|   42|42   |-0042|007"},
      {"%+d % d %i", {5, 5, -3}, "+5  5 -3"},
      {"%d", {3.0}, "3"},  // JavaScript numbers
      {"%u %x %X %#x", {-1, 255, 255, 255}, "4294967295 ff FF 0xff"},
      {"%x", {qint64(-1) << 40}, "ffffff0000000000"},
      {"%f %.1f %.0f", {2.5, 2.25, 2.5}, "2.50 2.3 3"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {-0.00012}, "-1.20E-004"},
      {"%g %g", {1234.5, 0.5}, "1234.5 0.5"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%s|%5s|%-5s|%.2s", {"abc", "ab", "ab", "abc"}, "abc|   ab|ab   |ab"},
      {"%s %s %s", {true, 1.5, QVariant()}, "true 1.5 "},
      {"%*d|%-*d|%.*f", {4, 1, 3, 2, 1, 3.14159}, "   1|2  |3.1"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"%c%c", {"x", 0x263A}, "x\u263A"},
      {"%p", {255}, "000000FF"},
      {"100%% %s", {"sure"}, "100% sure"},
      {"no specifiers", {1, 2}, "no specifiers"},
  };
  // Both texts are decoded as UTF-8 because one expected result holds a character outside Latin-1.
  for (const Case& c : cases)
    EXPECT_EQ(FormatScriptValues(QString::fromUtf8(c.format), c.args),
              QString::fromUtf8(c.expected))
        << c.format;

  // Faults never read past the values: each is an error naming the format.
  const char* const faults[][2] = {
      {"%s %s %s", "has no argument 2"},         {"%d", "is a number, but \"%d\""},
      {"%f", "is a text, but \"%f\""},           {"%5", "the specifier has no type"},
      {"%q", "\"q\" is no type of a specifier"}, {"%99999d", "above 4096"},
      {"%*d", "is a text, but \"%*\""},          {"%3:s", "has no argument 3"},
  };
  const QVariantList args{QStringLiteral("text"), 2.5};
  for (const auto& [format, message] : faults) {
    QVariantList given = args;
    // With the usual values %d would meet the text first and report that. Given 2.5 alone, it
    // reports a number that is no integer. The QByteArray makes this a comparison of contents, not
    // of pointers.
    if (QByteArray(format) == "%d") given = {2.5};
    try {
      FormatScriptValues(QString::fromLatin1(format), given);
      // Reached only when the call did not throw, so a fault that is silently accepted is reported
      // too.
      ADD_FAILURE() << format << " did not fail";
    } catch (const TException& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(message))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(format))) << format;
    }
  }
}

TEST_F(ScriptApiTest, TextFilesRoundTripInTheirEncodings) {
  // Mixes German and Cyrillic letters so that neither of the 8-bit code pages tested below can
  // hold the whole text.
  const QString text = QStringLiteral("Grüße, Привет\r\nline 2");
  struct Case {
    const char* encoding;
    // The start of the raw file, which shows the encoding really written. A text that merely
    // survives the round trip would not prove it. The UTF-16 bytes need an explicit length, since
    // their zero bytes would end a C string.
    QByteArray firstBytes;
    QString read;
  };
  // Characters an 8-bit code page lacks come back as "?".
  const Case cases[] = {{"utf-8", "Gr\xC3\xBC", text},
                        {"", "Gr\xFC", QStringLiteral("Grüße, ??????\r\nline 2")},
                        {"1251", "Gr?", QStringLiteral("Gr??e, Привет\r\nline 2")},
                        {"utf-16", QByteArray("G\0r\0", 4), text}};
  for (const Case& c : cases) {
    const QString path =
        dir.path() + QStringLiteral("/text-") + c.encoding + QStringLiteral(".txt");
    QString read;
    ASSERT_EQ(Run([&](TScript& s) {
                s.FuncSaveTextToFile(text, path, c.encoding);
                read = s.FuncLoadTextFromFile(path, c.encoding);
              }),
              QString())
        << c.encoding;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith(c.firstBytes)) << c.encoding;  // no byte-order mark
    EXPECT_EQ(read, c.read) << c.encoding;
  }
  // A mark of the encoding is dropped when read.
  const QString marked = dir.path() + QStringLiteral("/marked.txt");
  QFile file(marked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\xEF\xBB\xBFok");
  // Closing writes the buffered bytes to disk before the script opens the same file.
  file.close();
  QString read;
  ASSERT_EQ(Run([&](TScript& s) { read = s.FuncLoadTextFromFile(marked, "utf-8"); }), QString());
  EXPECT_EQ(read, QStringLiteral("ok"));
  EXPECT_TRUE(Run([&](TScript& s) {
                s.FuncLoadTextFromFile(dir.path() + "/none.txt", "");
              }).startsWith(QStringLiteral("Cannot open file")));
}

TEST_F(ScriptApiTest, HTTPRequestsToALocalServer) {
  test::LocalHttpServer server([](const test::HttpRequest& request) {
    // Any other path echoes the method and the body, so the reply's text shows what the script
    // really sent.
    if (request.target == "/missing")
      return test::HttpReply::Text("no such page", 404, "Not Found");
    if (request.target == "/to-ftp") return test::HttpReply::Redirect("ftp://127.0.0.1/file");
    if (request.target == "/moved") return test::HttpReply::Redirect("/echo");
    return test::HttpReply::Text(request.method + " " + request.body);
  });
  // Every request starts from the same address and two data lines, and change sets only what its
  // case is about. Code and body are written while the script runs, and the return value is the
  // run's outcome.
  const auto request = [&](const std::function<void(THTTPRequestArgs&)>& change, int& code,
                           QString& body) {
    THTTPRequestArgs args;
    args.URI = QString::fromStdString(server.Url("/echo"));
    args.RequestDataList = {QStringLiteral("{\"a\":1}"), QStringLiteral("second line")};
    change(args);
    return Run([&](TScript& s) { body = s.FuncHTTPRequest(args, code); });
  };
  struct Case {
    const char* what;
    std::function<void(THTTPRequestArgs&)> change;
    int code;
    QString body;
  };
  const Case cases[] = {
      {"GET ignores the data", [](THTTPRequestArgs& a) { a.RequestType = "GET"; }, 200, "GET "},
      {"put is a GET", [](THTTPRequestArgs& a) { a.RequestType = "put"; }, 200, "GET "},
      {"Post sends the first line as JSON", [](THTTPRequestArgs& a) { a.RequestType = "Post"; },
       200, "POST {\"a\":1}"},
      {"form fields",
       [](THTTPRequestArgs& a) {
         a.RequestType = "post";
         a.requestContentType = "application/x-www-form-urlencoded";
         // Each line is split at its first "=", both sides are percent-encoded and the pairs are
         // joined with "&". The "&" inside "1&2" therefore becomes %26 and does not start another
         // field.
         a.RequestDataList = {"name=A B", "x=1&2"};
       },
       200, "POST name=A%20B&x=1%262"},
      {"redirect followed", [](THTTPRequestArgs& a) { a.URI.replace("/echo", "/moved"); }, 200,
       "GET "},
      {"redirect not followed",
       [](THTTPRequestArgs& a) {
         a.URI.replace("/echo", "/moved");
         a.HandleRedirects = false;
       },
       302, ""},
      {"404 answers", [](THTTPRequestArgs& a) { a.URI.replace("/echo", "/missing"); }, 404,
       "no such page"},
  };
  for (const Case& c : cases) {
    // Starts at a value no server sends, so a call that leaves the code alone fails the check. A
    // 404 or an unfollowed 302 is an answer and not an error: the outcome must still be empty.
    int code = -1;
    QString body;
    EXPECT_EQ(request(c.change, code, body), QString()) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(body, c.body) << c.what;
  }

  // Headers: custom pairs (a later one of the same name wins), basic auth, accept, agent.
  int code = 0;
  QString body;
  ASSERT_EQ(request(
                [](THTTPRequestArgs& a) {
                  a.RequestType = "post";
                  // The first two names differ only in letter case and count as the same header.
                  // Names and values belong together by position, so both lists need the same
                  // length.
                  a.CustomHeaders_Names = {"X-One", "x-one", "Content-Type"};
                  a.CustomHeaders_Values = {"1", "2", "text/plain"};
                  a.IsBasicAuth = true;
                  a.BasicAuth_Name = "user";
                  a.BasicAuth_Pass = "pass";
                  a.AcceptString = "text/*";
                  a.UserAgent = "ScriptAgent";
                },
                code, body),
            QString());
  // A copy of the last request received, which the requests further down do not change.
  const test::HttpRequest sent = server.Requests().back();
  EXPECT_EQ(sent.Header("x-one"), "2");
  EXPECT_EQ(sent.Header("content-type"), "text/plain");
  EXPECT_EQ(sent.Header("authorization"), "Basic dXNlcjpwYXNz");
  EXPECT_EQ(sent.Header("accept"), "text/*");
  EXPECT_EQ(sent.Header("user-agent"), "ScriptAgent");
  EXPECT_EQ(sent.version, "HTTP/1.0");
  // Neither data line contains "=", so each whole line is encoded as a field name with an empty
  // value. The custom Content-Type header does not make the body JSON.
  EXPECT_EQ(sent.body, "%7B%22a%22%3A1%7D=&second%20line=");  // no JSON type: form fields

  // Refused: a redirect to another scheme, a header that would break the request.
  EXPECT_NE(request([](THTTPRequestArgs& a) { a.URI.replace("/echo", "/to-ftp"); }, code, body),
            QString());
  EXPECT_EQ(request(
                [](THTTPRequestArgs& a) {
                  a.CustomHeaders_Names = {"X-Bad"};
                  a.CustomHeaders_Values = {"1\r\nX-Injected: 2"};
                },
                code, body),
            QStringLiteral("The custom header \"X-Bad\" is not a valid header."));
}

// Answers every dialog with Cancel and the select dialog with index 2.
class TCancellingUserInteraction : public THeadlessUserInteraction {
 public:
  // Fills in a typed text and a selection before it cancels, so the test can see which of them the
  // script functions still pass on after a cancel.
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    titles << record->Title;
    record->Txt = QStringLiteral("typed");
    record->SelectResult = 2;
    return mrCancel;
  }
  QStringList titles;
};

TEST_F(ScriptApiTest, DialogsAnswerThroughTheUserInteraction) {
  auto owned = std::make_unique<TCancellingUserInteraction>();
  // Ownership moves to objects in the next step, so this plain pointer is kept to read the
  // collected titles later.
  TCancellingUserInteraction* dialogs = owned.get();
  objects.UserInteraction(std::move(owned));
  SetProgramTitle(QStringLiteral("Kestrelpad"));
  QString value = QStringLiteral("initial");
  int selected = 0;
  int inputAnswer = 0, selectAnswer = 0;
  ASSERT_EQ(Run([&](TScript& s) {
              inputAnswer = s.FuncShowInput(value, "Ask", "Name?", false, false, false);
              selectAnswer = s.FuncShowSelect(selected, "", "Pick", {"a", "b", "c"});
            }),
            QString());
  EXPECT_EQ(inputAnswer, mrCancel);
  // After a cancel the value is neither the initial nor the typed text but the fixed cancel text.
  // The select dialog, in contrast, still hands over the selected index 2.
  EXPECT_EQ(value, kOperationCanceledByUser);
  EXPECT_EQ(selectAnswer, mrCancel);
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(dialogs->titles, (QStringList{QStringLiteral("Kestrelpad Script - Ask"),
                                          QStringLiteral("Kestrelpad Script")}));
  // The title is global to the program, so it is emptied again for the tests that follow.
  SetProgramTitle(QString());
}

TEST_F(ScriptApiTest, AFailingTaskIsTheErrorOfTheScriptThatStartsIt) {
  objects.TaskTypes();
  objects.Settings();
  // A second body beside the one Run defines. The outer Pascal script starts the task, the task's
  // JavaScript source names this body, and the exit code set here must come back as the outcome of
  // the outer run.
  TTestScriptEngine::Define(QStringLiteral("failingTask"),
                            [](TScript& s) { s.FuncSetExitCode("task exit"); });
  TTask task;
  task.SetTaskType(AllTaskTypesMain()->ttScript);
  task.Script = QStringLiteral("#javascript#failingTask");
  // SaveToFile returns an error text, empty on success. The task must be on disk because the
  // script starts it by its path alone.
  ASSERT_EQ(task.SaveToFile(dir.path() + QStringLiteral("/Exit.json"), satSaveCopy), QString());
  EXPECT_EQ(Run([&](TScript& s) { s.FuncPerformTask(dir.path() + QStringLiteral("/Exit.json")); }),
            QStringLiteral("task exit"));
}

// Printing from a script: the print operation's PDF output.
class ScriptPrintTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    objects.PrintLayer();
    objects.Tables().FillPrintJobsFields();
    objects.ImportSettingsTypes();
    TTestScriptEngine::Install(objects);
  }
  void TearDown() override {
    TTestScriptEngine::Reset();
    TTestScriptEngine::Uninstall(objects);
  }
};

TEST_F(ScriptPrintTest, PrintLabelsWritesThePdfOfTheListsRecords) {
  const QString location = SaveNameLabel(QStringLiteral("Names"), 60, 30);
  const QString pdf = out + QStringLiteral("names.pdf");
  // The context of this run has no print data: the records to print come only from the list built
  // in the body.
  TTestScriptEngine::Define(QStringLiteral("print"), [&](TScript& s) {
    TListOfRecords list;
    for (const char* name : {"Anna", "Bert"}) {
      const int row = list.Add();
      list.SetFieldValue(row, QStringLiteral("Name"), QString::fromLatin1(name));
      // One copy for each of the two records makes the two pages expected in the PDF.
      list.SetFieldValue(row, QStringLiteral("PrintQuantity"), QStringLiteral("1"));
    }
    s.FuncPrintLabels(&list, location, QStringLiteral("printToPdf"), pdf, false, false, false);
  });
  QString write, log;
  ASSERT_EQ(TScript::Evaluate(ctPascal, QStringLiteral("#pascal#print"), false, QString(), write,
                              log, false, TScriptContext::New())
                .toStdString(),
            "");
  ASSERT_TRUE(QFileInfo::exists(pdf));
  EXPECT_EQ(PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("2"));
  // Run here starts a program and returns its output, unlike the Run of ScriptApiTest. The "-"
  // makes pdftotext write to standard output instead of a file.
  const QString text = Run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  EXPECT_TRUE(text.contains(QStringLiteral("Anna")) && text.contains(QStringLiteral("Bert")))
      << text.toStdString();

  // Another letter case is the name of an installed printer, which is not there.
  TTestScriptEngine::Define(QStringLiteral("printOther"), [&](TScript& s) {
    TListOfRecords list;
    list.SetFieldValue(list.Add(), QStringLiteral("Name"), QStringLiteral("C"));
    // Prints to a name of its own, since the first PDF already exists and would hide whether this
    // call wrote anything.
    s.FuncPrintLabels(&list, location, QStringLiteral("PrintToPDF"), pdf + QStringLiteral("2"),
                      false, false, false);
  });
  EXPECT_NE(TScript::Evaluate(ctPascal, QStringLiteral("#pascal#printOther"), false, QString(),
                              write, log, false, TScriptContext::New()),
            QString());
  EXPECT_FALSE(QFileInfo::exists(pdf + QStringLiteral("2")));
}

}  // namespace

}  // namespace kp

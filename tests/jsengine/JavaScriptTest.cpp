// The JavaScript engine through TScript::Evaluate: output and outcome, error positions, the
// argument checks of `kestrelpad`, value conversions, HTTP against a local server, globals of
// normal and test runs, the time limit and cancellation, the ListOfRecords module, and runs of
// several threads while one of them holds the program-wide critical section.
#include "foundation/PrintServerUserInteraction.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "jsengine/JavaScript.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/GlobalData.h"
#include "scripthost/Script.h"
#include "scripthost/ScriptApiTable.h"
#include "scripthost/ScriptRunState.h"
#include "scripthost/ScriptTemplate.h"
#include "support/HttpKit.h"
#include "support/TestCoreObjects.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace kp {

namespace {

class JavaScriptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TJavaScript::CreateProgramEngine(); }
  static void TearDownTestSuite() { TJavaScript::FreeProgramEngine(); }

  void SetUp() override { objects.Fields(); }
  void TearDown() override { ClearProgressCancel(); }

  struct TOutcome {
    QString outcome;
    QString write;
    QString log;
  };
  TOutcome Run(const QString& script, bool testRun = false) {
    TOutcome r;
    r.outcome =
        TScript::Evaluate(ctJavaScript, script, false, QString(), r.write, r.log, testRun, context);
    return r;
  }
  // What the call throws, as the script sees the message (empty when it throws nothing).
  QString Thrown(const QString& call) {
    const TOutcome r = Run(QStringLiteral("try { ") + call +
                           QStringLiteral("; } catch (e) { kestrelpad.write(e.message); }"));
    EXPECT_EQ(r.outcome, QString()) << call.toStdString();
    return r.write;
  }

  TFieldProps* Field(const QString& name) {
    return AllFieldsMain()->GetOrAddField(name, QString(), ptString, fptTemplateVar);
  }
  void AddRecords(const QStringList& names) {
    for (const QString& name : names) {
      auto record = std::make_unique<TDataRec>();
      record->SetValue(Field(QStringLiteral("Name")), name);
      printData.Add(std::move(record));
    }
    context = context.SetPrintData(&printData);
  }
  QStringList Names() const {
    QStringList names;
    for (const auto& record : printData.Items)
      names << record->GetValue(AllFieldsMain()->GetFieldByTemplateVarName(QStringLiteral("Name")))
                   .toString();
    return names;
  }

  test::TTestCoreObjects objects;
  TDataRecords printData;
  TScriptContext context = TScriptContext::New();
};

TEST_F(JavaScriptTest, OutputAndOutcome) {
  TOutcome r = Run(QStringLiteral("kestrelpad.writeLn('a'); kestrelpad.writeLn('b')"));
  EXPECT_EQ(r.outcome, QString());
  EXPECT_EQ(r.write, QStringLiteral("a\r\nb"));

  // write of undefined writes nothing; log names it; the exit code is the outcome.
  r = Run(QStringLiteral(
      "kestrelpad.write(undefined); kestrelpad.write(1.5); kestrelpad.log(undefined);\n"
      "kestrelpad.setExitCode('E42'); kestrelpad.write('!')"));
  EXPECT_EQ(r.outcome, QStringLiteral("E42"));
  EXPECT_EQ(r.write, QStringLiteral("1.5!"));
  EXPECT_TRUE(r.log.endsWith(QStringLiteral("  undefined"))) << r.log.toStdString();

  // Only a marker: nothing runs.
  r = Run(QStringLiteral("#javascript#"));
  EXPECT_EQ(r.outcome + r.write + r.log, QString());

  // The script's declarations stay local to its run; strict mode holds.
  r = Run(QStringLiteral("undeclared = 1;"));
  EXPECT_TRUE(r.outcome.contains(QStringLiteral("undeclared"))) << r.outcome.toStdString();
}

TEST_F(JavaScriptTest, ErrorsCarryTheLineOfTheScriptAsWritten) {
  struct Case {
    const char* script;
    const char* holds;
    const char* ends;
  };
  const Case cases[] = {
      {"throw new Error(\"boom\")", "boom", "(:1)"},
      {"kestrelpad.write('x');\n\nnoSuchFunction();", "noSuchFunction", "(:3)"},
      {"var a = 1;\nvar = ;", "", "(:2)"},
      // An uncaught error of a kestrelpad function is the run's error at the calling line.
      {"\nkestrelpad.getFieldValue();", "getFieldValue function need at least one arg", "(:2)"},
  };
  for (const Case& c : cases) {
    const TOutcome r = Run(QString::fromUtf8(c.script));
    EXPECT_TRUE(r.outcome.startsWith(QStringLiteral("Error: "))) << r.outcome.toStdString();
    EXPECT_TRUE(r.outcome.contains(QString::fromUtf8(c.holds))) << r.outcome.toStdString();
    EXPECT_TRUE(r.outcome.endsWith(QString::fromUtf8(c.ends))) << r.outcome.toStdString();
  }
  // What was written before the error comes back.
  EXPECT_EQ(Run(QStringLiteral("kestrelpad.write('partial'); throw 1;")).write,
            QStringLiteral("partial"));
}

TEST_F(JavaScriptTest, ArgumentChecksThrowCatchableErrors) {
  struct Case {
    const char* call;
    const char* message;
  };
  const Case cases[] = {
      {"kestrelpad.getFieldValue()", "getFieldValue function need at least one arg"},
      {"kestrelpad.getFieldValue(1)",
       "getFieldValue function accept only String type of the first arg"},
      {"kestrelpad.getFieldValue('Name', 2.5)",
       "getFieldValue function accept only Integer type of the second arg"},
      {"kestrelpad.setFieldValue('Name', 1, 'x')",
       "setFieldValue function accept only Integer type of the third arg"},
      {"kestrelpad.setGlobalFieldValue('a', 1)", "setGlobalFieldValue function needs three arg"},
      {"kestrelpad.insertRecord('1')",
       "insertRecord function accepts only Integer type of the first arg"},
      {"kestrelpad.swapRecords(0, null)",
       "swapRecords function accepts only Integer type of the second arg"},
      {"kestrelpad.importRecords(5)",
       "importRecords function accept only String type of the arg 1"},
      {"kestrelpad.importRecords()", "importRecords function need1 1 arg"},
      {"kestrelpad.counter(1, 2, 3, '4', 5)",
       "counter function accept only Integer type of the 4 arg"},
      {"kestrelpad.progressShow('t', 'c', 1)",
       "progressShow function accept only Boolean type of the 3 arg"},
      {"kestrelpad.showEntryForm('a', 'b', 1)", "showEntryForm function need 4 args at least"},
      {"kestrelpad.showEntryForm(1, 'b', 1, 2)",
       "showEntryForm function accept only String type of the arg 1"},
      {"kestrelpad.showSelect(0, 't', 'c', 'a')",
       "showSelect function accept only string Array type of the arg 4"},
      {"kestrelpad.showSelect(0, 't', 'c', ['a', 1])", "Arg must be a string array."},
      {"kestrelpad.setPrintData(null)",
       "setPrintData function accept only object type of the class ListOfRecords as the arg 1"},
      {"kestrelpad.setPrintData({records: []})",
       "Arg must be an object of the ListOfRecords class."},
      {"kestrelpad.printLabels(null, 'a', 'b', 'c', false, false)",
       "printLabels function accept only object type of the class ListOfRecords as the first arg"},
      {"kestrelpad.copyRowFromOneListToAnother({clear: 1, records: []}, 1.5, {}, 0)",
       "copyRowFromOneListToAnother function accept only Integer type as the arg 2"},
      {"kestrelpad.md5()", "md5 function need one arg"},
      {"kestrelpad.httpRequest('u', null, null, null, null, null, null, null, true, 5, 0, 0, "
       "false, null)",
       "httpRequest function need 15 args"},
      {"kestrelpad.httpRequest('u', 1, null, null, null, null, null, null, true, 5, 0, 0, false, "
       "null, null)",
       "httpRequest function accept only String type or Null of the 2 arg"},
      {"kestrelpad.httpRequest('u', null, 5, null, null, null, null, null, true, 5, 0, 0, false, "
       "null, null)",
       "httpRequest function accept only string or string Array type or Null of the arg 3"},
      {"kestrelpad.httpRequest('u', null, null, 'h', null, null, null, null, true, 5, 0, 0, "
       "false, null, null)",
       "httpRequest function accept only string Array type or Null of the arg 4"},
      // An error the script API raises reaches the script the same way.
      {"kestrelpad.getFieldValue('Name', 7)", "record index (7) >= record count (0)."},
  };
  context = context.SetPrintData(&printData);
  for (const Case& c : cases)
    EXPECT_EQ(Thrown(QString::fromUtf8(c.call)), QString::fromUtf8(c.message)) << c.call;
  // The script goes on after the error it caught.
  EXPECT_EQ(
      Run(QStringLiteral("try { kestrelpad.md5(); } catch (e) {} kestrelpad.write('on')")).write,
      QStringLiteral("on"));
}

TEST_F(JavaScriptTest, ValuesConvertBothWays) {
  AddRecords({QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Cleo")});
  context = context.SetDataRecord(printData.Items[1].get());
  const TOutcome r = Run(QStringLiteral(
      "const k = kestrelpad;\n"
      "k.write(k.getFieldValue('Name', 2) + ',' + k.getFieldValue('Name') + ',');\n"
      "k.setFieldValue('Name', 42);\n"
      "k.setFieldValue('When', new Date(Date.UTC(2024, 1, 29, 12, 30)), 0);\n"
      "k.setFieldValue('Ratio', 0.25, 0);\n"
      "k.write(k.md5('abc') + ',' + k.isVarEmptyOrNull(null) + ',' + k.xToNumber('FF', 16));\n"
      "k.write(',' + k.sprintf('%s-%d', 'a', 7) + ',' + typeof k.getRecordCount());\n"
      "k.write(',' + k.getPrinterNames().constructor.name);"));
  EXPECT_EQ(r.outcome.toStdString(), "");
  EXPECT_EQ(r.write.toStdString(),
            "Cleo,Bert,900150983CD24FB0D6963F7D28E17F72,true,255,a-7,number,Array");
  // setFieldValue with two arguments wrote to the context's record; numbers and dates arrive
  // as numbers and date-times.
  const QVariant number = printData.Items[1]->GetValue(Field(QStringLiteral("Name")));
  EXPECT_EQ(number.typeId(), QMetaType::Int);
  EXPECT_EQ(number.toInt(), 42);
  EXPECT_EQ(printData.Items[0]->GetValue(Field(QStringLiteral("When"))).toDateTime(),
            QDateTime(QDate(2024, 2, 29), QTime(12, 30), Qt::UTC));
  EXPECT_EQ(printData.Items[0]->GetValue(Field(QStringLiteral("Ratio"))), QVariant(0.25));
}

TEST_F(JavaScriptTest, HttpRequestAnswersStatusAndBody) {
  test::LocalHttpServer server([](const test::HttpRequest& request) {
    if (request.target == "/missing") return test::HttpReply::Text("gone", 404, "Not Found");
    return test::HttpReply::Text(request.method + " " + request.target + " " + request.body);
  });
  const QString url = QString::fromStdString(server.Url());
  const auto call = [&](const QString& path, const QString& type, const QString& data) -> QString {
    return QStringLiteral("const a = kestrelpad.httpRequest('") + url + path +
           QStringLiteral("', ") + type + QStringLiteral(", ") + data +
           QStringLiteral(
               ", null, null, null, null, null, true, 5, 5000, 5000, false, null, null);\n"
               "kestrelpad.write(a.length + '|' + a[0] + '|' + a[1]);");
  };
  TOutcome r =
      Run(call(QStringLiteral("/echo"), QStringLiteral("'post'"), QStringLiteral("['{\"a\":1}']")));
  EXPECT_EQ(r.outcome, QString());
  EXPECT_EQ(r.write, QStringLiteral("2|200|POST /echo {\"a\":1}"));
  // A status code of failure still answers both.
  r = Run(call(QStringLiteral("/missing"), QStringLiteral("null"), QStringLiteral("null")));
  EXPECT_EQ(r.write, QStringLiteral("2|404|gone"));
  // An unreachable server throws the operation's error.
  const quint16 closed = quint16(server.Port() == 1 ? 2 : 1);
  r = Run(QStringLiteral("kestrelpad.httpRequest('http://127.0.0.1:%1/', null, null, null, null, "
                         "null, null, null, true, 5, 2000, 2000, false, null, null)")
              .arg(closed));
  EXPECT_TRUE(r.outcome.startsWith(QStringLiteral("Error: "))) << r.outcome.toStdString();
}

TEST_F(JavaScriptTest, GlobalsLastAcrossNormalRunsButNotIntoTestRuns) {
  const QString count = QStringLiteral(
      "globalThis.runs = (globalThis.runs || 0) + 1; kestrelpad.write(globalThis.runs);");
  ASSERT_EQ(Run(count).outcome, QString());
  EXPECT_EQ(Run(count).write, QStringLiteral("2"));
  EXPECT_EQ(Run(count, true).write, QStringLiteral("1"));
  // `kestrelpad` itself cannot be replaced or removed.
  EXPECT_EQ(Thrown(QStringLiteral("kestrelpad = null")).isEmpty(), false);
  EXPECT_EQ(Thrown(QStringLiteral("delete globalThis.kestrelpad")).isEmpty(), false);
  EXPECT_EQ(
      Run(QStringLiteral("kestrelpad.write(Object.keys(globalThis).includes('kestrelpad'))")).write,
      QStringLiteral("true"));
}

// In the print server (nobody is asked there) every run starts from a fresh global object:
// neither variables nor changed built-ins reach the next run.
TEST_F(JavaScriptTest, ThePrintServerGivesEveryRunAFreshGlobalObject) {
  objects.UserInteraction(std::make_unique<TPrintServerUserInteraction>());
  const QString count = QStringLiteral(
      "globalThis.runs = (globalThis.runs || 0) + 1; kestrelpad.write(globalThis.runs);");
  EXPECT_EQ(Run(count).write, QStringLiteral("1"));
  EXPECT_EQ(Run(count).write, QStringLiteral("1"));
  EXPECT_EQ(Run(QStringLiteral("Array.prototype.left = 1; kestrelpad.write([].left)")).write,
            QStringLiteral("1"));
  EXPECT_EQ(Run(QStringLiteral("kestrelpad.write(typeof [].left)")).write,
            QStringLiteral("undefined"));
}

// The script is the body of one function that the engine compiles: a text that closes that
// function early is a syntax error, in a script as in a module, and nothing of it runs.
TEST_F(JavaScriptTest, AScriptCannotLeaveItsFunction) {
  TOutcome r = Run(QStringLiteral("}\r\nkestrelpad.write('outside');\r\nfunction rest() {"));
  EXPECT_TRUE(r.outcome.startsWith(QStringLiteral("Error: "))) << r.outcome.toStdString();
  EXPECT_EQ(r.write, QString());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile module(dir.filePath(QStringLiteral("escape.js")));
  ASSERT_TRUE(module.open(QIODevice::WriteOnly));
  module.write("})\n;kestrelpad.write('outside');\n(function () {");
  module.close();
  r = Run(QStringLiteral("require('%1')").arg(module.fileName()));
  EXPECT_TRUE(r.outcome.startsWith(QStringLiteral("Error: "))) << r.outcome.toStdString();
  EXPECT_EQ(r.write, QString());
}

// Each way of taking memory ends at the heap limit with its text (each loop stops by itself at
// about a gigabyte), and the engine goes on with the next run.
TEST_F(JavaScriptTest, TheHeapLimitEndsAScriptWithItsText) {
  objects.Settings().ScriptHeapLimitMiB = 64;
  const char* const scripts[] = {
      "const a = []; for (let i = 0; i < 2e7; ++i) a.push({x: i});",
      "const a = []; for (let i = 0; i < 128; ++i) a.push(new Array(1e6).fill(1.5));",
      "const a = []; for (let i = 0; i < 400; ++i) a.push(('x'.repeat(1e6) + i).toUpperCase());",
      "const a = []; for (let i = 0; i < 100; ++i) a.push(new Uint8Array(1e7).fill(1));",
      "try { const a = []; for (let i = 0; i < 2e7; ++i) a.push({x: i}); } catch (e) {}"};
  for (const char* script : scripts) {
    const TOutcome r = Run(QString::fromLatin1(script));
    EXPECT_EQ(r.outcome, QStringLiteral("The script was stopped: it used more than 64 MiB of "
                                        "memory (the script heap limit)."))
        << script;
    EXPECT_EQ(Run(QStringLiteral("kestrelpad.write('next')")).write, QStringLiteral("next"))
        << script;
  }
}

// An engine starts on its script thread while its maker goes on, or on its first run; the first
// runs of several threads at once wait for the one start and run as on an engine waited for.
TEST_F(JavaScriptTest, FirstRunsWaitForTheStartHoweverTheEngineStarts) {
  for (const TJavaScript::TStart start :
       {TJavaScript::TStart::Now, TJavaScript::TStart::OnFirstRun}) {
    TJavaScript engine(start);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 1; i <= 4; ++i)
      threads.emplace_back([&engine, &wrong, i] {
        TScript* run = engine.ScriptForCallingThread();
        QString error;
        if (!engine.Execute(*run, QStringLiteral("kestrelpad.write(%1 * 7)").arg(i), error) ||
            run->WriteResult != QString::number(i * 7))
          ++wrong;
      });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0) << (start == TJavaScript::TStart::Now ? "now" : "on first run");
  }
  // One that never ran a script ends without having started.
  TJavaScript unused(TJavaScript::TStart::OnFirstRun);
}

TEST_F(JavaScriptTest, TimeLimitStopsAnEndlessLoop) {
  TJavaScript engine;
  ASSERT_TRUE(engine.IsInitialized());
  for (const char* script :
       {"while (true) {}", "try { for (;;) {} } catch (e) {} kestrelpad.write(1)",
        "for (;;) { kestrelpad.checkForInterrupt(); }"}) {
    engine.TimeLimitMs = 300;
    engine.RunStartedMs = TScriptRunState::NowMs();
    QElapsedTimer timer;
    timer.start();
    QString error;
    EXPECT_FALSE(engine.Execute(engine, QString::fromUtf8(script), error));
    EXPECT_LT(timer.elapsed(), 5000) << script;
    EXPECT_EQ(error, engine.TimeLimitText()) << script;
  }
  // The engine goes on with the next run.
  engine.TimeLimitMs = 0;
  QString error;
  EXPECT_TRUE(engine.Execute(engine, QStringLiteral("kestrelpad.write(2)"), error))
      << error.toStdString();
}

TEST_F(JavaScriptTest, CancellationStopsATestRunAndIsRecordedInOthers) {
  // The progress window's Cancel, and Shift with F5 held down.
  for (const bool byKeys : {false, true}) {
    SCOPED_TRACE(byKeys ? "Shift+F5" : "Cancel");
    if (byKeys)
      SetShiftAndF5HeldDown(true);
    else
      RequestProgressCancel();
    TOutcome r = Run(QStringLiteral("while (true) {}"), true);
    EXPECT_EQ(r.outcome, kOperationCanceledByUser);
    EXPECT_TRUE(r.log.contains(QStringLiteral("Script execution is canceled by user.")))
        << r.log.toStdString();
    // A normal run is not stopped: checkForInterrupt records it, the script runs to its end.
    r = Run(QStringLiteral("kestrelpad.checkForInterrupt(); kestrelpad.write('end')"));
    EXPECT_EQ(r.outcome, kOperationCanceledByUser);
    EXPECT_EQ(r.write, QStringLiteral("end"));
    SetShiftAndF5HeldDown(false);
    ClearProgressCancel();
    EXPECT_EQ(Run(QStringLiteral("kestrelpad.checkForInterrupt()")).outcome, QString());
  }
}

TEST_F(JavaScriptTest, ListOfRecordsRoundTripsThroughThePrintData) {
  AddRecords({QStringLiteral("Anna"), QStringLiteral("Bert")});
  const TOutcome r = Run(
      QStringLiteral("const ext = require('kestrelpad_ext');\n"
                     "const list = new ext.ListOfRecords;\n"
                     "list.add(); list.setFieldValue(0, 'Name', 'old');\n"
                     "kestrelpad.getPrintData(list);\n"
                     "kestrelpad.write(list.count() + ':' + list.getFieldValue(1, 'Name'));\n"
                     "list.setFieldValue(0, 'Name', 'Cleo');\n"
                     "list.setFieldValue(list.add(), 'Name', 'Dora');\n"
                     "kestrelpad.setPrintData(list);\n"
                     "kestrelpad.write(':' + (require('kestrelpad_ext') === ext));\n"
                     "try { list.delete(9); } catch (e) { kestrelpad.write(':' + e.message); }"));
  EXPECT_EQ(r.outcome, QString());
  EXPECT_EQ(r.write, QStringLiteral("2:Bert:true:List index out of bounds (9)"));
  EXPECT_EQ(Names(), (QStringList{"Cleo", "Bert", "Dora"}));
}

// The operations of the class keep the rules of the host's list of records, case by case on a
// list of three rows whose row 0 has the field A.
TEST_F(JavaScriptTest, ListOfRecordsOperationsFollowTheListOfRecordsRules) {
  struct Case {
    const char* operation;
    const char* written;
  };
  const Case cases[] = {
      // A name no field has reads as undefined, even for a row outside the list.
      {"w(list.getFieldValue(99, 'NoFieldHasThisName'))", "undefined"},
      {"w(list.getFieldValue(99, 'A'))", "List index out of bounds (99)"},
      {"w(list.getFieldValue(-1, 'A'))", "List index out of bounds (-1)"},
      {"w(list.getFieldValue(0, 'A'))", "1"},
      {"w(list.getFieldValue(0, 'a'))", "1"},
      {"w(list.getFieldValue(2, 'A'))", "undefined"},
      // A field set on one row is added to every row, without a value.
      {"list.setFieldValue(1, 'B', 'b'); w(list.records.map(r => r.length).join())", "2,2,2"},
      {"list.setFieldValue(3, 'B', 'b')", "List index out of bounds (3)"},
      {"list.setFieldValue(0, 'a', 5); w(list.getFieldValue(0, 'A') + ',' + "
       "list.records[0].length)",
       "5,1"},
      // A new row has the fields of row 0 and no values.
      {"const i = list.add(); w(i + ',' + list.records[i].length + ',' + list.getFieldValue(i, "
       "'A'))",
       "3,1,undefined"},
      {"list.insert(3); w(list.count())", "4"},
      {"list.insert(4)", "List index out of bounds (4)"},
      {"list.insert(-1)", "List index out of bounds (-1)"},
      {"list.delete(3)", "List index out of bounds (3)"},
      {"list.delete(0); w(list.count() + ',' + list.getFieldValue(0, 'A'))", "2,undefined"},
      {"list.clear(); w(list.count() + ',' + list.add() + ',' + list.records[0].length)", "0,0,0"},
  };
  for (const Case& c : cases) {
    const TOutcome r = Run(QStringLiteral("const ext = require('kestrelpad_ext');\n"
                                          "const list = new ext.ListOfRecords;\n"
                                          "const w = v => kestrelpad.write(String(v));\n"
                                          "list.add(); list.add(); list.add();\n"
                                          "list.setFieldValue(0, 'A', 1);\n"
                                          "try { %1; } catch (e) { w(e.message); }")
                               .arg(QLatin1String(c.operation)));
    EXPECT_EQ(r.outcome, QString()) << c.operation;
    EXPECT_EQ(r.write, QLatin1String(c.written)) << c.operation;
  }
}

TEST_F(JavaScriptTest, ModuleFilesAndTheirErrors) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto save = [&](const QString& name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  };
  save(QStringLiteral("greet.js"),
       "const part = require('./part');\nexports.hello = n => part.prefix + n;\n");
  save(QStringLiteral("part.js"), "exports.prefix = 'hi ';\n");
  save(QStringLiteral("bad.js"), "exports.a = 1;\nthrow new Error('in module');\n");
  TJavaScript engine;
  engine.SetModuleSearchPath({dir.path()});
  QString error;
  EXPECT_TRUE(engine.Execute(
      engine, QStringLiteral("kestrelpad.write(require('greet').hello('Ada'))"), error))
      << error.toStdString();
  EXPECT_EQ(engine.WriteResult, QStringLiteral("hi Ada"));
  EXPECT_FALSE(engine.Execute(engine, QStringLiteral("\nrequire('bad')"), error));
  EXPECT_EQ(error, QStringLiteral("Error: in module (%1:2)")
                       .arg(QFileInfo(dir.filePath(QStringLiteral("bad.js"))).canonicalFilePath()));
  EXPECT_FALSE(engine.Execute(engine, QStringLiteral("require('nothing')"), error));
  EXPECT_EQ(error, QStringLiteral("Error: Cannot find module 'nothing' (:1)"));
}

// A run on a thread that holds the program-wide critical section (as a print does while it
// builds a label) beside runs of another thread; both use the global data, whose script API
// functions take that section.
TEST_F(JavaScriptTest, ThreadsRunScriptsAtOnceWithoutDeadlockOrMixedOutput) {
  TGlobalData globalData;
  objects.ScriptGlobalData(&globalData);
  std::atomic<int> wrong{0};
  const auto runs = [&](int who, bool holdProgramSection) {
    for (int i = 0; i < 40; ++i) {
      std::unique_ptr<TProgramLock> hold;
      if (holdProgramSection) hold = std::make_unique<TProgramLock>(ProgramCriticalSection());
      const QString value = QStringLiteral("%1-%2").arg(who).arg(i);
      QString write;
      QString log;
      const QString outcome = TScript::Evaluate(
          ctJavaScript,
          QStringLiteral("kestrelpad.setGlobalFieldValue('v%1', '%2', 'session');\n"
                         "for (let n = 0; n < 2000; ++n) {}\n"
                         "kestrelpad.write(kestrelpad.getGlobalFieldValue('v%1', 'session'));")
              .arg(who)
              .arg(value),
          false, QString(), write, log, false, TScriptContext::New());
      if (!outcome.isEmpty() || write != value) ++wrong;
    }
  };
  auto first = std::async(std::launch::async, runs, 1, true);
  auto second = std::async(std::launch::async, runs, 2, false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const bool finished = first.wait_until(deadline) == std::future_status::ready &&
                        second.wait_until(deadline) == std::future_status::ready;
  if (!finished) {
    ADD_FAILURE() << "the runs of two threads deadlocked";
    std::abort();  // the threads cannot be ended otherwise
  }
  EXPECT_EQ(wrong.load(), 0);
  objects.ScriptGlobalData(nullptr);
}

}  // namespace

}  // namespace kp

namespace kp {
namespace {

// The designer's catalogue: every listed name is a function of `kestrelpad`, the insert texts
// call it there, and every entry that is not deprecated has its description.
TEST_F(JavaScriptTest, TheCatalogueListsTheFunctionsOfKestrelpadWithTheirDescriptions) {
  std::vector<std::unique_ptr<TScriptTemplate>> list;
  TJavaScript::FillCatalogue(list, true);
  ASSERT_EQ(list.size(), 59u);
  QStringList names;
  for (const auto& entry : list) {
    EXPECT_EQ(entry->Index, static_cast<int>(&entry - list.data()));
    if (entry->TemplateType != sttFunc) continue;
    names << entry->Name;
    EXPECT_EQ(entry->DefinitionForInsert, QStringLiteral("kestrelpad.") + entry->Definition);
  }
  EXPECT_EQ(names.size(), 58);
  EXPECT_EQ(list[14]->Definition, "setProperty(propertyName, propertyValue)");
  EXPECT_EQ(list.back()->Name, "ListOfRecords");
  EXPECT_EQ(list.back()->TemplateType, sttClass);
  EXPECT_EQ(list.back()->Description, "class ListOfRecords");

  const TOutcome r = Run(QStringLiteral("for (const n of ['") + names.join("','") +
                         QStringLiteral("']) if (typeof kestrelpad[n] !== 'function') "
                                        "kestrelpad.write(n + ' ');"));
  EXPECT_EQ(r.outcome, QString());
  EXPECT_EQ(r.write, QString());

  FillDescriptions(list,
                   QDir::cleanPath(QStringLiteral(KP_TEST_DATA_DIR "/../../../resources/res/en")) +
                       QStringLiteral("/functions-javascript.json"));
  for (const auto& entry : list) {
    if (entry->TemplateScope == stsDeprecated) continue;
    EXPECT_FALSE(entry->Description.isEmpty()) << entry->Name.toStdString();
  }
}

// Every function of the script API's table is a function of `kestrelpad` (those the catalogue
// does not list among them), and a call with fewer arguments than it needs throws its message.
TEST_F(JavaScriptTest, EveryFunctionOfTheTableIsOnKestrelpadWithItsArgumentCount) {
  for (const TScriptApiFunction& f : ScriptApiFunctions()) {
    if (f.JavaScript.Name == nullptr) continue;
    const QString name = QString::fromLatin1(f.JavaScript.Name);
    EXPECT_EQ(Run(QStringLiteral("kestrelpad.write(typeof kestrelpad.") + name + u')').write,
              QStringLiteral("function"))
        << f.JavaScript.Name;
    if (f.JavaScript.MinArgs == 0) continue;
    QStringList fewer;
    for (int i = 1; i < f.JavaScript.MinArgs; ++i) fewer << QStringLiteral("0");
    EXPECT_EQ(Thrown(QStringLiteral("kestrelpad.") + name + u'(' + fewer.join(u',') + u')'),
              name + QString::fromLatin1(f.JavaScript.CountMessage))
        << f.JavaScript.Name;
  }
}

}  // namespace
}  // namespace kp

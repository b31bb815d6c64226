// The script host: the run protocol of TScript::Evaluate with the test engine, the choice of
// engines, the script log, the time limit, record choice and property paths, the list of
// records, the function descriptions and the host seam that content evaluation runs through.
#include "TestScriptEngine.h"

#include "foundation/Result.h"
#include "foundation/UserInteraction.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/data/FieldProps.h"
#include "model/settings/Task.h"
#include "print/job/PrintObject.h"
#include "printdata/ImportDataSource.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "render/VisualLabelElement.h"
#include "render/VisualLabelElements.h"
#include "scripthost/ListOfRecords.h"
#include "scripthost/ScriptHost.h"
#include "scripthost/ScriptLog.h"
#include "scripthost/ScriptTemplate.h"
#include "support/PlainLabel.h"
#include "support/TestCoreObjects.h"
#include "template/Design.h"
#include "template/LabelElement.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace kp {
namespace host_test {

using test::TTestScriptEngine;

// Runs scripts without a real interpreter and checks what the host makes of them. A test registers
// a lambda under a name with Define and then evaluates a text holding that name, with or without a
// language prefix. The lambda plays the script: it reads or sets members of the TScript it is
// given, or throws. The test then checks the outcome, output and log that came back, or values the
// lambda captured. Other tests skip the run and call an engine, a record list or a TScriptHost
// directly. Tests that need a label call MakeLabel first, because the element pointers are null
// until then.
class ScriptHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    objects.Settings();
    objects.Fields();
    // Reset and ClearScriptLog are called without a fixture object, so what they clear outlives a
    // single test. They therefore run both here and in TearDown, which keeps definitions and log
    // lines from carrying over from one test to the next.
    TTestScriptEngine::Reset();
    TTestScriptEngine::Install(objects);
    ClearScriptLog();
  }
  void TearDown() override {
    TTestScriptEngine::Uninstall(objects);
    TTestScriptEngine::Reset();
    ClearScriptLog();
    // A pending cancel request is also shared state. Clearing it here covers a test that ends
    // before its own ClearProgressCancel call.
    ClearProgressCancel();
  }

  // outcome is the return value of Evaluate: empty after a plain run, otherwise the exit code or
  // the error text. write and log are filled through reference arguments. A body that writes "out"
  // and sets the exit code "NoData" gives outcome "NoData" and write "out".
  struct TRun {
    QString outcome, write, log;
  };
  // The script is passed as text, with the from-file flag false and an empty path. The type is
  // handed on as given and not derived from a prefix in the text, so a JavaScript run must pass
  // ctJavaScript itself.
  static TRun Run(const QString& script, const TScriptContext& context = TScriptContext::New(),
                  bool testMode = false, TContentType type = ctPascal) {
    TRun run;
    run.outcome =
        TScript::Evaluate(type, script, false, QString(), run.write, run.log, testMode, context);
    return run;
  }

  // A label whose design holds the elements Text1 ("hello") and Text2 ("other", red fill).
  void MakeLabel() {
    // CreateVisualDesigns has to come before AddElement, which dereferences the label's design.
    // The location matters too: the print context paths read it back.
    label = std::make_unique<TVisualLabel>();
    label->SetLocation(QStringLiteral("/labels/first.ktpl"));
    label->CreateVisualDesigns();
    text1 = AddElement(QStringLiteral("Text1"), QStringLiteral("hello"));
    text2 = AddElement(QStringLiteral("Text2"), QStringLiteral("other"));
    // The low byte of a TColor is red, so 0x0000FF is the colour that property paths return as
    // "#ff0000".
    text2->Source()->SetBrushColor1(0x0000FF);
  }
  // Builds the two halves of an element. The template element is moved into the design's source,
  // which owns it from then on, and the visual element is created over the raw pointer that Add
  // returns. The result is a borrowed pointer that the design's VisualElements keeps alive.
  TVisualLabelElement* AddElement(const QString& name, const QString& text) {
    TVisualDesign& design = *label->GetDesign();
    auto element = test::NewPlainElement(*design.Source, eltRoundRectangle, 2, 2, 20, 5,
                                         QStringLiteral("Liberation Sans"));
    element->SetName(name);
    element->SetText(text);
    TLabelElement* added = design.Source->Elements().Add(std::move(element));
    return design.VisualElements->Add(std::make_unique<TVisualLabelElement>(added, &design, false));
  }

  // Uses one text for both names of the field. A field that exists already is returned instead of
  // added, so a test can call this again, or after SetFieldValue has created the field, and get
  // the same pointer to look up values with.
  TFieldProps* Field(const QString& name) {
    return objects.Fields().GetOrAddField(name, name, ptString, fptCatalogField);
  }

  test::TTestCoreObjects objects;
  // Declared after objects so that it is destroyed before them: members go in reverse order, and
  // the label still finds the core objects while it is torn down.
  std::unique_ptr<TVisualLabel> label;
  // Borrowed from label and valid only as long as it lives. Both pointers are set by MakeLabel.
  TVisualLabelElement* text1 = nullptr;
  TVisualLabelElement* text2 = nullptr;
};

// ---- The run protocol ------------------------------------------------------------------------

TEST_F(ScriptHostTest, EmptyScriptsRunNothingAndAddAnEmptyLogLine) {
  // Each text runs under both types, so a prefix also meets the type it does not name, and the
  // last text has only white space after its prefix.
  for (const char* script : {"", "#pascal#", "#javascript#", "#pascal#  \r\n"}) {
    for (const TContentType type : {ctPascal, ctJavaScript}) {
      // The script log grows from run to run. Without clearing it here, the second pass would find
      // "\r\n\r\n" instead of the single line break that one empty entry leaves.
      ClearScriptLog();
      const TRun run = Run(QString::fromUtf8(script), TScriptContext::New(), false, type);
      EXPECT_EQ(run.outcome, "") << script;
      EXPECT_EQ(run.write, "") << script;
      EXPECT_EQ(run.log, "") << script;
      EXPECT_EQ(GetScriptLog(), "\r\n") << script;
    }
  }
  // Other content types run nothing at all.
  TTestScriptEngine::Define("x", [](TScript& s) { s.WriteResult = "ran"; });
  // The body is defined so that an empty output means it did not run. For an undefined name the
  // output would be empty as well.
  EXPECT_EQ(Run("x", TScriptContext::New(), false, ctFormula).write, "");
}

TEST_F(ScriptHostTest, OutcomeOutputAndLogOfARun) {
  TTestScriptEngine::Define("exit", [](TScript& s) {
    s.WriteResult = "out";
    s.ExitCode = "NoData";
  });
  // Sets an exit code first and then throws, to settle which of the two becomes the outcome.
  TTestScriptEngine::Define("exitThenFail", [](TScript& s) {
    s.ExitCode = "NoData";
    throw TException("boom");
  });
  TTestScriptEngine::Define("writeThenFail", [](TScript& s) {
    s.WriteResult = "partial";
    s.LogResult = "line 1";
    throw TException("Runtime error at 3:1");
  });
  TTestScriptEngine::Define("clean", [](TScript& s) { s.WriteResult = "fresh"; });
  struct Case {
    const char* script;
    const char* outcome;
    const char* write;
    const char* log;
  };
  const Case cases[] = {
      {"#pascal#exit", "NoData", "out", ""},
      {"#pascal#exitThenFail", "boom", "", ""},
      {"#pascal#writeThenFail", "Runtime error at 3:1", "partial", "line 1"},
      // Nothing of an earlier run is left in the shared engine's results.
      {"#javascript#writeThenFail", "Runtime error at 3:1", "partial", "line 1"},
      {"#javascript#clean", "", "fresh", ""},
      {"#pascal#unknown", "Unknown test script: unknown", "", ""},
  };
  for (const Case& c : cases) {
    const QString script = QString::fromUtf8(c.script);
    // The type comes from the prefix here, so the rows starting with #javascript# reach the
    // JavaScript engine although Run defaults to Pascal.
    const TRun run = Run(script, TScriptContext::New(), false, GetContentTypeOfText(script));
    EXPECT_EQ(run.outcome, c.outcome) << c.script;
    EXPECT_EQ(run.write, c.write) << c.script;
    EXPECT_EQ(run.log, c.log) << c.script;
  }
  // The log of the failed runs reached the script log as well.
  EXPECT_EQ(GetScriptLog().count(QStringLiteral("line 1")), 2);
}

TEST_F(ScriptHostTest, ACancelledRunLogsItsCancellation) {
  // The body sets only the exit code and logs nothing, so the cancellation text expected below has
  // to be added by the run itself.
  TTestScriptEngine::Define("cancel", [](TScript& s) { s.ExitCode = kOperationCanceledByUser; });
  const TRun run = Run("#pascal#cancel");
  EXPECT_EQ(run.outcome, kOperationCanceledByUser);
  EXPECT_TRUE(run.log.contains(QStringLiteral("Script execution is canceled by user.")))
      << run.log.toStdString();
  EXPECT_TRUE(GetScriptLog().contains(QStringLiteral("Script execution is canceled")));
}

TEST_F(ScriptHostTest, ScriptLogKeepsEveryLineUntilCleared) {
  AddToScriptLog("a");
  AddToScriptLog("");
  AddToScriptLog("b");
  // Each entry is put behind a line break, the first one included, and an empty entry adds just
  // its break: "\r\na", then "\r\n", then "\r\nb".
  EXPECT_EQ(GetScriptLog(), "\r\na\r\n\r\nb");
  ClearScriptLog();
  EXPECT_EQ(GetScriptLog(), "");
}

TEST_F(ScriptHostTest, ScriptsFromFilesAreReadAsUtf8) {
  // The name has non-ASCII letters on purpose. The lookup succeeds only if the file's bytes are
  // decoded as UTF-8 and the byte order mark, the prefix and the final line break are all gone
  // from the name.
  TTestScriptEngine::Define(QStringLiteral("grüße"),
                            [](TScript& s) { s.WriteResult = "from file"; });
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("script.pas"));
  {
    // The inner block closes the file at its end, so the bytes are on disk before Evaluate opens
    // the path.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The literal starts with the UTF-8 byte order mark and is split before the "e": a hex escape
    // takes as many hex digits as follow, so "\x9F" directly followed by "e" would be read as one
    // longer escape. C3 BC is ü and C3 9F is ß.
    file.write(
        "\xEF\xBB\xBF#pascal#gr\xC3\xBC\xC3\x9F"
        "e\n");
  }
  QString write;
  QString log;
  // The text argument is ignored when the script comes from a file.
  EXPECT_EQ(TScript::Evaluate(ctPascal, QStringLiteral("ignored"), true, path, write, log, false,
                              TScriptContext::New()),
            "");
  EXPECT_EQ(write, "from file");

  // write still holds "from file" from the run above, so finding it empty after the next call
  // shows that Evaluate resets its output arguments even if the script cannot be read.
  const QString missing = dir.filePath(QStringLiteral("missing.pas"));
  // A file that cannot be opened is reported through the outcome, which names the path. No
  // exception leaves Evaluate.
  const QString outcome = TScript::Evaluate(ctPascal, QString(), true, missing, write, log, false,
                                            TScriptContext::New());
  EXPECT_TRUE(outcome.contains(missing)) << outcome.toStdString();
  EXPECT_EQ(write, "");
}

TEST_F(ScriptHostTest, PascalMakesAnEnginePerRunExtendedForCallersThatAreNoElement) {
  MakeLabel();
  TImportDataSource dataSource;
  TTask task;
  std::vector<bool> made;
  // The factory gets the extended flag as its argument. Recording it on each call gives the test
  // both the number of engines made for a run and their kind.
  objects.PascalEngineFactory([&made](bool extended) {
    made.push_back(extended);
    return std::make_unique<TTestScriptEngine>();
  });
  struct Case {
    const char* what;
    TScriptContext context;
    bool extended;
  };
  // A const base for the rows: the Set functions yield a changed context and leave this one as it
  // is, so it can also serve as the row without a caller.
  const TScriptContext none = TScriptContext::New();
  // A run without a caller gets the plain engine, just as an element does. The label appears twice
  // because the static type of the pointer decides what kind of caller it is, and the cast passes
  // the same object as a template.
  const Case cases[] = {
      {"no caller", none, false},
      {"element", none.SetCaller(text1), false},
      {"label", none.SetCaller(label.get()), true},
      {"template", none.SetCaller(static_cast<TLabelTemplate*>(label.get())), true},
      {"data source", none.SetCaller(&dataSource), true},
      {"task", none.SetCaller(&task), true},
  };
  // These addresses are only compared, never dereferenced, since an engine made for one run need
  // not outlive it. Pascal engines are counted through the factory instead, because a new engine
  // may get the address of one already destroyed.
  std::vector<const TScript*> engines;
  TTestScriptEngine::Define("who", [&engines](TScript& s) { engines.push_back(&s); });
  for (const Case& c : cases) {
    // Cleared for each row so that made[0] belongs to the current run. The size check below is an
    // ASSERT because the next line indexes the vector.
    made.clear();
    EXPECT_EQ(Run("#pascal#who", c.context).outcome, "") << c.what;
    ASSERT_EQ(made.size(), 1u) << c.what;
    EXPECT_EQ(made[0], c.extended) << c.what;
  }
  // JavaScript runs on the one shared engine.
  engines.clear();
  // Neither text has a prefix; the type argument alone picks the engine. The two runs differ in
  // their caller, which for JavaScript must not lead to a second engine.
  Run("who", none, false, ctJavaScript);
  Run("who", none.SetCaller(text1), false, ctJavaScript);
  ASSERT_EQ(engines.size(), 2u);
  EXPECT_EQ(engines[0], engines[1]);
}

TEST_F(ScriptHostTest, WithoutAnEngineTheRunSaysSo) {
  TTestScriptEngine::Define("x", [](TScript& s) { s.WriteResult = "ran"; });
  // The body "x" stays defined, so the outcomes below come from the missing engine and not from an
  // unknown script. TearDown calls Uninstall again, which therefore has to bear being called
  // twice.
  TTestScriptEngine::Uninstall(objects);
  EXPECT_EQ(Run("#pascal#x").outcome, "Script engine is not available: Pascal Script.");
  EXPECT_EQ(Run("#javascript#x", TScriptContext::New(), false, ctJavaScript).outcome,
            "Script engine is not available: JavaScript.");
  // A factory that is present but returns null must be reported like a missing engine and not be
  // dereferenced.
  objects.PascalEngineFactory([](bool) { return std::unique_ptr<TScript>(); });
  EXPECT_EQ(Run("#pascal#x").outcome, "Script engine is not available: Pascal Script.");
}

TEST_F(ScriptHostTest, TimeLimitForEveryRunButTestRunsAndAHeapLimitForEveryRun) {
  MakeLabel();
  TTask task;
  TImportDataSource dataSource;
  // Zero is a valid limit and means none, so -1 marks a value that the body has not written yet.
  qint64 limit = -1;
  qint64 heap = -1;
  TTestScriptEngine::Define("limit", [&limit, &heap](TScript& s) {
    limit = s.TimeLimitMs;
    heap = s.HeapLimitBytes;
  });
  // The setting is in seconds and the engine's limit in milliseconds: 5 becomes 5000.
  objects.Settings().ScriptTimeLimitSeconds = 5;
  const TScriptContext none = TScriptContext::New();
  struct Case {
    const char* what;
    TScriptContext context;
    bool testMode;
    qint64 limitMs;
  };
  // The test mode decides the time limit and the caller does not: callers with a normal run get
  // 5000, and both test runs get 0. The heap limit is checked in the loop for all rows alike.
  const Case cases[] = {
      {"element", none.SetCaller(text1), false, 5000},
      {"element test run", none.SetCaller(text1), true, 0},
      {"task", none.SetCaller(&task), false, 5000},
      {"data source", none.SetCaller(&dataSource), false, 5000},
      {"label", none.SetCaller(label.get()), false, 5000},
      {"no caller", none, false, 5000},
      {"task test run", none.SetCaller(&task), true, 0},
  };
  for (const Case& c : cases) {
    limit = -1;
    Run("limit", c.context, c.testMode);
    EXPECT_EQ(limit, c.limitMs) << c.what;
    // The test has not touched the heap setting at this point, so 256 MiB, which is 268435456
    // bytes, is the value the settings start with.
    EXPECT_EQ(heap, qint64(256) << 20) << c.what;
  }
  // Zero in either setting reaches the engine as zero and is not replaced by a default.
  objects.Settings().ScriptTimeLimitSeconds = 0;
  objects.Settings().ScriptHeapLimitMiB = 0;
  Run("limit", none.SetCaller(&task));
  EXPECT_EQ(limit, 0);
  EXPECT_EQ(heap, 0);

  // A body that polls the limit, as an engine's interrupt check does, ends with its text.
  TTestScriptEngine::Define("loop", [](TScript& s) {
    // Overrides the limit from inside the run, so the test takes about 20 milliseconds and not
    // whole seconds. The check goes by the current value of the member.
    s.TimeLimitMs = 20;
    // The loop has a bound of its own: if the limit were never reported, 5000 sleeps of at least
    // one millisecond would end it and the outcome would then be empty.
    for (int i = 0; i < 5000 && !s.TimeLimitExceeded(); ++i) QThread::msleep(1);
    if (s.TimeLimitExceeded()) throw TException(s.TimeLimitText());
  });
  EXPECT_EQ(Run("loop").outcome,
            "The script was stopped: it ran longer than 20 milliseconds (the script time limit).");
  TTestScriptEngine script;
  // The text picks its unit by the value: 60000 milliseconds are shown as "60 seconds", while the
  // limit of 20 above was shown as "20 milliseconds". No run is needed to build it.
  script.TimeLimitMs = 60000;
  EXPECT_EQ(script.TimeLimitText(),
            "The script was stopped: it ran longer than 60 seconds (the script time limit).");
  script.TimeLimitMs = 0;
  EXPECT_FALSE(script.TimeLimitExceeded());
  // The limit is held in bytes and shown in MiB: 64 shifted left by 20 is 67108864 bytes, printed
  // as "64 MiB".
  script.HeapLimitBytes = qint64(64) << 20;
  EXPECT_EQ(script.HeapLimitText(),
            "The script was stopped: it used more than 64 MiB of memory (the script heap limit).");
}

TEST_F(ScriptHostTest, CancelIsAskedForOnlyInTestRuns) {
  bool asked = false;
  TTestScriptEngine::Define("ask", [&asked](TScript& s) { asked = s.CancelRequested(); });
  // The request stays pending across the next two runs, so the only difference between them is the
  // test mode. After it is cleared, a test run sees no request either.
  RequestProgressCancel();
  Run("ask", TScriptContext::New(), true);
  EXPECT_TRUE(asked);
  Run("ask", TScriptContext::New(), false);
  EXPECT_FALSE(asked);
  ClearProgressCancel();
  Run("ask", TScriptContext::New(), true);
  EXPECT_FALSE(asked);
}

// ---- Records and property paths -------------------------------------------------------------

TEST_F(ScriptHostTest, RecordChosenByIndex) {
  TDataRecords printData;
  printData.Add(std::make_unique<TDataRec>());
  printData.Add(std::make_unique<TDataRec>());
  TDataRecords empty;
  TDataRec own;
  TDataRec* first = printData.Items[0].get();
  TDataRec* second = printData.Items[1].get();
  const TScriptContext none = TScriptContext::New();
  struct Case {
    const char* what;
    TScriptContext context;
    int index;
    TDataRec* expected;
    const char* error;
  };
  // Index -1 stands for the current record: the context's own one if there is one, else record 0
  // of the print data. An index from 0 up skips the own record, so without print data it gives
  // null. With empty print data, -1 has already become 0 when the range is checked, and so the
  // message names index 0.
  const Case cases[] = {
      {"own record first", none.SetDataRecord(&own).SetPrintData(&printData), -1, &own, ""},
      {"else record 0", none.SetPrintData(&printData), -1, first, ""},
      {"by index", none.SetDataRecord(&own).SetPrintData(&printData), 1, second, ""},
      {"no print data", none.SetDataRecord(&own), 0, nullptr, ""},
      {"nothing at all", none, -1, nullptr, ""},
      {"past the end", none.SetPrintData(&printData), 2, nullptr,
       "record index (2) >= record count (2)."},
      {"empty print data", none.SetPrintData(&empty), -1, nullptr,
       "record index (0) >= record count (0)."},
  };
  for (const Case& c : cases) {
    TTestScriptEngine script;
    script.ScriptContext = c.context;
    // An empty error text marks a row that must return a record or null. The other rows must
    // throw, and ADD_FAILURE reports the case where the call returns instead.
    if (*c.error) {
      try {
        script.GetDataRecordFromScriptContext(c.index);
        ADD_FAILURE() << c.what << ": no error";
      } catch (const TException& e) {
        EXPECT_EQ(e.Message(), c.error) << c.what;
      }
    } else {
      EXPECT_EQ(script.GetDataRecordFromScriptContext(c.index), c.expected) << c.what;
    }
  }
}

TEST_F(ScriptHostTest, ParsesPathsIntoKeysAndIndexes) {
  struct Case {
    const char* path;
    // The expected key and index of each segment, where -1 means that the segment has no index.
    std::vector<std::pair<const char*, int>> segments;
  };
  // The path is split at the dots before brackets are looked at. An index that is no number is
  // dropped, so "a[x]" gives the key a with -1, and text behind the closing bracket is dropped
  // too, so "b[3]tail" gives b with 3. Brackets that form no pair stay in the key. Two dots in a
  // row yield an empty key, but an empty path yields no segment at all.
  const Case cases[] = {
      {"printContext.labels[12].location",
       {{"printContext", -1}, {"labels", 12}, {"location", -1}}},
      {"a[x].b[3]tail", {{"a", -1}, {"b", 3}}},
      {"a]b[.c[", {{"a]b[", -1}, {"c[", -1}}},
      {"a..b", {{"a", -1}, {"", -1}, {"b", -1}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const std::vector<TPathSegment> segments = TScript::ParsePropertyPath(c.path);
    // An ASSERT, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(segments.size(), c.segments.size()) << c.path;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(segments[i].Key, c.segments[i].first) << c.path;
      EXPECT_EQ(segments[i].Index, c.segments[i].second) << c.path;
    }
  }
}

TEST_F(ScriptHostTest, ElementPathsReadAndWriteElements) {
  MakeLabel();
  TTestScriptEngine script;
  // Property paths need only the context and no run, so it is set directly on an engine. The
  // caller, text1, is what __self__ and a path without the element prefix refer to.
  script.ScriptContext = TScriptContext::New().SetCaller(text1);
  struct Case {
    const char* path;
    QVariant expected;
  };
  // Keywords, element names and property names match in any case, and segments after the property
  // are ignored. A path that ends at the element, or names an unknown element, property or root,
  // gives an invalid QVariant and throws nothing.
  const Case cases[] = {
      {"text", QStringLiteral("hello")},
      {"element.__self__.text", QStringLiteral("hello")},
      {"ELEMENT.text2.TEXT.ignored", QStringLiteral("other")},
      {"element.Text2.visible", true},
      {"element.Text2.backgroundVisible", true},
      {"element.Text2.backgroundColor", QStringLiteral("#ff0000")},
      {"element.Text2.loadDynamicImage", false},
      {"element.__self__", QVariant()},
      {"element.Missing.text", QVariant()},
      {"element.Text2.unknown", QVariant()},
      {"other.Text2.text", QVariant()},
  };
  for (const Case& c : cases) EXPECT_EQ(script.GetProperty(c.path), c.expected) << c.path;

  script.SetProperty("element.Text2.visible", false, false);
  EXPECT_FALSE(text2->Visible);
  // An unassigned or null value only reads.
  script.SetProperty("element.Text2.visible", QVariant(), false);
  // A QVariant holding nullptr is valid but null, unlike the default-constructed one above it.
  // Both must count as no value, or visible would be overwritten.
  script.SetProperty("element.Text2.visible", QVariant::fromValue(nullptr), false);
  EXPECT_FALSE(text2->Visible);
  // A text write goes through to the design element, whereas visible and backgroundColor above and
  // below change only the visual element.
  script.SetProperty("text", QStringLiteral("changed"), false);
  EXPECT_EQ(text1->Source()->Text(), "changed");
  script.SetProperty("element.Text2.backgroundColor", QStringLiteral("#00ff00"), false);
  EXPECT_EQ(text2->BackgroundColor, TColor(0x00FF00));
  // The design colour is read, not the one written.
  EXPECT_EQ(script.GetProperty("element.Text2.backgroundColor"), QStringLiteral("#ff0000"));
  // A colour text that cannot be parsed is not ignored: it sets clNone.
  script.SetProperty("element.Text2.backgroundColor", QStringLiteral("no colour"), false);
  EXPECT_EQ(text2->BackgroundColor, clNone);
  script.SetProperty("element.Text2.loadDynamicImage", true, false);
  EXPECT_TRUE(text2->Source()->BackgroundImage_LoadDynamicImage());
  // Writing to an element that does not exist is silently dropped, and no other element takes the
  // value instead.
  script.SetProperty("element.Missing.text", QStringLiteral("x"), false);
  EXPECT_EQ(text2->Source()->Text(), "other");

  // Without a caller nothing resolves.
  script.ScriptContext = TScriptContext::New();
  EXPECT_EQ(script.GetProperty("element.__self__.text"), QVariant());
  EXPECT_EQ(script.GetProperty("printContext.labels.count"), QVariant());
}

TEST_F(ScriptHostTest, PrintContextPathsOverThePagesOfAJob) {
  MakeLabel();
  TVisualLabel second;
  second.SetLocation(QStringLiteral("/labels/second.ktpl"));
  second.CreateVisualDesigns();
  second.GetDesign()->Source->SetName(QStringLiteral("Back"));
  std::vector<std::unique_ptr<TPrintPage>> pages;
  // Puts one label on each of two pages. The pages keep raw pointers to the labels, so both labels
  // are declared before the vector and outlive it.
  for (TVisualLabel* placed : {label.get(), &second}) {
    pages.push_back(std::make_unique<TPrintPage>());
    pages.back()->Labels.emplace_back(placed, 0, std::make_unique<TDataRec>(), 0, 0);
  }
  TPrintJobResult printed;
  // Three entries but only two different page numbers: pageCount is expected to be 3, so it counts
  // entries and not distinct pages.
  printed.PageNumberList = {0, 1, 1};
  // The whole part counts days from 1899-12-30 and the fraction is the time of day, so .5 is noon.
  // The end time stays unset, which the path returns as an empty string.
  printed.StartTime = 45292.5;  // 2024-01-01 12:00
  printed.ErrS = QStringLiteral("Paper jam");

  TTestScriptEngine script;
  // The context takes the address of the vector, so pages has to stay alive as long as the script
  // uses this context.
  const TScriptContext withPages =
      TScriptContext::New().SetCaller(text1).SetPrintPages(&pages).SetPrintJobResult(printed);
  struct Case {
    const char* path;
    QVariant withPages;
    QVariant withoutPages;
  };
  // printContext.labels runs over the labels of all pages in order, so labels[1] is the one on the
  // second page, and its name is the file name without folder and extension. A known property with
  // an index past the end, or with no index, gives its default: an empty string or 0. An unknown
  // property gives an invalid value. isOk comes back as the text "false", not as a bool.
  const Case cases[] = {
      {"printContext.labels.count", 2, 0},
      {"printContext.labels[1].name", QStringLiteral("second"), QString()},
      {"printContext.labels[0].location", QStringLiteral("/labels/first.ktpl"), QString()},
      {"printContext.labels[1].design.name", QStringLiteral("Back"), QString()},
      {"printContext.labels[1].design.index", 0, -1},
      {"printContext.labels[2].name", QString(), QString()},
      {"printContext.labels.location", QString(), QString()},
      {"printContext.printPages.count", 2, 0},
      {"PRINTCONTEXT.PrintPages.COUNT", 2, 0},
      {"printContext.printPages[1].labels.count", 1, 0},
      {"printContext.printPages[5].labels.count", 0, 0},
      {"printContext.printResult.pageCount", 3, QVariant()},
      {"printContext.printResult.isOk", QStringLiteral("false"), QVariant()},
      {"printContext.printResult.error", QStringLiteral("Paper jam"), QVariant()},
      {"printContext.printResult.endTime", QString(), QVariant()},
      {"printContext.labels", QVariant(), QVariant()},
      {"printContext.nothing", QVariant(), QVariant()},
  };
  for (const Case& c : cases) {
    script.ScriptContext = withPages;
    EXPECT_EQ(script.GetProperty(c.path), c.withPages) << c.path;
    // Without pages the labels and pages have their defaults; without a printed page the job
    // result has no values.
    script.ScriptContext = TScriptContext::New().SetCaller(text1);
    EXPECT_EQ(script.GetProperty(c.path), c.withoutPages) << c.path;
  }
  script.ScriptContext = withPages;
  // Only the start is compared, which leaves open what follows the milliseconds.
  EXPECT_TRUE(script.GetProperty("printContext.printResult.startTime")
                  .toString()
                  .startsWith(QStringLiteral("2024-01-01T12:00:00.000")));
  // Read-only: a write changes nothing and yields nothing.
  EXPECT_EQ(script.ResolveProperty(TScript::ParsePropertyPath("printContext.labels.count"), 5,
                                   QStringLiteral("printContext.labels.count")),
            QVariant());
}

TEST_F(ScriptHostTest, DataSourcePathsReadAndWriteTheSource) {
  TImportDataSource source;
  source.UserName = QStringLiteral("ann");
  TTestScriptEngine script;
  script.ScriptContext = TScriptContext::New().SetCaller(&source);
  EXPECT_EQ(script.GetProperty("dataSource.userName"), QStringLiteral("ann"));
  script.SetProperty("dataSource.userPassword", QStringLiteral("secret"), false);
  // The names in a path differ from the members they reach: sourceLocation is ConnStr and
  // userPassword is Password. The number 42 is stored as text, so reading it back gives the string
  // "42".
  script.SetProperty("DATASOURCE.SourceLocation", 42, false);
  EXPECT_EQ(source.Password, "secret");
  EXPECT_EQ(source.ConnStr, "42");
  EXPECT_EQ(script.GetProperty("dataSource.sourceLocation"), QStringLiteral("42"));
  EXPECT_EQ(script.GetProperty("dataSource.unknown"), QVariant());
  // Element paths mean nothing to a data source, nor a path of one segment.
  EXPECT_EQ(script.GetProperty("element.__self__.text"), QVariant());
  EXPECT_EQ(script.GetProperty("userName"), QVariant());
}

// ---- The list of records --------------------------------------------------------------------

TEST_F(ScriptHostTest, ListOfRecordsKeepsEveryFieldInEveryRecord) {
  TListOfRecords list;
  // Add returns the index of the new record. No field has been set in the list yet, so the record
  // starts without values.
  EXPECT_EQ(list.Add(), 0);
  EXPECT_EQ(list.Items()[0]->ValuesCount(), 0);
  list.Add();
  list.Add();
  list.SetFieldValue(0, "A", 1);
  // The test never creates this field itself. Finding it here shows that SetFieldValue added it to
  // the shared field catalogue under the name it was given.
  TFieldProps* a = objects.Fields().GetFieldByTemplateVarName("A");
  ASSERT_NE(a, nullptr);
  // Rows 1 and 2 were never written. They hold the field all the same, with an invalid value, so
  // "exists" and "has a value" are two different questions.
  for (int row = 1; row < 3; ++row) {
    EXPECT_TRUE(list.Items()[std::size_t(row)]->IsValueExists(a)) << row;
    EXPECT_FALSE(list.GetFieldValue(row, "A").isValid()) << row;
  }
  list.SetFieldValue(2, "B", QStringLiteral("b"));
  // The new record takes over both fields known so far, A and B, without their values.
  EXPECT_EQ(list.Add(), 3);
  const TDataRec& added = *list.Items()[3];
  EXPECT_EQ(added.ValuesCount(), 2);
  EXPECT_FALSE(added.GetValue(a).isValid());
  list.Insert(0);
  EXPECT_EQ(list.GetFieldValue(1, "A").toInt(), 1);
  EXPECT_EQ(list.Count(), 5);
  // Removes the record that was inserted in front, so the value 1 moves from row 1 back to row 0.
  list.Delete(0);
  EXPECT_EQ(list.GetFieldValue(0, "A").toInt(), 1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(ScriptHostTest, ListOfRecordsRangeErrors) {
  TListOfRecords list;
  list.Add();
  list.SetFieldValue(0, "A", 1);
  // With one record in the list, Delete and the field calls accept only index 0, while Insert also
  // accepts the count itself: Insert(2) fails here, but Insert(1) succeeds at the end of the test
  // and appends.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"List index out of bounds (-1)", [&] { list.Insert(-1); }},
      {"List index out of bounds (2)", [&] { list.Insert(2); }},
      {"List index out of bounds (1)", [&] { list.Delete(1); }},
      {"List index out of bounds (5)", [&] { list.SetFieldValue(5, "A", 2); }},
      {"List index out of bounds (-1)", [&] { list.GetFieldValue(-1, "A"); }},
  };
  for (const auto& [error, call] : cases) {
    try {
      call();
      ADD_FAILURE() << error << ": no error";
    } catch (const TException& e) {
      EXPECT_EQ(e.Message(), error);
    }
  }
  EXPECT_EQ(list.Count(), 1);
  // A name no field has gives nothing, whatever the row.
  EXPECT_FALSE(list.GetFieldValue(99, "NoFieldHasThisName").isValid());
  list.Insert(1);
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(ScriptHostTest, ListOfRecordsTellsItsDataSourceTheFieldsItAdds) {
  TImportDataSource source;
  TListOfRecords list(&source);
  list.Add();
  list.SetFieldValue(0, "Loaded", 1);
  // The second write finds the field already in the list, so the source must not be told of it
  // again: its list is expected to hold one entry, not two.
  list.SetFieldValue(0, "Loaded", 2);
  ASSERT_EQ(source.DataFieldsLoadedFromSource.size(), 1u);
  EXPECT_EQ(source.DataFieldsLoadedFromSource[0]->TemplateVarName(), "Loaded");
  // The field is found by its field name as well.
  TFieldProps* named = objects.Fields().GetOrAddField("Var", "Column", ptString, fptCatalogField);
  // The two names of the field differ here. "Column" has to lead to the existing field and not
  // create a new one, or the value could not be read through the pointer in named.
  list.SetFieldValue(0, "Column", "c");
  EXPECT_EQ(list.Items()[0]->GetValue(named).toString(), "c");
}

TEST_F(ScriptHostTest, AViewOfThePrintDataLeavesItsRecords) {
  TDataRecords printData;
  printData.Add(std::make_unique<TDataRec>());
  {
    // The view works directly on the vector of the print data, so its changes are seen there at
    // once. The inner block destroys the view before the checks, which shows that the records
    // survive it.
    TListOfRecords view(&printData.Items, nullptr);
    EXPECT_TRUE(view.DontFreeRecordListOnDestroy);
    view.SetFieldValue(0, "A", QStringLiteral("x"));
    // Adds to the shared vector. The new record gets field A, as it would in a list that owns its
    // records.
    view.Add();
  }
  ASSERT_EQ(printData.Count(), 2);
  EXPECT_EQ(printData.Items[0]->GetValue(Field("A")).toString(), "x");
  EXPECT_TRUE(printData.Items[1]->IsValueExists(Field("A")));
}

// ---- Function descriptions ------------------------------------------------------------------

// The names under which the engines bind the script API functions, and their classes.
const char* const kPascalNames[] = {"GetFieldValue",
                                    "GetFieldValueEx",
                                    "SetFieldValue",
                                    "SetFieldValueEx",
                                    "GetFieldCount",
                                    "GetFieldName",
                                    "GetFieldIndex",
                                    "GetCounter",
                                    "SetCounter",
                                    "GetLabelFieldValue",
                                    "SetLabelFieldValue",
                                    "GetRecordCount",
                                    "GetProperty",
                                    "SetProperty",
                                    "GetGlobalFieldValue",
                                    "SetGlobalFieldValue",
                                    "Write",
                                    "WriteLn",
                                    "Format",
                                    "SPrintF",
                                    "Counter",
                                    "MakeBarcode",
                                    "Printers",
                                    "LabelTemplates",
                                    "Random",
                                    "UnicodeChar",
                                    "Frac",
                                    "StringReplace",
                                    "Log",
                                    "SetError",
                                    "SetWordWrappingCharacters",
                                    "IsEditorMode",
                                    "GetGS1ParsedData",
                                    "GetGS1HumanReadableInterpretation",
                                    "ParseGS1",
                                    "GetGS1ParsedDataByAI",
                                    "GetGS1ParsedDataByIndex",
                                    "NumberToX",
                                    "XToNumber",
                                    "MD5",
                                    "Sleep",
                                    "LoadTextFromFile",
                                    "SaveTextToFile",
                                    "JSONParse",
                                    "ShowMessage",
                                    "ShowInput",
                                    "ShowSelect",
                                    "ProgressShow",
                                    "ProgressIsShowing",
                                    "ProgressClose",
                                    "ProgressSetCaption",
                                    "ProgressGetCaption",
                                    "ProgressSetMaxAndMinPosition",
                                    "ProgressSetPosition",
                                    "IsVarEmptyOrNull",
                                    "SetExitCode",
                                    "IsTestRun",
                                    "HTTPRequest",
                                    "GetPrintData",
                                    "CopyRowFromOneListToAnother",
                                    "LoadFromImportSettings",
                                    "PrintLabels",
                                    "GetPrinterNames",
                                    "PerformTask",
                                    "TListOfRecords"};
// Kept apart from the Pascal names because the sets differ by more than their spelling:
// insertRecord and checkForInterrupt are only here, GetFieldValueEx only there. The test below
// checks just the names listed, so a newly bound function has to be added by hand to be covered.
const char* const kJavaScriptNames[] = {"getFieldValue",
                                        "setFieldValue",
                                        "getCounter",
                                        "setCounter",
                                        "getLabelFieldValue",
                                        "setLabelFieldValue",
                                        "getRecordCount",
                                        "insertRecord",
                                        "deleteRecord",
                                        "clearRecords",
                                        "swapRecords",
                                        "duplicateRecord",
                                        "importRecords",
                                        "getProperty",
                                        "setProperty",
                                        "getGlobalFieldValue",
                                        "setGlobalFieldValue",
                                        "write",
                                        "writeLn",
                                        "checkForInterrupt",
                                        "log",
                                        "format",
                                        "sprintf",
                                        "counter",
                                        "makeBarcode",
                                        "printers",
                                        "labelTemplates",
                                        "setError",
                                        "setWordWrappingCharacters",
                                        "isEditorMode",
                                        "getGS1ParsedData",
                                        "getGS1HumanReadableInterpretation",
                                        "numberToX",
                                        "xToNumber",
                                        "md5",
                                        "isVarEmptyOrNull",
                                        "setExitCode",
                                        "isTestRun",
                                        "showMessage",
                                        "showInput",
                                        "showSelect",
                                        "progressShow",
                                        "progressIsShowing",
                                        "progressClose",
                                        "progressSetCaption",
                                        "progressGetCaption",
                                        "progressSetMaxAndMinPosition",
                                        "progressSetPosition",
                                        "httpRequest",
                                        "setPrintData",
                                        "getPrintData",
                                        "copyRowFromOneListToAnother",
                                        "loadFromImportSettings",
                                        "printLabels",
                                        "getPrinterNames",
                                        "performTask",
                                        "loadTextFromFile",
                                        "saveTextToFile",
                                        "getFieldCount",
                                        "getFieldIndex",
                                        "getFieldName",
                                        "showEntryForm",
                                        "ListOfRecords"};

// Makes bare entries in the order of the names, with Index equal to the position: {"A", "B"} gives
// A with 0 and B with 1. The texts are left for FillDescriptions, which looks entries up by Name.
std::vector<std::unique_ptr<TScriptTemplate>> Catalogue(const std::vector<QString>& names) {
  std::vector<std::unique_ptr<TScriptTemplate>> list;
  for (const QString& name : names) {
    auto entry = std::make_unique<TScriptTemplate>();
    entry->Name = name;
    entry->Index = int(list.size());
    list.push_back(std::move(entry));
  }
  return list;
}

TEST_F(ScriptHostTest, EveryScriptFunctionHasADescription) {
  // The resources as the programs find them, localized first.
  TFolderLocations& folders = objects.Settings().Locations.Folders;
  // KP_TEST_DATA_DIR must be a string literal, since it is joined with the next one at compile
  // time. cleanPath then resolves the three steps up to the resources folder.
  const QString resources = QDir::cleanPath(QStringLiteral(KP_TEST_DATA_DIR "/../../../resources"));
  folders.LocalizedResources = resources + QStringLiteral("/res/de/");
  folders.EnglishResources = resources + QStringLiteral("/res/en/");
  const std::pair<const char*, std::vector<QString>> files[] = {
      {"functions-pascal.json", {std::begin(kPascalNames), std::end(kPascalNames)}},
      {"functions-javascript.json", {std::begin(kJavaScriptNames), std::end(kJavaScriptNames)}},
  };
  for (const auto& [file, names] : files) {
    auto list = Catalogue(names);
    // A bare file name is looked up in the resource folders set above. The next test passes a full
    // path, which is used as it is.
    FillDescriptions(list, QString::fromLatin1(file));
    for (const auto& entry : list)
      EXPECT_FALSE(entry->Description.isEmpty()) << file << ": " << entry->Name.toStdString();
  }
  auto pascal = Catalogue({QStringLiteral("GetFieldValueEx"), QStringLiteral("HTTPRequest")});
  FillDescriptions(pascal, QStringLiteral("functions-pascal.json"));
  // Each parameter starts with "  - ", so this counts the two parameters of the function. Both
  // counts depend on the wording of the resource files and have to be adapted when those texts
  // change.
  EXPECT_EQ(pascal[0]->ParameterDescription.count(QStringLiteral("  - ")), 2);
  // This counts line breaks and not parameters: the entries are joined by breaks, so a list of n
  // one-line entries contains n - 1 of them.
  EXPECT_EQ(pascal[1]->ParameterDescription.count(QStringLiteral("\r\n")), 16);
  EXPECT_TRUE(pascal[1]->Description.contains(QStringLiteral(".\r\nAn answer")));
}

TEST_F(ScriptHostTest, DescriptionFileMembers) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("descriptions.json"));
  // ASSERT_TRUE returns from the function it stands in, so it needs a lambda that returns nothing,
  // and on failure it leaves only the lambda and not the test. Truncate keeps the end of a longer
  // earlier text from staying behind a shorter one, and the file is closed when the lambda
  // returns.
  const auto write = [&path](const QByteArray& json) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
  };
  // In a raw string "\n" stays two characters. The JSON parser turns it into a line feed, which
  // FillDescriptions then widens to "\r\n".
  write(R"({"Full": {"description": "one\ntwo", "example": "x := 1;",
                     "parameters": [{"description": "first"}, {}]},
            "NoParameters": {"description": "d"},
            "EmptyParameters": {"description": "d", "parameters": []},
            "Deprecated": {"description": "not read"}})");
  auto list = Catalogue({"Full", "NoParameters", "EmptyParameters", "Deprecated", "Missing"});
  // The old texts make three results distinguishable: replaced, emptied and left alone.
  for (const auto& entry : list) {
    entry->ParameterDescription = QStringLiteral("old");
    entry->UseExample = QStringLiteral("old");
  }
  list[3]->TemplateScope = stsDeprecated;
  FillDescriptions(list, path);
  EXPECT_EQ(list[0]->Description, "one\r\ntwo");
  EXPECT_EQ(list[0]->UseExample, "x := 1;");
  // A parameter without a description keeps its line with nothing behind the dash, so the number
  // of lines still matches the number of parameters.
  EXPECT_EQ(list[0]->ParameterDescription, "  - first\r\n  - ");
  // An absent "parameters" member leaves the old text, while an empty array, checked for list[2]
  // below, clears it. An absent "example" clears the old example.
  EXPECT_EQ(list[1]->ParameterDescription, "old");
  EXPECT_EQ(list[1]->UseExample, "");
  EXPECT_EQ(list[2]->ParameterDescription, "");
  EXPECT_EQ(list[3]->Description, "");
  EXPECT_EQ(list[4]->ParameterDescription, "old");

  // A member without its description stops the filling; the entries after it keep their texts.
  write(R"({"A": {"description": "a"}, "B": {"example": "b"}, "C": {"description": "c"}})");
  // A function that is absent from the file, like "Missing" above, is passed over, but one that is
  // present without a description is an error. The entries are handled in list order, so A is
  // already filled when B throws.
  list = Catalogue({"A", "B", "C"});
  try {
    FillDescriptions(list, path);
    ADD_FAILURE() << "no error";
  } catch (const TException& e) {
    EXPECT_EQ(e.Message(), "Error: function description not found. Function name is \"B\".");
  }
  EXPECT_EQ(list[0]->Description, "a");
  EXPECT_EQ(list[2]->Description, "");

  // Neither a text that is no JSON object nor a missing file fills anything.
  for (const QByteArray& text : {QByteArray("{not json"), QByteArray("[1, 2]")}) {
    write(text);
    list = Catalogue({"A"});
    FillDescriptions(list, path);
    EXPECT_EQ(list[0]->Description, "") << text.constData();
  }
  list = Catalogue({"A"});
  FillDescriptions(list, dir.filePath(QStringLiteral("missing.json")));
  EXPECT_EQ(list[0]->Description, "");
}

// ---- The host seam ------------------------------------------------------------------------

TEST_F(ScriptHostTest, ElementContentShowsWhatTheScriptWrote) {
  // Content evaluation reaches scripts through the host registered here. SetUp does not register
  // one, so a test that renders script content has to do it.
  objects.ContentScriptHost(std::make_unique<TScriptHost>());
  MakeLabel();
  text1->Source()->SetText(QStringLiteral("#pascal#name"));
  TFieldProps* field = Field("Name");
  TDataRec record;
  record.SetValue(field, QStringLiteral("Ann"));
  // The checks inspect what the body saw, so the caller is copied out during the run. ran tells a
  // body that never ran from one that got an empty caller.
  bool ran = false;
  TScriptCaller caller;
  TTestScriptEngine::Define("name", [&](TScript& s) {
    ran = true;
    caller = s.ScriptContext.Caller;
    const TDataRec* shown = s.ScriptContext.DataRecord;
    s.WriteResult = QStringLiteral("Hello ") + (shown ? shown->GetValue(field).toString() : "?");
  });
  // The record has to be set before PrepareForRender, which evaluates the content. The body then
  // finds it as the context's DataRecord.
  label->SetDynamicData(&record);
  label->PrepareForRender(false, TDpi(96, 96));
  EXPECT_EQ(text1->OutputText, "Hello Ann");
  ASSERT_TRUE(ran);
  // The script's caller is the visual element and not the template element behind it, so scripts
  // in content can use __self__ paths.
  EXPECT_EQ(caller.Element, text1);

  // A failing script shows its error on the element.
  TTestScriptEngine::Define("name", [](TScript&) { throw TException("Syntax error"); });
  label->SetDynamicData(&record);
  label->PrepareForRender(false, TDpi(96, 96));
  EXPECT_EQ(text1->ErrorsInfo, "Syntax error");
}

// SetError of an element's script marks the element in red with the error text, and the
// script's value is still its output.
TEST_F(ScriptHostTest, SetErrorOfAContentScriptDrawsTheErrorMark) {
  objects.ContentScriptHost(std::make_unique<TScriptHost>());
  MakeLabel();
  test::SetOneLabelPerPage(label->GetDesign()->Source->ActualPrintSettings(), 50, 25);
  text1->Source()->SetText(QStringLiteral("#pascal#price"));
  // Unlike an exception, FuncSetError does not end the body or replace its output: the element
  // ends up with both the value and the error text.
  TTestScriptEngine::Define("price", [](TScript& s) {
    s.FuncWrite(QStringLiteral("12.50"));
    s.FuncSetError(QStringLiteral("Price missing"));
  });
  TDataRec record;
  // Evaluates the content again on each call before it paints, so defining "price" anew is enough
  // to change the next count. The order is fixed: the label prepares its content, then the visual
  // elements prepare themselves, and only then is the element rendered.
  const auto redPixels = [&] {
    label->SetDynamicData(&record);
    label->PrepareForRender(false, TDpi(96, 96));
    for (TVisualLabelElement* element : *label->GetDesign()->VisualElements)
      element->PrepareForRender();
    QImage image(200, 100, QImage::Format_RGB32);
    // A new QImage has undefined pixels. Without the fill, leftover memory could be counted as
    // red.
    image.fill(Qt::white);
    QPainter painter(&image);
    text1->Render(painter, label->StartPoint, label->ElementsOffset, TLabelRotateData());
    // The painter has to finish before the image is read, so that all drawing has reached the
    // pixels.
    painter.end();
    // Counts exact matches of the mark's colour. Blended pixels at smooth edges do not match,
    // which is why the test asks for more than 100 and not for a fixed number.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == qRgb(0xC5, 0x2A, 0x1B)) ++count;
    return count;
  };
  EXPECT_GT(redPixels(), 100);
  EXPECT_EQ(text1->OutputText, "12.50");
  EXPECT_EQ(text1->ErrorsInfo, "Price missing");

  // Without SetError the same element draws no mark.
  TTestScriptEngine::Define("price", [](TScript& s) { s.FuncWrite(QStringLiteral("12.50")); });
  // The element and its output are the same as before, so a count of 0 shows that the red pixels
  // came from the mark and not from the text. The earlier error text must be gone as well.
  EXPECT_EQ(redPixels(), 0);
  EXPECT_TRUE(text1->ErrorsInfo.isEmpty());
}

TEST_F(ScriptHostTest, PrintDataAndPrintJobScriptsGetTheirContext) {
  MakeLabel();
  TScriptHost host;
  TImportDataSource source;
  TDataRecords records;
  TScriptContext seen;
  // Copies the whole context, so it can be checked after the run. The pointers in it still refer
  // to this test's objects.
  TTestScriptEngine::Define("seen", [&seen](TScript& s) {
    seen = s.ScriptContext;
    s.WriteResult = "done";
  });

  TPrintDataScriptRun dataRun;
  dataRun.Type = ctPascal;
  dataRun.Script = QStringLiteral("#pascal#seen");
  dataRun.Caller = &source;
  dataRun.PrintData = &records;
  const TScriptRunResult dataResult = host.EvaluateForPrintData(dataRun);
  EXPECT_EQ(dataResult.ErrorText, "");
  EXPECT_EQ(dataResult.WriteResult, "done");
  EXPECT_EQ(seen.Caller.DataSource, &source);
  EXPECT_EQ(seen.PrintData, &records);

  // Preparing the print: the label template, without pages.
  TPrintJobScriptRun jobRun;
  // With an unknown type the host has to go by the prefix of the script, here #javascript#.
  // Otherwise the body would not run and seen would keep the caller of the previous run.
  jobRun.Type = ctUnknown;
  jobRun.Script = QStringLiteral("#javascript#seen");
  jobRun.Caller = label.get();
  jobRun.PrintData = &records;
  EXPECT_EQ(host.EvaluateForPrintJob(jobRun).ErrorText, "");
  EXPECT_EQ(seen.Caller.Label, label.get());
  EXPECT_EQ(seen.Caller.VisualLabel, nullptr);
  EXPECT_EQ(seen.PrintPages, nullptr);

  // After printing: the label, the pages and the job's result.
  std::vector<std::unique_ptr<TPrintPage>> pages;
  TPrintJobResult printed;
  printed.ErrS = QStringLiteral("jam");
  // Only these two members change, and the caller is the same pointer as before. Setting them is
  // enough for the label to arrive as VisualLabel, and a vector without pages will do because the
  // pointer is not null.
  jobRun.PrintPages = &pages;
  jobRun.PrintJobResult = &printed;
  EXPECT_EQ(host.EvaluateForPrintJob(jobRun).ErrorText, "");
  EXPECT_EQ(seen.Caller.VisualLabel, label.get());
  EXPECT_EQ(seen.PrintPages, &pages);
  EXPECT_EQ(seen.PrintJobResult.ErrS, "jam");
}

TEST_F(ScriptHostTest, FormulasReachPropertyPathsThroughTheHost) {
  MakeLabel();
  TScriptHost host;
  QVariant value;
  QString error;
  // The result tells whether the path gave a value, which a script's own GetProperty leaves to the
  // validity of the returned QVariant.
  EXPECT_TRUE(host.GetProperty(text1, QStringLiteral("element.Text2.text"), value, error));
  EXPECT_EQ(value, QStringLiteral("other"));
  EXPECT_TRUE(host.SetProperty(text1, QStringLiteral("element.Text2.visible"), false, error));
  EXPECT_FALSE(text2->Visible);
  // value still holds "other" from the first call, so the next check shows that a failed read
  // resets it and does not leave the old value.
  EXPECT_FALSE(host.GetProperty(text1, QStringLiteral("element.Missing.text"), value, error));
  EXPECT_FALSE(value.isValid());
  EXPECT_FALSE(error.isEmpty());
  // Emptied so that the last check sees the error of the next call and not the one from the
  // missing element.
  error.clear();
  // A null element is answered with false and an error text. The path itself is one that worked
  // for text1, so the missing caller is the only cause.
  EXPECT_FALSE(host.GetProperty(nullptr, QStringLiteral("element.Text2.text"), value, error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace host_test
}  // namespace kp

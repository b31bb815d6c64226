// The print server's build of the script API, in this process with its switch set: no dialog
// or progress functions in either language, Sleep that only waits, PerformTask that does nothing.
#include "foundation/PrintServerUserInteraction.h"
#include "jsengine/JavaScript.h"
#include "pascalengine/PascalScript.h"
#include "scripthost/Script.h"
#include "support/TestCoreObjects.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

// GoogleTest finds this overload through the namespace of QString, the global one, so it must stay
// outside kp. With it a failed comparison shows the text itself in quotes.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace kp {
namespace {

// Two sets of core objects take part: one that lives for the whole suite and holds the JavaScript
// engine's surroundings, and one that is made anew for each test, whose user interaction a test
// may replace.
class PrintServerScriptTest : public ::testing::Test {
 protected:
  // The JavaScript engine makes its global object with the user interaction installed then.
  static void SetUpTestSuite() {
    suiteObjects = std::make_unique<test::TTestCoreObjects>();
    suiteObjects->UserInteraction(std::make_unique<TPrintServerUserInteraction>());
    TJavaScript::CreateProgramEngine();
    suiteObjects->PascalEngineFactory(TPascalScript::Factory());
  }
  static void TearDownTestSuite() {
    // The reverse of the set-up order: the engine goes while the core objects it was created with
    // still exist.
    TJavaScript::FreeProgramEngine();
    suiteObjects.reset();
  }
  void SetUp() override { objects.Fields(); }

  // Returns the outcome of the script: empty for success, otherwise the error text. What the
  // script wrote comes back through the pointer only if one is given, and its log is dropped.
  static QString Run(TContentType type, const QString& script, QString* write = nullptr) {
    QString written;
    QString log;
    const QString outcome = TScript::Evaluate(type, script, false, QString(), written, log, false,
                                              TScriptContext::New());
    if (write) *write = written;
    return outcome;
  }

  test::TTestCoreObjects objects;
  // The print server's user interaction (nobody may be asked) for the whole suite.
  static inline std::unique_ptr<test::TTestCoreObjects> suiteObjects;
};

TEST_F(PrintServerScriptTest, JavaScriptHasNoDialogOrProgressFunctions) {
  QString write;
  // The script joins the names that are still present, so nothing before the first bar means that
  // none of the eleven exists. The two typeof parts show that the object itself is there with its
  // other functions.
  EXPECT_EQ(Run(ctJavaScript,
                QStringLiteral("const left = ['showMessage', 'showInput', 'showSelect', "
                               "'showEntryForm', 'progressShow', 'progressIsShowing', "
                               "'progressClose', 'progressSetCaption', 'progressGetCaption', "
                               "'progressSetMaxAndMinPosition', 'progressSetPosition'];\n"
                               "kestrelpad.write(left.filter(n => n in kestrelpad).join() + '|' "
                               "+ typeof kestrelpad.log + '|' + typeof kestrelpad.httpRequest);"),
                &write),
            "");
  EXPECT_EQ(write, "|function|function");
  EXPECT_EQ(
      Run(ctJavaScript, QStringLiteral("kestrelpad.log('before');\n"
                                       "kestrelpad.showMessage('Title', 'Text', 0, 0, 0, 0);")),
      "Error: kestrelpad.showMessage is not a function (:2)");
}

TEST_F(PrintServerScriptTest, PascalDoesNotCompileADialogOrProgressCall) {
  const char* const calls[] = {"ShowMessage('T', 'C', 0, 0, 0, 0)",
                               "ShowInput(s, 'T', 'C', False, False, False, nil)",
                               "ShowSelect(i, 'T', 'C', nil, nil)",
                               "ProgressShow('T', 'C', False)",
                               "b := ProgressIsShowing",
                               "ProgressClose",
                               "ProgressSetCaption('C')",
                               "s := ProgressGetCaption",
                               "ProgressSetMaxAndMinPosition(10, 0)",
                               "ProgressSetPosition(1)"};
  // Each call is compiled twice, once with each user interaction, so an unknown identifier is the
  // result of the interaction and not of a misspelt call.
  for (const char* call : calls) {
    const QString script =
        QStringLiteral("var s: string; i: integer; b: boolean;\nbegin\n  %1;\nend.")
            .arg(QLatin1String(call));
    // Cuts the call down to its identifier: the part before the bracket, then the last word. "b :=
    // ProgressIsShowing" has no bracket and gives "ProgressIsShowing"; "ShowInput(s, 'T', ..."
    // gives "ShowInput".
    const QString name = QString::fromLatin1(call).section(u'(', 0, 0).section(u' ', -1);
    // Set again in every pass, because the end of the pass before left the headless interaction
    // installed.
    objects.UserInteraction(std::make_unique<TPrintServerUserInteraction>());
    const QString outcome = Run(ctPascal, script);
    EXPECT_TRUE(outcome.contains(QStringLiteral("Unknown identifier '%1'").arg(name)))
        << call << ": " << outcome.toStdString();
    // The designer's set has them.
    objects.UserInteraction(std::make_unique<THeadlessUserInteraction>());
    // Only the compile matters here: the call may still fail for another reason, as long as its
    // name is known.
    EXPECT_FALSE(Run(ctPascal, script).contains(QStringLiteral("Unknown identifier"))) << call;
  }
}

TEST_F(PrintServerScriptTest, SleepWaitsAndPerformTaskDoesNothing) {
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(Run(ctPascal, QStringLiteral("begin Sleep(250); end.")), "");
  EXPECT_GE(timer.elapsed(), 250);
  timer.restart();
  EXPECT_EQ(Run(ctPascal, QStringLiteral("begin Sleep(0); Sleep(-5); end.")), "");
  // Zero and a negative time both return at once. The limit leaves room for compiling and running
  // the script.
  EXPECT_LT(timer.elapsed(), 200);

  const QString task = QStringLiteral("begin PerformTask('/no/such/folder/task.json'); end.");
  EXPECT_EQ(Run(ctPascal, task), "");
  // The same script must now fail, which shows that the empty outcome above was not simply a task
  // error that nobody reports.
  objects.UserInteraction(std::make_unique<THeadlessUserInteraction>());
  EXPECT_NE(Run(ctPascal, task), "") << "the designer runs the task and misses it";
}

}  // namespace
}  // namespace kp

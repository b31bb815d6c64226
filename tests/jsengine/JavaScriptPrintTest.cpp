// A label whose element text is a JavaScript script, printed to PDF: the page shows what the
// script wrote for each record.
#include "jsengine/JavaScript.h"
#include "print/OutputTestSupport.h"
#include "scripthost/ScriptHost.h"

#include <gtest/gtest.h>

namespace kp {

namespace {

class JavaScriptPrintTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    objects.PrintLayer();
    objects.ContentScriptHost(std::make_unique<TScriptHost>());
  }
  void TearDown() override { TJavaScript::FreeProgramEngine(); }
  // Prints the label of the name with two records and checks its pages.
  void PrintScriptedLabel(const QString& name);
};

// The same pages whether the engine started with the program or on the label's first script.
TEST_F(JavaScriptPrintTest, AScriptedTextPrintsTheScriptsValue) {
  for (const TJavaScript::TStart start :
       {TJavaScript::TStart::Now, TJavaScript::TStart::OnFirstRun}) {
    const bool now = start == TJavaScript::TStart::Now;
    SCOPED_TRACE(now ? "now" : "on first run");
    TJavaScript::CreateProgramEngine(start);
    PrintScriptedLabel(now ? QStringLiteral("scripted") : QStringLiteral("scripted-later"));
  }
}

void JavaScriptPrintTest::PrintScriptedLabel(const QString& name) {
  auto label = MakeSheetLabel(name, TSheet{.labelWidth = 100, .labelHeight = 50});
  AddText(*label,
          QStringLiteral("#javascript#const name = kestrelpad.getFieldValue('Name');\r\n"
                         "kestrelpad.write('JS ' + name.toUpperCase() + ' ' + (6 * 7));"),
          5, 5, 90, 20, 16);
  const QString location = SaveLabel(*label, name);
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("kestrel"), QStringLiteral("merlin")});
  auto job = MakeOutputJob(records, kBuiltInPrinterPDF, name);
  QStringList saved;
  ASSERT_EQ(job->PrintPagesTo(printPDF, AllPages(*job), saved), QString());
  ASSERT_EQ(saved, QStringList{out + name + QStringLiteral(".pdf")});
  const QString text = Run(QStringLiteral("pdftotext"), {saved[0], QStringLiteral("-")});
  const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 2) << text.toStdString();
  EXPECT_TRUE(pages[0].contains(QStringLiteral("JS KESTREL 42"))) << text.toStdString();
  EXPECT_TRUE(pages[1].contains(QStringLiteral("JS MERLIN 42"))) << text.toStdString();
}

}  // namespace

}  // namespace kp

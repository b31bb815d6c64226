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
    TJavaScript::CreateProgramEngine();
  }
  void TearDown() override { TJavaScript::FreeProgramEngine(); }
};

TEST_F(JavaScriptPrintTest, AScriptedTextPrintsTheScriptsValue) {
  auto label =
      MakeSheetLabel(QStringLiteral("Scripted"), TSheet{.labelWidth = 100, .labelHeight = 50});
  AddText(*label,
          QStringLiteral("#javascript#const name = kestrelpad.getFieldValue('Name');\r\n"
                         "kestrelpad.write('JS ' + name.toUpperCase() + ' ' + (6 * 7));"),
          5, 5, 90, 20, 16);
  const QString location = SaveLabel(*label, QStringLiteral("Scripted"));
  TDataRecords records;
  NameRecords(records, location, {QStringLiteral("kestrel"), QStringLiteral("merlin")});
  auto job = MakeOutputJob(records, kBuiltInPrinterPDF, QStringLiteral("scripted"));
  QStringList saved;
  ASSERT_EQ(job->PrintPagesTo(printPDF, AllPages(*job), saved), QString());
  ASSERT_EQ(saved, QStringList{out + QStringLiteral("scripted.pdf")});
  const QString text = Run(QStringLiteral("pdftotext"), {saved[0], QStringLiteral("-")});
  const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 2) << text.toStdString();
  EXPECT_TRUE(pages[0].contains(QStringLiteral("JS KESTREL 42"))) << text.toStdString();
  EXPECT_TRUE(pages[1].contains(QStringLiteral("JS MERLIN 42"))) << text.toStdString();
}

}  // namespace

}  // namespace kp

// The script API's entry form and the installed data entry windows: the form shows the script's
// HTML in a window of its caption and size and answers with an empty text; the start-up's form
// mode refuses to open a window nobody can see.
#include "DataEntryTestFixture.h"

#include "support/Screenshot.h"

#include "gui/dataentry/DataEntryWindows.h"
#include "gui/dataentry/frmScriptEntryForm.h"

#include "app/AppContext.h"
#include "model/requests/APIParams.h"
#include "print/job/PrintResult.h"
#include "scripthost/ScriptHostContext.h"

#include <QTextBrowser>

namespace kp {
namespace {

using ScriptEntryFormTest = test::DataEntryTest;

TEST_F(ScriptEntryFormTest, ShowsTheHtmlAndAnswersWithAnEmptyText) {
  bool seen = false;
  test::WhenModal<TfrmScriptEntryForm>([&seen](TfrmScriptEntryForm& window) {
    seen = true;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Delivery"));
    EXPECT_EQ(window.size(), QSize(420, 260));
    EXPECT_TRUE(window.Browser()->toPlainText().contains(QStringLiteral("Enter the address")));
    EXPECT_FALSE(window.Browser()->openLinks());
    test::SaveScreenshot(window, QStringLiteral("script-entry-form"));
  });
  EXPECT_EQ(TfrmScriptEntryForm::Execute(QStringLiteral("Delivery"),
                                         QStringLiteral("<h3>Enter the address</h3><p>of the "
                                                        "<a href='https://127.0.0.1/'>parcel</a>"
                                                        "</p>"),
                                         420, 260),
            QString());
  EXPECT_TRUE(seen);
}

TEST_F(ScriptEntryFormTest, TheInstalledWindowsAnswerTheLowerLayers) {
  const TAppContext app = AppContext();
  const TScriptHostContext script = ScriptHostContext();
  InstallDataEntryWindows();
  ASSERT_TRUE(AppContext().RunDataEntryForm);
  EXPECT_TRUE(ScriptEntryFormHook());
  // The tests run off screen: the form mode says it needs a display instead of waiting.
  TAPIParams request;
  const TPrintResult result = AppContext().RunDataEntryForm(request);
  EXPECT_TRUE(
      result.NonPrintJobError.startsWith(QStringLiteral("The data entry form needs a "
                                                        "display")))
      << result.NonPrintJobError.toStdString();
  InstallAppContext(app);
  InstallScriptHostContext(script);
}

}  // namespace
}  // namespace kp

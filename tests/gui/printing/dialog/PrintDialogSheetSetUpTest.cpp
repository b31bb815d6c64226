// The print dialog's set-up commands against the settings they write: "Set up sheet labels" takes
// the stock layout chosen in the catalogue, "Set up roll labels" one label per page, and the page
// format keys step through the printer's formats.
#include "print/OutputTestSupport.h"

#include "gui/printing/dialog/PrintDialogModel.h"
#include "gui/printing/dialog/PrintDialogSetUp.h"
#include "gui/shell/ShellContext.h"
#include "model/settings/StockLayout.h"
#include "model/users/User.h"
#include "print/job/PrintObject.h"

#include <deque>

namespace kp {

namespace {

using F = TPrintDialogField;

// Keeps the text of each question and answers from selects while that queue holds entries: the
// front entry becomes SelectResult and the question ends in mrOk. With the queue empty the
// headless base class answers.
class TAnsweredMessages : public THeadlessUserInteraction {
 public:
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    messages << record->Txt;
    if (!selects.empty()) {
      record->SelectResult = selects.front();
      selects.pop_front();
      return mrOk;
    }
    return THeadlessUserInteraction::ExecuteQuestion(record);
  }
  QStringList messages;
  std::deque<int> selects;
};

// Holds one filled job for the single record N1 and a started model on it. Tests call the set-up
// commands directly on the model, with no dialog window, and read the result from
// model->Settings().
class PrintDialogSheetSetUpTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    auto owned = std::make_unique<TAnsweredMessages>();
    interaction = owned.get();
    objects.UserInteraction(std::move(owned));
    settings->Locations.Folders.StockLayouts = dir.path() + QStringLiteral("/Stock layouts/");
    ASSERT_TRUE(QDir().mkpath(settings->Locations.Folders.StockLayouts));
    NameRecords(records, SaveNameLabel(QStringLiteral("Sheet")), {QStringLiteral("N1")});
    job = std::make_unique<TPrintObject>(&records, nullptr);
    ASSERT_EQ(job->FillPrintTemplates(), QString());
    job->FillAllPrintSettingsPageFormats();
    ASSERT_EQ(Fill(*job, true).ErrS, QString());
    model = std::make_unique<TPrintDialogModel>();
    TPrintDialogModel::THooks hooks;
    hooks.applyScheduled = [this] { ++applies; };
    model->SetHooks(std::move(hooks));
    model->SetJob(job.get());
    model->Start();
    model->ChooseTemplate(model->TemplateIndex());
    // Starting the model and choosing the template may schedule applies of their own; the tests
    // count from here.
    applies = 0;
  }
  void TearDown() override {
    // CatalogChooses installs a lambda that holds this fixture's pointer, so the earlier context
    // must be back before the fixture goes away.
    InstallShellContext(before);
    // A test points this at a TUser on its own stack, which is gone by now.
    settings->Users.CurrentUser = nullptr;
    // The model was given the job as a plain pointer, so it goes first.
    model.reset();
    job.reset();
    OutputTest::TearDown();
  }
  // The lengths are in centimetres while the settings hold millimetres: a page width of 21 is read
  // back as 210, a label width of 6.35 as 63.5 and a gap of 0.25 as 2.5.
  QString WriteLayout(const QString& name) {
    TStockLayout layout;
    layout.UnitOfLength = uolCM;
    layout.PageSizeX = 21;
    layout.PageSizeY = 29.7;
    layout.CountX = 3;
    layout.CountY = 7;
    layout.LabelSizeX = 6.35;
    layout.LabelSizeY = 3.81;
    layout.GapX = 0.25;
    layout.LabelMarginLeft = 0.7;
    layout.LabelMarginTop = 1.5;
    const QString path = settings->Locations.Folders.StockLayouts + name + QStringLiteral(".json");
    EXPECT_EQ(layout.SaveToFile(path, satNone), QString());
    return path;
  }
  // The catalogue window answering with the file; the options it was opened with are kept.
  void CatalogChooses(const QString& path) {
    // Starting from a copy of the earlier context replaces only the catalogue call and keeps the
    // rest. The lambda takes the path by value because it runs after this method has returned.
    TShellContext shell = before;
    shell.CatalogExecute = [this, path](TFileSelectionOptions& options) {
      asked.push_back(options);
      options.SelectedPaths = {path};
      return path.isEmpty() ? 2 : 1;
    };
    InstallShellContext(shell);
  }

  TShellContext before = ShellContext();
  TDataRecords records;
  std::unique_ptr<TPrintObject> job;
  std::unique_ptr<TPrintDialogModel> model;
  TAnsweredMessages* interaction = nullptr;
  std::vector<TFileSelectionOptions> asked;
  int applies = 0;
};

// One command changes counts, sizes and gaps together, yet schedules a single apply and marks only
// the page size.
TEST_F(PrintDialogSheetSetUpTest, SheetLabelsTakeTheStockLayoutChosenInTheCatalogue) {
  const QString layout = WriteLayout(QStringLiteral("L7160"));
  CatalogChooses(layout);
  SetUpSheetLabels(*model);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].ItemKind, 3);
  EXPECT_FALSE(asked[0].MultiSelect);
  EXPECT_TRUE(asked[0].IsSelectionDialog);
  EXPECT_EQ(asked[0].InitialPath, settings->Locations.Folders.StockLayouts);
  const TPrintSettings& s = *model->Settings();
  EXPECT_EQ(s.LayoutLocation, layout);
  EXPECT_FALSE(s.UsePrintOptionsFromTemplate);
  EXPECT_EQ(s.Layout_Count.X, 3);
  EXPECT_EQ(s.Layout_Count.Y, 7);
  EXPECT_NEAR(s.PageSize.X, 210, 0.01);
  EXPECT_NEAR(s.LabelSizeX, 63.5, 0.01);
  EXPECT_NEAR(s.Layout_Gap.X, 2.5, 0.01);
  EXPECT_EQ(model->Whole(F::CountDown), 7);
  EXPECT_FALSE(model->Flag(F::UseLabelPrintSettings));
  EXPECT_EQ(model->WhatChanged(), wchPageSize);
  EXPECT_EQ(applies, 1);
  // The next time the catalogue starts on that file.
  SetUpSheetLabels(*model);
  // The second call finds the file in LayoutLocation, which the first one filled, and starts there
  // instead of in the folder.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].InitialPath, layout);
}

// Both refusals leave the settings alone but come at different points: the broken file is refused
// after the catalogue has answered, the user without the right before it opens.
TEST_F(PrintDialogSheetSetUpTest, ALayoutThatCannotBeReadOrAUserWithoutTheRightChangesNothing) {
  const QString broken = settings->Locations.Folders.StockLayouts + QStringLiteral("Broken.json");
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{ not json");
  file.close();
  const float width = model->Settings()->PageSize.X;
  CatalogChooses(broken);
  SetUpSheetLabels(*model);
  EXPECT_EQ(model->Settings()->PageSize.X, width);
  EXPECT_TRUE(model->Settings()->LayoutLocation.isEmpty());
  EXPECT_EQ(interaction->messages.size(), 1);
  EXPECT_EQ(applies, 0);

  TUser user;
  user.AllowUserToOverrideLabelPrintSettings = false;
  settings->Users.CurrentUser = &user;
  interaction->messages.clear();
  // The broken file left one entry here; cleared, an empty list shows that the catalogue was not
  // opened for this user.
  asked.clear();
  SetUpSheetLabels(*model);
  SetUpRollLabels(*model);
  EXPECT_TRUE(asked.empty());
  // One message from each of the two commands.
  EXPECT_EQ(interaction->messages,
            QStringList(2, QStringLiteral("Custom print settings are not allowed for you.")));
}

// The sheet layout comes first so that there is something to undo: 3 × 7 labels, gaps, a layout
// file and a label width of 63.5 mm. The roll command has to replace all of these, and the width
// of 100 shows that it returns to the design's size.
TEST_F(PrintDialogSheetSetUpTest, RollLabelsSetByHandAreOneLabelOfTheDesignsSizePerPage) {
  CatalogChooses(WriteLayout(QStringLiteral("L7160")));
  SetUpSheetLabels(*model);
  applies = 0;
  interaction->selects = {1};  // "Set label size manually"
  SetUpRollLabels(*model);
  const TPrintSettings& s = *model->Settings();
  EXPECT_TRUE(s.LayoutLocation.isEmpty());
  EXPECT_EQ(s.Layout_Count.X, 1);
  EXPECT_EQ(s.Layout_Count.Y, 1);
  EXPECT_FLOAT_EQ(s.PageSize.X, s.LabelSizeX);
  EXPECT_FLOAT_EQ(s.PageSize.Y, s.LabelSizeY);
  EXPECT_NEAR(s.LabelSizeX, 100, 0.01);  // the design's 100 × 50 mm
  EXPECT_EQ(s.PageMargins.Left, 0);
  EXPECT_EQ(s.Layout_Gap.X, 0);
  EXPECT_FALSE(s.OrientationIsLandscape());
  EXPECT_EQ(model->WhatChanged(), wchPageSize);
  EXPECT_EQ(applies, 1);
}

TEST_F(PrintDialogSheetSetUpTest, UpAndDownStepFromTheMatchingPageFormat) {
  // The steps below go from index 1 to index 2, so at least three formats are needed.
  ASSERT_GT(model->PageFormatCount(), 2);
  model->ChoosePageFormat(1);
  model->Apply();
  // Stepping starts from the format that matches the settings, so the choice is applied and the
  // match confirmed first.
  ASSERT_EQ(model->MatchingPageFormat(), 1);
  StepPageFormat(*model, false);
  EXPECT_EQ(model->PageFormatIndex(), 2);
  // No apply runs between the steps, and they still follow on from each other: 2 to 1, then 1 to
  // 0.
  StepPageFormat(*model, true);
  StepPageFormat(*model, true);
  EXPECT_EQ(model->PageFormatIndex(), 0);
  StepPageFormat(*model, true);  // no format before the first
  EXPECT_EQ(model->PageFormatIndex(), 0);
}

}  // namespace
}  // namespace kp

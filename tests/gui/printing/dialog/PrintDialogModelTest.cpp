// The print dialog's model without its widgets: what each edit switches off, marks for the apply
// step and schedules; the page range and its mark; the count across that does not fit; and what
// "Use label print settings" and the user's rights let an apply write.
#include "print/OutputTestSupport.h"

#include "gui/printing/dialog/PrintDialogModel.h"
#include "model/users/User.h"
#include "print/job/PrintObject.h"

namespace kp {

namespace {

using F = TPrintDialogField;

// Keeps every message the model shows.
class TKeptMessages : public THeadlessUserInteraction {
 public:
  int ExecuteQuestion(std::unique_ptr<TQRecord>& record) override {
    messages << record->Txt;
    types << record->DlgType;
    return THeadlessUserInteraction::ExecuteQuestion(record);
  }

  QStringList messages;
  QList<TDlgType> types;
};

class PrintDialogModelTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    auto owned = std::make_unique<TKeptMessages>();
    interaction = owned.get();
    objects.UserInteraction(std::move(owned));
  }
  void TearDown() override {
    settings->Users.CurrentUser = nullptr;
    job.reset();
    OutputTest::TearDown();
  }

  // The job of a 100 × 50 mm label with one page per record, filled as the print operation
  // fills it for the dialog.
  void FillJob(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) names << QStringLiteral("N%1").arg(i + 1);
    NameRecords(records, SaveNameLabel(QStringLiteral("Model")), names);
    job = std::make_unique<TPrintObject>(&records, nullptr);
    EXPECT_EQ(job->FillPrintTemplates(), QString());
    job->FillAllPrintSettingsPageFormats();
    EXPECT_EQ(Fill(*job, true).ErrS, QString());
  }
  // A model on the job as first activation leaves it, counting what it asks of its window.
  std::unique_ptr<TPrintDialogModel> Model() {
    auto model = std::make_unique<TPrintDialogModel>();
    TPrintDialogModel::THooks hooks;
    hooks.applyScheduled = [this] { ++applies; };
    model->SetHooks(std::move(hooks));
    model->SetJob(job.get());
    model->Start();
    model->ChooseTemplate(model->TemplateIndex());
    applies = 0;
    return model;
  }

  TDataRecords records;
  std::unique_ptr<TPrintObject> job;
  TKeptMessages* interaction = nullptr;
  int applies = 0;
};

TEST_F(PrintDialogModelTest, EachEditSwitchesOffMarksAndSchedulesAsItsRuleSays) {
  FillJob(2);
  struct Case {
    F field;
    double value;
    bool togglesOff;  // "Use label print settings" goes off
    TWhatChangedSet marks;
    bool schedules;
    F effect;  // another field the edit sets, and its value
    double effectValue;
  };
  const Case cases[] = {
      {F::GapAcross, 2, true, 0, true, F::GapAcross, 2},
      {F::PrintDirection, 1, true, 0, true, F::PrintDirection, 1},
      {F::CountAcross, 2, true, 0, true, F::AutoPlacement, 0},
      {F::MarginLeft, 3, true, 0, true, F::AutoPageMargins, 0},
      {F::PaperWidth, 150, true, wchPageSize, true, F::PaperWidth, 150},
      {F::RadiusAcross, 4, true, 0, true, F::RadiusDown, 4},
      {F::LabelWidth, 60, true, 0, true, F::LabelHeight, 30},  // the design's 2 : 1
      {F::Duplex, 1, false, 0, true, F::Duplex, 1},
      {F::OffsetLeft, 1, false, 0, true, F::OffsetLeft, 1},
      {F::StartRow, 7, false, 0, true, F::StartRow, 1},  // no further than the count down
      {F::DPI, 150, false, 0, true, F::DPIAuto, 0},
      {F::BleedLeft, 2, false, 0, true, F::BleedBottom, 2},
      {F::EachLabelInASeparateImage, 0, false, wchSaveAsImages_EachLabelInASeparateImage, true,
       F::EachLabelInASeparateImage, 0},
      {F::UseLabelPrintSettings, 0, true, wchUseLabelsLayoutFromTemplate, true,
       F::UseLabelPrintSettings, 0},
      {F::EqualRounding, 0, false, 0, false, F::EqualRounding, 0},
      {F::BleedSameOnAllSides, 0, false, 0, false, F::BleedSameOnAllSides, 0},
  };
  for (const Case& c : cases) {
    const auto model = Model();
    ASSERT_TRUE(model->Flag(F::UseLabelPrintSettings));
    model->Edit(c.field, c.value);
    const int row = static_cast<int>(&c - cases);
    EXPECT_EQ(model->Flag(F::UseLabelPrintSettings), !c.togglesOff) << row;
    EXPECT_EQ(model->WhatChanged(), c.marks) << row;
    EXPECT_EQ(applies, c.schedules ? 1 : 0) << row;
    EXPECT_DOUBLE_EQ(model->Value(c.effect), c.effectValue) << row;
  }
}

TEST_F(PrintDialogModelTest, ThePageRangeIsCheckedAgainstThePages) {
  FillJob(6);
  const auto model = Model();
  EXPECT_FALSE(job->IsPrintingOfPagesRange);
  EXPECT_EQ(job->FirstPage, 1);
  EXPECT_EQ(job->LastPage, 6);
  struct Case {
    int first;
    int last;
    bool valid;
  };
  for (const Case& c : {Case{5, 3, false}, Case{3, 5, true}, Case{2, 7, false}, Case{4, 4, true}}) {
    model->SetFirstPage(c.first);
    model->SetLastPage(c.last);
    const TPrintDialogStates states = model->States(ttNormal);
    EXPECT_TRUE(job->IsPrintingOfPagesRange);
    EXPECT_EQ(states.rangeValid, c.valid) << c.first << "-" << c.last;
    EXPECT_EQ(states.rangeMark.Shown(), !c.valid) << c.first << "-" << c.last;
    EXPECT_EQ(states.rangeMark.hint, QStringLiteral("Invalid page range."));
  }
  // "All pages" spans the job again.
  model->SetFirstPage(5);
  model->SetPrintPageRange(false);
  EXPECT_EQ(job->FirstPage, 1);
  EXPECT_EQ(job->LastPage, 6);
  EXPECT_TRUE(model->States(ttNormal).rangeValid);
  // Collation needs two copies, and copies per label none.
  EXPECT_FALSE(model->States(ttNormal).collateEnabled);
  model->SetCopies(2);
  EXPECT_TRUE(model->States(ttNormal).collateEnabled);
  EXPECT_TRUE(model->States(ttNormal).copiesPerLabelEnabled);
  model->SetApplyCopiesPerLabel(true);
  EXPECT_FALSE(model->States(ttNormal).collateEnabled);
  EXPECT_EQ(job->PrintPages.size(), 12u);
}

TEST_F(PrintDialogModelTest, ACountAcrossThatDoesNotFitMarksTheCountAndBothTabs) {
  FillJob(3);
  const auto model = Model();
  EXPECT_FALSE(model->States(ttNormal).countMark.Shown());
  model->Edit(F::CountAcross, 5);
  const int runs = model->LayoutRuns();
  model->Apply();
  EXPECT_EQ(model->LayoutRuns(), runs + 1);
  const TPrintDialogStates states = model->States(ttNormal);
  EXPECT_EQ(states.countMark.kind, TPrintDialogMarkKind::Error);
  EXPECT_EQ(states.countMark.hint,
            QStringLiteral("The specified number of labels across exceeds the page capacity."));
  EXPECT_EQ(states.paperTabMark, TPrintDialogMarkKind::Error);
  EXPECT_EQ(states.arrangementTabMark, TPrintDialogMarkKind::Error);
  EXPECT_EQ(states.pageTabMark, TPrintDialogMarkKind::None);
  EXPECT_FALSE(states.marginsMark.Shown());
  EXPECT_EQ(model->StartTab(), TPrintDialogStartTab::LabelArrangement);
  EXPECT_EQ(model->WhatChanged(), 0);
}

TEST_F(PrintDialogModelTest, TheLabelPrintSettingsAndTheUsersRightsDecideWhatAnApplyWrites) {
  FillJob(2);
  TPrintSettings& s = GetPrintSettingsForPrint(*job->PrintTemplates[0]);
  struct Case {
    const char* what;
    bool mayOverride;
    bool labelSettingsBack;  // "Use label print settings" on again after the edit
    float labelWidthMm;      // what the settings hold after the apply
    bool laidOut;
  };
  const Case cases[] = {
      {"a custom label size is taken", true, false, 60, true},
      {"the label's own settings come back", true, true, 100, true},
      {"a user without the right keeps the label's", false, true, 100, false},
  };
  for (const Case& c : cases) {
    TUser user;
    user.AllowUserToOverrideLabelPrintSettings = c.mayOverride;
    settings->Users.CurrentUser = &user;
    interaction->messages.clear();
    interaction->types.clear();
    const auto model = Model();
    s.UsePrintOptionsFromTemplate = false;  // custom settings kept from before
    model->Edit(F::LabelWidth, 60);
    if (c.labelSettingsBack && c.mayOverride) model->Edit(F::UseLabelPrintSettings, 1);
    const int runs = model->LayoutRuns();
    model->Apply();
    EXPECT_EQ(model->Flag(F::UseLabelPrintSettings), c.labelSettingsBack) << c.what;
    EXPECT_EQ(s.UsePrintOptionsFromTemplate, c.labelSettingsBack) << c.what;
    EXPECT_FLOAT_EQ(s.LabelSizeX, c.labelWidthMm) << c.what;
    EXPECT_EQ(model->LayoutRuns(), c.laidOut ? runs + 1 : runs) << c.what;
    EXPECT_EQ(interaction->messages,
              c.mayOverride
                  ? QStringList()
                  : QStringList{QStringLiteral("Custom print settings are not allowed for you.")})
        << c.what;
    EXPECT_EQ(interaction->types, c.mayOverride ? QList<TDlgType>() : QList<TDlgType>{dtWarn})
        << c.what;
  }
  // Without the print settings right the settings tabs and the printer take no input.
  TUser printOnly;
  printOnly.Roles = RoleBit(urPrint);
  settings->Users.CurrentUser = &printOnly;
  const auto model = Model();
  const TPrintDialogStates states = model->States(ttNormal);
  EXPECT_FALSE(states.mayChangeSettings);
  EXPECT_EQ(states.printerListEnabled, std::optional<bool>(false));
}

}  // namespace

}  // namespace kp

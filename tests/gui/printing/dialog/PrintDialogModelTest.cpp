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
    hooks.printerChangeDue = [this] { ++printerChanges; };
    model->SetHooks(std::move(hooks));
    model->SetJob(job.get());
    model->Start();
    model->ChooseTemplate(model->TemplateIndex());
    applies = 0;
    printerChanges = 0;
    return model;
  }

  TDataRecords records;
  std::unique_ptr<TPrintObject> job;
  TKeptMessages* interaction = nullptr;
  int applies = 0;
  int printerChanges = 0;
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

TEST_F(PrintDialogModelTest, PageAndLabelSidesThatCannotBePrintedAreRefusedWithTheLimits) {
  FillJob(1);
  struct Case {
    F field;
    double value;
    const char* refusal;  // none: taken
    F other;              // a field the edit may change, and what it holds afterwards
    double otherValue;
  };
  const Case cases[] = {
      {F::PaperWidth, 999999, "The page width must be between 1 and 3276.7 mm.", F::PaperWidth,
       100},
      {F::PaperHeight, 0.5, "The page height must be between 1 and 3276.7 mm.", F::PaperHeight,
       50},
      {F::LabelHeight, -5, "The label height must be between 1 and 3276.7 mm.", F::LabelWidth,
       100},
      // The other side keeps the design's 2 : 1 and must be printable too.
      {F::LabelHeight, 2000, "The label width must be between 1 and 3276.7 mm.", F::LabelWidth,
       100},
      {F::PaperWidth, 3276.7, nullptr, F::PaperWidth, 3276.7},
      {F::LabelWidth, 3000, nullptr, F::LabelHeight, 1500},
  };
  for (const Case& c : cases) {
    const int row = static_cast<int>(&c - cases);
    const auto model = Model();
    interaction->messages.clear();
    interaction->types.clear();
    model->Edit(c.field, c.value);
    EXPECT_DOUBLE_EQ(model->Value(c.other), c.otherValue) << row;
    if (c.refusal) {
      EXPECT_EQ(interaction->messages, QStringList{QString::fromLatin1(c.refusal)}) << row;
      EXPECT_EQ(interaction->types, QList<TDlgType>{dtError}) << row;
      EXPECT_EQ(applies, 0) << row;
      EXPECT_TRUE(model->Flag(F::UseLabelPrintSettings)) << row;
    } else {
      EXPECT_TRUE(interaction->messages.isEmpty()) << row;
      EXPECT_EQ(applies, 1) << row;
    }
  }
  // In inches the limits are named in inches.
  settings->UserSettings.UnitOfLengthClass.SetUnitOfLength(uolInch);
  const auto model = Model();
  interaction->messages.clear();
  model->Edit(F::PaperWidth, 200);
  EXPECT_EQ(interaction->messages,
            QStringList{QStringLiteral("The page width must be between 0.039 and 129.004 ") +
                        settings->UserSettings.UnitOfLengthClass.Name + u'.'});
}

TEST_F(PrintDialogModelTest, APrinterTextLeftAsItWasOrEmptiedIsNoPrinterChange) {
  FillJob(1);
  const auto model = Model();
  const QString shown = model->PrinterText();
  const QString pdf = TPrintSettings::GetBuiltInPrinterNameForShow(printPDF);
  struct Case {
    QString text;
    bool changeDue;
    QString shownAfter;
  };
  const Case cases[] = {
      {shown, false, shown},                                 // the arrow opened the list
      {QString(), false, shown},                             // emptied: its printer comes back
      {QStringLiteral("  "), false, shown},
      {pdf, true, pdf},                                      // another printer
  };
  for (const Case& c : cases) {
    printerChanges = 0;
    interaction->messages.clear();
    model->EditPrinter(c.text, -1, true);
    // The window's short pause ends in the printer change when one is due.
    if (printerChanges > 0) model->PrinterChanged();
    EXPECT_EQ(printerChanges > 0, c.changeDue) << c.text.toStdString();
    EXPECT_EQ(model->PrinterText(), c.shownAfter) << c.text.toStdString();
    EXPECT_TRUE(interaction->messages.isEmpty())
        << c.text.toStdString() << ": " << interaction->messages.join(u'|').toStdString();
  }
  EXPECT_EQ(model->CurrentPrintType(), printPDF);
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
  // The error holds "Print" and is said in words, also in the tabs' hints.
  EXPECT_TRUE(states.errorMarkShown);
  EXPECT_EQ(states.problems,
            QStringList{QStringLiteral(
                "The specified number of labels across exceeds the page capacity.")});
  EXPECT_EQ(states.arrangementTabHint, states.countMark.hint);
  EXPECT_EQ(states.paperTabHint, states.countMark.hint);
  // A count that fits lets it print again.
  model->Edit(F::CountAcross, 1);
  model->Apply();
  EXPECT_FALSE(model->States(ttNormal).errorMarkShown);
  EXPECT_TRUE(model->States(ttNormal).problems.isEmpty());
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

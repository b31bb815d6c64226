// The print history window over a printlog.db of the test: the filters by kind, period and
// text, the focus kept across a refresh, the notice when jobs are not recorded, the right it
// needs, and a history of 100,000 rows that opens and scrolls at once.
#include "gui/printservermanager/frmPrintLog.h"

#include "support/DataFolder.h"
#include "support/Screenshot.h"
#include "support/ScriptedInteraction.h"
#include "support/TestCoreObjects.h"

#include "foundation/Conversions.h"
#include "foundation/SafeFile.h"
#include "foundation/SqliteDatabase.h"
#include "gui/shell/ProgramForms.h"
#include "model/data/AllTablesMain.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/users/Users.h"
#include "print/job/PrintLogDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <iostream>

namespace kp {
namespace {

// One row to be written. The time is given as an age, so that rows fall into the window's periods
// whenever the test runs; an empty error makes the job an information row, any other text an error
// row.
struct Job {
  qint64 secondsAgo;
  const char* label;
  const char* error;
};

// Fixture with a new, empty print log in a temporary data folder and the administrator as current
// user. Tests write rows straight into the database, then compare what the window's model shows.
class PrintLogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    TAppSettings& s = objects.Settings();
    ASSERT_TRUE(test::UseDataFolder(s, dir.path() + u'/'));
    s.InitDefaultLocations();
    // The window opens only for a user with all rights, so the tests run as administrator unless
    // they choose another user.
    s.Users.CurrentUser = s.Users.GetAdministrator();
    objects.Fields();
    objects.Tables().FillPrintJobsFields();
    // The folder setting may hold macros, so it is expanded before the folder is created. An empty
    // string means success, here as in the database calls below.
    ASSERT_EQ(
        ForceFolder(IncludeTrailingDelimiter(ExpandFolderMacros(s.Locations.Folders.PrintHistory))),
        QString());
    ASSERT_EQ(CreatePrintLogDatabase(), QString());
    auto owned = std::make_unique<TScriptedInteraction>();
    // The plain pointer is taken before ownership moves to the core objects; it stays usable only
    // as long as they keep the interaction.
    interaction = owned.get();
    objects.UserInteraction(std::move(owned));
  }
  // Runs before the members are destroyed, so that no program form outlives the settings and the
  // interaction.
  void TearDown() override { FreeProgramForms(); }

  // The jobs written as the print operation stores them; copies repeats the list.
  static void Write(const std::vector<Job>& jobs, int copies = 1) {
    TSqliteDatabase db;
    ASSERT_EQ(db.Open(GetPrintLogDatabaseFileName()), QString());
    // One transaction around all rows: otherwise SQLite would commit every insert on its own, far
    // too slow for 100,000 of them.
    ASSERT_EQ(db.Exec(QStringLiteral("BEGIN")), QString());
    TSqliteStatement insert;
    ASSERT_EQ(insert.Prepare(
                  db, QStringLiteral("INSERT INTO PrintJobs (PrintJobs_UserName, "
                                     "PrintJobs_SysUserName, PrintJobs_CompName, "
                                     "PrintJobs_DateTime, PrintJobs_PrinterName, "
                                     "PrintJobs_LabelName, PrintJobs_JobLocation, "
                                     "PrintJobs_PrintQuantity, PrintJobs_Error) VALUES ('Ada', "
                                     "'ada', 'desk1', :d, 'Zebra', :l, :j, '2', :e)")),
              QString());
    // Read once, so all copies of a job carry the same time and the ages between jobs are exact.
    const QDateTime now = QDateTime::currentDateTime();
    for (int copy = 0; copy < copies; ++copy)
      for (const Job& job : jobs) {
        // SQLite refuses new bindings on a statement that has been stepped but not reset, so each
        // row begins with a reset.
        insert.Reset();
        insert.Bind(":d", FormatDateTimeText(false, true, true,
                                             QDateTimeToDateTime(now.addSecs(-job.secondsAgo))));
        insert.Bind(":l", QString::fromUtf8(job.label));
        // Stored with the macro unexpanded; the model is expected to show this text followed by
        // the expanded path in brackets.
        insert.Bind(":j", QStringLiteral("%PrintHistory%/") + QString::fromUtf8(job.label) +
                              QStringLiteral(".kpjb"));
        insert.Bind(":e", QString::fromUtf8(job.error));
        // A fatal failure only leaves this helper, not the test, which is why callers wrap Write
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(insert.Step(), QString());
      }
    insert.Finalize();
    ASSERT_EQ(db.Exec(QStringLiteral("COMMIT")), QString());
  }
  // Looks a control up by object name and type. A missing one is reported under its name, and the
  // result is then null.
  template <typename T>
  static T* Find(TfrmPrintLog& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // The labels in the order of the model's rows, so a comparison checks the filter and the sorting
  // together.
  static QStringList Labels(TfrmPrintLog& window) {
    QStringList labels;
    for (int row = 0; row < window.Model().rowCount(); ++row)
      labels << window.Model().RowTexts(row).value(TPrintLogModel::colLabel);
    return labels;
  }

  QTemporaryDir dir;
  test::TTestCoreObjects objects;
  TScriptedInteraction* interaction = nullptr;
};

TEST_F(PrintLogWindowTest, TheFiltersPickTheJobsByKindPeriodAndText) {
  // Four jobs are written, but the period chosen at first reaches back less than the two hours
  // (7200 seconds) of the last one, so three rows are awaited.
  ASSERT_NO_FATAL_FAILURE(Write({{30, "Box", ""},
                                 {60, "Pallet", "Printer offline"},
                                 {90, "Sale 50% off", ""},
                                 {7200, "Yesterday's", ""}}));
  TfrmPrintLog window;
  window.show();
  // No FillLog call comes before this: the window has to load its rows by itself after it is
  // shown.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.Model().rowCount() == 3; }, 5000));
  EXPECT_EQ(window.Model().RowTexts(0).value(TPrintLogModel::colJobLocation),
            "%PrintHistory%/Box.kpjb (" + ExpandFolderMacros("%PrintHistory%/Box.kpjb") + ")");
  EXPECT_TRUE(window.Model().RowTexts(0).value(TPrintLogModel::colDate).contains(u'.'));
  test::SaveScreenshot(window, QStringLiteral("PrintLog"));

  QCheckBox* information = Find<QCheckBox>(window, "chbInformation");
  QCheckBox* errors = Find<QCheckBox>(window, "chbError");
  QLineEdit* text = Find<QLineEdit>(window, "edText");
  struct Case {
    bool information, errors;
    const char* text;
    QStringList expected;
  };
  // The two ticks choose the kinds, and with neither there are no rows. The text may match
  // anywhere in a field; "50_" finds "Sale 50% off" because "_" stands for the one character after
  // 50, and "B%x" finds "Box".
  const Case cases[] = {
      {true, true, "", {"Box", "Pallet", "Sale 50% off"}},
      {true, false, "", {"Box", "Sale 50% off"}},
      {false, true, "", {"Pallet"}},
      {false, false, "", {}},
      {true, true, "offline", {"Pallet"}},  // the error text is searched too
      // "%" and "_" are wildcards of the pattern.
      {true, true, "50_", {"Sale 50% off"}},
      {true, true, "B%x", {"Box"}},
  };
  for (const Case& c : cases) {
    information->setChecked(c.information);
    errors->setChecked(c.errors);
    text->setText(QString::fromUtf8(c.text));
    // Called directly, so the rows are up to date when compared and a database error would show as
    // a non-empty result.
    EXPECT_EQ(window.FillLog(), QString());
    EXPECT_EQ(Labels(window), c.expected) << c.information << c.errors << c.text;
  }
  // The last case left a text in the filter; it is cleared and both kinds are ticked, so that the
  // period alone decides the counts below.
  text->clear();
  information->setChecked(true);
  errors->setChecked(true);
  // The last day holds the older job too; a custom period that begins after it ends holds none.
  auto* period = Find<QComboBox>(window, "cbPeriod");
  period->setCurrentIndex(2);
  window.FillLog();
  EXPECT_EQ(window.Model().rowCount(), 4);
  // The custom period is the last entry of the list, and only the begin date is moved, to
  // tomorrow.
  period->setCurrentIndex(period->count() - 1);
  Find<QDateEdit>(window, "dtBegin")->setDate(QDate::currentDate().addDays(1));
  window.FillLog();
  EXPECT_EQ(window.Model().rowCount(), 0);
}

TEST_F(PrintLogWindowTest, ARefreshKeepsTheFocusedJobAndTheNoticeSaysWhenJobsAreNotRecorded) {
  ASSERT_NO_FATAL_FAILURE(Write({{30, "Box", ""}, {60, "Pallet", ""}, {90, "Crate", ""}}));
  // Changed before the window is built, because the notice is checked as soon as the window is
  // shown.
  objects.Settings().UserSettings.LogPrintJobsToTheJournal = false;
  TfrmPrintLog window;
  window.show();
  EXPECT_TRUE(Find<QLabel>(window, "lblNotice")->isVisible());
  window.FillLog();
  auto* grid = Find<QTableView>(window, "gridLog");
  // Sorted by label, then the focus on "Crate"; a new job comes before it in table order.
  grid->sortByColumn(TPrintLogModel::colLabel, Qt::AscendingOrder);
  EXPECT_EQ(Labels(window), QStringList({"Box", "Crate", "Pallet"}));
  // Row 1 of the sorted list is "Crate". After "Bag" is added it is row 2, so a focus kept by row
  // number would land on "Box".
  grid->setCurrentIndex(window.Model().index(1, 0));
  ASSERT_NO_FATAL_FAILURE(Write({{10, "Bag", ""}}));
  window.FillLog();
  // The new job appears in its sorted place, so the refresh has to keep the chosen sorting too.
  EXPECT_EQ(Labels(window), QStringList({"Bag", "Box", "Crate", "Pallet"}));
  EXPECT_EQ(window.Model().RowTexts(grid->currentIndex().row()).value(TPrintLogModel::colLabel),
            "Crate");
  // The quick search over all columns.
  Find<QLineEdit>(window, "edSearch")->setText(QStringLiteral("ALLE"));
  // "ALLE" finds "Pallet", so the quick search ignores case, and it acts without another FillLog.
  EXPECT_EQ(Labels(window), QStringList({"Pallet"}));
  test::SaveScreenshot(window, QStringLiteral("PrintLog-Notice"));
}

TEST_F(PrintLogWindowTest, AUserWithoutAllRightsGetsTheMessageAndNoWindow) {
  TAppSettings& s = objects.Settings();
  auto user = std::make_unique<TUser>();
  user->Location = s.Locations.Folders.Users + QStringLiteral("Operator.json");
  user->Roles = RoleBit(urMainWindow) | RoleBit(urPrint);
  // The address is taken before the list becomes the owner; moving a unique_ptr does not move the
  // user, so the pointer stays valid.
  s.Users.CurrentUser = user.get();
  s.Users.Items.push_back(std::move(user));
  // The refusal comes back as the result and is also shown to the user once, and no form is left
  // registered.
  EXPECT_TRUE(TfrmPrintLog::Execute(0).startsWith("Insufficient rights"));
  EXPECT_EQ(interaction->Texts.size(), 1);
  EXPECT_EQ(ProgramForm(pfPrintLog), nullptr);
}

TEST_F(PrintLogWindowTest, AHistoryOf100000JobsOpensAndScrollsAtOnce) {
  // Two jobs written 50,000 times give the 100,000 rows.
  ASSERT_NO_FATAL_FAILURE(Write({{20, "Box", ""}, {40, "Pallet", "Printer offline"}}, 50000));
  TfrmPrintLog window;
  window.show();
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(window.FillLog(), QString());
  // Handles the events already waiting, so that layout and painting queued by FillLog count
  // towards the opening time.
  QTest::qWait(0);
  const qint64 openMs = timer.elapsed();
  EXPECT_EQ(window.Model().rowCount(), 100000);
  auto* grid = Find<QTableView>(window, "gridLog");
  timer.restart();
  for (int step = 1; step <= 20; ++step) {
    // Multiplied before dividing to keep integer precision: step 1 goes to a twentieth of the
    // range, step 20 exactly to its end.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() * step / 20);
    // repaint() draws immediately, whereas update() could merge several steps into one painting
    // and make the measured time too short.
    grid->viewport()->repaint();
  }
  const qint64 scrollMs = timer.elapsed();
  grid->scrollToBottom();
  QTest::qWait(0);
  // Rows count from 0, so this is the last one; it proves that the end of the history can be read,
  // not just the first screen.
  EXPECT_EQ(window.Model().RowTexts(99999).value(TPrintLogModel::colLabel), "Pallet");
  std::cout << "[ BENCH    ] open " << openMs << " ms, 20 scroll steps " << scrollMs << " ms\n";
  EXPECT_LT(openMs, 3000);
  EXPECT_LT(scrollMs, 3000);
  test::SaveScreenshot(window, QStringLiteral("PrintLog-100000"));
}

}  // namespace
}  // namespace kp

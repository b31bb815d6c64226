/*
 * Checks the print server's SQLite log from both ends. Rows go in through the runner's
 * WriteLogEntry or directly through Execute, and come out as JSON from ReadLogDb or over a second,
 * raw SQLite connection. The fixture opens one database file per test and gives the same log
 * object to the runner as LogConnection and LogQuery, so a test that replaces the object must set
 * both pointers again. Calls report failure by returning a non-empty error text, which is why so
 * many checks compare with an empty string. The last test needs no database and covers how a log
 * request target becomes a query.
 */
#include "model/SettingsTestSupport.h"

#include "foundation/JsonHelpers.h"
#include "printserver/config/PrintServerTriggerKinds.h"
#include "printserver/log/PrintServerLogDb.h"
#include "printserver/triggers/TriggerRunner.h"

#include <QDate>
#include <QTime>

#include <sqlite3.h>

namespace kp {
namespace {

// A time in March 2024.
TDateTime At(int day, int hour, int minute = 0, int second = 0) {
  return EncodeDateTime(QDate(2024, 3, day), QTime(hour, minute, second));
}

class PrintServerLogDbTest : public SettingsTest {
 protected:
  // The base SetUp comes first because the file name is built from dir. An empty text from Open
  // means success; if it fails, the fatal assertion makes GoogleTest skip the test body, so no
  // test runs with an unconnected runner.
  void SetUp() override {
    SettingsTest::SetUp();
    fileName = TPrintServerLogDb::FileNameIn(dir.path());
    db = std::make_unique<TPrintServerLogDb>(fileName, 2634);
    ASSERT_EQ(db->Open(), "");
    trigger.LogPriorities = 7;
    runner.LogConnection = db.get();
    runner.LogQuery = db.get();
  }
  void TearDown() override {
    // The log object goes before the base teardown so that it does not outlive the fixture's own
    // cleanup. From here on the runner's two pointers refer to a destroyed object, so nothing may
    // log any more.
    db.reset();
    SettingsTest::TearDown();
  }

  // One execution as the runner writes it: the action rows (name, text, priority), then the
  // trigger row with the execution's start time.
  struct ActionRow {
    const char* name;
    const char* description;
    int priority;
    // Separate from the execution's start time, so that a test can put an action inside a date
    // window that its trigger row lies outside.
    TDateTime time;
  };
  // The description, priority and start belong to the trigger row; the actions bring their own. A
  // failed assertion in here leaves only this helper, and the calling test goes on.
  void WriteExecution(const QString& triggerName, const QString& description, int priority,
                      TDateTime start, std::initializer_list<ActionRow> actions = {}) {
    trigger.Name = triggerName;
    // A new ID for each call keeps executions apart. It has to be set before the first action row,
    // because the reads and deletions tested below treat the rows of one execution as a unit.
    runner.ExecutionId = TPrintServerTrigger::NewIdText(false);
    for (const ActionRow& a : actions) {
      TPrintServerTriggerAction_FileOperation action;
      action.Name = QString::fromUtf8(a.name);
      ASSERT_EQ(runner.WriteLogEntry(&action, QString::fromUtf8(a.description), false, a.time,
                                     a.priority),
                "");
    }
    // A null action makes this the row of the trigger itself.
    ASSERT_EQ(runner.WriteLogEntry(nullptr, description, true, start, priority), "");
  }

  // The descriptions of the rows that the read answers, in their order.
  QStringList Read(const TLogDbQuery& query) {
    // A failed read or unparsable text is recorded as a test failure but does not stop the test.
    // An answer without a "Log" array gives an empty list, just as an empty log does.
    QString json;
    EXPECT_EQ(db->ReadLogDb(query, true, json), "");
    Json document;
    QString error;
    EXPECT_TRUE(ParseJSONText(json, document, error)) << json.toStdString();
    QStringList descriptions;
    if (const Json* rows = JSONArrayMember(document, "Log"))
      for (const Json& row : *rows) descriptions.append(GetJSONStr(row, "Description", "", true));
    return descriptions;
  }

  // The first column of every row, on a connection of its own.
  QStringList Query(const char* sql) const {
    // Being a separate connection, this sees only what the log object has committed. It also
    // serves for statements without a result, such as DROP TABLE: the first sqlite3_step executes
    // them and the list stays empty.
    sqlite3* handle = nullptr;
    sqlite3_open(QFile::encodeName(fileName).constData(), &handle);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr);
    QStringList values;
    while (sqlite3_step(stmt) == SQLITE_ROW)
      values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
    // The statement has to be finalized first, since sqlite3_close refuses to close a connection
    // that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return values;
  }

  QString fileName;
  std::unique_ptr<TPrintServerLogDb> db;
  // Declared before runner, which is built from it, because members are initialised in declaration
  // order. WriteExecution renames this object between executions and relies on the runner picking
  // up the new name.
  TPrintServerTrigger_File trigger;
  TTriggerRunner runner{trigger};
};

// Uses Execute with fixed IDs and timestamps, so the whole JSON text can be compared. The tenth
// value of each row, 0 here, does not appear in the answer.
TEST_F(PrintServerLogDbTest, ReadLogDbAnswersTheRowsInTheirJSONForm) {
  const QString noParent = TPrintServerTrigger::NewIdText(true);
  TTriggerLogRow triggerRow{"A1",
                            1,
                            "Trigger was executed.",
                            "2024-03-01T10:00:00.000+01:00",
                            "Drop",
                            "file",
                            "trigger",
                            noParent,
                            "",
                            0};
  TTriggerLogRow actionRow{"B2",
                           1,
                           "Error: \"x\" failed",
                           "2024-03-01T10:00:01.000+01:00",
                           "Copy",
                           "fileOperation",
                           "action",
                           "A1",
                           "1",
                           0};
  // Written in the order of the runner: the action first.
  ASSERT_EQ(db->Execute(actionRow), "");
  ASSERT_EQ(db->Execute(triggerRow), "");

  TLogDbQuery query;
  // Only the action row B2 contains this word. Its parent ID "A1" brings in the trigger row, which
  // is listed first although it was written second.
  query.Descr = "failed";
  QString compact;
  ASSERT_EQ(db->ReadLogDb(query, true, compact), "");
  EXPECT_EQ(
      compact.toStdString(),
      R"({"Log":[{"Id":"A1","Priority":1,"Description":"Trigger was executed.",)"
      R"("Timestamp":"2024-03-01T10:00:00.000+01:00","ElementName":"Drop","ElementId":"file",)"
      R"("ElementType":"trigger","ParentId":"00000000-0000-0000-0000-000000000000",)"
      R"("ActionId":""},{"Id":"B2","Priority":1,"Description":"Error: \"x\" failed",)"
      R"("Timestamp":"2024-03-01T10:00:01.000+01:00","ElementName":"Copy",)"
      R"("ElementId":"fileOperation","ElementType":"action","ParentId":"A1",)"
      R"("ActionId":"1"}]})");

  QString indented;
  ASSERT_EQ(db->ReadLogDb(query, false, indented), "");
  EXPECT_TRUE(
      indented.startsWith("{\n    \"Log\": [\n        {\n            \"Id\": \"A1\",\n"
                          "            \"Priority\": 1,\n"))
      << indented.toStdString();
  // Only the start of the indented form is compared as text; parsing both forms shows that they
  // hold the same data apart from white space.
  EXPECT_EQ(Json::parse(indented.toStdString()), Json::parse(compact.toStdString()));
}

TEST_F(PrintServerLogDbTest, ReadLogDbFiltersAndAddsTheRestOfEachExecution) {
  WriteExecution("File Trigger", "run 1", 1, At(1, 10),
                 {{"Copy", "copy 1", 0, At(1, 10, 0, 1)}, {"Move", "move 1", 1, At(1, 10, 0, 1)}});
  WriteExecution("File Trigger", "failed: 50% done", 2, At(2, 10));
  WriteExecution("Other", "500 labels", 0, At(3, 10), {{"Copy", "copy_3", 0, At(3, 10, 0, 1)}});
  WriteExecution("Other", "copyX3 isn't late", 0, At(4, 10));
  // The expected order is by execution, with the trigger row ahead of its actions, although
  // WriteExecution stores it after them.
  const QStringList all = {"run 1",      "copy 1", "move 1",           "failed: 50% done",
                           "500 labels", "copy_3", "copyX3 isn't late"};

  struct Case {
    const char* what;
    // A bit mask in which priority p is selected by 1 << p: 2 picks priority 1, and 2 | 4 picks
    // priorities 1 and 2. Zero filters nothing.
    std::uint8_t types;
    const char* triggerName;
    const char* descr;
    TDateTime begin;
    TDateTime end;
    QStringList expected;
  };
  const TLogDbQuery defaults;
  const TDateTime from = defaults.BeginDate;
  const TDateTime to = defaults.EndDate;
  // The texts are chosen so that a wildcard would show: as LIKE patterns, "50%" would also find
  // "500 labels" and "copy_3" would also find "copyX3". The last window begins at 10:00:01,
  // exactly the time of the two actions and one second after their trigger row, so the lower bound
  // is inclusive and the trigger row still comes along.
  const Case cases[] = {
      {"no filter", 7, "", "", from, to, all},
      {"no type selected", 0, "", "", from, to, all},
      // A matching action row brings its trigger row and the other action.
      {"warnings", 2, "", "", from, to, {"run 1", "copy 1", "move 1"}},
      {"warnings and errors of one trigger",
       2 | 4,
       "File Trigger",
       "",
       from,
       to,
       {"run 1", "copy 1", "move 1", "failed: 50% done"}},
      {"a name is matched whole", 7, "File", "", from, to, {}},
      {"% is no wildcard", 7, "", "50%", from, to, {"failed: 50% done"}},
      {"_ is no wildcard", 7, "", "copy_3", from, to, {"500 labels", "copy_3"}},
      {"a single quote", 7, "", "isn't", from, to, {"copyX3 isn't late"}},
      {"a window of days",
       7,
       "",
       "",
       At(2, 0),
       At(3, 23),
       {"failed: 50% done", "500 labels", "copy_3"}},
      {"a window that holds only the actions",
       7,
       "",
       "",
       At(1, 10, 0, 1),
       At(1, 23),
       {"run 1", "copy 1", "move 1"}},
  };
  for (const Case& c : cases) {
    TLogDbQuery query;
    query.MsgTypes = c.types;
    query.TriggerName = QString::fromUtf8(c.triggerName);
    query.Descr = QString::fromUtf8(c.descr);
    query.BeginDate = c.begin;
    query.EndDate = c.end;
    EXPECT_EQ(Read(query), c.expected) << c.what;
  }
}

TEST_F(PrintServerLogDbTest, ReadLogDbGivesNothingWithoutADatabaseAndTheEmptyObjectOnFailure) {
  WriteExecution("Drop", "kept", 0, At(1, 10));
  QString json = "stale";
  TPrintServerLogDb never(DataPath("never.db"), 2634);
  // A log object that was never opened is no error, but the caller's old text must still be
  // emptied.
  EXPECT_EQ(never.ReadLogDb(TLogDbQuery(), true, json), "");
  EXPECT_EQ(json, "");

  // Ends the log object's transaction, so that the second connection can get the write lock that
  // DROP TABLE needs.
  ASSERT_EQ(db->Commit(), "");
  Query("DROP TABLE Log");
  for (const bool compact : {true, false}) {
    EXPECT_NE(db->ReadLogDb(TLogDbQuery(), compact, json), "");
    EXPECT_EQ(json, "{}");
  }
}

// After Close, writing is an error, while reading, clearing and vacuuming succeed without doing
// anything. The raw query at the end proves it: ClearLogDb(-1) would have emptied an open log.
TEST_F(PrintServerLogDbTest, AClosedDatabaseTakesNoRowsAndIsLeftAlone) {
  WriteExecution("Drop", "kept", 0, At(1, 10));
  db->Close();
  EXPECT_FALSE(db->IsOpen());
  EXPECT_NE(runner.WriteLogEntry(nullptr, "late", false, 0, 0), "");
  QString json;
  EXPECT_EQ(db->ReadLogDb(TLogDbQuery(), true, json), "");
  EXPECT_EQ(json, "");
  EXPECT_EQ(db->ClearLogDb(-1), "");
  EXPECT_EQ(db->VacuumLogDb(), "");
  EXPECT_EQ(Query("SELECT Description FROM Log"), QStringList({"kept"}));
}

TEST_F(PrintServerLogDbTest, ClearLogDbDeletesOldExecutionsWholeOrEveryRow) {
  const TDateTime now = NowDateTime();
  // TDateTime counts in days, and a day has 1440 minutes. The margin of a minute on either side of
  // the limit absorbs the time that passes between taking now and the call to ClearLogDb.
  const TDateTime minute = 1.0 / 1440;
  // The action is logged now but its trigger row is ten days old. Both must go, so the age of an
  // execution is that of its trigger row.
  WriteExecution("Drop", "10 days", 0, now - 10, {{"Copy", "action of 10 days", 0, now}});
  WriteExecution("Drop", "7 days and a minute", 0, now - 7 - minute);
  WriteExecution("Drop", "a minute short of 7 days", 0, now - 7 + minute,
                 {{"Copy", "action a minute short of 7 days", 0, now - 7 + 2 * minute}});
  WriteExecution("Drop", "3 days", 2, now - 3);

  {
    ScopedLog log(DataPath("clear.log"));
    EXPECT_EQ(db->ClearLogDb(7), "");
    EXPECT_TRUE(log.Text().contains("Clearing log DB..."));
  }
  EXPECT_EQ(Read(TLogDbQuery()),
            QStringList({"a minute short of 7 days", "action a minute short of 7 days", "3 days"}));

  // A negative number of days removes every row. The version record given to the constructor has
  // to survive this.
  EXPECT_EQ(db->ClearLogDb(-1), "");
  EXPECT_EQ(Read(TLogDbQuery()), QStringList());
  EXPECT_EQ(Query("SELECT Version FROM Version"), QStringList({"2634"}));
}

TEST_F(PrintServerLogDbTest, VacuumLogDbGivesTheSpaceOfDeletedRowsBack) {
  const QString text(4000, u'x');
  // 200 rows of 4000 characters make the file at least 800,000 bytes large.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(runner.WriteLogEntry(nullptr, text, false, 0, 0), "");
  ASSERT_EQ(db->ClearLogDb(-1), "");
  ASSERT_EQ(db->Commit(), "");
  // Measured after the rows are deleted and committed: SQLite keeps freed pages in the file until
  // a vacuum, so this is still the full size.
  const qint64 full = QFileInfo(fileName).size();
  {
    ScopedLog log(DataPath("vacuum.log"));
    EXPECT_EQ(db->VacuumLogDb(), "");
    EXPECT_TRUE(log.Text().contains("Vacuuming log DB..."));
  }
  EXPECT_LT(QFileInfo(fileName).size() * 10, full);
  // The next row connects again.
  WriteExecution("Drop", "after vacuum", 0, At(1, 10));
  EXPECT_EQ(Read(TLogDbQuery()), QStringList({"after vacuum"}));
}

// SQLite creates a missing file by default when it opens one. Writing, clearing and vacuuming must
// report an error instead, so that no empty database without tables appears behind the caller's
// back.
TEST_F(PrintServerLogDbTest, ADeletedFileIsMadeAgainOnlyByTheNextOpen) {
  ASSERT_EQ(db->Commit(), "");
  ASSERT_TRUE(QFile::remove(fileName));
  {
    ScopedLog log(DataPath("deleted.log"));
    EXPECT_NE(runner.WriteLogEntry(nullptr, "lost", false, 0, 0), "");
    EXPECT_NE(db->ClearLogDb(7), "");
    EXPECT_NE(db->VacuumLogDb(), "");
    EXPECT_FALSE(QFileInfo::exists(fileName));
    const QString text = log.Text();
    EXPECT_TRUE(text.contains("Error while clearing log DB. Error: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Error while vacuuming log DB. Error: ")) << text.toStdString();
  }
  db->Close();
  db = std::make_unique<TPrintServerLogDb>(fileName, 2634);
  // The assignment above destroyed the old log object, so both runner pointers have to be renewed
  // before the next row is written.
  runner.LogConnection = db.get();
  runner.LogQuery = db.get();
  ASSERT_EQ(db->Open(), "");
  WriteExecution("Drop", "found", 0, At(1, 10));
  EXPECT_EQ(Read(TLogDbQuery()), QStringList({"found"}));
}

// Parameter names ignore case, the last of several equal ones wins, and unknown ones are skipped.
// Values that cannot be read leave the default in place instead of failing.
TEST(ParseLogQueryTest, ReadsTheFiltersOfALogTarget) {
  const TDateTime begin2000 = EncodeDateTime(QDate(2000, 1, 1), QTime(0, 0));
  const TDateTime end2099 = EncodeDateTime(QDate(2099, 1, 1), QTime(0, 0));
  struct Case {
    const char* target;
    TDateTime begin;
    TDateTime end;
    const char* triggerName;
    const char* descr;
    // The sum of info = 1, warn = 2 and error = 4, so "warn,error" gives 6.
    std::uint8_t types;
  };
  // Type names are exact: neither "Info" nor "warning" is known, and with no known name left all
  // types stay selected, hence 7. A plus sign becomes a space and outer spaces are trimmed, so "
  // a+b " gives "a b". One malformed escape leaves the whole value undecoded, which is why the
  // valid %20 in "%zz%20x" stays too.
  const Case cases[] = {
      {"/log", begin2000, end2099, "", "", 7},
      {"/log?", begin2000, end2099, "", "", 7},
      {"/log?msgType=warn,error&triggerName=File%20Trigger", begin2000, end2099, "File Trigger", "",
       6},
      {"/log?MSGTYPE= info , bogus &TriggerName= a+b ", begin2000, end2099, "a b", "", 1},
      {"/log?msgType=Info,warning", begin2000, end2099, "", "", 7},
      {"/log?triggerName=a&triggername=b&colour=red&descr", begin2000, end2099, "b", "", 7},
      {"/log?descr=50%25", begin2000, end2099, "", "50%", 7},
      {"/log?descr=100%", begin2000, end2099, "", "100%", 7},
      {"/log?descr=%zz%20x", begin2000, end2099, "", "%zz%20x", 7},
      {"/log?beginDate=soon&endDate=", begin2000, end2099, "", "", 7},
      {"/log?beginDate=2024-03-01T10:30:00&endDate=2024-03-02", At(1, 10, 30),
       EncodeDateTime(QDate(2024, 3, 2), QTime(0, 0)), "", "", 7},
  };
  for (const Case& c : cases) {
    const TLogDbQuery query = ParseLogQuery(QString::fromUtf8(c.target));
    EXPECT_DOUBLE_EQ(query.BeginDate, c.begin) << c.target;
    EXPECT_DOUBLE_EQ(query.EndDate, c.end) << c.target;
    EXPECT_EQ(query.TriggerName, c.triggerName) << c.target;
    EXPECT_EQ(query.Descr, c.descr) << c.target;
    EXPECT_EQ(query.MsgTypes, c.types) << c.target;
  }
}

}  // namespace
}  // namespace kp

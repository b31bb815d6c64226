/*
 * Runs a trigger's actions for real, against files in the test directory and an SQLite log
 * database, and checks both the files left behind and the rows written. The fixture wires one
 * runner to one trigger and one open log database, so a test adds actions, calls Run and reads the
 * result back with Rows. The database keeps its rows between runs of the same test, so a test that
 * runs twice has to allow for the earlier ones. Two tests go below that level: one opens the log
 * database directly, the other calls the file operations without a runner.
 */
#include "model/SettingsTestSupport.h"

#include "printserver/config/PrintServerTriggerKinds.h"
#include "printserver/log/PrintServerLogDb.h"
#include "printserver/triggers/TriggerFileOperations.h"
#include "printserver/triggers/TriggerRunner.h"
#include "scripting/formula/FormulaFunctionsMain.h"

#include <sqlite3.h>

#include <vector>

namespace kp {
namespace {

// One record of the Log table, with the fields in column order, because Rows fills it by position.
struct LogRow {
  QString id;
  int priority = 0;
  QString description;
  QString timestamp;
  QString elementName;
  QString elementId;
  QString elementType;
  QString parentId;
  QString actionId;
  int hasAnotherLevel = 0;
};

class TriggerActionsTest : public SettingsTest {
 protected:
  // The same object serves as the runner's connection and as its insert query. LogPriorities is a
  // bit mask in which priority p needs bit 1 << p, so 7 keeps the priorities 0, 1 and 2.
  void SetUp() override {
    SettingsTest::SetUp();
    objects.FormulaFunctions();
    db = std::make_unique<TPrintServerLogDb>(TPrintServerLogDb::FileNameIn(dir.path()), 2634);
    ASSERT_EQ(db->Open(), "");
    trigger.Name = "REST";
    runner.LogConnection = db.get();
    runner.LogQuery = db.get();
    trigger.LogPriorities = 7;
  }
  void TearDown() override {
    // The database file lies inside dir, so the log object is released before the base class tears
    // down.
    db.reset();
    SettingsTest::TearDown();
  }

  // Returns a reference so that a test can set the remaining fields, such as Content or Condition,
  // in the same statement. The reference is valid until trigger.Actions is cleared.
  TPrintServerTriggerAction_FileOperation& AddAction(const QString& name, TFileOperation operation,
                                                     const QString& path) {
    auto action = std::make_unique<TPrintServerTriggerAction_FileOperation>();
    action->Name = name;
    action->Enabled = true;
    action->Operation = operation;
    action->Path = path;
    // Taken before the move, which leaves the local pointer null. The action itself stays where it
    // is on the heap.
    auto& ref = *action;
    trigger.Actions.push_back(std::move(action));
    return ref;
  }

  // The actions run inside EndExecution, and only because the error passed to it is empty. The
  // result is the error text of the execution, empty on success.
  QString Run() {
    runner.BeginExecution();
    return runner.EndExecution(QString(), QString());
  }

  // The rows in the order they were written; a connection of its own, as a reader would.
  std::vector<LogRow> Rows() const {
    // SQLite shows another connection only committed rows, so whatever this returns has already
    // been committed by the log object.
    std::vector<LogRow> rows;
    sqlite3* handle = nullptr;
    sqlite3_open_v2(QFile::encodeName(db->FileName()).constData(), &handle, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_stmt* stmt = nullptr;
    // The identifiers have no useful order, so rowid gives the order of insertion. SELECT * ties
    // the column numbers below to the table layout that the first test checks.
    sqlite3_prepare_v2(handle, "SELECT * FROM Log ORDER BY rowid", -1, &stmt, nullptr);
    auto text = [&stmt](int column) {
      return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)));
    };
    while (sqlite3_step(stmt) == SQLITE_ROW)
      rows.push_back({text(0), sqlite3_column_int(stmt, 1), text(2), text(3), text(4), text(5),
                      text(6), text(7), text(8), sqlite3_column_int(stmt, 9)});
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return rows;
  }

  // Builds the text that an action row carries for its paths. Without a target the second part is
  // still there, as Path to: "".
  static QString Detail(const QString& path, const QString& pathTo = QString()) {
    return "Path: \"" + path + "\". Path to: \"" + pathTo + "\"";
  }

  std::unique_ptr<TPrintServerLogDb> db;
  // Declared before the runner, which is constructed with a reference to it and must be destroyed
  // first.
  TPrintServerTrigger_APIServer trigger;
  TTriggerRunner runner{trigger};
};

// Opens the same file twice with different version numbers. The second opening must find the
// tables and leave the stored version at 2634 instead of writing 2700.
TEST_F(TriggerActionsTest, TheLogDatabaseIsMadeOnceWithItsTables) {
  const QString fileName = TPrintServerLogDb::FileNameIn(DataPath("Logs"));
  // SQLite creates a missing database file but not a missing directory.
  QDir().mkpath(DataPath("Logs"));
  // Returns the first column of each row, over a connection that lives only for this call.
  auto query = [&fileName](const char* sql) {
    sqlite3* handle = nullptr;
    sqlite3_open(QFile::encodeName(fileName).constData(), &handle);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr);
    QStringList values;
    while (sqlite3_step(stmt) == SQLITE_ROW)
      values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return values;
  };
  {
    ScopedLog log(DataPath("first.log"));
    TPrintServerLogDb first(fileName, 2634);
    ASSERT_EQ(first.Open(), "");
    first.Close();
    const QString text = log.Text();
    EXPECT_TRUE(text.contains("Creating log DB \"" + fileName + "\"..."));
    EXPECT_TRUE(text.contains("Creating log DB tables..."));
  }
  {
    // A log of its own, so that the creation messages of the first opening cannot appear in it.
    ScopedLog log(DataPath("second.log"));
    TPrintServerLogDb second(fileName, 2700);
    ASSERT_EQ(second.Open(), "");
    second.Close();
    EXPECT_FALSE(log.Text().contains("Creating log DB"));
  }
  EXPECT_EQ(query("SELECT Version FROM Version"), QStringList({"2634"}));
  // WAL mode is stored in the database file, which is why a new connection still reports it.
  EXPECT_EQ(query("PRAGMA journal_mode"), QStringList({"wal"}));
  EXPECT_EQ(query("SELECT name FROM pragma_table_info('Log')"),
            QStringList({"Id", "Priority", "Description", "Timestamp", "ElementName", "ElementId",
                         "ElementType", "ParentId", "ActionId", "HasAnotherLevel"}));
  // SQLite would also list the automatic index of a UNIQUE or text PRIMARY KEY column here, so
  // adding such a constraint changes this result.
  EXPECT_EQ(query("SELECT name FROM sqlite_master WHERE type = 'index'"),
            QStringList({"LogTimestamp"}));
}

TEST_F(TriggerActionsTest, ActionsOnFilesWriteTheirRowsUnderTheTriggerRow) {
  const QString notes = DataPath("notes.txt");
  const QString copy = DataPath("copy.txt");
  // Appending trims the blank space around the old text but keeps the byte order mark, then adds
  // the new text on its own line.
  WriteBytes(notes, "\xEF\xBB\xBF\r\n  earlier text \r\n\r\n\t\r\n");
  WriteBytes(copy, "to be replaced");
  AddAction("Append", foAppendFile, notes).Content = "added";
  // Were this action to run, the copy after it would have no source. Neither it nor the foNone
  // action writes a row.
  AddAction("Skipped", foDeleteFile, notes).Enabled = false;
  AddAction("Copy", foCopyFile, notes).PathTo = copy;
  AddAction("Nothing", foNone, notes);

  ASSERT_EQ(Run(), "");
  // The literal is split after the mark because the "ea" of "earlier" would otherwise be read as
  // part of the hexadecimal escape.
  const QByteArray expected =
      "\xEF\xBB\xBF"
      "earlier text\r\nadded\r\n";
  EXPECT_EQ(ReadBytes(notes), expected);
  EXPECT_EQ(ReadBytes(copy), expected);

  const std::vector<LogRow> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);  // the actions first, then the trigger
  const LogRow& triggerRow = rows[2];
  EXPECT_EQ(triggerRow.id, runner.ExecutionId);
  EXPECT_EQ(triggerRow.parentId, "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(triggerRow.elementType, "trigger");
  EXPECT_EQ(triggerRow.elementId, "apiServer");
  EXPECT_EQ(triggerRow.elementName, "REST");
  EXPECT_EQ(triggerRow.priority, 0);
  EXPECT_EQ(triggerRow.timestamp, FormatDateTimeText(false, true, true, runner.ExecutionStart));
  EXPECT_EQ(triggerRow.actionId, "");
  const char* names[] = {"Append", "Copy"};
  const QString details[] = {Detail(notes), Detail(notes, copy)};
  for (int i = 0; i < 2; ++i) {
    const LogRow& row = rows[i];
    EXPECT_EQ(row.elementName, names[i]);
    EXPECT_EQ(row.elementType, "action");
    EXPECT_EQ(row.elementId, "fileOperation");
    EXPECT_EQ(row.parentId, triggerRow.id);
    // Both rows have "1" here, so the value is not the position of the action in the list.
    EXPECT_EQ(row.actionId, "1");
    EXPECT_EQ(row.priority, 0);
    EXPECT_EQ(row.description, details[i]);
    // A GUID without braces: 32 digits and 4 hyphens.
    EXPECT_EQ(row.id.size(), 36);
    EXPECT_NE(row.id, triggerRow.id);
    EXPECT_EQ(row.hasAnotherLevel, 0);
  }
  EXPECT_NE(rows[0].id, rows[1].id);

  // A commit releases the file; the next execution opens it again.
  ASSERT_EQ(db->Commit(), "");
  EXPECT_FALSE(db->IsConnected());
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(Rows().size(), 6u);
}

TEST_F(TriggerActionsTest, FileOperations) {
  // File contents in hexadecimal; nullptr: no file (after: none left, or the operation fails).
  struct Case {
    TFileOperation operation;
    int encoding;
    const char* before;
    const char* content;
    // An empty string means that an empty file must exist, which differs from nullptr.
    const char* after;
    bool fails;
  };
  // Line breaks become CR LF and text gets a closing one: "A" in 1201 gives feff, 0041, 000d000a.
  // In the 1200 append, " a" and LF are trimmed to "a" before "b" follows. Code page 1251 has no
  // byte order mark, so creating a file there leaves zero bytes.
  const Case cases[] = {
      {foDeleteFile, 65001, "78", "", nullptr, false},
      {foDeleteFile, 65001, nullptr, "", nullptr, true},
      {foEmptyFile, 1200, "6f6c64", "", "fffe", false},
      {foCreateFile, 65001, nullptr, "", "efbbbf", false},
      {foCreateFile, 1251, nullptr, "", "", false},
      {foRewriteFile, 1251, "6f6c64", "\xd0\xaf\r\nb\n", "df0d0a620d0a", false},
      {foRewriteFile, 1201, nullptr, "A", "feff0041000d000a", false},
      {foAppendFile, 65001, nullptr, "x", nullptr, true},
      {foAppendFile, 1200, "fffe200061000a00", "b", "fffe61000d000a0062000d000a00", false},
      {foCopyFile, 65001, nullptr, "", nullptr, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own file, so nothing carries over, and n names the case in a failure
    // message.
    const QString path = DataPath(QStringLiteral("op%1.txt").arg(++n));
    if (c.before) WriteBytes(path, QByteArray::fromHex(c.before));
    TPrintServerTriggerAction_FileOperation action;
    action.Operation = c.operation;
    action.Encoding = c.encoding;
    action.Path = path;
    action.PathTo = path + ".copy";
    action.Content = QString::fromUtf8(c.content);
    bool failed = false;
    // Called without the runner, a failing operation shows itself as an exception.
    try {
      ExecuteFileOperation(action);
    } catch (const TException& e) {
      failed = true;
      EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_EQ(failed, c.fails) << n;
    if (c.after)
      EXPECT_EQ(ReadBytes(path).toHex(), QByteArray(c.after)) << n;
    else
      EXPECT_FALSE(QFileInfo::exists(path)) << n;
  }
}

// Appending to a missing file fails in both passes. Ignored, it becomes a warning and the next
// action runs; otherwise it is an error that ends the execution.
TEST_F(TriggerActionsTest, IgnoreFailureDecidesWhetherTheNextActionRuns) {
  const QString missing = DataPath("missing.txt");
  const QString next = DataPath("next.txt");
  for (const bool ignore : {true, false}) {
    SCOPED_TRACE(ignore);
    // A file left by the first pass would make the second one look as if the action had run.
    QFile::remove(next);
    trigger.Actions.clear();
    trigger.ErrorCount = 0;
    AddAction("Append", foAppendFile, missing).IgnoreFailure = ignore;
    AddAction("Next", foCreateFile, next);
    // The first pass leaves 3 rows in the database, so the second must skip those to see its own.
    const std::size_t before = Rows().size();

    const QString error = Run();
    std::vector<LogRow> rows = Rows();
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_FALSE(rows.empty());
    const LogRow& failure = rows.front();
    EXPECT_EQ(failure.elementName, "Append");
    EXPECT_TRUE(failure.description.startsWith("Error: "));
    EXPECT_TRUE(failure.description.endsWith(" " + Detail(missing)));
    if (ignore) {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(QFileInfo::exists(next));
      ASSERT_EQ(rows.size(), 3u);
      EXPECT_EQ(failure.priority, 1);
      EXPECT_EQ(rows[1].priority, 0);
      EXPECT_EQ(rows[2].priority, 1);  // the trigger row carries the warning
      EXPECT_EQ(trigger.ErrorCount, 0);
    } else {
      EXPECT_FALSE(error.isEmpty());
      EXPECT_TRUE(failure.description.contains(error));
      EXPECT_FALSE(QFileInfo::exists(next));
      ASSERT_EQ(rows.size(), 2u);
      EXPECT_EQ(failure.priority, 2);
      EXPECT_EQ(rows[1].priority, 2);
      EXPECT_EQ(rows[1].elementType, "trigger");
      // The execution ended with the action's error, so it counts as a failed one.
      EXPECT_EQ(trigger.ErrorCount, 1);
    }
  }
}

// A condition lets the action run when it is empty after its prefix or gives true or 1. Other
// values such as 2 or 'abc', another prefix and a formula that does not parse all skip the action.
TEST_F(TriggerActionsTest, ConditionsDecideWhetherAnActionRuns) {
  ScopedLog programLog(DataPath("conditions.log"));
  const QString target = DataPath("flag.txt");
  struct Case {
    const char* condition;
    bool runs;
  };
  const Case cases[] = {
      {"#formula#", true},
      {"#formula#true", true},
      {"#formula#1", true},
      {"#formula#2", false},
      {"#formula#'abc'", false},
      {"#formula#false", false},
      {"#formula#[printserver.LastError] = ''", true},
      {"#javascript#true", false},
      {"#formula#Foo(", false},
  };
  for (const Case& c : cases) {
    QFile::remove(target);
    trigger.Actions.clear();
    AddAction("Flag", foCreateFile, target).Condition = QString::fromUtf8(c.condition);
    // A skipped action is no failure, even when its condition could not be parsed.
    EXPECT_EQ(Run(), "") << c.condition;
    EXPECT_EQ(QFileInfo::exists(target), c.runs) << c.condition;
  }
  // The condition that does not parse is logged as an error.
  EXPECT_TRUE(programLog.Text().contains("ERROR  "));
}

}  // namespace
}  // namespace kp

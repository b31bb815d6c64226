/*
 * Checks the print history: an SQLite database in the history folder with one row per print job,
 * and a .kpjb copy of the job beside it. The tests create the database through
 * CreatePrintLogDatabase, add rows through AddPrintLogRecord or straight through TPrintLogWriter,
 * and read the result back over a connection of their own. Rows can be written at once or deferred
 * under a guard and waited for later, and errors then surface at the wait instead of at the add. A
 * row can be added only after the database was created; without one, adding and purging do nothing
 * and report no error.
 */
#include "JobTestSupport.h"

#include "foundation/SafeFile.h"
#include "foundation/SqliteDatabase.h"
#include "model/data/AllTablesMain.h"
#include "model/settings/DataLocations.h"
#include "model/settings/FolderMacros.h"
#include "model/users/User.h"
#include "print/job/PrintLogDatabase.h"
#include "print/job/PrintLogWriter.h"
#include "print/job/PrintResult.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kp {

namespace {

// The fixture holds the records of the job under test and reads the history from the disk, so the
// tests judge what was written and not what the code under test keeps in memory.
class PrintLogDatabaseTest : public PrintJobTest {
 protected:
  void SetUp() override {
    PrintJobTest::SetUp();
    objects.Tables().FillPrintJobsFields();
    // The history folder has to stand before a test starts, since the tests put the database and
    // the job copies straight into it.
    ASSERT_EQ(ForceFolder(HistoryFolder()), QString());
  }

  // The rows of a query, each column as text.
  std::vector<QStringList> Query(const QString& sql, int columns = 1) {
    // Each call opens its own connection and therefore sees committed rows only. The statement is
    // declared after the database, so it is destroyed first, while its connection still exists.
    TSqliteDatabase db;
    EXPECT_EQ(db.Open(GetPrintLogDatabaseFileName()), QString());
    TSqliteStatement statement;
    EXPECT_EQ(statement.Prepare(db, sql), QString()) << sql.toStdString();
    std::vector<QStringList> rows;
    bool hasRow = false;
    // The first Step is what runs the SQL, so a statement without rows, such as DROP TABLE, takes
    // effect here too. A step that fails ends the loop like the last row does, and shows as
    // missing rows in the caller's comparison.
    while (statement.Step(&hasRow).isEmpty() && hasRow) {
      QStringList row;
      for (int i = 0; i < columns; ++i) row << statement.ColumnText(i);
      rows.push_back(row);
    }
    return rows;
  }
  // One value per row in the order the rows were added, so back() is the newest. The column name
  // is set into the SQL text because SQLite can bind values but not names.
  QStringList Column(const QString& column) {
    QStringList values;
    for (const QStringList& row :
         Query(QStringLiteral("SELECT %1 FROM PrintJobs ORDER BY ID;").arg(column)))
      values << row[0];
    return values;
  }
  QString HistoryFolder() const {
    // The trailing delimiter lets the tests append a bare file name to the folder.
    return IncludeTrailingDelimiter(ExpandFolderMacros(settings->Locations.Folders.PrintHistory));
  }
  QStringList JobCopies() const {
    return QDir(HistoryFolder()).entryList({QStringLiteral("*.kpjb")}, QDir::Files, QDir::Name);
  }

  // A job of template A with three labels (one per page) and B with two, to the PDF output.
  std::unique_ptr<TPrintObject> MakeTwoTemplateJob() {
    // The quantities 3 and 2 give five pages: indexes 0 to 2 belong to A, 3 and 4 to B.
    const QString a = SaveSheetLabel(QStringLiteral("A"), TSheet{});
    const QString b = SaveSheetLabel(QStringLiteral("B"), TSheet{});
    // The records are kept in the fixture and not in this function, so they are still there while
    // the returned job is used. A second call replaces them.
    records = std::make_unique<TDataRecords>();
    AddRecord(*records, a, QStringLiteral("3"));
    AddRecord(*records, b, QStringLiteral("2"));
    return MakeJob(*records);
  }

  std::unique_ptr<TDataRecords> records;
};

TEST_F(PrintLogDatabaseTest, CreatedWithItsSchemaInWalMode) {
  const QString fileName = GetPrintLogDatabaseFileName();
  EXPECT_EQ(fileName, HistoryFolder() + QStringLiteral("printlog.db"));
  ASSERT_FALSE(QFileInfo::exists(fileName));
  ASSERT_EQ(CreatePrintLogDatabase(), QString());
  ASSERT_TRUE(QFileInfo::exists(fileName));

  // SQLite keeps the text of a CREATE statement in sqlite_master, so this comparison notices even
  // a changed space. It makes sqlite_sequence itself for AUTOINCREMENT, which is why that table is
  // left out.
  const std::vector<QStringList> schema =
      Query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND "
                           "name <> 'sqlite_sequence' ORDER BY name;"),
            2);
  const std::vector<QStringList> expected = {
      {QStringLiteral("PrintJobs"),
       QStringLiteral(
           "CREATE TABLE PrintJobs (ID INTEGER PRIMARY KEY AUTOINCREMENT, PrintJobs_UserName "
           "TEXT COLLATE NOCASE, PrintJobs_SysUserName TEXT COLLATE NOCASE, PrintJobs_CompName "
           "TEXT COLLATE NOCASE, PrintJobs_DateTime TEXT, PrintJobs_PrinterName TEXT COLLATE "
           "NOCASE, PrintJobs_LabelName TEXT COLLATE NOCASE, PrintJobs_JobLocation TEXT "
           "COLLATE NOCASE, PrintJobs_PrintQuantity TEXT COLLATE NOCASE, PrintJobs_Error TEXT "
           "COLLATE NOCASE, PrintJobs_Other TEXT COLLATE NOCASE )")},
      {QStringLiteral("Version"), QStringLiteral("CREATE TABLE Version (Version TEXT)")},
  };
  EXPECT_EQ(schema, expected);
  EXPECT_EQ(Query(QStringLiteral("SELECT Version FROM Version;")),
            std::vector<QStringList>{{QStringLiteral("2634")}});
  // An INTEGER PRIMARY KEY is the row ID itself and needs no index of its own, so the count stays
  // at zero.
  EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index';")),
            std::vector<QStringList>{{QStringLiteral("0")}});
  // WAL mode is stored in the database file, so a new connection reports it without having set it.
  EXPECT_EQ(Query(QStringLiteral("PRAGMA journal_mode;")),
            std::vector<QStringList>{{QStringLiteral("wal")}});

  // An existing file is left as it is.
  ASSERT_EQ(CreatePrintLogDatabase(), QString());
  // A second creation that ran its statements again would leave two version rows.
  EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM Version;")),
            std::vector<QStringList>{{QStringLiteral("1")}});
}

TEST_F(PrintLogDatabaseTest, FailedCreationLeavesNoFileBehind) {
  // The table statement fails after the file was made: a file without its tables would be
  // taken for a complete database at every later start.
  TFieldProps* other = AllFieldsMain()->PrintJobs_Other;
  const QString name = other->FieldName;
  // The table statement takes its column names from the field catalogue. With this change
  // PrintJobs_Error occurs twice in it, and SQLite refuses the table.
  other->FieldName = QStringLiteral("PrintJobs_Error");
  EXPECT_TRUE(CreatePrintLogDatabase().contains(QStringLiteral("duplicate column")));
  EXPECT_TRUE(QDir(HistoryFolder()).entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(GetPrintLogDatabaseFileName()));
  // The name goes back before the next creation, whose success also shows that the failed one left
  // nothing in its way.
  other->FieldName = name;
  EXPECT_EQ(CreatePrintLogDatabase(), QString());
  EXPECT_TRUE(QFileInfo::exists(GetPrintLogDatabaseFileName()));
}

TEST_F(PrintLogDatabaseTest, OneRowPerJobWithItsCopyBeside) {
  ASSERT_EQ(CreatePrintLogDatabase(), QString());
  auto user = std::make_unique<TUser>();
  user->Location = QStringLiteral("/users/O'Neil.json");
  // The plain pointer is taken before the user moves into the list. Moving a unique_ptr hands over
  // ownership and leaves the object where it is, so CurrentUser stays valid.
  settings->Users.CurrentUser = user.get();
  settings->Users.Items.push_back(std::move(user));
  settings->SystemUser.NameInSystem = QStringLiteral("unixuser");
  settings->SystemUser.CompName = QStringLiteral("host-1");

  auto job = MakeTwoTemplateJob();
  ASSERT_EQ(job->PrintTemplates.size(), 2u);
  ASSERT_EQ(job->PrintPages.size(), 5u);
  // One PDF file gets two pages of A; the third page of A has no file yet.
  const QString paths[] = {"/out/a.pdf", "/out/a.pdf", "", "/out/b.pdf", "/out/b{2}.pdf"};
  for (std::size_t i = 0; i < 5; ++i) job->PrintPages[i]->PrintToFilePath = paths[i];
  // The quote and bracket would end a text literal if the error were pasted into the SQL instead
  // of bound. The 600 letters push the text past the 500 characters that are kept.
  const QString error = QStringLiteral("It's '); DROP TABLE PrintJobs; --") + QString(600, u'x');
  ASSERT_EQ(AddPrintLogRecord(error, job.get()), QString());

  // PrintJobs_Other is asked for with IS NULL because a null and an empty QString compare equal,
  // so its text could not tell the two apart.
  const std::vector<QStringList> rows =
      Query(QStringLiteral("SELECT ID, PrintJobs_UserName, PrintJobs_SysUserName, "
                           "PrintJobs_CompName, PrintJobs_DateTime, PrintJobs_PrinterName, "
                           "PrintJobs_LabelName, PrintJobs_JobLocation, PrintJobs_PrintQuantity, "
                           "PrintJobs_Error, PrintJobs_Other IS NULL FROM PrintJobs;"),
            11);
  ASSERT_EQ(rows.size(), 1u);
  const QStringList& row = rows[0];
  EXPECT_EQ(row[0], QStringLiteral("1"));
  EXPECT_EQ(row[1], QStringLiteral("O'Neil"));
  EXPECT_EQ(row[2], QStringLiteral("unixuser"));
  EXPECT_EQ(row[3], QStringLiteral("host-1"));
  const QDateTime when = QDateTime::fromString(row[4], Qt::ISODateWithMs);
  EXPECT_TRUE(when.isValid()) << row[4].toStdString();
  // A time written without an offset is parsed as local time, so any other time spec shows that
  // the offset was stored with it.
  EXPECT_NE(when.timeSpec(), Qt::LocalTime) << "no offset: " << row[4].toStdString();
  EXPECT_LE(qAbs(when.secsTo(QDateTime::currentDateTime())), 60);
  const QString pdf = TPrintSettings::GetPrinterNameForShowFromName(kBuiltInPrinterPDF);
  // Each template gives its printer and its quoted files. A has three pages but lists two files,
  // as the empty path is left out while the repeated one is kept; the comma at the end of the
  // first part is the separator before B.
  EXPECT_EQ(row[5], pdf + QStringLiteral(R"( -> "/out/a.pdf", "/out/a.pdf", )") + pdf +
                        QStringLiteral(R"( -> "/out/b.pdf", "/out/b{2}.pdf")"));
  EXPECT_EQ(row[6], QStringLiteral("A, B"));
  EXPECT_EQ(row[8], QStringLiteral("3, 2"));
  EXPECT_EQ(row[9], error.left(500));
  EXPECT_EQ(row[10], QStringLiteral("1"));

  // The job copy: named after the labels and the time, stored with its folder macro, and
  // readable as the same job.
  ASSERT_EQ(JobCopies().size(), 1);
  const QString copy = JobCopies().front();
  EXPECT_TRUE(copy.startsWith(QStringLiteral("A__B__printlog_"))) << copy.toStdString();
  EXPECT_TRUE(row[7].startsWith(QStringLiteral("[PrintHistory]"))) << row[7].toStdString();
  EXPECT_EQ(ExpandFolderMacros(row[7]), HistoryFolder() + copy);
  TPrintObject reread(nullptr, nullptr);
  // The location goes in as stored, with its macro, so loading has to expand it.
  ASSERT_EQ(reread.LoadFromFile(row[7]), QString());
  EXPECT_EQ(reread.PrintTemplates.size(), 2u);
  EXPECT_EQ(reread.PrintPages.size(), 5u);

  // Long texts are cut to the column's size; the job location is not.
  settings->SystemUser.NameInSystem = QString(300, u'u');
  ASSERT_EQ(AddPrintLogRecord(QString(), job.get()), QString());
  // The 300 letters come back as 250, so this column has a smaller limit than the error's 500.
  EXPECT_EQ(Column(QStringLiteral("PrintJobs_SysUserName")).back(), QString(250, u'u'));
  EXPECT_EQ(Column(QStringLiteral("PrintJobs_Error")).back(), QString());
}

TEST_F(PrintLogDatabaseTest, NothingRecordedWithoutSettingOrDatabase) {
  auto job = MakeTwoTemplateJob();
  // No database: none is made here.
  ASSERT_EQ(AddPrintLogRecord(QString(), job.get()), QString());
  EXPECT_FALSE(QFileInfo::exists(GetPrintLogDatabaseFileName()));
  EXPECT_TRUE(JobCopies().isEmpty());

  ASSERT_EQ(CreatePrintLogDatabase(), QString());
  // The database exists from here on, so the setting alone keeps the row and the job copy from
  // being written.
  settings->UserSettings.LogPrintJobsToTheJournal = false;
  ASSERT_EQ(AddPrintLogRecord(QString(), job.get()), QString());
  EXPECT_TRUE(Column(QStringLiteral("ID")).isEmpty());
  EXPECT_TRUE(JobCopies().isEmpty());

  // With the setting on again, the two calls below add nothing because of the job itself: one
  // without pages, one null.
  settings->UserSettings.LogPrintJobsToTheJournal = true;
  TPrintObject empty(nullptr, nullptr);
  ASSERT_EQ(AddPrintLogRecord(QString(), &empty), QString());
  ASSERT_EQ(AddPrintLogRecord(QString(), nullptr), QString());
  EXPECT_TRUE(Column(QStringLiteral("ID")).isEmpty());
}

TEST_F(PrintLogDatabaseTest, PurgeDeletesRowsAndKeepsCountingAndCopies) {
  EXPECT_EQ(PurgePrintLog(), QString());  // no database: nothing to do
  EXPECT_FALSE(QFileInfo::exists(GetPrintLogDatabaseFileName()));
  ASSERT_EQ(CreatePrintLogDatabase(), QString());
  auto job = MakeTwoTemplateJob();
  ASSERT_EQ(AddPrintLogRecord(QString(), job.get()), QString());
  ASSERT_EQ(AddPrintLogRecord(QStringLiteral("failed"), job.get()), QString());
  EXPECT_EQ(Column(QStringLiteral("ID")), (QStringList{"1", "2"}));
  const qsizetype copies = JobCopies().size();
  // The exact number does not matter here, just that there is a copy whose survival the purge can
  // be checked against.
  EXPECT_GE(copies, 1);

  ASSERT_EQ(PurgePrintLog(), QString());
  EXPECT_TRUE(Column(QStringLiteral("ID")).isEmpty());
  EXPECT_EQ(Query(QStringLiteral("SELECT Version FROM Version;")),
            std::vector<QStringList>{{QStringLiteral("2634")}});
  EXPECT_EQ(JobCopies().size(), copies);

  ASSERT_EQ(AddPrintLogRecord(QString(), job.get()), QString());
  // AUTOINCREMENT remembers the highest ID ever given. After rows 1 and 2 are deleted the next is
  // 3, where a plain key would start again at 1.
  EXPECT_EQ(Column(QStringLiteral("ID")), QStringList{QStringLiteral("3")});
}

TEST_F(PrintLogDatabaseTest, DeferredRowsAreOnTheDiskOnceWaitedFor) {
  ASSERT_EQ(CreatePrintLogDatabase(), QString());
  auto job = MakeTwoTemplateJob();
  TDeferredPrintLogRecords deferred;
  {
    // While this guard lives, records added on this thread are gathered in deferred, which is
    // declared outside the block so that it can still be waited for after the guard has gone.
    const TDeferPrintLogRecords defer(deferred);
    ASSERT_EQ(AddPrintLogRecord(QString(), job.get()), QString());
    ASSERT_EQ(AddPrintLogRecord(QStringLiteral("second"), job.get()), QString());
  }
  EXPECT_EQ(deferred.Wait(), QString());
  EXPECT_EQ(Column(QStringLiteral("PrintJobs_Error")), (QStringList{"", "second"}));
  // The rows' job copies are written by the wait, before it returns.
  for (const QString& location : Column(QStringLiteral("PrintJobs_JobLocation")))
    EXPECT_TRUE(QFileInfo::exists(ExpandFolderMacros(location))) << location.toStdString();
  EXPECT_EQ(SettleDeferredPrintLogRecords(), QString());  // none on this thread now

  // A database made anew under the same name takes the next rows, not the file it replaced.
  for (const char* suffix : {"", "-wal", "-shm"})
    QFile::remove(GetPrintLogDatabaseFileName() + QLatin1String(suffix));
  ASSERT_EQ(CreatePrintLogDatabase(), QString());
  ASSERT_EQ(AddPrintLogRecord(QString(), job.get()), QString());
  // ID 1 shows that the row went to the new file; the replaced one had already given out 1 and 2.
  EXPECT_EQ(Column(QStringLiteral("ID")), QStringList{QStringLiteral("1")});

  // A row that cannot be written is the waiter's error, and the print's.
  Query(QStringLiteral("DROP TABLE PrintJobs;"));
  {
    // The table is gone, yet the add below succeeds, since under the guard the row has not been
    // reported on yet.
    const TDeferPrintLogRecords defer(deferred);
    ASSERT_EQ(AddPrintLogRecord(QString(), job.get()), QString());
    const QString error = SettleDeferredPrintLogRecords();
    EXPECT_TRUE(error.contains(QStringLiteral("no such table"))) << error.toStdString();
    TPrintResult result;
    AddPrintLogError(result, error);
    EXPECT_EQ(result.ErrS(),
              QStringLiteral("The print could not be recorded in the print history: ") + error);
  }
  // Without a guard the add waits for its own row, so the same error comes back from the call
  // itself.
  EXPECT_TRUE(AddPrintLogRecord(QString(), job.get()).contains(QStringLiteral("no such table")));
}

TEST_F(PrintLogDatabaseTest, JobCopyThatCannotBeWrittenIsTheWaitersAndLeavesTheRow) {
  ASSERT_EQ(CreatePrintLogDatabase(), QString());
  // The folder "gone" is never made, so opening this copy for writing fails while the row itself
  // can still be inserted.
  const QString missing = HistoryFolder() + QStringLiteral("gone/job.kpjb");
  const QString written = HistoryFolder() + QStringLiteral("job.kpjb");
  TPrintLogWriter& writer = TPrintLogWriter::Instance();
  // Hands a row straight to the writer: database file, SQL, bound values, path of the copy and its
  // bytes. The number returned is what Wait takes to find this row again.
  const auto add = [&](const QString& copy, const QString& error) {
    TPrintLogRow row{GetPrintLogDatabaseFileName(),
                     QStringLiteral("INSERT INTO PrintJobs (PrintJobs_Error) VALUES (:Error);"),
                     {{":Error", error}},
                     copy,
                     QByteArrayLiteral("job bytes")};
    return writer.Add(std::move(row));
  };
  const std::uint64_t failing = add(missing, QStringLiteral("first"));
  const std::uint64_t fine = add(written, QStringLiteral("second"));
  QString copyError;
  // The later row is waited for first, and the failure of the earlier copy must not be reported to
  // its waiter.
  EXPECT_EQ(writer.Wait(fine, &copyError), QString());
  EXPECT_EQ(copyError, QString());
  // Wait returns the error of the row and hands out that of the copy separately. The row is in the
  // database, so the returned text is empty although the copy failed.
  EXPECT_EQ(writer.Wait(failing, &copyError), QString());
  EXPECT_EQ(copyError,
            QStringLiteral("The file \"%1\" could not be written: No such file or directory")
                .arg(missing));
  EXPECT_EQ(Column(QStringLiteral("PrintJobs_Error")), (QStringList{"first", "second"}));
  QFile copy(written);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), QByteArrayLiteral("job bytes"));
  EXPECT_FALSE(QFileInfo::exists(missing));
}

// A copy takes its name whole, a free one or one that a file has already, and leaves no
// temporary file beside it.
TEST_F(PrintLogDatabaseTest, AJobCopyTakesItsNameWhetherFreeOrTaken) {
  ASSERT_EQ(CreatePrintLogDatabase(), QString());
  const QString free = HistoryFolder() + QStringLiteral("free.kpjb");
  const QString taken = HistoryFolder() + QStringLiteral("taken.kpjb");
  {
    // The inner block closes the old file before the writer replaces it. Its 24 characters are
    // longer than the nine of the new copy, so a write over it without truncation would leave a
    // tail.
    QFile old(taken);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and longer copy");
  }
  TPrintLogWriter& writer = TPrintLogWriter::Instance();
  for (const QString& copy : {free, taken}) {
    TPrintLogRow row{GetPrintLogDatabaseFileName(),
                     QStringLiteral("INSERT INTO PrintJobs (PrintJobs_Error) VALUES (:Error);"),
                     {{":Error", copy}},
                     copy,
                     QByteArrayLiteral("job bytes")};
    QString copyError;
    EXPECT_EQ(writer.Wait(writer.Add(std::move(row)), &copyError), QString());
    EXPECT_EQ(copyError, QString());
    QFile written(copy);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArrayLiteral("job bytes"));
  }
  EXPECT_EQ(JobCopies(), (QStringList{"free.kpjb", "taken.kpjb"}));
  // Hidden files are listed too, as a temporary file may have a name that starts with a dot.
  EXPECT_EQ(QDir(HistoryFolder()).entryList({QStringLiteral("*.tmp*")}, QDir::Files | QDir::Hidden),
            QStringList());
}

}  // namespace

}  // namespace kp

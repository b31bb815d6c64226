/*
 * Keeps the print history: creates the SQLite file, turns a finished job into a row and a job
 * copy, and empties the table. One column list drives the table statement, the insert statement
 * and the bound values, so the three stay in step. A record is built under the program lock, then
 * queued in TPrintLogWriter and waited for without it. A thread-local pointer decides whether the
 * caller waits at once or leaves its ticket in a list to be waited for later. Failures come back
 * as text, and empty text means that nothing went wrong or nothing was to be done.
 */
#include "print/job/PrintLogDatabase.h"

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/SafeFile.h"
#include "foundation/SqliteDatabase.h"
#include "foundation/SystemUtils.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/AllTablesMain.h"
#include "model/settings/AppSettings.h"
#include "model/settings/CatalogItem.h"
#include "model/settings/DataLocations.h"
#include "model/settings/FolderMacros.h"
#include "print/job/PrintLogWriter.h"
#include "print/job/PrintObject.h"
#include "print/job/PrintResult.h"
#include "print/outputs/PrintOutputSupport.h"
#include "print/settings/PrintSettings.h"
#include "render/VisualLabel.h"
#include "template/LabelFileReader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <vector>

namespace kp {

namespace {

// Limits only the joined label names; the time stamp and the extension come on top.
constexpr int kJobCopyNameLength = 100;
constexpr int kNotCut = -1;

// A column of the PrintJobs table: its catalogue field, the definition that follows the name
// in the table statement, and whether values are cut to the field's size.
struct TColumn {
  // Borrowed from the field catalogue, not owned.
  const TFieldProps* field;
  const char* definition;
  bool cut;
};

// SQLite's NOCASE folds ASCII letters only, so other letters still compare by case. The leading
// space separates the definition from the column name.
const char* const kCollated = " TEXT COLLATE NOCASE";

// ID first, then the ten text columns in table order; empty without the field catalogue.
std::vector<TColumn> PrintJobsColumns() {
  const TAllFieldsMain* f = AllFieldsMain();
  if (f == nullptr) return {};
  // The order is a contract: InsertPrintJobStatement skips index 0, and WriterRow pairs its values
  // with the columns from index 1 on. A column put in the middle without its value there would
  // shift the later values into the wrong columns.
  return {{f->ID, " INTEGER PRIMARY KEY AUTOINCREMENT", false},
          {f->PrintJobs_UserName, kCollated, true},
          {f->PrintJobs_SysUserName, kCollated, true},
          {f->PrintJobs_CompName, kCollated, true},
          {f->PrintJobs_DateTime, " TEXT", false},
          {f->PrintJobs_PrinterName, kCollated, true},
          {f->PrintJobs_LabelName, kCollated, true},
          {f->PrintJobs_JobLocation, kCollated, false},
          {f->PrintJobs_PrintQuantity, kCollated, false},
          {f->PrintJobs_Error, kCollated, true},
          {f->PrintJobs_Other, kCollated, false}};
}

QString PrintJobsTableName() {
  const TAllTablesMain* tables = AllTablesMain();
  // The table name has a fallback, but the columns have none: without the field catalogue the
  // callers stop at the empty column list.
  return tables && tables->PrintJobs ? tables->PrintJobs->TableName : QStringLiteral("PrintJobs");
}

// The statement texts are fixed by the file format; they are built from the program's own
// catalogue names only, never from values.
QString CreatePrintJobsStatement(const std::vector<TColumn>& columns) {
  QStringList definitions;
  for (const TColumn& c : columns) definitions << c.field->FieldName + QLatin1String(c.definition);
  return QStringLiteral("CREATE TABLE ") + PrintJobsTableName() + QStringLiteral(" (") +
         definitions.join(QStringLiteral(", ")) + QStringLiteral(" );");
}

QString InsertPrintJobStatement(const std::vector<TColumn>& columns) {
  QStringList names;
  QStringList parameters;
  // Starts at 1 to leave out ID, which SQLite then assigns.
  for (std::size_t i = 1; i < columns.size(); ++i) {
    names << columns[i].field->FieldName;
    // WriterRow builds the same ":Name" text when it binds, so the two must change together.
    parameters << u':' + columns[i].field->FieldName;
  }
  return QStringLiteral("INSERT INTO ") + PrintJobsTableName() + QStringLiteral(" (") +
         names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
         parameters.join(QStringLiteral(", ")) + QStringLiteral(");");
}

QString PrintHistoryFolder() {
  const QString folder = Folders().PrintHistory;
  // A blank setting gives an empty string, by which the callers recognise that no history is kept.
  return folder.trimmed().isEmpty() ? QString()
                                    : IncludeTrailingDelimiter(ExpandFolderMacros(folder));
}

void RemoveDatabaseFiles(const QString& fileName) {
  // SQLite keeps the companion files under the database's name; left behind, they could be taken
  // for those of the next database created there. The connection must be closed first. Names that
  // don't exist are passed over.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    QFile::remove(fileName + QLatin1String(suffix));
}

// The values of one job's row, by column.
struct TPrintJobRow {
  QString userName;
  QString sysUserName;
  QString compName;
  QString dateTime;
  QString printerName;
  QString labelName;
  QString jobLocation;
  QString printQuantity;
  QString error;
};

// Per template: its display printer name, and for a built-in output the quoted output path of
// each page that the template begins.
QString PrinterNames(const TPrintObject& job) {
  QStringList entries;
  for (const auto& t : job.PrintTemplates) {
    const auto* ps = dynamic_cast<const TPrintSettings*>(&t->PrintSettingsForPrint());
    if (ps == nullptr) {
      // The empty entry holds the template's place, so that the nth printer, label name and
      // quantity of a row belong to the same template.
      entries << QString();
      continue;
    }
    QString entry = ps->PrinterNameForShow();
    if (ps->IsPrinterTypeBuiltIn()) {
      QStringList paths;
      for (const auto& page : job.PrintPages)
        if (PageTemplate(*page) == t.get() && !page->PrintToFilePath.isEmpty())
          paths << u'"' + page->PrintToFilePath + u'"';
      // With a plain printer A and a built-in output B that begins two pages, the text is: A, B ->
      // "/out/1", "/out/2".
      entry += QStringLiteral(" -> ") + paths.join(QStringLiteral(", "));
    }
    entries << entry;
  }
  return entries.join(QStringLiteral(", "));
}

QString PrintQuantities(const TPrintObject& job) {
  QStringList counts;
  for (const auto& t : job.PrintTemplates) {
    // Labels are counted by their source, not by page, since a page can hold labels of several
    // templates. With three labels of the first template and one of the second on page one, and
    // two of the second on page two, the text is "3, 3".
    int count = 0;
    for (const auto& page : job.PrintPages)
      for (const auto& label : page->Labels)
        if (label.Source() == t.get()) ++count;
    counts << QString::number(count);
  }
  return counts.join(QStringLiteral(", "));
}

QStringList LabelNames(const TPrintObject& job) {
  QStringList names;
  for (const auto& t : job.PrintTemplates) names << t->GetName();
  return names;
}

QString JobCopyFileName(const TPrintObject& job, const QString& folder) {
  // The names are cut before they are sanitized. Labels A and B give a file name that starts with
  // "A__B__printlog_".
  const QString names = LabelNames(job).join(QStringLiteral("__")).left(kJobCopyNameLength);
  // Read once, so that the seconds and the milliseconds in the name come from the same instant.
  const QDateTime now = QDateTime::currentDateTime();
  // The folder is prepended as it is and must already end with its separator, as
  // PrintHistoryFolder provides.
  return folder + SanitizeFileName(names, QStringLiteral("-"), true) +
         QStringLiteral("__printlog_") + now.toString(QStringLiteral("yyyyMMdd_hhmmss_")) +
         QString::number(now.time().msec()) + QStringLiteral(".kpjb");
}

TPrintJobRow MakeRow(const TPrintObject& job, const QString& jobError, const QString& jobLocation) {
  const TAppSettings* settings = AppSettings();
  TPrintJobRow row;
  // Without a current user the column gets empty text; the system user and computer names below
  // have a second source instead.
  if (const TUser* user = CurrentUser()) row.userName = user->Name();
  row.sysUserName = settings ? settings->SystemUser.NameInSystem : QString();
  if (row.sysUserName.isEmpty()) row.sysUserName = GetWindowsUserName();
  row.compName = RunningComputerName();
  if (row.compName.isEmpty()) row.compName = QSysInfo::machineHostName();
  row.dateTime = FormatDateTimeText(false, true, true, NowDateTime());
  row.printerName = PrinterNames(job);
  row.labelName = LabelNames(job).join(QStringLiteral(", "));
  // Only the row gets the collapsed form; the copy itself is written under the full path.
  row.jobLocation = CollapseFolderMacros(jobLocation);
  row.printQuantity = PrintQuantities(job);
  row.error = jobError;
  return row;
}

TPrintLogRow WriterRow(const QString& fileName, const std::vector<TColumn>& columns,
                       const TPrintJobRow& row) {
  TPrintLogRow written{fileName, InsertPrintJobStatement(columns), {}, {}, {}};
  // Listed in the order of columns 1 to 9: index 0, the user name, goes to column 1, and index 8,
  // the error, to column 9.
  const QString* values[] = {&row.userName,    &row.sysUserName,   &row.compName,
                             &row.dateTime,    &row.printerName,   &row.labelName,
                             &row.jobLocation, &row.printQuantity, &row.error};
  // PrintJobs_Other (the last column) stays unbound: NULL.
  for (std::size_t i = 0; i < std::size(values); ++i) {
    const TColumn& column = columns[i + 1];
    // With a field size of 50, a 60-character error keeps its first 50 characters, while a job
    // location is stored whole.
    const int size = column.cut ? column.field->FieldSize : kNotCut;
    written.values.emplace_back((u':' + column.field->FieldName).toLatin1(),
                                size == kNotCut ? *values[i] : values[i]->left(size));
  }
  return written;
}

// Null means that AddPrintLogRecord waits for its row itself. Being per thread, a deferral on one
// thread leaves prints on the others unaffected. The list belongs to whoever made the deferral.
thread_local TDeferredPrintLogRecords* deferredRecords = nullptr;

}  // namespace

QString GetPrintLogDatabaseFileName() {
  const QString folder = PrintHistoryFolder();
  return folder.isEmpty() ? QString() : folder + QStringLiteral("printlog.db");
}

QString CreatePrintLogDatabase() {
  try {
    const QString fileName = GetPrintLogDatabaseFileName();
    if (fileName.isEmpty()) return QStringLiteral("The print history folder is not set.");
    const std::vector<TColumn> columns = PrintJobsColumns();
    if (columns.empty()) return QStringLiteral("The field catalogue does not exist.");

    // Held until the end, so that the existence check and the creation are one step for every
    // thread that takes this lock.
    const TProgramLock lock(ProgramCriticalSection());
    if (QFileInfo::exists(fileName)) return {};
    AddToLog(QStringLiteral("Creating printlog DB \"") + fileName + QStringLiteral("\"..."),
             lmtInfo);
    // From here each step runs only while error is empty, so the first failure skips the rest and
    // goes straight to the close and the removal.
    QString error = ForceFolder(QFileInfo(fileName).absolutePath());
    TSqliteDatabase db;
    if (error.isEmpty()) error = db.Open(fileName);
    // The journal mode stays with the file; it cannot change inside a transaction.
    if (error.isEmpty()) error = db.Exec(QStringLiteral("PRAGMA journal_mode=WAL;"));
    if (error.isEmpty()) {
      AddToLog(QStringLiteral("Creating printlog DB tables..."), lmtInfo);
      // The version row and both tables are committed together or not at all.
      error = db.Exec(QStringLiteral("BEGIN;"));
    }
    if (error.isEmpty()) error = db.Exec(QStringLiteral("CREATE TABLE Version (Version TEXT);"));
    if (error.isEmpty()) {
      // Declared in this block so that the statement goes out of scope before the commit and the
      // close.
      TSqliteStatement insert;
      error =
          insert.Prepare(db, QStringLiteral("INSERT INTO Version (Version) VALUES (:Version);"));
      if (error.isEmpty())
        error = insert.Bind(":Version", QString::number(CurrentProgramVersion()));
      if (error.isEmpty()) error = insert.Step();
    }
    if (error.isEmpty()) error = db.Exec(CreatePrintJobsStatement(columns));
    if (error.isEmpty()) error = db.Exec(QStringLiteral("COMMIT;"));
    // Closed on success and failure alike, and before the removal, which must not take files from
    // under an open connection.
    db.Close();
    // A file without its tables would never be completed: the next start would find it.
    if (!error.isEmpty()) RemoveDatabaseFiles(fileName);
    return error;
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

QString AddPrintLogRecord(const QString& jobError, const TPrintObject* printObject) {
  try {
    // Declared outside the block below, whose end releases the program lock: the row outlives the
    // lock, and the wait for the disk does not hold up others that need it.
    TPrintLogRow row;
    QString copyError;
    {
      const TUserSettings* user = CurrentUserSettings();
      if (user == nullptr || !user->LogPrintJobsToTheJournal) return {};
      // Having nothing to record is no failure: this and the other early returns give empty text,
      // so the print's result is not touched.
      if (printObject == nullptr || printObject->PrintTemplates.empty()) return {};
      const QString fileName = GetPrintLogDatabaseFileName();
      const std::vector<TColumn> columns = PrintJobsColumns();
      if (fileName.isEmpty() || columns.empty()) return {};

      const TProgramLock lock(ProgramCriticalSection());
      if (!QFileInfo::exists(fileName)) return {};
      const QString jobCopy = JobCopyFileName(*printObject, PrintHistoryFolder());
      row = WriterRow(fileName, columns, MakeRow(*printObject, jobError, jobCopy));
      // The copy's bytes are made here, from the job; the file is written with the row, off
      // the print's thread. The row is written without its copy too; the copy's failure is
      // still the caller's to know.
      try {
        row.copyBytes = TPrintJobFile::FileBytes(*printObject, true);
        // Set only after the bytes exist. An empty copyFile tells the writer that there is no
        // copy, so a failure above leaves the row to be written alone.
        row.copyFile = jobCopy;
      } catch (...) {
        copyError = CurrentExceptionMessage();
        AddToLog(copyError, lmtError);
      }
    }
    const std::uint64_t ticket = TPrintLogWriter::Instance().Add(std::move(row));
    if (deferredRecords) {
      // The ticket must be kept, because a queued row is committed only when some caller waits.
      // The empty return means queued here, not yet stored.
      deferredRecords->tickets_.push_back(ticket);
      if (deferredRecords->copyError_.isEmpty()) deferredRecords->copyError_ = copyError;
      return {};
    }
    QString written;
    const QString error = TPrintLogWriter::Instance().Wait(ticket, &written);
    // A failure to make the bytes takes precedence; in that case no copy was queued, so the writer
    // has no copy error to report.
    if (copyError.isEmpty()) copyError = written;
    return error.isEmpty() ? copyError : error;
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

QString TDeferredPrintLogRecords::Wait() {
  QString error;
  // Goes on after a failure, since each ticket has to be waited for and the writer keeps an error
  // until its ticket is collected. With tickets 5, 6 and 7, where 6 fails, 7 is still waited for
  // and the error of 6 is returned. The first wait commits whatever is queued by then, so later
  // ones often return at once.
  for (const std::uint64_t ticket : tickets_) {
    QString copyError;
    const QString rowError = TPrintLogWriter::Instance().Wait(ticket, &copyError);
    if (error.isEmpty()) error = rowError;
    // May already hold an error from AddPrintLogRecord, which came earlier and is kept.
    if (copyError_.isEmpty()) copyError_ = copyError;
  }
  tickets_.clear();
  if (error.isEmpty()) error = copyError_;
  // Both members are emptied so that a second call, such as the destructor's, neither waits nor
  // reports the same error again.
  copyError_.clear();
  return error;
}

TDeferPrintLogRecords::TDeferPrintLogRecords(TDeferredPrintLogRecords& into)
    : outer_(deferredRecords) {
  // Only the address is kept, so the list must outlive this object.
  deferredRecords = &into;
}

// Restores the outer deferral, which allows nesting if the objects end in reverse order on the
// thread that made them. It does not wait: the rows stay in their list until that list's Wait.
TDeferPrintLogRecords::~TDeferPrintLogRecords() { deferredRecords = outer_; }

QString SettleDeferredPrintLogRecords() {
  // Settles the innermost list only and leaves the deferral in force, so later records go into the
  // emptied list.
  return deferredRecords ? deferredRecords->Wait() : QString();
}

void AddPrintLogError(TPrintResult& result, const QString& historyError) {
  if (historyError.isEmpty()) return;
  const QString text =
      QStringLiteral("The print could not be recorded in the print history: ") + historyError;
  AddToLog(text, lmtError);
  // A print that already failed keeps its own error, and the history's error is then found only in
  // the log.
  if (result.IsOK()) result.NonPrintJobError = text;
}

QString PurgePrintLog() {
  try {
    const QString fileName = GetPrintLogDatabaseFileName();
    if (fileName.isEmpty()) return {};
    const TProgramLock lock(ProgramCriticalSection());
    if (!QFileInfo::exists(fileName)) return {};
    // Uses the writer's connection, not a second one that could meet its locks. RunAlone commits
    // the queued rows first, so they are deleted too.
    return TPrintLogWriter::Instance().RunAlone(fileName, [](TSqliteDatabase& db) {
      // Runs outside a transaction, because SQLite refuses VACUUM inside one. The deletion is
      // therefore final even when VACUUM fails and its error is returned. AUTOINCREMENT keeps its
      // counter, so new rows continue the old numbering.
      QString error = db.Exec(QStringLiteral("DELETE FROM ") + PrintJobsTableName() + u';');
      if (error.isEmpty()) error = db.Exec(QStringLiteral("VACUUM;"));
      return error;
    });
  } catch (...) {
    return CurrentExceptionMessage();
  }
}

}  // namespace kp

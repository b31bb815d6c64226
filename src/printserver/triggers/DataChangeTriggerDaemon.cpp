/*
 * Polls one path, loads the print data behind it and prints when the data differs from what was
 * printed last. Execute calls CheckAndPrint, which fills a request through LoadRequest, compares
 * it by SameDataRecords and runs the print under a lock shared by the daemons of this kind.
 * ComparisonData is the base of the comparison and moves forward just when a print succeeds or the
 * first data is taken as the base. A load error is reported by ReportCheckError without opening an
 * execution, while a check that prints or sets the base is bracketed by the runner's
 * BeginExecution and EndExecution.
 */
#include "printserver/triggers/DataChangeTriggerDaemon.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/CodePages.h"
#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"
#include "model/ModelContext.h"
#include "model/data/AllFieldsMain.h"
#include "model/requests/APIParams.h"
#include "model/settings/AppSettings.h"
#include "model/settings/FolderMacros.h"
#include "model/users/AccessRights.h"
#include "model/users/Users.h"
#include "print/job/PrintHelper.h"
#include "print/job/PrintResult.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportData.h"
#include "printdata/TemplateImportSettings.h"
#include "printdata/XMLPrintDataReader.h"
#include "printserver/triggers/TriggerFile.h"
#include "printserver/triggers/TriggerRunner.h"
#include "render/VisualLabel.h"
#include "template/LabelTemplate.h"

#include <sys/file.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>

namespace kp {

namespace {

// How often a wait between checks looks at the terminated flag.
constexpr qint64 kStopCheckMs = 200;

QString ReadError(const QString& path, const QString& message) {
  return QStringLiteral("Error reading trigger file \"%1\". Error: %2").arg(path, message);
}

// The file's whole content, read under an exclusive advisory lock so that a writer that locks
// is never read half-way: a regular file only (a FIFO or a device is refused without waiting),
// of at most limitBytes. Error text.
QString ReadLocked(const QString& path, qint64 limitBytes, QByteArray& bytes) {
  TTriggerFile file;
  QString error = file.Open(path, false, TTriggerFile::tlFollow);
  if (!error.isEmpty()) return ReadError(path, error);
  // Does not wait for the lock: a busy file fails this check and the next interval tries again.
  if (::flock(file.Fd(), LOCK_EX | LOCK_NB) != 0)
    return ReadError(path, QStringLiteral("The file is locked by another process."));
  error = file.ReadAll(limitBytes, bytes);
  ::flock(file.Fd(), LOCK_UN);
  return error.isEmpty() ? QString() : ReadError(path, error);
}

// A copy of the bytes in a new file of the temporary folder; its name, empty when it failed.
QString WriteBackup(const QByteArray& bytes) {
  QTemporaryFile backup(QDir::tempPath() + QStringLiteral("/kestrelpad-datachange-XXXXXX"));
  // The file has to outlive this object, since the trigger's actions use it by name; CheckAndPrint
  // removes it at the end.
  backup.setAutoRemove(false);
  if (!backup.open()) return {};
  // A short write, as on a full disk, counts as a failure, so no cut-off backup is handed out.
  if (backup.write(bytes) != bytes.size() || !backup.flush()) {
    backup.remove();
    return {};
  }
  return backup.fileName();
}

// The print data of an import; error text. The context's settings must be set.
QString ImportInto(TImportContext& context, TAPIParams& request) {
  context.ImportSettings->SetAllFieldsSettingsFromDataFields();
  context.PrintData->Clear();
  const QString error = ImportData(context, 0, false);
  if (!error.isEmpty()) return error;
  // The records move to the request, and the context gets a new empty list so that its pointer
  // stays valid.
  request.PrintData = std::move(context.PrintData);
  context.PrintData = std::make_unique<TDataRecords>();
  return {};
}

}  // namespace

std::mutex& DataChangeTriggerPrintLock() {
  static std::mutex lock;
  return lock;
}

bool SameDataRecords(const TDataRecords* a, const TDataRecords* b) {
  if (!a || !b || a->Count() != b->Count()) return false;
  for (std::size_t i = 0; i < a->Items.size(); ++i) {
    const TDataRec& ra = *a->Items[i];
    const TDataRec& rb = *b->Items[i];
    // Values are looked up by field, so their order within a record does not matter, whereas the
    // order of the records does.
    if (ra.ValuesCount() != rb.ValuesCount()) return false;
    for (const TFieldValue& va : ra.FieldsValues) {
      if (!va.Field) return false;
      const TFieldValue* vb = rb.GetFieldValue(va.Field);
      // Binary content is compared by size: a picture replaced by another of exactly the same
      // length is no difference here.
      if (!vb || va.Value != vb->Value || va.Text() != vb->Text() ||
          va.Binary().size() != vb->Binary().size())
        return false;
    }
  }
  return true;
}

TDataChangeTriggerDaemon::TDataChangeTriggerDaemon()
    : PendingData(std::make_unique<TDataRecords>()) {
  // Trigger() casts Server to this type without a check, so Server must keep holding this kind.
  Server = std::make_unique<TPrintServerTrigger_DataChange>();
}

// Has to happen in this class: the thread runs Execute and uses members that are already gone when
// the base destructor runs.
TDataChangeTriggerDaemon::~TDataChangeTriggerDaemon() {
  Terminate();
  WaitFor();
}

void TDataChangeTriggerDaemon::Execute() {
  // Seconds to milliseconds, widened before the multiplication: 3,000,000 seconds would overflow a
  // 32-bit int.
  const qint64 intervalMs = qint64(Trigger().PollingInterval) * 1000;
  // Working, but it never checks.
  if (intervalMs <= 0) return;
  while (!Terminated()) {
    // The returned error needs no handling here, because CheckAndPrint has reported it.
    CheckAndPrint(Trigger().Path);
    // The next check comes an interval after the end of this one.
    QElapsedTimer sinceCheck;
    // With an interval of 30 seconds and a check that takes 5, checks start about 35 seconds
    // apart.
    sinceCheck.start();
    while (!Terminated() && sinceCheck.elapsed() < intervalMs)
      QThread::msleep(
          static_cast<unsigned long>(std::min(kStopCheckMs, intervalMs - sinceCheck.elapsed())));
  }
}

void TDataChangeTriggerDaemon::LogMessage(const QString& text, int messageType) const {
  Server->Log(text, messageType);
}

void TDataChangeTriggerDaemon::ReportCheckError(const QString& error) {
  // An unchanged error is logged once. A good check passes an empty text, which clears the memory,
  // so the same fault is logged again if it returns later.
  if (error == lastCheckError_) return;
  lastCheckError_ = error;
  if (error.isEmpty()) return;
  LogMessage(QStringLiteral("Data check failed: ") + error, lmtError);
  TTriggerRunner runner(*Server);
  runner.LogConnection = LogConnection;
  runner.LogQuery = LogQuery;
  runner.WriteLogEntry(nullptr, QStringLiteral("Data check failed: ") + error, false, 0, 2);
}

// The source kind decides: request files and Loftware-style XML are read and parsed here, the two
// import kinds run an import. The backup name is set for the read kinds alone and stays the
// caller's to delete.
QString TDataChangeTriggerDaemon::LoadRequest(const QString& path, TAPIParams& request,
                                              QString& backupFile) {
  TPrintServerTrigger_DataChange& trigger = Trigger();
  const TPrintDataSource kind = trigger.PrintDataSource;
  if (kind == pdsReady || kind == pdsLoftwareXml) {
    QByteArray bytes;
    QString error = ReadLocked(path, trigger.MaxRequestBodySize, bytes);
    if (!error.isEmpty()) return error;
    // Made from the raw bytes, before the mark is cut and the text converted. A failed backup
    // leaves the name empty and does not stop the check.
    backupFile = WriteBackup(bytes);
    if (!backupFile.isEmpty()) {
      trigger.SetBackupFilePath(backupFile);
      LogMessage(QStringLiteral("Backup file: \"") + backupFile + u'"', lmtInfo);
    }
    // The mark is cut only if it belongs to the configured encoding, e.g. EF BB BF for UTF-8;
    // another encoding's mark stays in the data.
    const QByteArray mark = ByteOrderMarkFor(trigger.Encoding);
    if (!mark.isEmpty() && bytes.startsWith(mark)) bytes.remove(0, mark.size());
    const QString text = CodePageToUnicode(bytes, trigger.Encoding);
    if (trigger.LogInputData) {
      // The line breaks go into a copy for the log; the parser below gets the text unchanged.
      QString logged = text;
      if (kind == pdsReady) logged.replace(u'}', QStringLiteral("}\r\n"));
      LogMessage(QStringLiteral("Input data: ") + logged, lmtInfo);
    }
    if (kind == pdsReady) return request.FromJSONText(text);
    request.PrintData = std::make_unique<TDataRecords>();
    return ReadLoftwareXMLText(*request.PrintData, nullptr, text);
  }

  TImportContext context;
  if (kind == pdsImport) {
    const std::unique_ptr<TLabelTemplate> label = TLabelTemplate::CreateFromLocation(path);
    if (!label || label->IsLabelMissing())
      return QStringLiteral("Label not found \"") + path + QStringLiteral("\".");
    const QString error = CopyLabelImportSettings(*label, *context.ImportSettings);
    if (!error.isEmpty()) return error;
    // The records came from this label: it prints them, as they are.
    request.LabelName = path;
    request.LabelUsage = dsuDeny;
    request.ImportUsage = dsuDeny;
    return ImportInto(context, request);
  }
  if (kind == pdsImportLocation) {
    TImportSettings& settings = *context.ImportSettings;
    // The settings are loaded from the expanded path, but they keep the path as it was configured.
    const QString error = settings.LoadFromFile(ExpandFolderMacros(path));
    if (!error.isEmpty()) return error;
    settings.LinkedImportSettingsLocation = path;
    request.ImportUsage = dsuDeny;
    return ImportInto(context, request);
  }
  return QStringLiteral("This print data source is not supported by the data-change trigger.");
}

// Unchanged data ends with an empty result and no execution. The base is replaced after a good
// print: with A printed and B failing, A remains the base, so the next check finds B different and
// tries again.
QString TDataChangeTriggerDaemon::CheckAndPrint(const QString& path) {
  TPrintServerTrigger_DataChange& trigger = Trigger();
  if (TAllFieldsMain* fields = AllFieldsMain())
    trigger.Variables.SetValue(fields->printserver_FilePath, path);
  TTriggerRunner runner(trigger);
  runner.LogConnection = LogConnection;
  runner.LogQuery = LogQuery;
  TAppSettings* settings = AppSettings();
  TUser* admin = settings ? settings->Users.GetAdministrator() : nullptr;
  // The check works as the administrator on this thread only.
  const TRequestUserScope user(admin);

  TAPIParams request;
  QString backupFile;
  QString error;
  // An exception while loading becomes an ordinary error text, so it does not end the polling
  // thread.
  try {
    error = LoadRequest(path, request, backupFile);
  } catch (...) {
    error = CurrentExceptionMessage();
  }
  // Remembers whether BeginExecution was called, as EndExecution must follow exactly then.
  bool executing = false;
  QString description;
  if (!error.isEmpty()) {
    ReportCheckError(error);
  } else {
    ReportCheckError(QString());
    // A request may carry no records; it is then compared as an empty list.
    if (!request.PrintData) request.PrintData = std::make_unique<TDataRecords>();
    // Tag 0 means that no base was set yet. Without the initialize action the first data meets an
    // empty list, so it is printed unless it is empty itself.
    if (trigger.FirstDataImportAction == fdiaInitialize && ComparisonData.Tag == 0) {
      runner.BeginExecution();
      executing = true;
      ComparisonData.Items = std::move(request.PrintData->Items);
      ComparisonData.Tag = 1;
      description = QStringLiteral("Initialized comparison data. File: \"%1\".").arg(path);
    } else if (!SameDataRecords(&ComparisonData, request.PrintData.get())) {
      runner.BeginExecution();
      executing = true;
      // A clone, because the print works on the request's own records and the base must be the
      // data as loaded.
      PendingData = request.PrintData->Clone();
      if (admin && (admin->HasRole(urAllRights) || admin->HasRole(urPrint))) {
        TPrintResult result;
        try {
          // Held for the print alone, so a slow load in one daemon does not hold up the prints of
          // another.
          const std::lock_guard<std::mutex> hold(DataChangeTriggerPrintLock());
          result = TPrintHelper::RunPrintOperation(
              TPrintHelper::TPrintConfig::Init().WithAPIParams(&request));
        } catch (...) {
          result.NonPrintJobError = CurrentExceptionMessage();
        }
        if (IsDebugLogLevel() && request.ReturnPrintResult)
          AddToLog(QStringLiteral("printResult: \r\n") + result.GetReport_JSON(), lmtInfo);
        if (result.IsOK()) {
          // The data printed is the new base; a failed print leaves it pending for the next
          // check.
          ComparisonData.Items = std::move(PendingData->Items);
          ComparisonData.Tag = 1;
          PendingData = std::make_unique<TDataRecords>();
        } else {
          error = result.ErrS();
        }
      } else {
        // The base stays as it was, so the same data is tried again at the next check.
        error = GetInsufficientRightsText(admin);
      }
    }
  }
  if (executing) {
    if (description.isEmpty())
      description = QStringLiteral("Started printing. File: \"%1\".").arg(path);
    // The runner gets the error of the print and its answer becomes the result of the check.
    error = runner.EndExecution(error, description);
  }
  // The actions of the execution have used the backup; the next check makes a new one.
  if (!backupFile.isEmpty()) QFile::remove(backupFile);
  return error;
}

}  // namespace kp

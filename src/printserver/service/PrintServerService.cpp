/*
 * Runs the print server: it builds the program context through the host, loads the trigger
 * configuration, opens the log database and keeps a daemon for each trigger it has started. Start
 * calls InitServer up to twice, Execute then loops until a stop is asked for, and StopServer takes
 * things down in the reverse direction. The configured triggers live in params_, while a daemon
 * works on its own copy, so the two are matched by type and port or path. Daemons borrow the log
 * database by raw pointer, so it must be open before they start and outlive them.
 */
#include "printserver/service/PrintServerService.h"

#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "foundation/LangConst.h"
#include "foundation/LangFormat.h"
#include "foundation/LogSaver.h"
#include "foundation/ProgramCriticalSection.h"
#include "foundation/SafeFile.h"
#include "model/ModelContext.h"
#include "model/settings/AppSettings.h"
#include "platform/service/ServiceNotify.h"
#include "printserver/PrintServerContext.h"
#include "printserver/config/PrintServerTriggerKinds.h"
#include "printserver/triggers/TriggerKinds.h"
#include "printserver/triggers/TriggerRunner.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cmath>

namespace kp {

namespace {

// The last write of printserver_config.json, in milliseconds since the epoch; 0 without a file.
qint64 ConfigFileTime() {
  const QFileInfo file(TPrintServerParams::GetFileName());
  return file.exists() ? file.lastModified().toMSecsSinceEpoch() : 0;
}

// "port=N" or "path="..."": how the log names a trigger.
QString TriggerDetail(const TPrintServerTrigger& trigger) {
  // FindRunningTrigger also compares these texts to tell file and data-change triggers apart, so a
  // change of wording here must keep different paths different.
  if (const auto* api = dynamic_cast<const TPrintServerTrigger_APIServer*>(&trigger))
    return QStringLiteral("port=%1").arg(api->Port);
  if (const auto* file = dynamic_cast<const TPrintServerTrigger_File*>(&trigger))
    return QStringLiteral("path=\"%1\"").arg(file->Path);
  if (const auto* data = dynamic_cast<const TPrintServerTrigger_DataChange*>(&trigger))
    return QStringLiteral("path=\"%1\"").arg(data->Path);
  // For other kinds the text is empty, so two triggers of one such type count as the same in
  // FindRunningTrigger.
  return {};
}

}  // namespace

TPrintServerService::TPrintServerService(TPrintServerHost host) : host_(std::move(host)) {}

TPrintServerService::~TPrintServerService() {
  if (running_) StopServer();
}

// The error is logged and saved before StopServer, because that frees what the host made.
// StopServer runs even if InitServer failed early, since the host's first step may already have
// made something.
bool TPrintServerService::Start(int retryWaitMs) {
  for (int attempt = 1; attempt <= 2; ++attempt) {
    QString error = InitServer();
    if (error.isEmpty()) return true;
    error = QStringLiteral("Error initializing Print Server. Error: ") + error;
    AddToLog(error, lmtError);
    SaveLastError(error);
    StopServer();
    // Needs a value of zero or more: the cast would turn a negative one into an extremely long
    // sleep.
    if (attempt == 1) QThread::msleep(static_cast<unsigned long>(retryWaitMs));
  }
  return false;
}

QString TPrintServerService::InitServer() {
  // A second attempt must begin like the first, so the remains of the previous run are dropped
  // here.
  triggerDaemons_.clear();
  logDb_.reset();
  logDbWasCleared_ = false;
  oldConfigFileTime_ = 0;
  // Zero makes the first pass of Execute look at the config file at once, as the current time
  // minus 0 exceeds the interval.
  lastCheckConfigFile_ = 0;
  QString error = host_.InitMainConfig();
  // Done before the error is looked at, so that SaveLastError has a folder even when this first
  // stage failed after making the settings.
  if (TAppSettings* settings = AppSettings()) {
    logFolder_ = settings->Locations.Folders.Log;
    // The service has no user of its own whose settings it could change.
    settings->UserSettings.ReadOnlyForPrintServer = true;
  }
  if (!error.isEmpty()) return error;
  AddToLog(QStringLiteral("Starting Print Server..."));
  error = host_.CreateCoreObjects();
  if (!error.isEmpty()) return error;
  // Set before the remaining steps, so that a failure in one of them still counts as a run that
  // Stop and the destructor have to end.
  running_ = true;
  TAppSettings& s = *AppSettings();
  // The setting is a fraction of a day: 0.604167 * 1440 is 870.0005, rounded to 870, which gives
  // 14:30. Rounding keeps a fraction stored slightly too small from landing a minute early, and
  // the modulo turns 1.0 (1440 minutes, hour 24) into 0:00.
  const int minutes = static_cast<int>(std::lround(s.ClearLogDbEntriesDailyAt * 24 * 60));
  clearAtHour_ = minutes / 60 % 24;
  clearAtMinute_ = minutes % 60;

  TPrintServerParams& params = params_;
  InstallPrintServerContext({&params_});
  if (!QFile::exists(TPrintServerParams::GetFileName())) {
    params.CreateSampleConfig();
    params.SaveToFile();
  }
  // Read after the sample was saved, so our own write is no change, and before Load, so a write
  // made while loading has a later time and brings a reload.
  oldConfigFileTime_ = ConfigFileTime();
  error = params.Load();
  if (!error.isEmpty()) return QStringLiteral("Error reading Print Server config: ") + error;
  logDb_ = std::make_unique<TPrintServerLogDb>(TPrintServerLogDb::FileNameIn(logFolder_),
                                               s.ProgramVersion);
  error = logDb_->Open();
  if (!error.isEmpty()) return QStringLiteral("Error connecting Print Server log DB: ") + error;
  error = control_.WriteControlToken();
  if (!error.isEmpty()) return QStringLiteral("Error writing the control token: ") + error;
  // Comes last, because the daemons need the loaded configuration and the open log database.
  StartTriggers();
  AddToLog(QStringLiteral("The Print Server has started."));
  return {};
}

// Does nothing without a log database, so callers need no test of their own during a start or a
// stop.
void TPrintServerService::WriteLogEntry(TPrintServerTrigger& trigger, const QString& text,
                                        int priority) {
  if (!logDb_) return;
  TTriggerRunner runner(trigger);
  runner.LogConnection = logDb_.get();
  runner.LogQuery = logDb_.get();
  runner.WriteLogEntry(nullptr, text, false, 0, priority);
}

void TPrintServerService::CommitLogDb() {
  if (!logDb_) return;
  const QString error = logDb_->Commit();
  if (!error.isEmpty()) AddToLog(QStringLiteral("Error committing the log DB: ") + error, lmtError);
}

// Returns the daemon's own copy, owned by the daemon and gone once it is stopped. A configured
// trigger whose port or path was edited no longer matches the copy that still runs under the old
// one.
TPrintServerTrigger* TPrintServerService::FindRunningTrigger(
    const TPrintServerTrigger& trigger) const {
  for (const auto& daemon : triggerDaemons_) {
    TPrintServerTrigger* running = daemon->Server.get();
    if (!running || running->TriggerType != trigger.TriggerType) continue;
    const auto* a = dynamic_cast<const TPrintServerTrigger_APIServer*>(running);
    const auto* b = dynamic_cast<const TPrintServerTrigger_APIServer*>(&trigger);
    // API servers are decided by the port alone, e.g. two entries with port 8080 are one trigger
    // whatever their names.
    if (a && b) {
      if (a->Port == b->Port) return running;
      continue;
    }
    if (TriggerDetail(*running) == TriggerDetail(trigger)) return running;
  }
  return nullptr;
}

void TPrintServerService::StartTriggers(TPrintServerTrigger* only) {
  TAppSettings* settings = AppSettings();
  if (!settings) return;
  if (!only) AddToLog(QStringLiteral("Starting all auto-start triggers..."));
  std::vector<TPrintServerTrigger*> configured;
  {
    // The lock covers just the collecting, and the starts below run without it. The collected
    // pointers belong to params_, so the configuration must not be reloaded until the loop has
    // ended.
    const TProgramLock lock(ProgramCriticalSection());
    for (const auto& trigger : params_.Triggers)
      if (!only || trigger.get() == only) configured.push_back(trigger.get());
  }
  for (TPrintServerTrigger* trigger : configured) {
    // Set before the skip test, so a disabled or already working trigger gets the current log
    // types too.
    trigger->LogPriorities = settings->LogDbTypes;
    if ((!only && !trigger->Enabled) || IsTriggerWorking(*trigger)) continue;
    const TTriggerKind* kind = FindTriggerKind(trigger->TriggerType);
    if (!kind) continue;
    AddToLog(QStringLiteral("Starting the trigger \"%1\" (%2)...")
                 .arg(trigger->Name, TriggerDetail(*trigger)));
    // A trigger that fails is marked and logged, and the loop goes on with the next one.
    try {
      trigger->Validate();
      std::unique_ptr<TPrintServerTriggerDaemon> daemon = kind->MakeDaemon();
      // The daemon gets a copy, so a later reload of params_ does not pull the trigger away from a
      // running thread.
      daemon->Server->Assign(*trigger);
      // Must precede StartWork, since the thread may write to the log as soon as it runs.
      daemon->SetTriggerLog(logDb_.get(), logDb_.get());
      // The error text becomes an exception so that one handler serves both kinds of failure; the
      // daemon is destroyed on the way there and never enters the list.
      if (const QString failed = daemon->StartWork(); !failed.isEmpty()) throw TException(failed);
      triggerDaemons_.push_back(std::move(daemon));
      AddToLog(QStringLiteral("Trigger \"%1\" started.").arg(trigger->Name));
      WriteLogEntry(*trigger, GetLangConst(QStringLiteral("cPrintServer_msg001")), lmtInfo);
    } catch (...) {
      const QString error = CurrentExceptionMessage();
      trigger->SetConfigurationError(error);
      AddToLog(QStringLiteral("Error starting trigger \"%1\": %2").arg(trigger->Name, error),
               lmtError);
      WriteLogEntry(*trigger,
                    FormatLangText(GetLangConst(QStringLiteral("cPrintServer_msg002")), {error}),
                    lmtError);
    }
  }
  if (!only) AddToLog(QStringLiteral("All auto-start triggers started."));
  // Saves the start entries now; during InitServer the main loop with its regular commit is not
  // running yet.
  CommitLogDb();
}

void TPrintServerService::StopTriggers(const TPrintServerTrigger* only) {
  if (!only) AddToLog(QStringLiteral("Stopping all triggers..."));
  // The index moves on just for daemons that are kept: after erasing entry 0 of three, the next
  // one to stop stands at 0 again.
  for (std::size_t i = 0; i < triggerDaemons_.size();) {
    TPrintServerTriggerDaemon& daemon = *triggerDaemons_[i];
    TPrintServerTrigger& running = *daemon.Server;
    if (only) {
      // A daemon holds a copy, so it is first mapped back to its configured trigger, whose address
      // can be compared.
      if (params_.FindMatchingTrigger(running) != only) {
        ++i;
        continue;
      }
    }
    const QString name = running.Name;
    AddToLog(QStringLiteral("Stopping the trigger \"%1\"...").arg(name));
    // The thread is asked to end and waited for, then the work it handed on is waited for, before
    // its objects may go.
    daemon.Terminate();
    daemon.WaitFor();
    daemon.WaitForHandedOnWork();
    // Taken out of the list but kept alive, because the log entry below still uses the trigger
    // inside the daemon.
    std::unique_ptr<TPrintServerTriggerDaemon> stopped = std::move(triggerDaemons_[i]);
    triggerDaemons_.erase(triggerDaemons_.begin() + static_cast<std::ptrdiff_t>(i));
    AddToLog(QStringLiteral("Trigger \"%1\" stopped.").arg(name));
    WriteLogEntry(running, GetLangConst(QStringLiteral("cPrintServer_msg003")), lmtInfo);
    stopped.reset();
  }
  if (!only) AddToLog(QStringLiteral("All triggers stopped."));
  CommitLogDb();
}

// Running daemons keep the settings they were started with; they see the new ones after a stop and
// a start.
QString TPrintServerService::ReloadConfig(const QString& text) {
  if (!AppSettings()) return QStringLiteral("No configuration.");
  const QString error = params_.Load(QString(), text);
  if (!error.isEmpty())
    AddToLog(QStringLiteral("Error reading Print Server config: ") + error, lmtError);
  else
    AddToLog(QStringLiteral("The Print Server config file was reloaded successfuly."));
  return error;
}

void TPrintServerService::SaveLastError(const QString& text) const {
  // The folder is unknown until the settings were made once, and then the error stands in the
  // program log alone.
  if (logFolder_.isEmpty()) return;
  WriteFileSafely(
      IncludeTrailingDelimiter(logFolder_) + QStringLiteral("printserver_lastError.log"),
      text.toUtf8(), {.mode = 0640});
}

bool TPrintServerService::Execute(const std::function<bool(int)>& stopRequested, int stopFd) {
  const TAppSettings* settings = AppSettings();
  int code = 0;
  const QString error =
      control_.Listen(static_cast<quint16>(settings ? settings->PrintServerPort : 0), code);
  if (!error.isEmpty()) {
    AddToLog(QStringLiteral("Socket error #%1. Error: \"%2\"").arg(code).arg(error), lmtError);
    return false;
  }
  // A service manager that waits for the start hears of it now.
  NotifyServiceManager("READY=1");
  readyNotified_ = true;
  qint64 lastCommit = QDateTime::currentMSecsSinceEpoch();
  for (;;) {
    // The wait for a control connection is the pass's pause, so a request is served at once.
    if (const int handle = control_.Next(1000, stopFd); handle >= 0) {
      if (stopRequested(0)) {
        TTcpConnection closing(handle);
        break;
      }
      control_.StartControlConnection(handle);
    }
    // Taken after the wait, so control routes can work during the pause; it is held to the end of
    // the pass.
    const std::lock_guard<std::mutex> hold(controlLock_);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A negative interval checks on every pass, which is roughly once a second when no connection
    // comes.
    if (now - lastCheckConfigFile_ > checkConfigFileInterval || checkConfigFileInterval < 0) {
      lastCheckConfigFile_ = now;
      const qint64 changed = ConfigFileTime();
      // A missing file gives 0 and so is no change: the loaded configuration stays in use.
      if (changed > oldConfigFileTime_) {
        // Stored before the reload, so a file with an error is reported once and not again at each
        // check.
        oldConfigFileTime_ = changed;
        AddToLog(QStringLiteral("The Print Server config file was changed and will processed..."));
        ReloadConfig(QString());
      }
    }
    if (now - lastCommit > commitLogDbInterval) {
      lastCommit = now;
      CommitLogDb();
    }
    ClearLogDbDaily();
    if (stopRequested(0)) break;
  }
  return true;
}

// Calling it again does nothing, as StopServer clears both conditions.
void TPrintServerService::Stop() {
  if (running_ || logDb_) StopServer();
}

void TPrintServerService::StopServer() {
  AddToLog(QStringLiteral("Stopping Print Server..."));
  // Only a run that was reported ready: a failed start is followed by another attempt.
  if (readyNotified_) NotifyServiceManager("STOPPING=1");
  readyNotified_ = false;
  // Control routes work on the triggers and the log database, so the control side is closed before
  // these go.
  control_.Close();
  StopTriggers();
  triggerDaemons_.clear();
  {
    const TProgramLock lock(ProgramCriticalSection());
    for (const auto& trigger : params_.Triggers) trigger->LogPriorities = 0;
  }
  // StopTriggers above still writes and commits entries, so the database may close just now.
  if (logDb_) logDb_->Close();
  logDb_.reset();
  control_.RemoveControlToken();
  running_ = false;
  // The triggers go with the settings they were read under, before the core objects.
  params_.Clear();
  InstallPrintServerContext({});
  // Of the host's three functions this one may be empty; the two called in InitServer must be set.
  if (host_.ExitCoreObjects) host_.ExitCoreObjects();
}

// Relies on being called many times a minute. With 14:30 configured, the first pass at 14:30
// clears and sets the flag, later passes in that minute return early, and the pass at 14:31 resets
// the flag for the next day.
void TPrintServerService::ClearLogDbDaily() {
  const QTime now = QTime::currentTime();
  if (now.hour() != clearAtHour_ || now.minute() != clearAtMinute_) {
    logDbWasCleared_ = false;
    return;
  }
  if (logDbWasCleared_ || !logDb_) return;
  const TAppSettings* settings = AppSettings();
  logDb_->ClearLogDb(settings ? static_cast<int>(settings->ClearLogDbEntriesOlderThan) : 7);
  logDbWasCleared_ = true;
}

}  // namespace kp

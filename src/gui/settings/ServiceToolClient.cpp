/*
 * Installs, starts, stops and removes the print server service through a separate tool that runs
 * with administrator rights. RunOperation asks the user, shows progress and reports the end;
 * RunServiceToolSpec turns a service text into command lines; RunServiceToolCommands hands them to
 * the tool. Commands and answer travel in two files, and the answer file is polled while a
 * detached thread waits for the process. Errors come back as text, and an empty text means
 * success. One client runs one tool at a time. The state of the service is read directly, without
 * the tool.
 */
#include "gui/settings/ServiceToolClient.h"

#include "foundation/ByteOrderMark.h"
#include "foundation/ChildProcess.h"
#include "foundation/CodePages.h"
#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "foundation/Result.h"
#include "foundation/SafeFile.h"
#include "foundation/UserInteraction.h"
#include "platform/service/ServiceControl.h"
#include "platform/service/SupervisorServiceManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace kp {

namespace {

const QString kServPrefix = QStringLiteral("Serv services. ");
const QString kCrLf = QStringLiteral("\r\n");

// What the thread that starts the tool tells the waiting loop.
struct TLaunchState {
  // Set after result is filled, so a reader that sees true finds a complete result.
  std::atomic<bool> done{false};
  std::mutex resultLock;  // guards result
  TChildProcessResult result;
};

// Why an elevation program ended without the tool's answer, from its exit code.
QString ElevationFailureText(const QString& elevation, const TChildProcessResult& result) {
  // Without a started process there is no exit code to judge, so the text from the start attempt
  // is used.
  if (!result.started) return result.errorText;
  // pkexec uses these two codes for its own refusals; its other codes go on to the general texts
  // below.
  if (elevation == QLatin1String("pkexec") && (result.exitCode == 126 || result.exitCode == 127))
    return QStringLiteral(
               "The administrator rights were refused: the authentication was "
               "cancelled or failed (pkexec ended with exit code %1).")
        .arg(result.exitCode);
  if (elevation == QLatin1String("sudo"))
    return QStringLiteral(
               "The administrator rights were refused: sudo could not authenticate "
               "(exit code %1). Set SUDO_ASKPASS to a password helper, or start "
               "the program as root.")
        .arg(result.exitCode);
  if (result.termSignal != 0)
    return QStringLiteral("The service tool ended by signal %1 without an answer.")
        .arg(result.termSignal);
  return QStringLiteral("The service tool ended with exit code %1 without an answer.")
      .arg(result.exitCode);
}

// Waits about ms milliseconds in slices while the windows stay usable: 120 ms are slept as 50, 50
// and 20. stopEarly is asked before each slice, so the wait can end within about one slice; an
// empty function means no early end. Time spent in events is not counted, so the real wait can be
// longer.
void SleepProcessingEvents(int ms, const std::function<bool()>& stopEarly) {
  constexpr int kSliceMs = 50;
  for (int waited = 0; waited < ms; waited += kSliceMs) {
    QCoreApplication::processEvents();
    if (stopEarly && stopEarly()) return;
    QThread::msleep(static_cast<unsigned long>(std::min(kSliceMs, ms - waited)));
  }
}

// The service manager the elevated tool works with: systemd where it runs, else the
// supervisor's folder of root, which a designer without root rights reads as well.
std::unique_ptr<IServiceManager> ToolServiceManager() {
  if (geteuid() == 0 || QFileInfo(QStringLiteral("/run/systemd/system")).isDir())
    return CreateServiceManager();
  return std::make_unique<TSupervisorServiceManager>(
      QStringLiteral("/var/lib/kestrelpad26/services"));
}

}  // namespace

// A service that is not found is "Not installed" only when error is empty; with an error the
// answer is unknown, since the query itself failed.
QString PrintServerServiceStateText() {
  TServiceControl services(ToolServiceManager());
  QString error;
  if (!services.ServiceExists(kPrintServerServiceName, error))
    return error.isEmpty() ? QStringLiteral("Not installed") : QStringLiteral("Unknown: ") + error;
  const int state = services.GetServiceState(kPrintServerServiceName, error);
  switch (state) {
    case ssStopped:
      return QStringLiteral("Installed, stopped");
    case ssStartPending:
      return QStringLiteral("Installed, starting");
    case ssStopPending:
      return QStringLiteral("Installed, stopping");
    case ssRunning:
      return QStringLiteral("Installed, running");
    case ssPaused:
      return QStringLiteral("Installed, paused");
    default:
      return QStringLiteral("Installed, state unknown") +
             (error.isEmpty() ? QString() : QStringLiteral(": ") + error);
  }
}

// Turns "A:-install,-start;" into the lines "-install", tab, "A" and "-start", tab, "A", in the
// order written. Empty entries are skipped, so a semicolon at the end does no harm. It returns an
// error text for an entry without a colon; lines may then hold commands of earlier entries, so the
// caller must test the text before using them.
QString ServiceCommandLines(const QString& services, QStringList& lines) {
  lines.clear();
  for (const QString& rawEntry : services.split(u';')) {
    const QString entry = rawEntry.trimmed();
    if (entry.isEmpty()) continue;
    const QStringList parts = entry.split(u':');
    if (parts.size() < 2)
      return QStringLiteral("The service entry \"%1\" has no colon after the service name.")
          .arg(entry);
    const QString service = parts[0].trimmed();
    for (const QString& rawCommand : parts[1].split(u',')) {
      const QString command = rawCommand.trimmed();
      if (!command.isEmpty()) lines.append(command + u'\t' + service);
    }
  }
  return {};
}

// Chooses how the tool gets root rights: directly when already root, else pkexec, else sudo.
// findProgram must return an empty string for a program that is not there. On failure program
// stays empty and error tells why; elevation stays empty when no helper is used.
TElevatedCommand ElevatedToolCommand(const QString& toolPath, const QStringList& toolArguments,
                                     bool runsAsRoot,
                                     const std::function<QString(const QString&)>& findProgram) {
  TElevatedCommand command;
  if (runsAsRoot) {
    command.program = toolPath;
    command.arguments = toolArguments;
    return command;
  }
  if (const QString pkexec = findProgram(QStringLiteral("pkexec")); !pkexec.isEmpty()) {
    command.program = pkexec;
    command.arguments = QStringList{toolPath} + toolArguments;
    command.elevation = QStringLiteral("pkexec");
    return command;
  }
  if (const QString sudo = findProgram(QStringLiteral("sudo")); !sudo.isEmpty()) {
    // -n makes sudo fail instead of asking, -A makes it ask through the helper, and the two dashes
    // end sudo's own options, so what follows is taken as the command.
    command.program = sudo;
    // Without an askpass helper sudo would wait for a terminal the program does not have.
    command.arguments = {
        qEnvironmentVariableIsEmpty("SUDO_ASKPASS") ? QStringLiteral("-n") : QStringLiteral("-A"),
        QStringLiteral("--"), toolPath};
    command.arguments += toolArguments;
    command.elevation = QStringLiteral("sudo");
    return command;
  }
  command.error = QStringLiteral(
      "Administrator rights are needed, and neither pkexec nor sudo is installed. Start the "
      "program as root, or install the service with KestrelpadSvc as root.");
  return command;
}

TServiceToolClient::TServiceToolClient(QString programFolder, QString dataFolder)
    : programFolder_(std::move(programFolder)), dataFolder_(std::move(dataFolder)) {}

// The file name is appended as it is, so dataFolder_ must end with a separator.
QString TServiceToolClient::CommandsPath() const {
  return dataFolder_ + QStringLiteral("KestrelpadSvc.exe_commands.txt");
}

QString TServiceToolClient::AnswersPath() const {
  return dataFolder_ + QStringLiteral("KestrelpadSvc.exe_answer.txt");
}

// Gives the lines to the tool and returns when the answer is read, the tool has failed or the time
// is up. Events are processed meanwhile, so other code of the program can run, and even call this
// method again, before it returns.
void TServiceToolClient::RunServiceToolCommands(const QStringList& lines, QString& error) {
  error.clear();
  // The wait lets the user work on; a second run would take the files of the first.
  if (running_) {
    error = kServPrefix + QStringLiteral(
                              "Another service operation is still waiting for the "
                              "service tool.");
    return;
  }
  running_ = true;
  // Clears running_ on every way out, the early returns included; otherwise one failure would
  // block later runs. It holds a reference to the member, so the client must outlive the call.
  const struct TRunEnd {
    bool& running;
    ~TRunEnd() { running = false; }
  } runEnd{running_};
  const QString commands = CommandsPath();
  const QString answers = AnswersPath();
  // An answer left by an earlier run must never count for this one.
  if (QFileInfo::exists(answers) && !QFile::remove(answers)) {
    error = kServPrefix + QStringLiteral("The old answers file cannot be deleted: ") + answers;
    return;
  }
  QString text;
  // The last line ends in CR LF as well.
  for (const QString& line : lines) text += line + kCrLf;
  // The tool refuses a commands file that others could have changed.
  TSafeFileOptions options;
  options.mode = 0600;
  if (const QString written =
          WriteFileSafely(commands, UnicodeToCodePage(text, kAnsiCodePage), options);
      !written.isEmpty()) {
    error = kServPrefix + written;
    return;
  }

  // A ToolProgram that is set replaces the usual path, and a set Elevate replaces the choice
  // between pkexec and sudo.
  const QString tool = ToolProgram.isEmpty() ? ToolPath() : ToolProgram;
  const QStringList arguments{commands, answers};
  const TElevatedCommand command =
      Elevate ? Elevate(tool, arguments)
              : ElevatedToolCommand(tool, arguments, geteuid() == 0, [](const QString& name) {
                  return QStandardPaths::findExecutable(name);
                });
  // An empty program is the sign that no way to start the tool was found.
  if (command.program.isEmpty()) {
    error = kServPrefix + command.error;
    return;
  }
  AddToLog(QStringLiteral("Starting the service tool: ") + command.program + u' ' +
           command.arguments.join(u' '));

  // The tool's end is watched only to tell a refused elevation at once; its answer is the file.
  auto launch = std::make_shared<TLaunchState>();
  // One limit for the process and for the polling: 60 polls of 1000 ms would give 60000 ms, shown
  // as 60 seconds in the error.
  const int waitLimitMs = AnswerPolls * AnswerPollIntervalMs;
  // The thread is detached and may outlive this call, so it captures copies and a shared pointer,
  // and nothing of the client itself.
  std::thread([launch, command, waitLimitMs] {
    TChildProcessOptions options;
    options.inputFromNull = command.elevation != QLatin1String("pkexec");
    options.captureOutput = true;
    options.timeLimitMs = waitLimitMs;
    // Passing the limit must not end the tool in the middle of a service change; the wait for it
    // is given up instead.
    options.killAtTimeLimit = false;
    TChildProcessResult result = RunChildProcess(command.program, command.arguments, options);
    const std::lock_guard<std::mutex> guard(launch->resultLock);
    launch->result = std::move(result);
    launch->done = true;
  }).detach();

  if (Progress::IsFormShowing()) Progress::SetMaxMinPos(AnswerPolls, 0, true);
  // True only when the process has ended, no answer file exists and the time limit was not the
  // reason. It cuts the wait short and later chooses between the failure text and the timeout
  // text.
  const auto failedWithoutAnswer = [&launch, &answers] {
    if (!launch->done || QFileInfo::exists(answers)) return false;
    const std::lock_guard<std::mutex> guard(launch->resultLock);
    return !launch->result.timedOut;
  };
  bool found = false;
  for (int attempt = 1; attempt <= AnswerPolls; ++attempt) {
    if (QFileInfo::exists(answers)) {
      found = true;
      break;
    }
    if (failedWithoutAnswer()) break;
    if (Progress::IsFormShowing()) Progress::SetPos(attempt);
    SleepProcessingEvents(AnswerPollIntervalMs, failedWithoutAnswer);
  }
  // A last look, because the answer can arrive during the final sleep, or just after the file test
  // and before the process is seen to have ended.
  if (!found) found = QFileInfo::exists(answers);
  if (!found) {
    if (failedWithoutAnswer()) {
      const std::lock_guard<std::mutex> guard(launch->resultLock);
      error = kServPrefix + ElevationFailureText(command.elevation, launch->result);
      // What the tool or the elevation program wrote to its error output is added, as it often
      // names the actual cause.
      const QString said = QString::fromLocal8Bit(launch->result.standardError).trimmed();
      if (!said.isEmpty()) error += kCrLf + said;
    } else {
      error =
          kServPrefix + QStringLiteral("The service tool gave no answer within %1 seconds (%2).")
                            .arg(waitLimitMs / 1000)
                            .arg(answers);
    }
    return;
  }

  QFile file(answers);
  if (!file.open(QIODevice::ReadOnly)) {
    error = kServPrefix + QStringLiteral("The answers file cannot be read: ") + file.errorString();
    return;
  }
  const QByteArray bytes = file.readAll();
  if (bytes.isEmpty()) {
    error = kServPrefix + QStringLiteral("The answers file is empty: ") + answers;
    return;
  }
  // A byte order mark decides the encoding; without one the bytes are read in the ANSI code page,
  // in which the commands were written.
  const QString decoded =
      DecodeByByteOrderMark(bytes).value_or(CodePageToUnicode(bytes, kAnsiCodePage));
  QStringList answerLines = decoded.split(kCrLf);
  // An answer without any CR LF is split at line feeds instead: "OK\n" gives "OK" and an empty
  // line, and the empty one is removed below.
  if (answerLines.size() == 1) answerLines = decoded.split(u'\n');
  if (!answerLines.isEmpty() && answerLines.back().isEmpty()) answerLines.removeLast();
  // OK as the first line is success, whatever follows it. Any other answer becomes the error text,
  // line by line.
  if (answerLines.value(0) == QLatin1String("OK")) return;
  for (const QString& line : answerLines) error += line + kCrLf;
}

// A text that cannot be parsed stops here, before the tool is started. Errors get the service text
// in front and are logged here, so callers need not log them again.
void TServiceToolClient::RunServiceToolSpec(const QString& services, QString& error) {
  error.clear();
  QStringList lines;
  error = ServiceCommandLines(services, lines);
  if (error.isEmpty()) RunServiceToolCommands(lines, error);
  if (!error.isEmpty()) {
    error = services + QStringLiteral(". ") + error;
    AddToLog(error, lmtError);
    return;
  }
  AddToLog(QStringLiteral("ServService ") + services, lmtInfo);
}

// What differs between the operations. The two keys are looked up with LangConst when the
// operation runs; services has the form that ServiceCommandLines reads.
struct TServiceToolClient::TOperation {
  QString startLog;
  const char* questionKey;
  const char* captionKey;
  QString services;
  bool waitForStart;
  QString doneLog;
};

// skipQuestion leaves out the question at the start, and silent leaves out the message at the end;
// neither implies the other. A refusal sets error to kOperationCanceledByUser, which callers can
// compare with, and starts nothing.
void TServiceToolClient::RunOperation(const TOperation& operation, bool skipQuestion, bool silent,
                                      QString& error) {
  error.clear();
  AddToLog(operation.startLog, lmtInfo);
  const QString caption = LangConst(operation.captionKey);
  if (!skipQuestion && ShowQuestion(QString(), LangConst(operation.questionKey), QString(),
                                    dbYesCancel, 0, 0, dtAuto) != mrOk) {
    error = kOperationCanceledByUser;
  } else {
    QString progressText = caption;
    // The password hint is left out when the program is already root or Elevate replaces the usual
    // way.
    if (!Elevate && geteuid() != 0)
      progressText += kCrLf + kCrLf +
                      QStringLiteral(
                          "Services are changed with administrator rights: the "
                          "system asks for the password of an administrator.");
    Progress::Execute(QString(), progressText, false, -1);
    if (operation.waitForStart) Progress::SetMaxMinPos(StartWaitSteps, 0, true);
    RunServiceToolSpec(operation.services, error);
    if (error.isEmpty() && operation.waitForStart) {
      // The wait for the tool has set the bar to its own number of polls, so the range is set
      // again for this second wait.
      Progress::SetMaxMinPos(StartWaitSteps, 0, true);
      // The windows repaint during this wait, but take no input.
      for (int step = 1; step <= StartWaitSteps; ++step) {
        for (int waited = 0; waited < StartWaitStepMs; waited += 50) {
          QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
          QThread::msleep(static_cast<unsigned long>(std::min(50, StartWaitStepMs - waited)));
        }
        Progress::SetPos(step);
      }
    }
    // Closed before the message below, so the progress window does not stay open behind it.
    Progress::CloseForm();
  }
  if (!silent) {
    if (error.isEmpty())
      ShowQuestion(QString(), caption + QStringLiteral(" - ") + LangConst("cMsg065"), QString(),
                   dbYes, 0, 0, dtAuto);
    else if (error == kOperationCanceledByUser)
      ShowQuestion(QString(), LangConst("cMsg257"), QString(), dbYes, 0, 0, dtInfo);
    else
      ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError);
  }
  if (error.isEmpty()) AddToLog(operation.doneLog + error, lmtInfo);
}

// Both commands go to the tool in one run, so administrator rights are asked for once. This
// operation alone waits after the tool's answer, to give the service time to start.
void TServiceToolClient::InstallAndStartPrintServerService(bool skipQuestion, bool silent,
                                                           QString& error) {
  RunOperation({QStringLiteral("Installing and starting Print Server service..."), "cMsg525",
                "cMsg524", kPrintServerServiceName + QStringLiteral(":-install,-start;"), true,
                QStringLiteral("The Print Server service was started. ")},
               skipQuestion, silent, error);
}

void TServiceToolClient::StopPrintServerService(bool skipQuestion, bool silent, QString& error) {
  RunOperation({QStringLiteral("Stopying Print Server service..."), "cMsg526", "cMsg527",
                kPrintServerServiceName + QStringLiteral(":-stop"), false,
                QStringLiteral("The Print Server service was stopped. ")},
               skipQuestion, silent, error);
}

// The stop stands before the removal, and ServiceCommandLines keeps that order, so the tool gets
// "-stop" first and "-remove" second for the same service.
void TServiceToolClient::RemovePrintServerService(bool skipQuestion, bool silent, QString& error) {
  RunOperation({QStringLiteral("Removing Print Server service..."), "cMsg528", "cMsg529",
                kPrintServerServiceName + QStringLiteral(":-stop;") + kPrintServerServiceName +
                    QStringLiteral(":-remove"),
                false, QStringLiteral("The Print Server service was removed. ")},
               skipQuestion, silent, error);
}

}  // namespace kp

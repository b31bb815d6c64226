/*
 * Runs a file of service commands line by line and reports each line's outcome.
 * ExecuteServiceCommands resets the state, loads the lines and passes them to ExecuteLine until
 * one fails; Finish then marks the failed line, undoes this run's installs, removes the commands
 * file and writes the answers. errorText_ carries the outcome between these steps, and an empty
 * one means success so far. answers_ holds one entry per executed line, added before the command
 * runs and given its status and time afterwards.
 */
#include "svctool/ServiceTool.h"

#include "foundation/CodePages.h"
#include "foundation/Conversions.h"
#include "foundation/Exceptions.h"
#include "platform/service/ServiceControl.h"
#include "svctool/AnswersFile.h"
#include "svctool/ServiceAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace kp {

namespace {

const QString kTab = QStringLiteral("\t");
const QString kCrLf = QStringLiteral("\r\n");
// FindKnownService and UsageText pick these by index, so the order matters: the print server
// first, the database server second.
const QString kKnownServiceNames[] = {QStringLiteral("Kestrelpad26PrintServer"),
                                      QStringLiteral("Kestrelpad26FBServer")};
const QString kDataFolderName = QStringLiteral("Kestrelpad26");

// Removes every character up to U+0020 at both ends.
QString TrimControl(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text.at(begin).unicode() <= 0x20) ++begin;
  while (end > begin && text.at(end - 1).unicode() <= 0x20) --end;
  return text.mid(begin, end - begin);
}

// The fields with the password (the fourth field) left empty.
QStringList WithoutPassword(QStringList fields) {
  // The field is emptied, not removed, so the later fields keep their places in the answer.
  if (fields.size() >= 4) fields[3].clear();
  return fields;
}

QString UnknownServiceText(const QString& name) {
  return QStringLiteral("Unknown service name: ") + name;
}

// The texts of this tool use CR LF; on the terminal a plain line feed is enough, and the ending
// comes from the format.
void ShowOnStandardError(const QString& text) {
  QString shown = text;
  shown.replace(kCrLf, QStringLiteral("\n"));
  std::fprintf(stderr, "KestrelpadSvc: %s\n", TrimControl(shown).toLocal8Bit().constData());
}

// Writes the bytes as they are, already in the ANSI code page, and flushes so that a reader of a
// pipe gets them at once.
void WriteToStandardOutput(const QByteArray& bytes) {
  std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

TServiceTool::TServiceTool(TServiceControl& services, QString programFolder, THooks hooks)
    : services_(services), hooks_(std::move(hooks)), programFolder_(std::move(programFolder)) {
  // Each hook the caller left empty gets its default here, so the rest of the class calls hooks
  // without testing them.
  if (!hooks_.showMessage) hooks_.showMessage = &ShowOnStandardError;
  if (!hooks_.writeStandardOutput) hooks_.writeStandardOutput = &WriteToStandardOutput;
  if (!hooks_.sleep)
    hooks_.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  if (!hooks_.serviceAccount)
    hooks_.serviceAccount = [](const QString& dataFolder, QString& account) {
      // account is an output: it tells the caller which account the service has to be installed
      // with.
      account = TServiceAccount::kName;
      return TServiceAccount::Prepare(account, dataFolder);
    };
}

QString TServiceTool::ProductWebSiteHost() { return QStringLiteral("www.kestrelpad.com"); }

// Names are compared exactly, including case. The program folder is joined without a separator, so
// it must end in "/": "/opt/app/" gives "/opt/app/KestrelpadPrintServer" in quotes. The quotes
// keep a folder with spaces one word when the command line is split.
std::optional<TKnownService> TServiceTool::FindKnownService(const QString& serviceName,
                                                            const QString& programFolder) {
  if (serviceName == kKnownServiceNames[0])
    return TKnownService{serviceName,
                         '"' % programFolder % QStringLiteral("KestrelpadPrintServer\""),
                         QStringLiteral("Kestrelpad26 - Print Server"),
                         QStringLiteral("Kestrelpad26 Print Server - ") % ProductWebSiteHost(),
                         /*notifiesReady=*/true,
                         /*runsInDataFolder=*/true};
  if (serviceName == kKnownServiceNames[1])
    return TKnownService{serviceName,
                         '"' % programFolder % QStringLiteral("fbserver") %
                             QStringLiteral("/bin/") % QStringLiteral("fbserver") %
                             QStringLiteral("\" -s -n ") % kKnownServiceNames[1],
                         QStringLiteral("Kestrelpad26 - Firebird Server"),
                         QStringLiteral("Firebird Database Server for Kestrelpad26; ") %
                             QStringLiteral("www.firebirdsql.org")};
  return std::nullopt;
}

// Only the first word of the command line, the program, is checked; arguments after it are not
// looked at. The error text is empty when the program lies in the folder or below it.
QString TServiceTool::CheckBinaryPath(const QString& binaryPath, const QString& programFolder) {
  const QStringList words = SplitServiceCommandLine(binaryPath);
  QString folder = QDir(programFolder).canonicalPath();
  // The closing slash keeps a sibling from matching: "/opt/app2/x" does not start with
  // "/opt/app/". A missing folder has an empty canonical path, becomes "/" and is refused by the
  // size test below.
  if (!folder.endsWith('/')) folder += '/';
  bool inside = false;
  if (!words.isEmpty() && QDir::isAbsolutePath(words.front()) && folder.size() > 1) {
    // Symbolic links resolved: the file itself must lie in the folder.
    const QFileInfo program(QFileInfo(words.front()).canonicalFilePath());
    // A program that does not exist has an empty canonical path and so is not a file.
    inside = program.isFile() && program.filePath().startsWith(folder);
  }
  if (inside) return {};
  return QStringLiteral("Path to service exe is not in the program folder: ") + binaryPath;
}

// Chooses the data folder in a fixed order: the ProgramData folder beside the program if it
// exists, the system-wide folder for root, then the user's own data folder. An empty user name
// stands for the account running the tool.
QString TServiceTool::ServiceDataFolder(const QString& userName, const QString& programFolder) {
  const QString portable = programFolder + QStringLiteral("ProgramData");
  if (QDir::isAbsolutePath(programFolder) && QDir(portable).exists()) return portable;
  uid_t uid = geteuid();
  QString home;
  if (!userName.isEmpty()) {
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    const QByteArray name = userName.toLocal8Bit();
    const int result = getpwnam_r(name.constData(), &pw, buffer.data(), buffer.size(), &found);
    // An unknown account gives an empty folder, which the caller must expect.
    if (result != 0 || !found) return {};
    uid = pw.pw_uid;
    // Copied now, because pw_dir points into the buffer of this block.
    home = QFile::decodeName(pw.pw_dir);
  }
  if (uid == 0) return QStringLiteral("/var/lib/") + kDataFolderName;
  QString base;
  if (uid == geteuid()) {
    // Runs as we do, with our environment.
    base = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset or relative XDG_DATA_HOME is ignored in favour of the default below the home
    // folder.
    if (!QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
  } else {
    // Our environment says nothing about another user, so the home folder comes from the account
    // database.
    base = home + QStringLiteral("/.local/share");
  }
  return base + '/' + kDataFolderName;
}

QString TServiceTool::UsageText() {
  const QString name = kKnownServiceNames[0];
  const QStringList lines = {
      QStringLiteral("Program for actions with the services."),
      QStringLiteral("Start program with parameters:"),
      QStringLiteral(
          "<path to the textfile of commands> [<path to the textfile of answers>] [-show]"),
      QStringLiteral("File of commands may contain more then 1 line and each line can be command:"),
      QStringLiteral("-install <service name>"),
      QStringLiteral("-install <service name> <user name> <user password>"),
      QStringLiteral("-install <service name> <user name> <user password> <path to service exe> "
                     "<service displayname> <service description>"),
      QStringLiteral("-remove <service name>"),
      QStringLiteral("-start <service name>"),
      QStringLiteral("-stop <service name>"),
      QStringLiteral("-state <service name>"),
      QStringLiteral("* ") % QChar(0x0421) % QStringLiteral("ommands are executed sequentially"),
      QStringLiteral("** For the separation parameters in each line is used instead of spaces a "
                     "tab character (code 9)"),
      QStringLiteral("*** Comments begins with #"),
      QStringLiteral("Example 1 of file of answers:"),
      QStringLiteral("OK"),
      QStringList{"OK", "2021-03-05 23:10:25", "4", "-state", name}.join(kTab),
      QStringList{"OK", "2021-03-05 23:10:27", "-sleep 2000"}.join(kTab),
      QStringLiteral("Example 2 of file of answers:"),
      QStringLiteral("An instance of the service is already running."),
      QStringList{"OK", "2021-03-06 01:46:22", "4", "-state", name}.join(kTab),
      QStringList{"ERROR", "2021-03-06 01:46:24", "-start", name}.join(kTab),
  };
  QString text;
  for (const QString& line : lines) text += line % kCrLf;
  return text;
}

QString TServiceTool::TimeStamp() const {
  return FormatDateTimeText(false, true, true, NowDateTime());
}

int TServiceTool::ExecuteServiceCommands(const QStringList& arguments) {
  // Everything left by an earlier call is cleared, so that one object can run several command
  // files.
  errorText_.clear();
  showFlag_ = false;
  lines_.clear();
  answers_.clear();
  installedByThisRun_.clear();
  commandsPath_ = arguments.value(0);
  // Taken first, so that a missing commands file is still answered in the answers file.
  answersPath_ = arguments.value(1);
  try {
    if (commandsPath_.isEmpty()) {
      errorText_ = UsageText();
      hooks_.showMessage(errorText_);
    } else if (!QFileInfo::exists(commandsPath_)) {
      errorText_ = QStringLiteral("Path to file of text not exists: ") + commandsPath_;
    } else {
      // An old answers file goes before the commands run, so a reader that waits for the file
      // cannot take the previous run's answers for this one's.
      if (!answersPath_.isEmpty() && QFileInfo::exists(answersPath_)) QFile::remove(answersPath_);
      showFlag_ = arguments.value(2) == QLatin1String("-show");
      errorText_ = commandsFile_.Load(commandsPath_, lines_);
      if (errorText_.isEmpty()) {
        // The commands are sequential steps, so the first failure ends the run and the lines after
        // it get no answer.
        for (const QString& line : lines_)
          if (!ExecuteLine(line)) break;
      }
    }
  } catch (...) {
    // An exception from a line becomes the error text, so Finish still runs, answers the line as
    // an error and rolls back.
    errorText_ = CurrentExceptionMessage();
  }
  Finish();
  // The result is 0 whatever the outcome; success or failure is told in the answers.
  return 0;
}

// Carries out one line. False stops the run with errorText_ set; true goes on, also after blank
// lines, comments and unknown commands.
bool TServiceTool::ExecuteLine(const QString& line) {
  // Tabs at the ends are trimmed too, so trailing empty fields do not count: "-install", a name
  // and two more tabs make two fields.
  const QString trimmed = TrimControl(line);
  if (trimmed.isEmpty() || trimmed.startsWith('#')) return true;
  fields_ = trimmed.split('\t');
  // Added before the line is carried out, so that a failure or an exception still finds its line
  // as the last answer. The password is blanked in the answer and in the message.
  answers_.append(WithoutPassword(fields_).join(kTab));
  if (showFlag_) hooks_.showMessage(WithoutPassword(fields_).join('\n'));

  stateText_.clear();
  command_ = fields_.value(0);
  // The commands need a second field. The exception ends the run like another failure.
  if (fields_.size() < 2) throw TException(QStringLiteral("List index out of bounds (1)"));
  serviceName_ = fields_[1];
  // The account needs both the user name and the password field, and the program details need all
  // seven fields; a shorter line leaves them empty.
  const bool accountFields = fields_.size() >= 4;
  const bool fullFields = fields_.size() >= 7;
  userName_ = accountFields ? fields_[2] : QString();
  password_ = accountFields ? fields_[3] : QString();
  binaryPath_ = fullFields ? fields_[4] : QString();
  displayName_ = fullFields ? fields_[5] : QString();
  description_ = fullFields ? fields_[6] : QString();

  // A reference into the list, so nothing may be appended to answers_ while it is in use.
  QString& answer = answers_.back();
  const bool serviceCommand =
      command_ == QLatin1String("-install") || command_ == QLatin1String("-remove") ||
      command_ == QLatin1String("-start") || command_ == QLatin1String("-startifexists") ||
      command_ == QLatin1String("-stop") || command_ == QLatin1String("-state");
  // The tool acts on its own services only.
  if (serviceCommand && !FindKnownService(serviceName_, programFolder_)) {
    errorText_ = UnknownServiceText(serviceName_);
    return false;
  }

  if (command_ == QLatin1String("-install")) {
    QString existsError;
    // Asked before installing, because afterwards a new service cannot be told from one that was
    // there. The query's error has its own variable so that it does not fail the command.
    const bool existed = services_.ServiceExists(serviceName_, existsError);
    // Two or four fields install the service with its built-in program, names and description.
    // Other counts take the program from the line, and with fewer than seven fields the empty path
    // fails the check below.
    if (fields_.size() == 2 || fields_.size() == 4) {
      const std::optional<TKnownService> known = FindKnownService(serviceName_, programFolder_);
      if (!known) {
        errorText_ = UnknownServiceText(serviceName_);
        return false;
      }
      TServiceConfig config;
      config.serviceName = serviceName_;
      config.userName = userName_;
      config.password = password_;
      config.binaryPath = known->binaryPath;
      config.displayName = known->displayName;
      config.description = known->description;
      config.notifiesReady = known->notifiesReady;
      if (known->runsInDataFolder) {
        // Installed by root without an account, the print server runs as a system account of
        // its own (root only when it is named); it writes to its data folder and the folders
        // of its configuration only.
        if (userName_.isEmpty() && geteuid() == 0) {
          config.workingDirectory = ServiceDataFolder(QString(), programFolder_);
          // Must come before the install: it fills config.userName with the account the service
          // will run as and hands the data folder to that account.
          errorText_ = hooks_.serviceAccount(config.workingDirectory, config.userName);
          if (!errorText_.isEmpty()) return false;
        } else {
          // For a named account this can be empty, when the account is unknown; no writable
          // folders are then listed.
          config.workingDirectory = ServiceDataFolder(userName_, programFolder_);
        }
        config.hardened = true;
        if (!config.workingDirectory.isEmpty())
          config.readWritePaths = QStringList{config.workingDirectory} +
                                  TServiceAccount::ConfiguredWriteFolders(config.workingDirectory);
      }
      errorText_ = services_.InstallService(std::move(config));
      // The answer also shows which program was chosen, in brackets after the line, even when the
      // install failed.
      answer += kTab % '(' % known->binaryPath % ')';
    } else {
      // A program given by the line must be one of the program's own files.
      errorText_ = CheckBinaryPath(binaryPath_, programFolder_);
      if (errorText_.isEmpty())
        errorText_ = services_.InstallService(serviceName_, userName_, password_, binaryPath_,
                                              displayName_, description_);
    }
    // Only a service that was certainly absent before is recorded for RollBack. One that existed,
    // or whose earlier state could not be read, must not be removed if a later line fails.
    if (errorText_.isEmpty() && !existed && existsError.isEmpty())
      installedByThisRun_.append(serviceName_);
  } else if (command_ == QLatin1String("-remove")) {
    errorText_ = services_.RemoveService(serviceName_);
  } else if (command_ == QLatin1String("-start")) {
    errorText_ = services_.StartServiceAndWait(serviceName_);
  } else if (command_ == QLatin1String("-startifexists")) {
    // An absent service leaves the line a success, unless the query itself reports an error in
    // errorText_.
    if (services_.ServiceExists(serviceName_, errorText_))
      errorText_ = services_.StartServiceAndWait(serviceName_);
  } else if (command_ == QLatin1String("-stop")) {
    errorText_ = services_.StopServiceAndWait(serviceName_);
  } else if (command_ == QLatin1String("-state")) {
    const int state = services_.GetServiceState(serviceName_, errorText_);
    // The tab is part of the text, so the state becomes its own field between the time and the
    // command; for other commands the field is missing altogether.
    stateText_ = QString::number(state) + kTab;
  } else if (command_ == QLatin1String("-sleep")) {
    int ms = 0;
    // For -sleep the second field, held in serviceName_, is the time in milliseconds.
    if (!TryStrToInt(serviceName_, ms))
      throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(serviceName_));
    // Zero and negative times do not wait, and longer ones are cut to kMaxSleepMs.
    if (ms > 0) hooks_.sleep(std::min(ms, kMaxSleepMs));
  } else {
    // An unknown command is answered as UNKNOWN with its time and does not stop the run, so later
    // lines are still carried out.
    answer = QStringLiteral("UNKNOWN") % kTab % TimeStamp() % kTab % answer;
    return true;
  }
  // The line gets no status here; Finish puts ERROR and the time before it.
  if (!errorText_.isEmpty()) return false;
  answer = QStringLiteral("OK") % kTab % TimeStamp() % kTab % stateText_ % answer;
  return true;
}

// Undoes this run's installs after a failure, in the order they were made. Each service is stopped
// first and removed only if the stop succeeded. Each gets its own answer line and a sentence added
// to errorText_, so the reader sees both the first error and what was undone. One failure does not
// keep the others from being tried.
void TServiceTool::RollBack() {
  for (const QString& name : installedByThisRun_) {
    QString error = services_.StopServiceAndWait(name);
    if (error.isEmpty()) error = services_.RemoveService(name);
    const QString line = QStringLiteral("-remove") % kTab % name;
    if (error.isEmpty()) {
      answers_.append(QStringLiteral("OK") % kTab % TimeStamp() % kTab % line);
      errorText_ =
          TrimControl(errorText_) %
          QStringLiteral(" The service %1 that this run installed was removed again.").arg(name);
    } else {
      answers_.append(QStringLiteral("ERROR") % kTab % TimeStamp() % kTab % line);
      errorText_ = TrimControl(errorText_) %
                   QStringLiteral(
                       " The service %1 that this run installed could not be removed "
                       "again: %2")
                       .arg(name, TrimControl(error));
    }
  }
  // Emptied so that a further call does not try the same services again.
  installedByThisRun_.clear();
}

void TServiceTool::Finish() {
  if (errorText_.isEmpty()) {
    errorText_ = QStringLiteral("OK");
  } else {
    // The failed line is marked before RollBack appends its lines; afterwards the last entry would
    // be a rollback line. The list is empty when the run failed before its first command, for
    // instance on a missing file.
    if (!answers_.isEmpty())
      answers_.back() = QStringLiteral("ERROR") % kTab % TimeStamp() % kTab % answers_.back();
    RollBack();
  }
  // A commands file is carried out once.
  commandsFile_.Remove();
  // The first line is the overall outcome, "OK" or the error text, and the answers follow one per
  // line. A successful -stop gives "OK", then a line with "OK", the time, "-stop" and the name,
  // parted by tabs.
  const QString text = TrimControl(errorText_) % kCrLf % TrimControl(answers_.join(kCrLf)) % kCrLf;
  const QByteArray bytes = UnicodeToCodePage(text, kAnsiCodePage);
  // The tool keeps no log: what keeps the answers from their reader goes to stderr.
  try {
    if (answersPath_.isEmpty()) {
      // Without an answers path the same bytes go to standard output.
      hooks_.writeStandardOutput(bytes);
    } else if (const QString error = WriteAnswersFile(answersPath_, bytes); !error.isEmpty()) {
      ShowOnStandardError(QStringLiteral("The answers file \"%1\" could not be written: %2")
                              .arg(answersPath_, error));
    }
  } catch (...) {
    ShowOnStandardError(QStringLiteral("The answers could not be written: ") +
                        CurrentExceptionMessage());
  }
  // Shown last, when the answers have been written or their failure reported, so a message that
  // waits for the user does not hold them back.
  if (showFlag_) hooks_.showMessage(errorText_);
}

}  // namespace kp

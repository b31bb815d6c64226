// The designer's side of the service tool KestrelpadSvc: writes its commands file, starts it
// with the rights it needs, waits for its answers file and judges the first line; and the three
// print server service operations built on that exchange.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kp {

inline const QString kPrintServerServiceName = QStringLiteral("Kestrelpad26PrintServer");

// The command lines of a service list text ("name:-cmd,-cmd;name:-cmd"): one line
// "command TAB name" for each pair, in the order written. The error text for an entry without
// a colon, else empty.
QString ServiceCommandLines(const QString& services, QStringList& lines);

// How the tool is started: the program to run and its arguments. As root the tool runs itself;
// otherwise through pkexec, else through sudo (which asks with its askpass helper when one is
// set, and without one fails rather than wait for a terminal). Empty program: no way to get
// the rights, with the reason in `error`.
struct TElevatedCommand {
  QString program;
  QStringList arguments;
  QString elevation;  // "pkexec", "sudo" or empty when the tool runs as it is
  QString error;
};
TElevatedCommand ElevatedToolCommand(const QString& toolPath, const QStringList& toolArguments,
                                     bool runsAsRoot,
                                     const std::function<QString(const QString&)>& findProgram);

// The print server service as the service manager of this machine reports it now: "Not
// installed", "Installed, running", ...; a failed query gives "Unknown: " and the reason.
QString PrintServerServiceStateText();

class TServiceToolClient {
 public:
  // The folders of the application settings: the tool's program folder and the data folder
  // of the two files, each with a trailing '/'.
  TServiceToolClient(QString programFolder, QString dataFolder);

  QString ToolPath() const { return programFolder_ + QStringLiteral("KestrelpadSvc"); }
  QString CommandsPath() const;
  QString AnswersPath() const;

  // Error texts: empty on success, kOperationCanceledByUser for a cancelled question.
  void RunServiceToolCommands(const QStringList& lines, QString& error);
  void RunServiceToolSpec(const QString& services, QString& error);
  void InstallAndStartPrintServerService(bool skipQuestion, bool silent, QString& error);
  void StopPrintServerService(bool skipQuestion, bool silent, QString& error);
  void RemovePrintServerService(bool skipQuestion, bool silent, QString& error);

  // The waits: polls of the answers file and their interval, and the steps the service gets
  // to come up after installing. Tests shorten them.
  int AnswerPolls = 30;
  int AnswerPollIntervalMs = 1000;
  int StartWaitSteps = 10;
  int StartWaitStepMs = 1000;
  // Test seams: the tool program in place of ToolPath(), and the elevation decision.
  QString ToolProgram;
  std::function<TElevatedCommand(const QString& tool, const QStringList& arguments)> Elevate;

 private:
  struct TOperation;
  void RunOperation(const TOperation& operation, bool skipQuestion, bool silent, QString& error);

  QString programFolder_;
  QString dataFolder_;
  bool running_ = false;  // a run is waiting for its answers
};

}  // namespace kp

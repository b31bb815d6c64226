#include "app/PrintServerProgram.h"

#include "app/CoreObjects.h"
#include "app/SingleInstance.h"
#include "app/StartUp.h"
#include "app/StopSignals.h"
#include "foundation/Conversions.h"
#include "foundation/Crypto.h"
#include "foundation/LogSaver.h"
#include "foundation/MemoryMetrics.h"
#include "foundation/PrintServerUserInteraction.h"
#include "printserver/service/PrintServerService.h"
#include "scripthost/ScriptRunState.h"

#include <QGuiApplication>

#include <cstdio>

namespace kp {

int RunPrintServerProgram(int& argc, char** argv) {
  KeepFreedMemoryForReuse();
  InitCryptoLibraryForProcess();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ProvideRuntimeFolder();
  QGuiApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.contains(QStringLiteral("--version"))) {
    std::printf("KestrelpadPrintServer %s\n", qPrintable(VersionToText(KP_VERSION_NUMBER, true)));
    return 0;
  }
  SetLogToConsole(arguments.contains(QStringLiteral("--foreground")));
  // Running scripts end as soon as a stop signal comes, even while the start still runs: a
  // JavaScript run holds the program-wide lock that the start's log writes wait for.
  TStopSignals stopSignals(&StopAllScripts);
  if (!stopSignals.Error().isEmpty()) {
    std::fprintf(stderr, "The stop signals cannot be caught: %s\n",
                 qPrintable(stopSignals.Error()));
    return 1;
  }
  // Nobody is asked and nothing is shown: the unattended answers, no clipboard.
  TCoreObjects objects(std::make_unique<TPrintServerUserInteraction>());
  TPrintServerHost host;
  host.InitMainConfig = [&objects] { return InitMainConfig(kPrintServerStart, objects); };
  host.CreateCoreObjects = [&objects] {
    objects.Create(kPrintServerProfile);
    return objects.Run.ExitCodeText;
  };
  host.ExitCoreObjects = [&objects] { objects.Exit(false); };
  TPrintServerService service(std::move(host));
  if (!service.Start()) return 1;
  const bool served = service.Execute(
      [&stopSignals](int waitMs) { return stopSignals.WaitFor(waitMs); }, stopSignals.WakeFd());
  // Scripts that still run end at once, so that the stop does not wait for them.
  StopAllScripts();
  service.Stop();
  SetLogToConsole(false);
  return served ? 0 : 1;
}

}  // namespace kp

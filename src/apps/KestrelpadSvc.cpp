// Entry point of KestrelpadSvc, the service tool that the designer starts with a commands file
// and an answers file.
#include "platform/service/ServiceControl.h"
#include "svctool/ServiceTool.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  kp::TServiceControl services(kp::CreateServiceManager());
  kp::TServiceTool tool(services, QCoreApplication::applicationDirPath() + '/');
  return tool.ExecuteServiceCommands(QCoreApplication::arguments().mid(1));
}

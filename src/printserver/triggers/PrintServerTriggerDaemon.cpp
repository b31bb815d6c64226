/*
 * Runs a trigger's Execute on its own thread and turns an exception that escapes it into error
 * text and a log line, since it would otherwise end the process.
 */
#include "printserver/triggers/PrintServerTriggerDaemon.h"

#include "foundation/Exceptions.h"
#include "foundation/LogSaver.h"

namespace kp {

TPrintServerTriggerDaemon::~TPrintServerTriggerDaemon() {
  Terminate();
  WaitFor();
}

void TPrintServerTriggerDaemon::Start() {
  if (thread_.joinable()) return;
  finished_ = false;
  thread_ = std::thread([this] {
    try {
      Execute();
    } catch (...) {
      const QString message = CurrentExceptionMessage();
      // Text set earlier, such as by ReportStartError, is kept; the log still gets the new
      // message.
      if (ErrorText.isEmpty()) ErrorText = message;
      AddToLog(QStringLiteral("Trigger thread ended with error: ") + message, lmtError);
    }
    finished_ = true;
  });
}

void TPrintServerTriggerDaemon::WaitFor() {
  // Called from the trigger's own thread this returns at once, as a thread cannot join itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TPrintServerTriggerDaemon::ReportStartError(const QString& text, quint32 code) {
  ErrorText = text;
  ErrorCode = code;
  if (Server) Server->SetConfigurationError(text);
}

}  // namespace kp

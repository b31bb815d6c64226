// How the print settings wait for a printer's device context: in the designer's window modes
// on a pool task while the caller waits (running the event loop once the wait is long), in the
// print servers directly on the calling thread.
#pragma once

#include "print/settings/DevMode.h"

#include <QString>

#include <functional>
#include <memory>

namespace kp {

class TPrinterDC;

struct TDeviceContextPolicy {
  using TCreateDC = std::function<QString(const QString& printerName, const TDevMode* devMode,
                                          std::unique_ptr<TPrinterDC>& dc)>;

  // Contexts are made directly on the calling thread, so no printer is ever marked offline
  // (the print server and the desktop print server).
  bool CreateOnCallingThread = false;
  // Run on every pass of a wait longer than MessagesAfterMs; none: the application's event
  // loop when the caller is on the application's thread.
  std::function<void()> ProcessMessages;
  // Shows and hides the busy cursor while a context is made, unless nobody may be shown
  // anything (UserInteraction().MayAsk()); none: the application's override cursor, on its
  // thread.
  std::function<void(bool busy)> BusyCursor;
  // Makes the context; TPrinterDC::Create when none.
  TCreateDC CreateDC;
  int PollMs = 10;
  int MessagesAfterMs = 3000;
  int SlowAfterMs = 5000;  // a slower context marks the printer offline
};

// The policy of the print context (TPrintContext::DeviceContexts), set at start-up before
// printing begins.
TDeviceContextPolicy DeviceContextPolicy();

}  // namespace kp

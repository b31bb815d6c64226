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

  // The print server: no busy cursor, contexts made on the calling thread, so no printer is
  // ever marked offline. The desktop print server (launch mode) also makes them directly.
  bool PrintServer = false;
  // Run on every pass of a wait longer than MessagesAfterMs; none: the application's event
  // loop when the caller is on the application's thread.
  std::function<void()> ProcessMessages;
  // Shows and hides the busy cursor; none: the application's override cursor, on its thread.
  std::function<void(bool busy)> BusyCursor;
  // Makes the context; TPrinterDC::Create when none.
  TCreateDC CreateDC;
  int PollMs = 10;
  int MessagesAfterMs = 3000;
  int SlowAfterMs = 5000;  // a slower context marks the printer offline
};

// Set at start-up, before printing begins.
TDeviceContextPolicy DeviceContextPolicy();
void SetDeviceContextPolicy(const TDeviceContextPolicy& policy);
// The print server asks nothing and shows nothing: no windows, no data entry, no file names.
inline bool IsPrintServer() { return DeviceContextPolicy().PrintServer; }

}  // namespace kp

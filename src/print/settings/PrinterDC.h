// A printer device context: a QPrinter on a CUPS queue set up from a device mode, and the
// device metrics it reports in device pixels.
#pragma once

#include "print/settings/DevMode.h"

#include <QString>

#include <memory>

class QPrinter;

namespace kp {

// The device capabilities drawing reads of a context.
struct TDeviceCaps {
  int LogPixelsX = 0;
  int LogPixelsY = 0;
  float HorzRes = 0;  // printable area
  float VertRes = 0;
  float PhysicalWidth = 0;  // whole page
  float PhysicalHeight = 0;
  float PhysicalOffsetX = 0;  // printable area's left and top edge on the page
  float PhysicalOffsetY = 0;
};

class TPrinterDC {
 public:
  // The resolution of a queue that names none.
  static constexpr int kDefaultDpi = 203;

  // A context for the queue with the device mode (none: the queue's defaults as QPrinter
  // takes them). Error text "The printer name is invalid." for a queue that is not there.
  static QString Create(const QString& printerName, const TDevMode* devMode,
                        std::unique_ptr<TPrinterDC>& dc);
  ~TPrinterDC();

  QPrinter& Printer() { return *fPrinter; }
  // The page with the queue's smallest margins for the paper, at the resolution set.
  TDeviceCaps GetDeviceCaps() const;

 private:
  TPrinterDC();
  std::unique_ptr<QPrinter> fPrinter;
  int fDpiY = 0;
};

}  // namespace kp

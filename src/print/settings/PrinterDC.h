// A printer device context: the page a CUPS queue prints for a device mode (paper, orientation,
// the printable area the queue reports for that paper, resolution), read with libcups, and the
// device metrics it gives in device pixels. Drawn documents are PDFs of this page layout.
#pragma once

#include "print/settings/DevMode.h"

#include <QPageLayout>
#include <QString>

#include <memory>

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

  // A context for the queue with the device mode (none: A4 at the default resolution). Error
  // text "The printer name is invalid." for a queue the server does not give.
  static QString Create(const QString& printerName, const TDevMode* devMode,
                        std::unique_ptr<TPrinterDC>& dc);

  // The paper turned as the device mode says, its margins the printable area.
  const QPageLayout& PageLayout() const { return fLayout; }
  // Dots per inch of the drawing; vertical metrics follow the device mode's own.
  int Resolution() const { return fDpi; }
  TDeviceCaps GetDeviceCaps() const;

 private:
  TPrinterDC() = default;

  QPageLayout fLayout;
  int fDpi = kDefaultDpi;
  int fDpiY = kDefaultDpi;
};

}  // namespace kp

// The windows the print operation opens: the print settings and preview window and the two
// data-entry windows. The designer's windows are installed in the print context; without them
// (the print server, one-shot runs, tests) nothing is shown and the operation takes the
// headless answers.
#pragma once

#include "foundation/UserInteraction.h"
#include "print/job/PrintResult.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

class TAPIParams;
class TDataRec;
class TFieldProps;
class TPrintObject;
class TVisualLabel;

class IPrintWindows {
 public:
  virtual ~IPrintWindows() = default;

  // The print settings and preview window, made when it does not exist yet. Its job is touched
  // under the program-wide critical section only.
  virtual bool PreviewIsShowing() = 0;
  virtual void PreviewBringToFront() = 0;
  virtual TPrintObject* PreviewPrintObject() = 0;
  // The window takes the job over, freeing the one it held.
  virtual void SetPreviewPrintObject(std::unique_ptr<TPrintObject> job) = 0;
  // Shows the job at the zoom (-1: the window's own) with no cursor position, waits until the
  // window is closed and frees it: mrCancel, or mrOk with what was printed from it.
  virtual int ShowPreviewModal(double zoom, TPrintResult& printed) = 0;
  // Shows the job and returns at once; error text.
  virtual QString ShowPreview(double zoom) = 0;

  // The label's form design as a data-entry window: fills the record; an error text in the
  // result when it was closed without printing. A printer chosen in it comes back.
  virtual TPrintResult ExecuteDataEntryForm(TAPIParams* request, TDataRec& record,
                                            TVisualLabel& label, const QString& formName,
                                            bool showPrintQuantityField,
                                            const QString& defaultPrintQuantity,
                                            QString& selectedPrinterName,
                                            TWindowHandle hostWindow) = 0;
  // Asks for the values of the fields (and the print quantity when shown); mrOk when entered.
  virtual int ExecutePrintDataEntryWindow(const std::vector<TFieldProps*>& fields, TDataRec& record,
                                          TVisualLabel& label, bool showPrintQuantityField,
                                          const QString& defaultPrintQuantity,
                                          TWindowHandle hostWindow) = 0;
};

// The windows of the print context (PrintContext.h); none when none are installed.
IPrintWindows* PrintWindows();

}  // namespace kp

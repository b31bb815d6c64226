// The print operation's windows of this folder: the data entry window for the print-data entry
// asks, the form design as a data entry form, and the headless answers of a program without a
// preview window. The print dialog's windows (PrintDialogWindows.h) add the preview to them.
#pragma once

#include "print/job/PrintWindows.h"

#include <functional>

namespace kp {

class TDesignerPrintWindows : public IPrintWindows {
 public:
  // No preview: none shows, a job handed over is freed, a preview answers with its error.
  bool PreviewIsShowing() override;
  void PreviewBringToFront() override;
  TPrintObject* PreviewPrintObject() override;
  void SetPreviewPrintObject(std::unique_ptr<TPrintObject> job) override;
  int ShowPreviewModal(double zoom, TPrintResult& printed) override;
  QString ShowPreview(double zoom) override;
  // TfrmDataEntryForm in direct mode: the form fills the record, the print operation prints.
  TPrintResult ExecuteDataEntryForm(TAPIParams* request, TDataRec& record, TVisualLabel& label,
                                    const QString& formName, bool showPrintQuantityField,
                                    const QString& defaultPrintQuantity,
                                    QString& selectedPrinterName,
                                    TWindowHandle hostWindow) override;
  // TfrmPrintDataEntryWindow.
  int ExecutePrintDataEntryWindow(const std::vector<TFieldProps*>& fields, TDataRec& record,
                                  TVisualLabel& label, bool showPrintQuantityField,
                                  const QString& defaultPrintQuantity,
                                  TWindowHandle hostWindow) override;
};

// Runs `run` with these print windows installed in the print context in place of the ones
// installed then, which are put back after.
void RunWithDesignerPrintWindows(const std::function<void()>& run);

}  // namespace kp

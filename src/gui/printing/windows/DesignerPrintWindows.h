// The print operation's windows in the designer program: the data entry window of this folder,
// with the preview and the form data entry passed on to the windows installed before (the print
// dialog's), or headless answers when there are none.
#pragma once

#include "print/job/PrintWindows.h"

#include <functional>

namespace kp {

class TDesignerPrintWindows : public IPrintWindows {
 public:
  // next: the print windows that were installed before; not owned, may be none.
  explicit TDesignerPrintWindows(IPrintWindows* next = nullptr) : next_(next) {}

  bool PreviewIsShowing() override;
  void PreviewBringToFront() override;
  TPrintObject* PreviewPrintObject() override;
  void SetPreviewPrintObject(std::unique_ptr<TPrintObject> job) override;
  int ShowPreviewModal(double zoom, TPrintResult& printed) override;
  QString ShowPreview(double zoom) override;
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

 private:
  IPrintWindows* next_;
};

// Runs `run` with the designer's print windows installed in the print context over the ones
// installed then; the previous ones are put back after.
void RunWithDesignerPrintWindows(const std::function<void()>& run);

}  // namespace kp

// The print windows of the designer program: the print dialog of form slot 3 for previews, and
// the data-entry windows handed on to the implementation installed for them (headless answers
// without one).
#pragma once

#include "print/job/PrintWindows.h"

#include <memory>

namespace kp {

class TPrintDialogWindows : public IPrintWindows {
 public:
  // dataEntry answers the two data-entry calls; none cancels them.
  explicit TPrintDialogWindows(std::unique_ptr<IPrintWindows> dataEntry = nullptr);
  ~TPrintDialogWindows() override;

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
  int ExecutePrintDataEntryWindow(const std::vector<TFieldProps*>& fields, TDataRec& record,
                                  TVisualLabel& label, bool showPrintQuantityField,
                                  const QString& defaultPrintQuantity,
                                  TWindowHandle hostWindow) override;

 private:
  std::unique_ptr<IPrintWindows> fDataEntry;
};

// Hides the print dialog when it is shown.
void HidePrintDialog();

// What the designer program installs in its print context; dataEntry as above.
std::unique_ptr<IPrintWindows> MakePrintDialogWindows(
    std::unique_ptr<IPrintWindows> dataEntry = nullptr);

}  // namespace kp

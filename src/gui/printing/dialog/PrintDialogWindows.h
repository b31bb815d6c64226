// The print windows of the designer program in one object: the print dialog of form slot 3 for
// previews, and the data entry window of printing for the print-data entry asks.
#pragma once

#include "gui/printing/windows/DesignerPrintWindows.h"

#include <memory>

namespace kp {

class TPrintDialogWindows : public TDesignerPrintWindows {
 public:
  bool PreviewIsShowing() override;
  void PreviewBringToFront() override;
  TPrintObject* PreviewPrintObject() override;
  void SetPreviewPrintObject(std::unique_ptr<TPrintObject> job) override;
  int ShowPreviewModal(double zoom, TPrintResult& printed) override;
  QString ShowPreview(double zoom) override;
};

// Hides the print dialog when it is shown.
void HidePrintDialog();

// What the designer program installs in its print context.
std::unique_ptr<IPrintWindows> MakePrintDialogWindows();

}  // namespace kp

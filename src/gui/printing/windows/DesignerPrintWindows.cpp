#include "gui/printing/windows/DesignerPrintWindows.h"

#include "gui/printing/windows/frmPrintDataEntryWindow.h"

#include "foundation/UserInteraction.h"
#include "print/PrintContext.h"
#include "print/job/PrintObject.h"

namespace kp {

namespace {

const QString kNoPreview =
    QStringLiteral("The print settings and preview window cannot be shown here.");

}  // namespace

bool TDesignerPrintWindows::PreviewIsShowing() { return next_ && next_->PreviewIsShowing(); }

void TDesignerPrintWindows::PreviewBringToFront() {
  if (next_) next_->PreviewBringToFront();
}

TPrintObject* TDesignerPrintWindows::PreviewPrintObject() {
  return next_ ? next_->PreviewPrintObject() : nullptr;
}

void TDesignerPrintWindows::SetPreviewPrintObject(std::unique_ptr<TPrintObject> job) {
  // Without a preview window nobody takes the job: it is freed here.
  if (next_) next_->SetPreviewPrintObject(std::move(job));
}

int TDesignerPrintWindows::ShowPreviewModal(double zoom, TPrintResult& printed) {
  return next_ ? next_->ShowPreviewModal(zoom, printed) : mrCancel;
}

QString TDesignerPrintWindows::ShowPreview(double zoom) {
  return next_ ? next_->ShowPreview(zoom) : kNoPreview;
}

TPrintResult TDesignerPrintWindows::ExecuteDataEntryForm(
    TAPIParams* request, TDataRec& record, TVisualLabel& label, const QString& formName,
    bool showPrintQuantityField, const QString& defaultPrintQuantity, QString& selectedPrinterName,
    TWindowHandle hostWindow) {
  if (next_)
    return next_->ExecuteDataEntryForm(request, record, label, formName, showPrintQuantityField,
                                       defaultPrintQuantity, selectedPrinterName, hostWindow);
  TPrintResult result;
  result.NonPrintJobError =
      QStringLiteral("A form design cannot be shown as a data entry window here.");
  return result;
}

int TDesignerPrintWindows::ExecutePrintDataEntryWindow(const std::vector<TFieldProps*>& fields,
                                                       TDataRec& record, TVisualLabel& label,
                                                       bool showPrintQuantityField,
                                                       const QString& defaultPrintQuantity,
                                                       TWindowHandle hostWindow) {
  return TfrmPrintDataEntryWindow::Execute(fields, record, hostWindow, defaultPrintQuantity,
                                           showPrintQuantityField, label);
}

void RunWithDesignerPrintWindows(const std::function<void()>& run) {
  const TPrintContext before = PrintContext();
  TDesignerPrintWindows windows(before.PrintWindows);
  TPrintContext context = before;
  context.PrintWindows = &windows;
  InstallPrintContext(context);
  if (run) run();
  // The core objects may have installed their context again meanwhile: only the windows go.
  TPrintContext after = PrintContext();
  if (after.PrintWindows == &windows) after.PrintWindows = before.PrintWindows;
  InstallPrintContext(after);
}

}  // namespace kp

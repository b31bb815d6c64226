/*
 * Forwards the print operation's two data entry requests to their dialogs and gives fixed replies
 * to the preview calls. The class holds no state, so a job handed over is gone when the call
 * returns and the preview job stays null. RunWithDesignerPrintWindows puts a local instance into
 * the print context while one callback runs.
 */
#include "gui/printing/windows/DesignerPrintWindows.h"

#include "gui/printing/windows/frmPrintDataEntryWindow.h"

#include "gui/dataentry/frmDataEntryForm.h"

#include "foundation/UserInteraction.h"
#include "print/PrintContext.h"
#include "print/job/PrintObject.h"

namespace kp {

namespace {

const QString kNoPreview =
    QStringLiteral("The print settings and preview window cannot be shown here.");

}  // namespace

bool TDesignerPrintWindows::PreviewIsShowing() { return false; }

void TDesignerPrintWindows::PreviewBringToFront() {}

TPrintObject* TDesignerPrintWindows::PreviewPrintObject() { return nullptr; }

void TDesignerPrintWindows::SetPreviewPrintObject(std::unique_ptr<TPrintObject> job) {
  // Without a preview window nobody takes the job: it is freed here.
  job.reset();
}

// The result object stays as the caller passed it.
int TDesignerPrintWindows::ShowPreviewModal(double, TPrintResult&) { return mrCancel; }

QString TDesignerPrintWindows::ShowPreview(double) { return kNoPreview; }

TPrintResult TDesignerPrintWindows::ExecuteDataEntryForm(
    TAPIParams* request, TDataRec& record, TVisualLabel& label, const QString& formName,
    bool showPrintQuantityField, const QString& defaultPrintQuantity, QString& selectedPrinterName,
    TWindowHandle hostWindow) {
  // The form gets one source only: with a request the label pointer is null, without one it is the
  // label's address.
  return TfrmDataEntryForm::Execute(request, &record, request ? nullptr : &label, formName,
                                    showPrintQuantityField, defaultPrintQuantity,
                                    selectedPrinterName, hostWindow, false);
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
  TDesignerPrintWindows windows;
  // Starting from a copy keeps the other context members as they were.
  TPrintContext context = before;
  context.PrintWindows = &windows;
  InstallPrintContext(context);
  if (run) run();
  // The core objects may have installed their context again meanwhile: only the windows go.
  TPrintContext after = PrintContext();
  // The pointer is to a local object, so it must not stay installed after the return. Other
  // windows that the callback installed are left in place.
  if (after.PrintWindows == &windows) after.PrintWindows = before.PrintWindows;
  InstallPrintContext(after);
}

}  // namespace kp

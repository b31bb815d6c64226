/*
 * Serves the printing code's preview requests with the one window kept under pfPreview. Queries
 * and raising look that slot up and do nothing when it is empty, while setting a job or showing
 * the preview goes through TfrmPreview::Instance(), which creates the window on demand. The modal
 * path also destroys the window; the modeless one leaves it alive.
 */
#include "gui/printing/dialog/PrintDialogWindows.h"

#include "gui/printing/dialog/frmPreview.h"
#include "gui/shell/ProgramForms.h"
#include "print/job/PrintObject.h"

#include <QApplication>

namespace kp {

namespace {

TfrmPreview* ShownDialog() { return dynamic_cast<TfrmPreview*>(ProgramForm(pfPreview)); }

}  // namespace

bool TPrintDialogWindows::PreviewIsShowing() {
  const TfrmPreview* dialog = ShownDialog();
  return dialog && dialog->isVisible();
}

void TPrintDialogWindows::PreviewBringToFront() {
  if (TfrmPreview* dialog = ShownDialog()) {
    dialog->raise();
    dialog->activateWindow();
  }
}

TPrintObject* TPrintDialogWindows::PreviewPrintObject() {
  const TfrmPreview* dialog = ShownDialog();
  return dialog ? dialog->PrintObject() : nullptr;
}

void TPrintDialogWindows::SetPreviewPrintObject(std::unique_ptr<TPrintObject> job) {
  TfrmPreview::Instance()->SetPrintObject(std::move(job));
}

int TPrintDialogWindows::ShowPreviewModal(double zoom, TPrintResult& printed) {
  TfrmPreview* dialog = TfrmPreview::Instance();
  dialog->SetZoom(zoom);
  dialog->PreviewLastCursor = {-1, -1};
  dialog->ProcessFirstActivate();
  const int answer = dialog->exec() == QDialog::Accepted ? mrOk : mrCancel;
  // The result is copied while the window still exists, and the slot is emptied before the delete
  // so that no lookup finds a dead window.
  printed = dialog->PrintResult;
  ClearProgramForm(pfPreview, dialog);
  delete dialog;
  return answer;
}

QString TPrintDialogWindows::ShowPreview(double zoom) {
  TfrmPreview* dialog = TfrmPreview::Instance();
  dialog->SetZoom(zoom);
  dialog->PreviewLastCursor = {-1, -1};
  dialog->show();
  // Needed when the window was already visible: show() then sends no show event that would prepare
  // a new job.
  dialog->ProcessFirstActivate();
  return {};
}

void HidePrintDialog() {
  if (TfrmPreview* dialog = ShownDialog(); dialog && dialog->isVisible()) dialog->hide();
}

std::unique_ptr<IPrintWindows> MakePrintDialogWindows() {
  return std::make_unique<TPrintDialogWindows>();
}

}  // namespace kp

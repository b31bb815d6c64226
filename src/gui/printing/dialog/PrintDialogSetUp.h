// The print dialog's set-up commands that ask the user: "Set up sheet labels" from the stock
// layouts of the catalogue, "Set up roll labels", and the page format pick list under the page
// size field.
#pragma once

class QWidget;

namespace kp {

class TPrintDialogModel;

// Each refuses a user who may not override label print settings (cMsg032).
void SetUpSheetLabels(TPrintDialogModel& model);
void SetUpRollLabels(TPrintDialogModel& model);
// The printer's page formats dropped down under the field, the matching one preselected.
void ShowPageFormatPickList(TPrintDialogModel& model, QWidget* field);
// Up and Down in the field: the previous or next format from the matching one.
void StepPageFormat(TPrintDialogModel& model, bool up);

}  // namespace kp

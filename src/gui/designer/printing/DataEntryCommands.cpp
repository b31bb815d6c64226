/*
 * Provides the scan-and-print and form preview commands of a designer window. Scan and print finds
 * the barcode field of the current label, hands it with the records to the scan dialog, and passes
 * a callback that can take each printed record out of the print data. Whether that command is
 * enabled follows the record count, looked up again at each signal of the table's model that rows
 * may have changed. Form preview needs just a current label.
 */
#include "gui/designer/printing/DataEntryCommands.h"

#include "gui/dataentry/frmDataEntryForm.h"
#include "gui/dataentry/frmScanAndPrintSettings.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/designer/printdata/DesignerPrintData.h"
#include "gui/designer/window/frmLabelDesigner.h"
#include "gui/shell/DialogParent.h"

#include "designer/LabelDocument.h"
#include "foundation/LangConst.h"
#include "foundation/UserInteraction.h"
#include "model/ModelContext.h"
#include "model/data/DataRec.h"
#include "model/data/DataRecords.h"
#include "model/requests/APIParams.h"
#include "model/settings/UserSettings.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportSettings.h"
#include "printdata/TemplateImportSettings.h"
#include "render/VisualDesign.h"
#include "render/VisualLabel.h"
#include "template/Design.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace kp {

TDataEntryCommands::TDataEntryCommands(TfrmLabelDesigner& window)
    : QObject(&window), window_(window) {
  // Not in an action list: F8 answers wherever the user works in the window.
  actScanBarcodeAndPrint = new QAction(QStringLiteral("Scan && print"), &window);
  actScanBarcodeAndPrint->setObjectName(QStringLiteral("actScanBarcodeAndPrint"));
  actScanBarcodeAndPrint->setToolTip(QStringLiteral("Scan barcode and print"));
  actScanBarcodeAndPrint->setShortcut(QKeySequence(Qt::Key_F8));
  actScanBarcodeAndPrint->setShortcutContext(Qt::WindowShortcut);
  window.addAction(actScanBarcodeAndPrint);
  connect(actScanBarcodeAndPrint, &QAction::triggered, this, [this] { ScanBarcodeAndPrint(); });
  // The print data's side is composed after this one: its table is followed once it exists.
  QTimer::singleShot(0, this, [this] { FollowPrintData(); });

  actFormPreview = window.AddAction(QStringLiteral("actFormPreview"),
                                    QStringLiteral("Form preview"), QKeySequence(), false);
  actFormPreview->setToolTip(QStringLiteral("Form preview"));
  window.SetActionHandler(QStringLiteral("actFormPreview"), [this] { FormPreview(); });
  if (QToolBar* bar = window.LabelToolBar()) bar->addAction(actFormPreview);
}

// Runs from the event loop after the constructor has returned. Without print data or a table model
// nothing is connected, and the action keeps the state it has.
void TDataEntryCommands::FollowPrintData() {
  TDesignerPrintData* data = TDesignerPrintData::Of(window_);
  QAbstractItemModel* rows = data ? data->Grid().model() : nullptr;
  if (!rows) return;
  // The signals only say when to look again; the count itself comes from the record list in
  // UpdateCommandStates.
  connect(rows, &QAbstractItemModel::modelReset, this, [this] { UpdateCommandStates(); });
  connect(rows, &QAbstractItemModel::layoutChanged, this, [this] { UpdateCommandStates(); });
  connect(rows, &QAbstractItemModel::rowsInserted, this, [this] { UpdateCommandStates(); });
  connect(rows, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateCommandStates(); });
  UpdateCommandStates();
}

void TDataEntryCommands::UpdateCommandStates() {
  const TDesignerPrintData* data = TDesignerPrintData::Of(window_);
  const TDataRecords* records = data ? data->Records() : nullptr;
  actScanBarcodeAndPrint->setEnabled(records && records->Count() > 0);
}

void TDataEntryCommands::ScanBarcodeAndPrint() {
  TVisualLabel* label = window_.CurrentLabel();
  TDesignerPrintData* data = TDesignerPrintData::Of(window_);
  TDataRecords* records = data ? data->Records() : nullptr;
  // The command needs at least one record to look barcodes up in.
  if (!label || !records || records->Count() == 0) return;
  const TImportSettings* settings = ImportSettingsOf(*label);
  TFieldProps* barcode = settings ? settings->GetField_BarcodeField(true) : nullptr;
  if (!barcode) {
    ShowQuestion(QString(), LangConst("cMsg278"), QString(), dbYes, 0, 0, dtAuto);
    return;
  }
  // The dialog gets the address of this local list, which is good only until this method returns.
  const std::vector<TFieldProps*> descriptive = settings->GetField_QuickSearchFields(true);
  TfrmScanAndPrintSettings::Execute(
      barcode, records, label, [this](TDataRec* DR) { DoAfterPrintBarcode(DR); }, &descriptive,
      &window_);
}

// Takes the printed record out of the list and moves the focus on. The list owns its records, so
// DR no longer exists after the erase and must not be used below it.
void TDataEntryCommands::DoAfterPrintBarcode(TDataRec* DR) {
  const TUserSettings* user = CurrentUserSettings();
  TDesignerPrintData* data = TDesignerPrintData::Of(window_);
  if (!DR || !data || !user || !user->ScanAndPrint.RemovePrintedRowsFromTheTable ||
      !window_.Document().CanChangeData())
    return;
  TKestrelpadGrid& grid = data->Grid();
  // Read before the removal, because the table is rebuilt afterwards and the place of the printed
  // row could not be found again.
  const int row = grid.GetFirstVisibleSelectedRow();
  grid.setUpdatesEnabled(false);
  DR->RowState = rsDeleted;
  if (TDataRecords* records = data->Records()) {
    auto& items = records->Items;
    // Compared by address, not by content, so another record with the same values stays in the
    // list.
    const auto found = std::find_if(items.begin(), items.end(),
                                    [DR](const auto& record) { return record.get() == DR; });
    if (found != items.end()) {
      items.erase(found);
      data->SetModified();
    }
    data->UpdateTable();
    records->ResetRecordIndexes();
  }
  grid.setUpdatesEnabled(true);
  data->Redraw();
  // Row 0 is the header. If the record in row 3 of 5 leaves, the former row 4 moves up, and
  // focusing row 3 again lands on the next record. If row 5 leaves, RowCount() falls from 6 to 5,
  // row 5 is out of range, and the focus goes to the first visible cell instead.
  if (row >= 1 && row < grid.RowCount()) {
    grid.SetFocusedCell(std::max(1, grid.FocusedCell().x()), row);
  } else if (grid.RowCount() > 1) {
    grid.SetFocusToFirstVisibleCell(true);
    if (TImportContext* context = data->Context(); context && context->GridState)
      context->GridState->KeepFocus = true;
  }
  data->RefreshAfterPrintDataChange();
}

void TDataEntryCommands::FormPreview() {
  TVisualLabel* label = window_.CurrentLabel();
  if (!label) return;
  TAPIParams request;
  request.EnableUI = true;
  request.LabelName = label->Location();
  // Without a current design or its source the form still opens, with an empty design name.
  const TVisualDesign* design = window_.CurrentDesign();
  QString printer;
  TfrmDataEntryForm::Execute(&request, nullptr, label,
                             design && design->Source ? design->Source->Name() : QString(), false,
                             QString(), printer, HandleOfWindow(&window_), true);
}

}  // namespace kp

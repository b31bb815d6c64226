/*
 * Builds a side panel with a table of detail records and keeps it in step with the focused record
 * of the print-data grid. Changes of the grid's current cell or of its model start a short timer,
 * whose timeout rebuilds the table as a whole. The rebuild remembers the record and the fields it
 * showed, and an edited cell is written back to that record by its row and column numbers. A flag
 * held during the rebuild keeps the table's own filling from being taken for user edits.
 */
#include "gui/designer/printdata/RecordDetailsPanel.h"

#include "gui/designer/printdata/DesignerPrintData.h"
#include "gui/designer/window/frmLabelDesigner.h"

#include "designer/LabelDocument.h"
#include "gui/datawindows/KestrelpadGrid.h"
#include "gui/datawindows/PrintDataModel.h"
#include "model/data/DataRec.h"
#include "printdata/ImportContext.h"
#include "printdata/ImportPrintDataSettings.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>

namespace kp {

TRecordDetailsPanel::TRecordDetailsPanel(TDesignerPrintData& data) : data_(data) {
  TKestrelpadGrid& grid = data.Grid();
  QWidget* host = grid.parentWidget();
  panRecordDetails = new QWidget(host ? host : &data.Window());
  panRecordDetails->setObjectName(QStringLiteral("panRecordDetails"));
  auto* column = new QVBoxLayout(panRecordDetails);
  column->setContentsMargins(4, 0, 0, 0);
  column->addWidget(new QLabel(QStringLiteral("Record details"), panRecordDetails));
  gridRecordDetails = new QTableWidget(panRecordDetails);
  gridRecordDetails->setObjectName(QStringLiteral("gridRecordDetails"));
  gridRecordDetails->setSelectionMode(QAbstractItemView::SingleSelection);
  gridRecordDetails->setSelectionBehavior(QAbstractItemView::SelectItems);
  column->addWidget(gridRecordDetails, 1);
  panRecordDetails->setMinimumWidth(240);
  panRecordDetails->setMaximumWidth(420);
  panRecordDetails->hide();
  // Only a box layout on the grid's parent takes the panel in, at its end.
  if (auto* row = host ? qobject_cast<QBoxLayout*>(host->layout()) : nullptr)
    row->addWidget(panRecordDetails);

  // Starting a running timer begins its 200 ms anew, so a quick run of cursor moves or cell
  // changes ends in one refill after the last of them.
  timerFill = new QTimer(&data);
  timerFill->setSingleShot(true);
  timerFill->setInterval(200);
  QObject::connect(timerFill, &QTimer::timeout, &data, [this] { FillRecordDetails(); });
  const auto schedule = [this] { timerFill->start(); };
  QObject::connect(grid.selectionModel(), &QItemSelectionModel::currentChanged, &data, schedule);
  QObject::connect(grid.model(), &QAbstractItemModel::modelReset, &data, schedule);
  QObject::connect(grid.model(), &QAbstractItemModel::dataChanged, &data, schedule);
  QObject::connect(gridRecordDetails, &QTableWidget::cellChanged, &data,
                   [this](int row, int column) { CellEdited(row, column); });
}

void TRecordDetailsPanel::FillRecordDetails() {
  // A refill still waiting is dropped, since this call does its work.
  timerFill->stop();
  const TImportContext* context = data_.Context();
  const TImportPrintDataSettings* settings = context && context->ImportSettings
                                                 ? context->ImportSettings->PrintDataSettings.get()
                                                 : nullptr;
  if (!settings || !settings->RecordDetailsSettings.Enabled()) {
    panRecordDetails->hide();
    return;
  }
  // Setting items emits cellChanged; with this flag up, CellEdited returns at once instead of
  // writing the shown text back into the record.
  filling_ = true;
  gridRecordDetails->clear();
  // The old record is forgotten before anything new is looked up, so without a current label the
  // table ends with no rows and no columns.
  shown_ = nullptr;
  fields_.clear();
  if (data_.Window().CurrentLabel()) {
    fields_ = settings->RecordDetailsSettings.GetFieldSetAsAllFields();
    shown_ = data_.GetRecordOfRow(data_.Grid().FocusedCell().y());
  }
  QStringList captions;
  for (const TFieldProps* field : fields_) captions << field->GetCaptionOrTemplateVarName();
  gridRecordDetails->setColumnCount(static_cast<int>(fields_.size()));
  gridRecordDetails->setHorizontalHeaderLabels(captions);
  const int count = shown_ ? shown_->RecordDetails.Count() : 0;
  gridRecordDetails->setRowCount(count);
  for (int row = 0; row < count; ++row) {
    const TDataRec& detail = *shown_->RecordDetails.Items[static_cast<size_t>(row)];
    // Value i stands under caption i. Values beyond the field set are left out: with 3 fields and
    // 5 values only the first 3 appear.
    for (int i = 0; i < detail.ValuesCount() && i < static_cast<int>(fields_.size()); ++i) {
      const TFieldValue& value = detail.FieldsValues[static_cast<size_t>(i)];
      if (!value.Field) continue;
      const QVariant shown =
          TDataRec::GetValueFormatedByFieldType(value.Value, value.Field, false, true, false);
      gridRecordDetails->setItem(row, i, new QTableWidgetItem(shown.toString()));
    }
  }
  filling_ = false;
  panRecordDetails->show();
}

void TRecordDetailsPanel::CellEdited(int row, int column) {
  if (filling_ || !shown_) return;
  // When the data may not be changed, the refill puts the stored value back over the typed text.
  if (!data_.CheckCanChangeData()) {
    timerFill->start();
    return;
  }
  // The row is checked against the record as it is now, whose details may have changed since the
  // table was filled.
  if (row < 0 || row >= shown_->RecordDetails.Count()) return;
  TDataRec& detail = *shown_->RecordDetails.Items[static_cast<size_t>(row)];
  if (column < 0 || column >= detail.ValuesCount()) return;
  TFieldValue& value = detail.FieldsValues[static_cast<size_t>(column)];
  if (!value.Field) return;
  const QVariant typed = TPrintDataModel::ConvertText(gridRecordDetails->item(row, column)->text(),
                                                      value.Field->FieldDataType());
  if (typed.isValid()) value.Value = typed;  // a value that does not convert stays as it was
  data_.Window().FillPreviewData();
  data_.Window().RefreshLabelView();
  data_.SetModified();
}

}  // namespace kp

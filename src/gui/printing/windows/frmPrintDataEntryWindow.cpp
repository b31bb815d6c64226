/*
 * Shows a modal two-column table of captions and values and copies the values into the data record
 * when the user confirms. BuildRows fills the table from the label's defaults, and btnOKClick
 * reads it back. No row remembers its field, so both must walk the optional quantity row and then
 * FPL in the same order. The record is written in btnOKClick alone, which is why cancelling leaves
 * it unchanged.
 */
#include "gui/printing/windows/frmPrintDataEntryWindow.h"

#include "gui/shell/DialogParent.h"

#include "foundation/LangConst.h"
#include "foundation/LogSaver.h"
#include "model/data/AllFieldsMain.h"
#include "model/data/DataRec.h"
#include "model/data/FieldProps.h"
#include "render/VisualLabel.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace kp {

int TfrmPrintDataEntryWindow::Execute(const std::vector<TFieldProps*>& fields, TDataRec& record,
                                      TWindowHandle hostWindow, const QString& defaultPrintQuantity,
                                      bool showPrintQuantityField, TVisualLabel& label) {
  QWidget* owner = WindowFromHandle(hostWindow ? hostWindow : GetDialogParentHandle());
  TfrmPrintDataEntryWindow window(fields, record, label, showPrintQuantityField,
                                  defaultPrintQuantity, owner);
  return window.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

// Keeps references to the record and the label, and pointers to fields it does not own, so all of
// them must outlive the window. BuildRows comes last because it needs the finished table.
TfrmPrintDataEntryWindow::TfrmPrintDataEntryWindow(const std::vector<TFieldProps*>& fields,
                                                   TDataRec& record, TVisualLabel& label,
                                                   bool showPrintQuantityField,
                                                   const QString& defaultPrintQuantity,
                                                   QWidget* parent)
    : QDialog(parent),
      FPL(fields),
      DR(record),
      VisualLabel(label),
      ShowPrintQuantityField(showPrintQuantityField),
      DefaultPrintQuantity(defaultPrintQuantity.trimmed()) {
  setObjectName(QStringLiteral("frmPrintDataEntryWindow"));
  setWindowTitle(
      QString::fromUtf8("Data entry is required to print “%1”").arg(VisualLabel.GetName()));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  list_ = new QTableWidget(0, 2, this);
  list_->setHorizontalHeaderLabels({QStringLiteral("Data field"), QStringLiteral("Value")});
  list_->verticalHeader()->setVisible(false);
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 10);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Includes the change of the current cell as a trigger, so moving to a value cell opens its
  // editor without a double click.
  list_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  list_->setColumnWidth(0, 200);
  list_->horizontalHeader()->setStretchLastSection(true);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  for (QAbstractButton* button : buttons->buttons())
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setAutoDefault(false);
  // Goes to btnOKClick and not straight to accept, since the values must reach the record before
  // the dialog ends.
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmPrintDataEntryWindow::btnOKClick);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The main Return key and the keypad Enter key have different key codes, so each needs its own
  // shortcut.
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
    connect(shortcut, &QShortcut::activated, this, &TfrmPrintDataEntryWindow::btnOKClick);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  resize(520, 300);
  BuildRows();
}

void TfrmPrintDataEntryWindow::BuildRows() {
  list_->setRowCount(0);
  const auto addRow = [this](const QString& caption, const QString& value) {
    const int row = list_->rowCount();
    list_->insertRow(row);
    auto* name = new QTableWidgetItem(caption);
    // Captions are read-only; the value item keeps its default flags and stays editable.
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    list_->setItem(row, 0, name);
    list_->setItem(row, 1, new QTableWidgetItem(value));
  };
  if (ShowPrintQuantityField)
    addRow(LangConst("cParamPrintQuantity_Caption"), DefaultPrintQuantity);
  for (const TFieldProps* field : FPL) {
    QString value;
    // A default that throws a standard exception is logged and leaves the value empty. The row is
    // still added, because a skipped one would shift the later values to the wrong fields in
    // btnOKClick.
    try {
      value = VisualLabel.PrintDataEntrySettings().UserDefinedFields.GetDefaultValueByName(
          field->TemplateVarName(), &DR);
    } catch (const std::exception& e) {
      AddToLog(QStringLiteral("PrintDataEntryWindow_001_ce:") + QString::fromUtf8(e.what()),
               lmtError);
    }
    addRow(field->GetCaptionOrTemplateVarName(), value);
  }
}

// Sets the focus and the starting cell on the first show only, so a later show does not move the
// user's place in the table.
void TfrmPrintDataEntryWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (activated_) return;
  activated_ = true;
  list_->setFocus();
  if (list_->rowCount() > 0) list_->setCurrentCell(0, 1);
}

void TfrmPrintDataEntryWindow::btnOKClick() {
  // An edit under way counts: its text goes to the cell first.
  const QModelIndex current = list_->currentIndex();
  if (QWidget* editor = current.isValid() ? list_->indexWidget(current) : nullptr) {
    // The commit signal makes the view write the editor's text to the cell, so it has to come
    // before the editor closes and before the rows are read.
    Q_EMIT list_->itemDelegateForIndex(current)->commitData(editor);
    Q_EMIT list_->itemDelegateForIndex(current)->closeEditor(editor);
  }
  TAllFieldsMain* catalogue = AllFieldsMain();
  const auto text = [this](int row) {
    const QTableWidgetItem* item = list_->item(row, 1);
    return item ? item->text() : QString();
  };
  // Each row keeps its own value, also when two fields share a caption.
  int row = 0;
  if (ShowPrintQuantityField) {
    // The quantity is trimmed, unlike the field values below. The row is counted even when there
    // is no catalogue entry to store it under: with the quantity shown, the first field is in row
    // 1, otherwise in row 0.
    if (catalogue && catalogue->PrintQuantity)
      DR.SetValue(catalogue->PrintQuantity, text(row).trimmed());
    ++row;
  }
  for (const TFieldProps* field : FPL) {
    // The value is stored under the catalogue's field of the same template variable name, not
    // under the pointer from FPL. A field the catalogue does not know is passed over, but its row
    // still counts.
    TFieldProps* known =
        catalogue ? catalogue->GetFieldByTemplateVarName(field->TemplateVarName()) : nullptr;
    if (known) DR.SetValue(known, text(row));
    ++row;
  }
  accept();
}

}  // namespace kp

/*
 * Shows the barcode type used for recognition and writes it back to the current data source. Each
 * combo entry carries its BarcodeType as item data, and loading and storing go by that number, not
 * by caption or position.
 */
#include "gui/importsettings/pages/RecognitionPage.h"

#include "barcode/AllBarcodes.h"
#include "printdata/AllImportSettingsTypesMain.h"
#include "printdata/ImportDataSource.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace kp {

TRecognitionPage::TRecognitionPage(TImportSettingsEditState& state, QWidget* parent)
    : TPageBase(state, parent) {
  auto* outer = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  outer->addLayout(form);
  outer->addStretch(1);
  cboxRecognition_BarcodeType = new QComboBox(this);
  // Without a barcode list the combo box stays empty.
  if (const TAllBarcodes* barcodes = AllBarcodesForRecognition())
    for (const TBarcode& barcode : barcodes->items)
      cboxRecognition_BarcodeType->addItem(barcode.BarcodeCaption, barcode.BarcodeType);
  form->addRow(QStringLiteral("Barcode type:"), cboxRecognition_BarcodeType);
}

void TRecognitionPage::LoadControls() {
  const TImportDataSource* source = state_.GetCurrentDataSource();
  setEnabled(source != nullptr);
  if (!source) return;
  // A type missing from the list gives -1, which leaves nothing selected.
  cboxRecognition_BarcodeType->setCurrentIndex(
      cboxRecognition_BarcodeType->findData(source->Recognition_BarcodeType));
}

void TRecognitionPage::StoreControls() {
  TImportDataSource* source = state_.GetCurrentDataSource();
  const TAllImportSettingsTypes* kinds = AllImportSettingsTypesMain();
  // Sources of any other kind keep the barcode type they have.
  if (!source || !kinds || !source->IsKind(kinds->edtPDF)) return;
  const QVariant type = cboxRecognition_BarcodeType->currentData();
  // With nothing selected currentData is invalid and 0 is stored.
  source->Recognition_BarcodeType = type.isValid() ? type.toInt() : 0;
}

}  // namespace kp

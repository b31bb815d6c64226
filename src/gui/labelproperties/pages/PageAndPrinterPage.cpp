/*
 * Builds the printer, paper source and quick setup boxes and converts between a paper source ID
 * and what its box shows. The constructor leaves the printer and paper source lists empty;
 * FillPrinterList and FillPaperSources fill them later and can be called again, since each clears
 * its box first. PaperSourceId reads back what FillPaperSources selected or the user chose. No
 * signals are connected here, so reacting to the method box and the buttons is left to the code
 * that uses the page.
 */
#include "gui/labelproperties/pages/PageAndPrinterPage.h"

#include "foundation/LangConst.h"
#include "print/settings/CupsQueue.h"
#include "print/settings/PrintSettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kp {

TPageAndPrinterPage::TPageAndPrinterPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tsPageAndPrinter"));
  cbPrinterSelectMethod = new QComboBox(this);
  cbPrinterSelectMethod->setObjectName(QStringLiteral("cbPrinterSelectMethod"));
  cbPrinterSelectMethod->addItems({QStringLiteral("Last used or default"),
                                   QStringLiteral("Always default"),
                                   QStringLiteral("Selected here")});
  cbSelectedPrinter = new QComboBox(this);
  cbSelectedPrinter->setObjectName(QStringLiteral("cbSelectedPrinter"));
  cbSelectedPrinter->setEditable(true);
  cbSelectedPrinter->setMinimumContentsLength(30);
  auto* printer = new QGroupBox(QStringLiteral("Printer"), this);
  // Kept as a member because ShowSelectedPrinter hides a whole row through the form.
  printerForm_ = new QFormLayout(printer);
  printerForm_->addRow(QStringLiteral("Printer s&election:"), cbPrinterSelectMethod);
  printerForm_->addRow(QStringLiteral("Prin&ter:"), cbSelectedPrinter);

  auto* source = new QGroupBox(QStringLiteral("Paper source"), this);
  cboxPaperSource = new QComboBox(source);
  cboxPaperSource->setObjectName(QStringLiteral("cboxPaperSource"));
  cboxPaperSource->setEditable(true);
  cboxPaperSource->setToolTip(QStringLiteral(
      "Select a paper source from the list, or enter its numeric ID. Select Default to use the "
      "printer’s default paper source."));
  auto* sourceLayout = new QVBoxLayout(source);
  sourceLayout->addWidget(cboxPaperSource);

  btnSetParametersForPrintingOnARollOfLabels =
      new QPushButton(QStringLiteral("Set up &roll labels"), this);
  btnSetParametersForPrintingOnARollOfLabels->setObjectName(
      QStringLiteral("btnSetParametersForPrintingOnARollOfLabels"));
  btnSetParametersForPrintingOnARollOfLabels->setToolTip(
      QStringLiteral("Configure printing for roll-based label printers (thermal, etc.)"));
  btnSetSizesFromLayoutCatalog = new QPushButton(QStringLiteral("Set up s&heet labels"), this);
  btnSetSizesFromLayoutCatalog->setObjectName(QStringLiteral("btnSetSizesFromLayoutCatalog"));
  btnSetSizesFromLayoutCatalog->setToolTip(
      QStringLiteral("Configure printing for sheet labels (Avery, etc.)"));
  auto* quick = new QGroupBox(QStringLiteral("Quick setup"), this);
  auto* quickLayout = new QHBoxLayout(quick);
  quickLayout->addWidget(btnSetParametersForPrintingOnARollOfLabels);
  quickLayout->addWidget(btnSetSizesFromLayoutCatalog);
  quickLayout->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(printer);
  layout->addWidget(source);
  layout->addWidget(quick);
  layout->addStretch(1);
}

void TPageAndPrinterPage::FillPrinterList() {
  // Keeps handlers of the box from running on a half-filled list and on the selection made here.
  const QSignalBlocker blocker(cbSelectedPrinter);
  cbSelectedPrinter->clear();
  cbSelectedPrinter->addItems(CupsPrinterNames());
  cbSelectedPrinter->addItems(TPrintSettings::GetBuiltInPrintersForShow());
  // The match is exact and case-sensitive. Without one, the box stays on its first item, which Qt
  // selects when items go into an empty box.
  const int current = cbSelectedPrinter->findText(TPrintSettings::GetDefaultPrinterName());
  if (current >= 0) cbSelectedPrinter->setCurrentIndex(current);
}

void TPageAndPrinterPage::FillPaperSources(const TPaperSources& sources, int sourceId) {
  const QSignalBlocker blocker(cboxPaperSource);
  cboxPaperSource->clear();
  cboxPaperSource->addItem(LangConst("cMsg120"), 0);
  // Qt has just made the first item current; undoing that leaves no item current when the ID turns
  // out to be unlisted.
  cboxPaperSource->setCurrentIndex(-1);
  for (const auto& paper : sources.Items)
    cboxPaperSource->addItem(QStringLiteral("%1 [%2]").arg(paper->Name).arg(paper->ID), paper->ID);
  int match = -1;
  // Starts after the Default item. With sources 1 and 7, ID 7 gives index 2; if two sources share
  // an ID, the later one wins.
  for (int i = 1; i < cboxPaperSource->count(); ++i)
    if (cboxPaperSource->itemData(i).toInt() == sourceId) match = i;
  // An unlisted 260 becomes the text 260, which PaperSourceId can parse back; an unlisted ID of 0
  // or below falls back to Default.
  if (match >= 0)
    cboxPaperSource->setCurrentIndex(match);
  else if (sourceId > 0)
    cboxPaperSource->setEditText(QString::number(sourceId));
  else
    cboxPaperSource->setCurrentIndex(0);
}

void TPageAndPrinterPage::ShowSelectedPrinter(bool shown) {
  printerForm_->setRowVisible(cbSelectedPrinter, shown);
}

int TPageAndPrinterPage::PaperSourceId() const {
  const int index = cboxPaperSource->currentIndex();
  // Typed text leaves no item matching it selected.
  if (index < 0 || cboxPaperSource->currentText() != cboxPaperSource->itemText(index)) {
    bool ok = false;
    // Spaces around the number are ignored, and text that is no whole number, such as Tray, counts
    // as 0, the ID of Default.
    const int typed = cboxPaperSource->currentText().trimmed().toInt(&ok);
    return ok ? typed : 0;
  }
  return cboxPaperSource->itemData(index).toInt();
}

}  // namespace kp

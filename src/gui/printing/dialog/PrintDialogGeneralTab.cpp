/*
 * Builds the controls for template, printer, page range and copies, and connects them to the print
 * dialog model. The constructor creates and lays out the widgets first and connects their signals
 * last. User input goes to the model's setters, while ShowOwnValues reads the lists, the printer's
 * state and the job back into the widgets, and ShowStates sets what is enabled or visible. The
 * printer box is the special case: its text may name a printer outside the list, so text and index
 * travel to the model together.
 */
#include "gui/printing/dialog/PrintDialogGeneralTab.h"

#include "gui/printing/dialog/PrinterPropertiesDialog.h"

#include "gui/printing/dialog/PrintDialogMarkButton.h"
#include "print/job/PrintObject.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kp {

using F = TPrintDialogField;

TPrintDialogGeneralTab::TPrintDialogGeneralTab(TPrintDialogModel& model, QWidget* parent)
    : TPrintDialogTab(model, parent) {
  setObjectName(QStringLiteral("tsGeneral"));
  auto* layout = new QVBoxLayout(this);

  gbLabel = new QGroupBox(QStringLiteral("Label"), this);
  gbLabel->setObjectName(QStringLiteral("gbLabel"));
  auto* label = new QVBoxLayout(gbLabel);
  cboxTemplate = new QComboBox(gbLabel);
  cboxTemplate->setObjectName(QStringLiteral("cboxTemplate"));
  chbIsPrintDifferentTemplatesOnDifferentPrinters =
      NewFlag(QStringLiteral("Print each label to its own printer"), gbLabel,
              F::PrintDifferentTemplatesOnDifferentPrinters,
              "chbIsPrintDifferentTemplatesOnDifferentPrinters");
  label->addWidget(cboxTemplate);
  label->addWidget(chbIsPrintDifferentTemplatesOnDifferentPrinters);
  layout->addWidget(gbLabel);

  gbPrinter = new QGroupBox(QStringLiteral("Printer"), this);
  gbPrinter->setObjectName(QStringLiteral("gbPrinter"));
  auto* printer = new QVBoxLayout(gbPrinter);
  cboxPrinter = new QComboBox(gbPrinter);
  cboxPrinter->setObjectName(QStringLiteral("cboxPrinter"));
  // Editable, so that a name outside the list can be typed and the settings' printer can be shown
  // even when it is not listed.
  cboxPrinter->setEditable(true);
  // Without this, Enter would add the typed text as an entry, and the box's indexes would no
  // longer match the model's printer names.
  cboxPrinter->setInsertPolicy(QComboBox::NoInsert);
  chbPDFPagesAsImages = NewFlag(QStringLiteral("Generate pages as images"), gbPrinter,
                                F::PDFPagesAsImages, "chbPDFPagesAsImages");
  chbPDFPagesAsImages->setToolTip(
      QStringLiteral("Use this option if page generation with the vector method causes problems."));
  chbPrintToPrnFile = NewFlag(QStringLiteral("Print to .PRN file"), gbPrinter, F::PrintToPrnFile,
                              "chbPrintToPrnFile");
  chbPrintToPrnFile->setToolTip(QStringLiteral(
      "Save the raw print data to a .PRN file instead of sending it to the printer."));
  btnPrinterProperties = new QPushButton(QStringLiteral("Printer properties"), gbPrinter);
  btnPrinterProperties->setObjectName(QStringLiteral("btnPrinterProperties"));
  connect(btnPrinterProperties, &QPushButton::clicked, this,
          [this] { ShowPrinterProperties(model_, this); });
  printer->addWidget(cboxPrinter);
  printer->addWidget(btnPrinterProperties, 0, Qt::AlignLeft);
  printer->addWidget(chbPDFPagesAsImages);
  printer->addWidget(chbPrintToPrnFile);
  layout->addWidget(gbPrinter);

  auto* range = new QGroupBox(QStringLiteral("Range"), this);
  auto* rangeLayout = new QGridLayout(range);
  // Both radio buttons have the same parent, so Qt keeps them exclusive. Choosing either one
  // toggles "Pages" too, which is why a single connection to that button is enough.
  rbPrintAll = new QRadioButton(QStringLiteral("All pages"), range);
  rbPrintAll->setObjectName(QStringLiteral("rbPrintAll"));
  rbPrintPages = new QRadioButton(QStringLiteral("Pages"), range);
  rbPrintPages->setObjectName(QStringLiteral("rbPrintPages"));
  // The upper limit is fixed and not the current page count. A number past the last page can be
  // typed, and the model then marks the range as invalid.
  sedFirstPage = NewWhole(range, 1, TPrintDialogModel::kMaxPage, "sedFirstPage");
  sedLastPage = NewWhole(range, 1, TPrintDialogModel::kMaxPage, "sedLastPage");
  btnRange_Error = NewMark(range, TPrintDialogMarkKind::Error, "btnRange_Error");
  rangeLayout->addWidget(rbPrintAll, 0, 0, 1, 4);
  rangeLayout->addWidget(rbPrintPages, 1, 0);
  rangeLayout->addWidget(sedFirstPage, 1, 1);
  rangeLayout->addWidget(new QLabel(QStringLiteral("-"), range), 1, 2);
  rangeLayout->addWidget(sedLastPage, 1, 3);
  rangeLayout->addWidget(btnRange_Error, 1, 4);
  layout->addWidget(range);

  auto* copies = new QGroupBox(QStringLiteral("Copies"), this);
  auto* copiesLayout = new QFormLayout(copies);
  sedCopies = NewWhole(copies, 1, TPrintDialogModel::kMaxCopies, "sedCopies");
  chboxCollate = new QCheckBox(QStringLiteral("Collate"), copies);
  chboxCollate->setObjectName(QStringLiteral("chboxCollate"));
  chbApplyCopiesPerLabel = new QCheckBox(QStringLiteral("Apply copies per label"), copies);
  chbApplyCopiesPerLabel->setObjectName(QStringLiteral("chbApplyCopiesPerLabel"));
  chbApplyCopiesPerLabel->setToolTip(
      QStringLiteral("When enabled, each label is printed multiple times before moving to the "
                     "next one.\nWhen disabled, the entire label set is reprinted for each copy."));
  copiesLayout->addRow(QStringLiteral("Copies"), sedCopies);
  copiesLayout->addRow(chboxCollate);
  copiesLayout->addRow(chbApplyCopiesPerLabel);
  layout->addWidget(copies);
  layout->addStretch(1);

  // The connections come after the widgets are filled with their ranges and texts, so building the
  // tab does not run these handlers.
  connect(cboxTemplate, &QComboBox::currentIndexChanged, this,
          Quiet([this](int index) { model_.ChooseTemplate(index); }));
  // A printer picked from the list is a finished choice, so the change is due at once.
  connect(cboxPrinter, &QComboBox::currentIndexChanged, this,
          Quiet([this](int) { EditPrinter(true); }));
  // This signal comes on Enter and when the box loses focus, also with the text unchanged; the
  // model ignores a text equal to the last printer's.
  connect(cboxPrinter->lineEdit(), &QLineEdit::editingFinished, this,
          Quiet([this] { EditPrinter(true); }));
  // Each keystroke only records the text. A half-typed name must not start a printer change.
  connect(cboxPrinter->lineEdit(), &QLineEdit::textChanged, this,
          Quiet([this](const QString&) { EditPrinter(false); }));
  // Range and copies change the job directly.
  connect(rbPrintPages, &QRadioButton::toggled, this,
          Quiet([this](bool on) { model_.SetPrintPageRange(on); }));
  connect(sedFirstPage, &QSpinBox::valueChanged, this,
          Quiet([this](int page) { model_.SetFirstPage(page); }));
  connect(sedLastPage, &QSpinBox::valueChanged, this,
          Quiet([this](int page) { model_.SetLastPage(page); }));
  connect(sedCopies, &QSpinBox::valueChanged, this,
          Quiet([this](int copies) { model_.SetCopies(copies); }));
  connect(chboxCollate, &QCheckBox::toggled, this,
          Quiet([this](bool on) { model_.SetCollate(on); }));
  connect(chbApplyCopiesPerLabel, &QCheckBox::toggled, this,
          Quiet([this](bool on) { model_.SetApplyCopiesPerLabel(on); }));
}

// Sends text and index together; the index can be -1 while the text holds a name that is not in
// the list.
void TPrintDialogGeneralTab::EditPrinter(bool changeDue) {
  model_.EditPrinter(cboxPrinter->currentText(), cboxPrinter->currentIndex(), changeDue);
}

// Copies the model into the lists and then the job into the range and copies controls. The
// printer's text is given separately from its index, as an unlisted printer has text but no entry.
void TPrintDialogGeneralTab::ShowOwnValues() {
  ShowEntries(cboxTemplate, model_.TemplateNames(), model_.TemplateIndex());
  ShowEntries(cboxPrinter, model_.PrinterNames(), model_.PrinterIndex(), model_.PrinterText());
  // The text shows the state, not the entries of the list it opens.
  QPalette palette = cboxPrinter->lineEdit()->palette();
  switch (model_.PrinterEntryState()) {
    case TPrinterEntryState::Unlisted:
      palette.setColor(QPalette::Text, QColor(Qt::red));
      break;
    case TPrinterEntryState::Offline:
      palette.setColor(QPalette::Text, QColor(Qt::gray));
      break;
    case TPrinterEntryState::Listed:
      // The palette was copied from the line edit and may still hold the red or gray of the
      // printer before, so the normal color has to be set again.
      palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::Text));
      break;
  }
  cboxPrinter->lineEdit()->setPalette(palette);

  const TPrintObject* job = model_.Job();
  // Without a job the range and copies controls keep what they show.
  if (job == nullptr) return;
  rbPrintAll->setChecked(!job->IsPrintingOfPagesRange);
  rbPrintPages->setChecked(job->IsPrintingOfPagesRange);
  // An equal value is not set again, which leaves the box and its cursor alone while the user
  // types.
  if (sedFirstPage->value() != job->FirstPage) sedFirstPage->setValue(job->FirstPage);
  if (sedLastPage->value() != job->LastPage) sedLastPage->setValue(job->LastPage);
  if (sedCopies->value() != job->Copies) sedCopies->setValue(job->Copies);
  chboxCollate->setChecked(job->Collate);
  chbApplyCopiesPerLabel->setChecked(job->ApplyCopiesPerLabel);
}

// Disabling a group box disables everything inside it, so the single widgets' settings below take
// effect only while their group is enabled.
void TPrintDialogGeneralTab::ShowStates(const TPrintDialogStates& states) {
  gbLabel->setEnabled(states.mayChangeSettings);
  gbPrinter->setEnabled(states.mayChangeSettings);
  chbPDFPagesAsImages->setVisible(states.pdfPagesAsImagesShown);
  chbIsPrintDifferentTemplatesOnDifferentPrinters->setVisible(states.printDifferentTemplatesShown);
  chbPrintToPrnFile->setVisible(states.printToPrnFileShown);
  // The built-in printers (files) have no printer settings of their own.
  btnPrinterProperties->setEnabled(!states.writesFiles);
  // An unset value means that the model has no opinion, as for the image printer or without
  // settings; the list then stays as it was.
  if (states.printerListEnabled) cboxPrinter->setEnabled(*states.printerListEnabled);
  btnRange_Error->Show(states.rangeMark);
  chboxCollate->setEnabled(states.collateEnabled);
  chbApplyCopiesPerLabel->setEnabled(states.copiesPerLabelEnabled);
  // A saved job keeps these off for as long as the dialog lives.
  if (states.printJob) {
    chbIsPrintDifferentTemplatesOnDifferentPrinters->setEnabled(false);
    chbApplyCopiesPerLabel->setEnabled(false);
  }
}

}  // namespace kp

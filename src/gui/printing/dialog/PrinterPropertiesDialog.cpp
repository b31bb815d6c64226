/*
 * Lets the user edit a device mode with the choices a CUPS queue offers. The constructor fills one
 * combo box per setting, storing the device mode value as item data, and selects the entry that
 * matches the incoming mode. WriteTo reads the item data back, and EditPrinterDevMode calls it
 * only after OK, so a cancelled dialog leaves the device mode as it was. ShowPrinterProperties
 * hands that function to the model, which supplies the queue and the mode.
 */
#include "gui/printing/dialog/PrinterPropertiesDialog.h"

#include "foundation/UserInteraction.h"
#include "gui/printing/dialog/PrintDialogModel.h"
#include "gui/shell/DialogParent.h"
#include "print/settings/CupsQueue.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kp {

namespace {

// Maps the CUPS sides keyword to the device mode value: the long edge is vertical duplex, the
// short edge horizontal. An unknown keyword counts as one-sided, as it does in SidesCaption, so
// that caption and value agree.
qint16 DuplexOfSides(const QString& sides) {
  if (sides == QLatin1String("two-sided-long-edge")) return DMDUP_VERTICAL;
  if (sides == QLatin1String("two-sided-short-edge")) return DMDUP_HORIZONTAL;
  return DMDUP_SIMPLEX;
}

QString SidesCaption(const QString& sides) {
  if (sides == QLatin1String("two-sided-long-edge")) return QStringLiteral("Two-sided, long edge");
  if (sides == QLatin1String("two-sided-short-edge"))
    return QStringLiteral("Two-sided, short edge");
  return QStringLiteral("One-sided");
}

// A value the queue does not offer leaves the selection alone. For a freshly filled box that is
// its first entry, which WriteTo will then store in place of the old value.
void SelectData(QComboBox* box, const QVariant& value) {
  const int index = box->findData(value);
  if (index >= 0) box->setCurrentIndex(index);
}

}  // namespace

// Keeps a reference to the queue for WriteTo, so the queue must outlive the dialog. The device
// mode is only read here.
TPrinterPropertiesDialog::TPrinterPropertiesDialog(const TCupsQueue& queue, const TDevMode& devMode,
                                                   QWidget* parent)
    : QDialog(parent), queue_(queue) {
  setObjectName(QStringLiteral("frmPrinterProperties"));
  setWindowTitle(QStringLiteral("Printer properties - ") + queue.Name);
  auto* column = new QVBoxLayout(this);
  if (!queue.MakeAndModel.isEmpty()) column->addWidget(new QLabel(queue.MakeAndModel, this));
  auto* form = new QFormLayout();
  column->addLayout(form);

  cboxPaperSize = new QComboBox(this);
  cboxPaperSize->setObjectName(QStringLiteral("cboxPaperSize"));
  // Sizes are shown with four significant digits, so 215.9 stays 215.9 and 210 has no trailing
  // zeros. The item data is the media index, which WriteTo uses to find the medium again.
  for (const TQueueMedia& media : queue.Media)
    cboxPaperSize->addItem(QStringLiteral("%1 (%2 \u00d7 %3 mm)")
                               .arg(media.Name)
                               .arg(double(media.WidthMM), 0, 'g', 4)
                               .arg(double(media.LengthMM), 0, 'g', 4),
                           media.Index);
  SelectData(cboxPaperSize, int(devMode.dmPaperSize));
  form->addRow(QStringLiteral("Paper size:"), cboxPaperSize);

  cboxPaperSource = new QComboBox(this);
  cboxPaperSource->setObjectName(QStringLiteral("cboxPaperSource"));
  cboxPaperSource->addItem(QStringLiteral("Default"), 0);
  for (const TQueueSource& source : queue.Sources) cboxPaperSource->addItem(source.Name, source.ID);
  SelectData(cboxPaperSource, int(devMode.dmDefaultSource));
  form->addRow(QStringLiteral("Paper source:"), cboxPaperSource);

  cboxOrientation = new QComboBox(this);
  cboxOrientation->setObjectName(QStringLiteral("cboxOrientation"));
  cboxOrientation->addItem(QStringLiteral("Portrait"), int(DMORIENT_PORTRAIT));
  cboxOrientation->addItem(QStringLiteral("Landscape"), int(DMORIENT_LANDSCAPE));
  SelectData(cboxOrientation, int(devMode.dmOrientation));
  form->addRow(QStringLiteral("Orientation:"), cboxOrientation);

  cboxResolution = new QComboBox(this);
  cboxResolution->setObjectName(QStringLiteral("cboxResolution"));
  for (const TQueueResolution& r : queue.Resolutions)
    cboxResolution->addItem(r.X == r.Y ? QStringLiteral("%1 dpi").arg(r.X)
                                       : QStringLiteral("%1 \u00d7 %2 dpi").arg(r.X).arg(r.Y),
                            QPoint(r.X, r.Y));
  // Both resolutions travel as one QPoint, so 600 × 300 dpi only matches an entry with the same
  // pair in the same order.
  SelectData(cboxResolution, QPoint(devMode.dmPrintQuality, devMode.dmYResolution));
  cboxResolution->setEnabled(cboxResolution->count() > 1);
  form->addRow(QStringLiteral("Resolution:"), cboxResolution);

  cboxDuplex = new QComboBox(this);
  cboxDuplex->setObjectName(QStringLiteral("cboxDuplex"));
  // A queue that lists no sides still gets the one-sided entry, so the box is never empty and
  // WriteTo always has a duplex value to read.
  const QStringList sides =
      queue.Sides.isEmpty() ? QStringList{QStringLiteral("one-sided")} : queue.Sides;
  for (const QString& side : sides)
    cboxDuplex->addItem(SidesCaption(side), int(DuplexOfSides(side)));
  SelectData(cboxDuplex, int(devMode.dmDuplex));
  cboxDuplex->setEnabled(cboxDuplex->count() > 1);
  form->addRow(QStringLiteral("Two-sided printing:"), cboxDuplex);

  cboxColor = new QComboBox(this);
  cboxColor->setObjectName(QStringLiteral("cboxColor"));
  const bool colour = queue.ColorModes.contains(QStringLiteral("color"));
  cboxColor->addItem(QStringLiteral("Black and white"), int(DMCOLOR_MONOCHROME));
  // Without a colour mode the list holds black and white alone. A device mode that asks for colour
  // then finds no match, and confirming the dialog turns it to monochrome.
  if (colour) cboxColor->addItem(QStringLiteral("Colour"), int(DMCOLOR_COLOR));
  SelectData(cboxColor, int(devMode.dmColor));
  cboxColor->setEnabled(colour);
  form->addRow(QStringLiteral("Colour:"), cboxColor);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
}

void TPrinterPropertiesDialog::WriteTo(TDevMode& devMode) const {
  // With no media listed the index is -1, and the paper fields of the device mode keep their
  // values. The resolution below is guarded in the same way.
  if (cboxPaperSize->currentIndex() >= 0) {
    devMode.dmPaperSize = qint16(cboxPaperSize->currentData().toInt());
    if (const TQueueMedia* media = queue_.FindMedia(devMode.dmPaperSize)) {
      // The device mode holds paper measures in tenths of a millimetre: 215.9 mm becomes 2159.
      // They are rewritten together with the size so that the three fields describe the same
      // sheet.
      devMode.dmPaperWidth = qint16(qRound(media->WidthMM * 10));
      devMode.dmPaperLength = qint16(qRound(media->LengthMM * 10));
    }
  }
  devMode.dmDefaultSource = qint16(cboxPaperSource->currentData().toInt());
  devMode.dmOrientation = qint16(cboxOrientation->currentData().toInt());
  if (cboxResolution->currentIndex() >= 0) {
    const QPoint resolution = cboxResolution->currentData().toPoint();
    devMode.dmPrintQuality = qint16(resolution.x());
    devMode.dmYResolution = qint16(resolution.y());
  }
  devMode.dmDuplex = qint16(cboxDuplex->currentData().toInt());
  devMode.dmColor = qint16(cboxColor->currentData().toInt());
}

bool EditPrinterDevMode(const TCupsQueue& queue, TDevMode& devMode, QWidget* parent) {
  TPrinterPropertiesDialog dialog(queue, devMode, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.WriteTo(devMode);
  return true;
}

// The model calls the lambda to run the dialog and returns a text when something failed; an empty
// text means there is nothing to report.
void ShowPrinterProperties(TPrintDialogModel& model, QWidget* parent) {
  const QString error =
      model.EditPrinterProperties([parent](const TCupsQueue& queue, TDevMode& devMode) {
        return EditPrinterDevMode(queue, devMode, parent);
      });
  if (!error.isEmpty())
    ShowQuestion(QString(), error, QString(), dbYes, 0, 0, dtError, {}, {}, HandleOfWindow(parent));
}

}  // namespace kp

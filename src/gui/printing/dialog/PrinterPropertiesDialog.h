// The printer's own settings as the print dialog's "Printer properties" and "Manage sizes" show
// them: the options its CUPS queue (and its PPD) offers, over a device mode.
#pragma once

#include <QDialog>

class QComboBox;

namespace kp {

class TCupsQueue;
struct TDevMode;

class TPrinterPropertiesDialog : public QDialog {
 public:
  TPrinterPropertiesDialog(const TCupsQueue& queue, const TDevMode& devMode, QWidget* parent);

  // The choices into the device mode.
  void WriteTo(TDevMode& devMode) const;

  QComboBox* cboxPaperSize = nullptr;
  QComboBox* cboxPaperSource = nullptr;
  QComboBox* cboxOrientation = nullptr;
  QComboBox* cboxResolution = nullptr;
  QComboBox* cboxDuplex = nullptr;
  QComboBox* cboxColor = nullptr;

 private:
  const TCupsQueue& queue_;
};

// Shows the dialog over the window; true with the device mode changed when the user confirms.
bool EditPrinterDevMode(const TCupsQueue& queue, TDevMode& devMode, QWidget* parent);

class TPrintDialogModel;
// The command of "Printer properties" and "Manage sizes": the dialog for the printer of the
// model's list; a failure is shown as an error.
void ShowPrinterProperties(TPrintDialogModel& model, QWidget* parent);

}  // namespace kp

// The label properties inner page "Page and printer": how the printer is chosen when the label
// prints, its paper source, and the quick set-ups for roll and sheet labels.
#pragma once

#include "model/settings/PaperSource.h"

#include <QWidget>

class QComboBox;
class QFormLayout;
class QPushButton;

namespace kp {

class TPageAndPrinterPage : public QWidget {
 public:
  explicit TPageAndPrinterPage(QWidget* parent = nullptr);

  // The installed printers, then the built-in ones; the system's default printer selected.
  void FillPrinterList();
  // "Default" (0), then the sources as "name [ID]"; the requested ID selected, an unlisted ID
  // above 0 shown as its number.
  void FillPaperSources(const TPaperSources& sources, int sourceId);
  // The ID to store: 0 for "Default", the typed number, or the item's ID.
  int PaperSourceId() const;
  // The printer box and its caption show only for "Selected here".
  void ShowSelectedPrinter(bool shown);

  QComboBox* cbPrinterSelectMethod = nullptr;
  QComboBox* cbSelectedPrinter = nullptr;
  QComboBox* cboxPaperSource = nullptr;
  QPushButton* btnSetParametersForPrintingOnARollOfLabels = nullptr;
  QPushButton* btnSetSizesFromLayoutCatalog = nullptr;

 private:
  QFormLayout* printerForm_ = nullptr;
};

}  // namespace kp

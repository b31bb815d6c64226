// The designer's "Batch printing" button: the batch printing window for the current label (or
// every open label), and the import settings on their batch printing tab when the settings
// are not right or the user asks for them.
#pragma once

#include <QObject>

class QAction;

namespace kp {

class IDesignerWindow;
class TDesignerImportCommands;

// One per designer window, its child; made where the designer window is composed. Main thread
// only.
class TDesignerBatchPrintingCommands : public QObject {
 public:
  TDesignerBatchPrintingCommands(IDesignerWindow& window, TDesignerImportCommands& imports);

  void StartBatchPrinting();

  QAction* btnBatchPrinting = nullptr;

 private:
  IDesignerWindow& window_;
  TDesignerImportCommands& imports_;
};

}  // namespace kp

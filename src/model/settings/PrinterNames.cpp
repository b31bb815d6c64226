/*
 * Supplies the printer name translation in use, falling back to one that returns names unchanged.
 */
#include "model/settings/PrinterNames.h"

#include "model/ModelContext.h"

namespace kp {

namespace {

class TPlainPrinterNames : public IPrinterNames {
 public:
  QString GetPrinterNameForShowFromName(const QString& printerName) const override {
    return printerName;
  }
  QString GetPrinterNameFromNameForShow(const QString& nameForShow) const override {
    return nameForShow;
  }
};

}  // namespace

const IPrinterNames& PrinterNames() {
  static const TPlainPrinterNames plain;
  // Looked up on each call, so an implementation installed later takes effect at the next call.
  const IPrinterNames* installed = ModelContext().PrinterNames;
  return installed ? *installed : plain;
}

}  // namespace kp

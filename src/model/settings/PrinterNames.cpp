#include "model/settings/PrinterNames.h"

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

std::unique_ptr<IPrinterNames>& Registered() {
  static std::unique_ptr<IPrinterNames> names = std::make_unique<TPlainPrinterNames>();
  return names;
}

}  // namespace

const IPrinterNames& PrinterNames() { return *Registered(); }

void SetPrinterNames(std::unique_ptr<IPrinterNames> names) {
  Registered() = names ? std::move(names) : std::make_unique<TPlainPrinterNames>();
}

}  // namespace kp

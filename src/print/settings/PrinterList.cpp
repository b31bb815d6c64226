#include "print/settings/PrinterList.h"

#include "print/PrintContext.h"
#include "print/settings/CupsQueue.h"

namespace kp {

TPrinterList::TPrinterList() : ReadPrinterNames([] { return CupsPrinterNames(); }) {}

void TPrinterList::Reload() { fNames = ReadPrinterNames ? ReadPrinterNames() : QStringList(); }

bool TPrinterList::IsPrinterInstalled(const QString& printerName) {
  std::lock_guard lock(printerListLock);
  if (fNames.isEmpty()) {
    Reload();
    if (fNames.isEmpty()) return false;
  }
  if (fNames.contains(printerName, Qt::CaseInsensitive)) return true;
  Reload();
  return fNames.contains(printerName, Qt::CaseInsensitive);
}

TPrinterList* PrinterList() { return PrintContext().PrinterList; }

bool IsPrinterInstalledInList(const QString& printerName) {
  TPrinterList* list = PrinterList();
  return list && list->IsPrinterInstalled(printerName);
}

}  // namespace kp

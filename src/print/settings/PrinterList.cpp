#include "print/settings/PrinterList.h"

#include "print/settings/CupsQueue.h"

#include <memory>

namespace kp {

namespace {

std::mutex globalListLock;  // guards globalList
std::unique_ptr<TPrinterList> globalList;

}  // namespace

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

TPrinterList* PrinterList() {
  std::lock_guard lock(globalListLock);
  return globalList.get();
}

TPrinterList& CreatePrinterList() {
  std::lock_guard lock(globalListLock);
  if (!globalList) globalList = std::make_unique<TPrinterList>();
  return *globalList;
}

void FreePrinterList() {
  std::lock_guard lock(globalListLock);
  globalList.reset();
}

bool IsPrinterInstalledInList(const QString& printerName) {
  TPrinterList* list = PrinterList();
  return list && list->IsPrinterInstalled(printerName);
}

}  // namespace kp

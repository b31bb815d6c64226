// The names of the installed printers (the CUPS queues), read at the first question and read
// again only when a name is asked for that the list does not hold.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

namespace kp {

class TPrinterList {
 public:
  // Reads the current queue names afresh; CupsPrinterNames unless set before the first use.
  std::function<QStringList()> ReadPrinterNames;

  TPrinterList();

  // Letter case ignored. An empty list is read first; a name it lacks makes one more reading,
  // so a queue added while the program runs is found at the first question for it.
  bool IsPrinterInstalled(const QString& printerName);

 private:
  void Reload();

  mutable std::mutex printerListLock;  // guards fNames
  QStringList fNames;
};

// The list of the print context (PrintContext.h), made with the core objects; none outside a
// run.
TPrinterList* PrinterList();
// Whether the program's list holds the printer; false without a list.
bool IsPrinterInstalledInList(const QString& printerName);

}  // namespace kp

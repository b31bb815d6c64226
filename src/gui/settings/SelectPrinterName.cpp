/*
 * Offers built-in and CUPS printers in one list and maps the chosen display name back to a printer
 * name.
 */
#include "gui/settings/SelectPrinterName.h"

#include "foundation/LogSaver.h"
#include "foundation/UserInteraction.h"
#include "print/settings/CupsQueue.h"
#include "print/settings/PrintSettings.h"

namespace kp {

QStringList PrinterNamesToSelect() {
  QStringList names;
  for (TAPIPrinterType type : {printPDF, printExcel, printImages})
    names.append(TPrintSettings::GetBuiltInPrinterNameForShow(type));
  QString error;
  // A CUPS error is only logged, so the built-in printers stay on offer.
  names += CupsPrinterNames(&error);
  if (!error.isEmpty()) AddToLog(QStringLiteral("The printer list: ") + error, lmtWarn);
  return names;
}

QString SelectPrinterName() {
  const QStringList names = PrinterNamesToSelect();
  // Stays -1 unless the dialog sets it, which counts as no choice.
  int selected = -1;
  if (ShowSelectQuestion(QString(), QString(), names, selected) != mrOk || selected < 0 ||
      selected >= names.size())
    return {};
  return TPrintSettings::GetPrinterNameFromNameForShow(names[selected]);
}

}  // namespace kp

// The printer picker of the settings window and the user editor: the built-in printers, then
// the installed ones, in the program's selection dialog.
#pragma once

#include <QString>
#include <QStringList>

namespace kp {

// The names the picker offers: the display names of the built-in PDF, Excel and Images
// printers, then the installed printers as they are now.
QStringList PrinterNamesToSelect();
// The printer name of the chosen item (a built-in display name becomes its internal name);
// empty when nothing was chosen or the list could not be made.
QString SelectPrinterName();

}  // namespace kp

// The printer last used for one design of one label, kept in a small JSON file per label,
// design and user in the print-settings folder, so that printing offers it again.
#pragma once

#include "foundation/JsonHelpers.h"

#include <QString>

namespace kp {

// Every failure is an error text, never raised. No lock of its own: the template cache that
// keeps these objects is used under the program-wide critical section.
class TLastUsedPrinter {
 public:
  // The print-settings folder, "last_used_printer_", the label's key, "_" and the design name
  // made a plain file name (when given), the user's file-name suffix, ".json".
  static QString GetFileName(const QString& templateKey, const QString& designName);
  // Failures are logged unless the program runs for the first time.
  QString LoadFromFile(const QString& templateKey, const QString& designName);
  // Byte-order mark, one compact line, line break; through a temporary file. Logged.
  QString SaveToFile(const QString& templateKey, const QString& designName) const;
  QString FromJSONText(const QString& text);
  // A missing "printerName" leaves the name as it is.
  QString FromJSON(const Json& obj);
  QString ToJSON(Json& obj) const;

  QString PrinterName;
  QString DesignName;
};

}  // namespace kp

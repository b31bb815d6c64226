// Writes a TWorkbookWriter's rows as an Office Open XML workbook through libxlsxwriter.
#pragma once

#include "foundation/Result.h"

#include <QString>

namespace kp {

class TWorkbookWriter;

class TXlsxWriter {
 public:
  static TResult Write(const TWorkbookWriter& book, const QString& path);
  // Excel's rules for sheet names: at most 31 characters, none of []:*?/\ .
  static QString ValidSheetName(const QString& name);
};

}  // namespace kp

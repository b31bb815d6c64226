// Reads the values of Excel 97-2003 workbooks (.xls) through libfreexl; formats and images of
// that format are not read.
#pragma once

#include "foundation/Result.h"

#include <QString>

namespace kp {

class TReadContext;

class TXlsReader {
 public:
  static TResult Read(const QString& path, TReadContext& context);
};

}  // namespace kp

// Reads Office Open XML workbooks (.xlsx, .xlsm): the sheet XML is streamed, never held whole.
#pragma once

#include "foundation/Result.h"

namespace kp {

class TReadContext;
class TZipReader;

class TXlsxReader {
 public:
  static TResult Read(const TZipReader& zip, TReadContext& context);
};

// Decodes the _xHHHH_ escapes of Office Open XML texts ("_x000D_" is a carriage return,
// "_x005F_" a literal underscore).
QString DecodeXlsxEscapes(const QString& text);

}  // namespace kp

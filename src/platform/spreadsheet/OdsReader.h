// Reads OpenDocument spreadsheets (.ods): repeated rows and columns, cell types, merged cells
// and cell-anchored images; annotations are left out. content.xml is streamed.
#pragma once

#include "foundation/Result.h"

namespace kp {

class TReadContext;
class TZipReader;

class TOdsReader {
 public:
  static TResult Read(const TZipReader& zip, TReadContext& context);
};

}  // namespace kp

// Reads the values of Excel 97-2003 workbooks (.xls) with their number formats, so that cells
// show their display texts; images of that format are not read. libfreexl does the reading in the helper program kp-xls-reader, a short-lived
// process with limits on time and memory, so that a damaged or crafted file gives an error
// instead of taking the program down or reaching its memory.
#pragma once

#include "foundation/Result.h"

#include <QString>

namespace kp {

class TReadContext;

class TXlsReader {
 public:
  // What the helper may use: address space, processor time, and the time its answer may take
  // (the sheet names, then the cells; the context's choice of sheets in between not counted).
  struct TLimits {
    qint64 memoryBytes = 2048ll * 1024 * 1024;
    int cpuSeconds = 60;
    int timeoutMs = 120000;
  };

  static TResult Read(const QString& path, TReadContext& context);
  // The same with a given helper program and limits.
  static TResult Read(const QString& path, TReadContext& context, const QString& helperPath,
                      const TLimits& limits);
  // kp-xls-reader beside the running program, else where the build put it; empty when
  // neither exists.
  static QString HelperPath();
};

}  // namespace kp

// The device metrics of printers that were slow to give a device context, marked offline for
// a while so that prints do not stall on them again. The cache has no lock of its own: every
// use holds the program-wide critical section.
#pragma once

#include "foundation/Conversions.h"
#include "render/DrawParams.h"

#include <QString>

#include <memory>
#include <vector>

namespace kp {

struct TDrawParamsCacheItem {
  QString PrinterName;
  TDateTime UpdateTime = 0;
  TDrawParams DrawParams;
  bool IsOffline = false;
};

class TDrawParamsCache {
 public:
  // The first entry of that name, letter case ignored; none when there is none.
  TDrawParamsCacheItem* Get(const QString& printerName) const;
  // True when an entry is marked offline; a mark older than ExpiredAfterSec is cleared first.
  bool IsOffline(const QString& printerName);
  // Updates the printer's entry in place, or appends one: now, the mark and a copy of the
  // metrics.
  void Add(const QString& printerName, const TDrawParams& drawParams, bool isOffline);
  void Clear() { Items.clear(); }

  std::vector<std::unique_ptr<TDrawParamsCacheItem>> Items;
  int ExpiredAfterSec = 120;
};

// The cache of the print context (PrintContext.h), made with the core objects; none outside a
// run.
TDrawParamsCache* DrawParamsCache();

}  // namespace kp

/*
 * Remembers printers by name, with their metrics and an offline mark that runs out when IsOffline
 * is asked late enough.
 */
#include "print/settings/DrawParamsCache.h"

#include "print/PrintContext.h"

namespace kp {

namespace {

constexpr double kSecondsPerDay = 86400.0;

}  // namespace

TDrawParamsCacheItem* TDrawParamsCache::Get(const QString& printerName) const {
  for (const auto& item : Items)
    if (item->PrinterName.compare(printerName, Qt::CaseInsensitive) == 0) return item.get();
  return nullptr;
}

bool TDrawParamsCache::IsOffline(const QString& printerName) {
  TDrawParamsCacheItem* item = Get(printerName);
  if (item == nullptr) return false;
  // Times count in days, hence the factor: at the default 120 s a mark 121 s old is cleared, while
  // the entry and its metrics stay.
  if (item->IsOffline && (NowDateTime() - item->UpdateTime) * kSecondsPerDay > ExpiredAfterSec)
    item->IsOffline = false;
  return item->IsOffline;
}

void TDrawParamsCache::Add(const QString& printerName, const TDrawParams& drawParams,
                           bool isOffline) {
  TDrawParamsCacheItem* item = Get(printerName);
  if (item == nullptr) {
    Items.push_back(std::make_unique<TDrawParamsCacheItem>());
    item = Items.back().get();
  }
  item->PrinterName = printerName;
  // Adding a known printer again restarts the time its mark lasts.
  item->UpdateTime = NowDateTime();
  item->IsOffline = isOffline;
  item->DrawParams.Assign(drawParams, false);
}

TDrawParamsCache* DrawParamsCache() { return PrintContext().DrawParamsCache; }

}  // namespace kp

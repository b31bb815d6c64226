#include "print/settings/DrawParamsCache.h"

#include <mutex>

namespace kp {

namespace {

constexpr double kSecondsPerDay = 86400.0;

std::mutex globalCacheLock;  // guards globalCache (the pointer, not its entries)
std::unique_ptr<TDrawParamsCache> globalCache;

}  // namespace

TDrawParamsCacheItem* TDrawParamsCache::Get(const QString& printerName) const {
  for (const auto& item : Items)
    if (item->PrinterName.compare(printerName, Qt::CaseInsensitive) == 0) return item.get();
  return nullptr;
}

bool TDrawParamsCache::IsOffline(const QString& printerName) {
  TDrawParamsCacheItem* item = Get(printerName);
  if (item == nullptr) return false;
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
  item->UpdateTime = NowDateTime();
  item->IsOffline = isOffline;
  item->DrawParams.Assign(drawParams, false);
}

TDrawParamsCache* DrawParamsCache() {
  std::lock_guard lock(globalCacheLock);
  return globalCache.get();
}

TDrawParamsCache& CreateDrawParamsCache() {
  std::lock_guard lock(globalCacheLock);
  if (!globalCache) globalCache = std::make_unique<TDrawParamsCache>();
  return *globalCache;
}

void FreeDrawParamsCache() {
  std::lock_guard lock(globalCacheLock);
  globalCache.reset();
}

}  // namespace kp

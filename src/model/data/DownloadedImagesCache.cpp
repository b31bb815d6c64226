/*
 * Holds shared picture entries in the order they were added, each with the clock reading at its
 * arrival. Adding appends and then trims from the front, so age decides what goes, and a lookup
 * does not renew an entry. Lookups scan from the oldest and also drop a failed entry whose time is
 * up.
 */
#include "model/data/DownloadedImagesCache.h"

#include "foundation/ProgramCriticalSection.h"
#include "model/ModelContext.h"

#include <QVariant>

#include <chrono>

namespace kp {

namespace {

qint64 SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TDownloadedImagesCache::TDownloadedImagesCache() : Clock(SteadyMs) {}

// Clear takes the program-wide lock, so the critical section must outlive the cache.
TDownloadedImagesCache::~TDownloadedImagesCache() { Clear(); }

qint64 TDownloadedImagesCache::SizeOf(const TFieldValue& value) {
  // QString holds two bytes per UTF-16 unit: 100 bytes of image and 50 characters of markup count
  // as 200.
  return value.Binary().size() + value.Text().size() * 2;
}

bool TDownloadedImagesCache::IsFailed(const TFieldValue& value) {
  return value.Binary().isEmpty() && value.Text().isEmpty();
}

void TDownloadedImagesCache::Add(TEntry value) {
  // A null entry must stay out: trimming and lookup dereference the stored values unchecked.
  if (!value) return;
  TProgramLock lock(ProgramCriticalSection());
  items.push_back({std::move(value), Clock ? Clock() : SteadyMs()});
  TrimLocked();
}

TDownloadedImagesCache::TEntry TDownloadedImagesCache::Add(const QString& key,
                                                           const QByteArray& binary,
                                                           const QString& text) {
  auto value = std::make_shared<TFieldValue>();
  value->SetValue(key);
  value->SetBinary(binary);
  value->SetText(text);
  Add(value);
  return value;
}

// The caller holds the lock. With MaxEntries 1000 and 1001 small entries, one goes; a newest entry
// that alone exceeds MaxBytes empties the list.
void TDownloadedImagesCache::TrimLocked() {
  qint64 bytes = 0;
  for (const TItem& item : items) bytes += SizeOf(*item.value);
  std::size_t drop = 0;
  while (drop < items.size() && (items.size() - drop > MaxEntries || bytes > MaxBytes)) {
    bytes -= SizeOf(*items[drop].value);
    ++drop;
  }
  if (drop > 0) items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(drop));
}

void TDownloadedImagesCache::Remove(const TFieldValue* value) {
  TProgramLock lock(ProgramCriticalSection());
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->value.get() == value) {
      items.erase(it);
      return;
    }
  }
}

void TDownloadedImagesCache::Clear() {
  TProgramLock lock(ProgramCriticalSection());
  items.clear();
}

TDownloadedImagesCache::TEntry TDownloadedImagesCache::FindByURL(const QString& url) {
  TProgramLock lock(ProgramCriticalSection());
  const QString wanted = url.toLower();
  const qint64 now = Clock ? Clock() : SteadyMs();
  for (auto it = items.begin(); it != items.end(); ++it) {
    const QVariant& key = it->value->Value;
    if (!key.canConvert<QString>() || key.toString().toLower() != wanted) continue;
    // At the default lifetime a failure recorded at 5000 ms is still found at 604999 and dropped
    // at 605000.
    if (IsFailed(*it->value) && now - it->addedMs >= FailedEntryLifetimeMs) {
      items.erase(it);
      return nullptr;
    }
    return it->value;
  }
  return nullptr;
}

int TDownloadedImagesCache::Count() const {
  TProgramLock lock(ProgramCriticalSection());
  return static_cast<int>(items.size());
}

TDownloadedImagesCache* DownloadedImagesCache() { return ModelContext().DownloadedImages; }

}  // namespace kp

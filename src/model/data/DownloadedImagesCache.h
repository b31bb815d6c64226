// The program-wide cache of pictures that label elements read from files and links, failed
// reads included, so that a label printed for many records reads each picture once.
#pragma once

#include "model/data/FieldValue.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace kp {

// An entry's Value is its key (the location text, compared without regard to case); its
// Binary holds the image data of a bitmap, its Text the markup of an SVG; an entry with
// neither records a failed read. Every operation holds the program-wide critical section for
// its own duration only; entries are shared, so one found stays valid after another thread
// removed it or cleared the cache.
//
// The cache is bounded: past MaxEntries entries or MaxBytes of data the oldest entries go. A
// failed read is forgotten FailedEntryLifetimeMs after it was recorded, so a link that was
// down is tried again later.
class TDownloadedImagesCache {
 public:
  using TEntry = std::shared_ptr<TFieldValue>;

  TDownloadedImagesCache();
  TDownloadedImagesCache(const TDownloadedImagesCache&) = delete;
  TDownloadedImagesCache& operator=(const TDownloadedImagesCache&) = delete;
  ~TDownloadedImagesCache();

  // Appends the entry (the same one twice is stored twice), then trims to the bounds.
  void Add(TEntry value);
  // A new entry for the key with the data and the text.
  TEntry Add(const QString& key, const QByteArray& binary, const QString& text);
  // Removes the first occurrence of that very entry; nothing when it is not held.
  void Remove(const TFieldValue* value);
  void Clear();
  // The first entry whose key equals the URL ignoring case; none when nothing matches. A
  // failed entry past its lifetime is dropped instead of found.
  TEntry FindByURL(const QString& url);
  int Count() const;

  std::size_t MaxEntries = 1000;
  qint64 MaxBytes = 256LL * 1024 * 1024;
  qint64 FailedEntryLifetimeMs = 10 * 60 * 1000;
  // Milliseconds of a steady clock; tests may set their own.
  std::function<qint64()> Clock;

 private:
  struct TItem {
    TEntry value;
    qint64 addedMs = 0;
  };
  static qint64 SizeOf(const TFieldValue& value);
  static bool IsFailed(const TFieldValue& value);
  void TrimLocked();

  std::vector<TItem> items;  // guarded by the program-wide critical section
};

// The cache of the model context (ModelContext.h), made with the core objects and freed at
// exit; none outside a run.
TDownloadedImagesCache* DownloadedImagesCache();

}  // namespace kp

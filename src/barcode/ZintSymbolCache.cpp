/*
 * Finds a symbol by its encoding key plus the kind of result, and encodes only when no entry
 * matches.
 */
#include "barcode/ZintSymbolCache.h"

#include <algorithm>

namespace kp {

TZintSymbolCache& TZintSymbolCache::ForThisThread() {
  static thread_local TZintSymbolCache cache;
  return cache;
}

const TZintBarcode& TZintSymbolCache::Encoded(std::unique_ptr<TZintBarcode> symbol, bool isVector) {
  QByteArray key = symbol->EncodingKey();
  key.append(isVector ? 'v' : 'r');
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [&key](const auto& entry) { return entry.first == key; });
  if (found != entries_.end()) {
    // A hit on C in A, B, C, D gives C, A, B, D.
    std::rotate(entries_.begin(), found, found + 1);
    return *entries_.front().second;
  }
  // Encoding comes before the eviction, so a raise leaves the kept entries as they were.
  symbol->EncodeNow(isVector);
  ++encodings_;
  if (entries_.size() >= kCapacity) entries_.pop_back();
  entries_.insert(entries_.begin(), {std::move(key), std::move(symbol)});
  return *entries_.front().second;
}

}  // namespace kp

// The symbols a thread encoded last, kept by everything their encoding and drawing read: a
// barcode whose data and settings come again (a copy, a fixed code on every label) is drawn
// from the symbol encoded before instead of being encoded again.
#pragma once

#include "barcode/ZintBarcode.h"

#include <QByteArray>

#include <memory>
#include <utility>
#include <vector>

namespace kp {

class TZintSymbolCache {
 public:
  // The calling thread's cache.
  static TZintSymbolCache& ForThisThread();

  // The symbol encoded from symbol's settings (EncodeNow(isVector)): the one kept when equal
  // settings were encoded before, else symbol itself, encoded and kept. Raises what EncodeNow
  // raises; a symbol that does not encode is not kept. The symbol given stays valid until the
  // next call on this thread.
  const TZintBarcode& Encoded(std::unique_ptr<TZintBarcode> symbol, bool isVector);

  // How many encodings the cache made, for tests.
  int Encodings() const { return encodings_; }
  void Clear() { entries_.clear(); }

 private:
  static constexpr std::size_t kCapacity = 4;
  // Most recently used first.
  std::vector<std::pair<QByteArray, std::unique_ptr<TZintBarcode>>> entries_;
  int encodings_ = 0;
};

}  // namespace kp

/*
 * Returns an equal text met earlier, so that repeated values share one buffer.
 */
#include "model/data/TextPool.h"

namespace kp {

QString TTextPool::Shared(const QString& text) {
  if (full_ || text.isEmpty() || text.size() > kMaxLength) return text;
  if (const auto found = texts_.constFind(text); found != texts_.cend()) return *found;
  // With 4096 texts held, the next new one empties the pool and ends pooling for good; texts
  // already handed out keep their data through QString's own sharing.
  if (texts_.size() >= kMaxTexts) {
    texts_ = {};
    full_ = true;
  } else {
    texts_.insert(text);
  }
  return text;
}

}  // namespace kp
